#pragma once
#include <string>
#include <vector>

// The chart maker's command line.
namespace logplot {

struct PlotOptions {
  std::string input;
  std::string output;                // "" or "-": stdout
  std::string title;                 // "": the input's file name
  std::vector<std::string> columns;  // "": every column with numbers (UTF-8 names)
  bool help = false;
  bool version = false;
};

// False with a one-line reason for a wrong command line.
bool ParseOptions(const std::vector<std::string>& args, PlotOptions& options, std::string& error);
std::string HelpText();

}  // namespace logplot
