#include "monitor/app/startup.h"
#include "monitor/app/monitor_session.h"

#include "monitor/app/log_reopen.h"
#include "monitor/app/loop_hooks.h"
#include "monitor/app/main_loop.h"
#include "monitor/app/remote_monitor.h"
#include "monitor/core/help_context.h"
#include "monitor/core/profile_file.h"
#include "monitor/core/protocol_file.h"
#include "monitor/core/receiver.h"
#include "monitor/core/settings.h"
#include "monitor/core/tag_table.h"
#include "monitor/screens/data_log.h"
#include "monitor/screens/help_document.h"
#include "monitor/screens/onoff_log.h"
#include "monitor/screens/page_preparation.h"
#include "monitor/screens/receiver_display.h"
#include "monitor/screens/status_help.h"
#include "monitor/serial/async.h"
#include "platform/clock.h"
#include "platform/exit_hooks.h"
#include "platform/screen.h"
#include "platform/sound.h"
#include "platform/terminal.h"
#include "toolkit/hot_zones.h"
#include "toolkit/input_events.h"
#include "toolkit/markup_dialog.h"
#include "toolkit/mouse.h"
#include "toolkit/window_manager.h"

namespace mon {

void OpenScreenWindow() {
  tk::DefineWindow(1, {.X1 = 1,
                       .Y1 = 1,
                       .X2 = 80,
                       .Y2 = 25,
                       .Frame = tk::kSingleFrame,
                       .Flags = tk::ClearOnOpen | tk::SaveUnder | tk::TextOverFrame});
  tk::OpenWindow(1);
}

void ShareSettingsWithToolkit(const Settings& settings) {
  tk::MarkupState& markup = tk::TheMarkup();
  markup.EnglishTexts = settings.english;
  // MONO forces monochrome colours; without it the host's own mode stays.
  if (settings.monoDisplay) markup.MonoColours = true;
  markup.HelpText = HelpDocument(settings.english);
}

void StartSound(const Settings& settings) {
  if (settings.noSound) {
    host::SetSoundBackend(host::SoundBackend::Silent);
  } else {
    host::SoundInit();
  }
}

namespace {

void StartToolkit() {
  host::TerminalStart();
  tk::InitWindows();
  tk::MouseInit();
  tk::InitMarkup();
  tk::TheWaitSettings().ClickActivates = true;
}

void ShowWaitingScreen(MainLoop& loop, const Settings& settings) {
  OpenScreenWindow();
  tk::InitZones(loop.zones);
  tk::HideCursor(true);
  host::Screen& scr = host::ActiveScreen();
  scr.WriteLn();
  scr.WriteLn(settings.english ? " Waiting for connection" : " Warte auf Verbindung");
  scr.WriteLn();
  scr.WriteLn();
  scr.WriteLn(settings.english ? " Abbort with <F10>          " : " Abbruch mit <F10>          ");
  scr.WriteLn();
}

bool LoadProfiles(TagTableState& tags, const Settings& settings) {
  ProfileFileError error;
  if (LoadProfileFiles(tags, settings.profileFiles, error)) return true;
  host::StderrMessage(error.Text(settings.english));
  return false;
}

bool OpenPort(MonitorSession& session) {
  const Settings& settings = session.settings;
  if (RemoteMonitorActive(session.remote)) return OpenRemoteLink(session, session.remote);
  const LinkProfile& profile = ActiveLinkProfile(session.tags);
  if (Async_Open(session.driver, settings.comPort, profile.baud, profile.parity, 8,
                 profile.stopBits))
    return true;
  host::Screen& scr = host::ActiveScreen();
  scr.WriteLn();
  scr.WriteLn("**ERROR: Async_Open failed");
  std::string reason = Async_LastError(session.driver);
  if (!reason.empty()) scr.WriteLn(reason);
  return false;
}

void ClearReceiverState(CoreSession& session) {
  Receiver& rx = session.receiver;
  // The timeout counts from the open port: time spent in the start-up questions would
  // otherwise switch to COM2 before COM1 was ever heard.
  rx.timeoutBase = host::MillisOfDay();
  rx.appliedProfile = session.tags.activeProfile;
  rx.fill = 0;
  rx.resyncs = 0;
  rx.failures = 0;
  MainLoop& loop = session.loop;
  loop.freeRingLevel = 0;
  loop.spareLevel = 0;
  loop.lastLogTime = 0;
}

}  // namespace

bool StartMonitor(MonitorSession& session, int argc, const char* const* argv, int& exitCode,
                  const StartCheck& check) {
  exitCode = 0;
  Settings& settings = session.settings;
  ApplyStartOptions(settings, argc, argv);
  if (RemoteMonitorActive(session.remote)) AdaptSettingsToRemote(settings);
  // Before the terminal is taken: a faulty file leaves one line on the normal screen.
  if (!LoadProfiles(session.tags, settings)) {
    exitCode = kProfileFileExitCode;
    return false;
  }
  StartToolkit();
  ShareSettingsWithToolkit(settings);
  StartSound(settings);
  InstallDataLogHooks(session.hooks);
  InstallBannerHooks(session.hooks);

  host::CatchReopenSignal();
  Async_Init(session.driver);
  Receiver& rx = session.receiver;
  rx.nextProfile = 1;  // the timeout's base is set once the port is open
  rx.links.abortPending = [&session] {
    ReopenLogsIfAsked(session);
    return tk::AbortPending() || host::TerminationRequested();
  };
  SubscribeReceiverDisplay(session);
  MainLoop& loop = session.loop;
  loop.stopwatchStart = 0;
  loop.stopwatchDistance = 0;
  loop.fOutReference = kStartFOutReference;
  loop.alarmStart = 0;

  if (check && !check(exitCode)) return false;
  if (settings.helpRequested) {
    SetHelpContext(session.help, "");
    AddHelpKeyword(session.help, "PARAMS");
    AddHelpKeyword(session.help, "VKR");
    ShowStatusHelp(session);
    return false;
  }
  // After the help: "?" makes no file, not even the on/off log of CHECKUSER.
  InstallOnOffLog(session);
  AdjustKmzDivisor(session.tags, settings.kmConstant);
  if (settings.protocolFile) CreateProtocolFile(session.protocol);
  session.hooks.openDataLog(session);
  ShowWaitingScreen(session.loop, settings);
  // On the terminal before the port's checks run, as the direct screen writes were.
  host::Present();
  if (!OpenPort(session)) return false;
  ClearReceiverState(session);
  tk::SelectWindow(1);
  return true;
}

int RunMonitor(MonitorSession& session, int argc, const char* const* argv) {
  int exitCode = 0;
  if (!StartMonitor(session, argc, argv, exitCode)) return exitCode;
  return RemoteExitCode(session.remote, RunMainLoop(session));
}

}  // namespace mon
