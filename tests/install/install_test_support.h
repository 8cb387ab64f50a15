#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "install/file_copy.h"
#include "install/installer_state.h"
#include "platform/dos_files.h"
#include "platform/exit_hooks.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "tests/platform/test_dos_fixture.h"
#include "tests/support/scripted_input.h"
#include "toolkit/input_events.h"
#include "toolkit/window_manager.h"

namespace insttest {

// A distribution disk at <tmp>/a (drive A:), hard disks at <tmp>/c and <tmp>/d, a fresh
// headless screen with window 1 open as the pass has it, and a fresh installer record.
class InstallTest : public dostest::DosTree {
 protected:
  void SetUp() override {
    dostest::DosTree::SetUp();
    std::filesystem::create_directories(A());
    setenv("DOSDRIVE_A", A().c_str(), 1);
    host::ResetDosFiles();
    hosttest::ResetHeadless();
    host::ActiveScreen().Reset();
    host::ClearTerminationRequest();
    tk::ResetWindows();
    tk::InitWindows();
    tk::ResetInput();
    inst::ResetInstaller();
    inst::ResetCopier();
    OpenWindow1();
  }

  void TearDown() override {
    hosttest::ResetHeadless();
    inst::ResetCopier();
    // Write-protected folders of a test must not keep the tree from going.
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(base_, ec))
      if (entry.is_directory() && !entry.is_symlink())
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all, ec);
    dostest::DosTree::TearDown();
  }

  static void OpenWindow1() {
    tk::DefineWindow(1, {.X1 = 1,
                         .Y1 = 1,
                         .X2 = 80,
                         .Y2 = 25,
                         .Colour = 0x17,
                         .Frame = tk::kSingleFrame,
                         .FrameAttr = 0x17,
                         .TitleAttr = 0x17,
                         .TitleAlign = tk::kAlignCentre,
                         .FooterAttr = 0x17,
                         .FooterAlign = tk::kAlignCentre,
                         .Flags = tk::ClearOnOpen | tk::SaveUnder | tk::Framed});
    tk::OpenWindow(1);
  }

  std::string A(const std::string& rel = "") const {
    return base_ + "/a" + (rel.empty() ? "" : "/" + rel);
  }
  static bool Exists(const std::string& hostPath) { return std::filesystem::exists(hostPath); }

  // Every row of the screen as text, joined by "\n".
  static std::string ScreenText() {
    std::string text;
    for (int row = 1; row <= host::kScreenRows; ++row) {
      for (int col = 1; col <= host::kScreenCols; ++col)
        text += static_cast<char>(host::ActiveScreen().Get(col, row).ch);
      text += '\n';
    }
    return text;
  }
  static bool OnScreen(const std::string& text) {
    return ScreenText().find(text) != std::string::npos;
  }

  inst::InstallerState& St() { return inst::TheInstaller(); }

  // The pass as it stands after the dialog: distribution A:\ and installation dir.
  void PrepareInstall(const std::string& targetDir) {
    inst::PassState& p = St().pass;
    p.SourceDrive = 'A';
    p.SourcePath = "\\";
    p.TargetDrive = targetDir[0];
    p.TargetDir = targetDir;
    St().run.SourceDir = "A:";
  }
};

}  // namespace insttest
