#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "tools/protdecode/protocol_text.h"

// The decoder's command line.
namespace protdecode {

struct DecodeOptions {
  std::string input;
  std::string output;                     // "" or "-": stdout
  std::string tagFile;                    // "": every tag
  std::vector<std::string> profileFiles;  // loaded after the built-in profiles, in order
  bool onlyProfileFiles = false;          // the profile files alone, without the built-in ones
  InputForm form = InputForm::Detect;
  bool json = false;
  bool help = false;
  bool version = false;
};

// False with a one-line reason for a wrong command line.
bool ParseOptions(const std::vector<std::string>& args, DecodeOptions& options, std::string& error);
std::string HelpText(std::string_view program = "protdecode");

}  // namespace protdecode
