#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The Linux words of every program (--help, --version, long options with "=VALUE" or the
// value as the next word, "--" as the end of them): one table per program, one parser and
// one text style for its errors, and the help lines made from the same table. The DOS words
// of a program are the words this parser hands back untouched.
namespace host {

template <typename Options>
struct LinuxWord {
  std::string_view name;  // "--json-every", "-o"
  const char* value;      // "" takes no value; else how the help writes it: " N"
  const char* english;    // "\n" starts a line under the meaning; "" keeps the word out of the help
  const char* german;     // nullptr: the English text
  // False with a one-line reason for a wrong value.
  bool (*apply)(Options& options, const std::string& value, std::string& error);
};

// The plain actions: a switch, and a text taken as it is.
template <typename Options, bool Options::*Flag>
bool SetFlag(Options& options, const std::string&, std::string&) {
  options.*Flag = true;
  return true;
}

template <typename Options, std::string Options::*Field>
bool SetText(Options& options, const std::string& value, std::string&) {
  options.*Field = value;
  return true;
}

// A text of a record within the options (the broker's words).
template <typename Options, typename Part, Part Options::*Record, std::string Part::*Field>
bool SetPartText(Options& options, const std::string& value, std::string&) {
  options.*Record.*Field = value;
  return true;
}

// What becomes of a word that looks like an option but is none of the table's.
enum class OtherOptions {
  Refuse,  // bad use: "unknown option --x"
  Keep,    // told in `unknown` and kept among the other words, in place
  Drop,    // told in `unknown` only
};

struct WordRules {
  std::string_view prefix;  // what marks an option: "--" or "-" (a lone "-" is never one)
  OtherOptions others;
};

struct OtherWords {
  std::vector<std::string> rest;     // the program's own words, in order
  std::vector<std::string> unknown;  // options of none of the table's (Keep, Drop)
  std::string error;                 // the first bad use, "" for none
};

// One word split into an option's name and a value written into it ("--user=ann").
struct WordParts {
  std::string_view name;
  std::string_view value;
  bool hasValue = false;
};

bool IsOptionWord(std::string_view word, std::string_view prefix);
WordParts SplitOptionWord(std::string_view word);
std::string UnknownOptionError(std::string_view word);
std::string NeedsValueError(std::string_view name);
std::string TakesNoValueError(std::string_view name);

// A help line: the words in a column of `width` (counted in characters) after two spaces,
// a long entry with its meaning on a line of its own; every "\n" of the meaning goes on
// under it.
std::string HelpColumn(std::string_view left, std::string_view right, size_t width);

// The name a program was started under: the last part of argv[0], else the fallback.
std::string StartedName(const char* argv0, std::string_view fallback);

template <typename Options, size_t N>
const LinuxWord<Options>* FindLinuxWord(const LinuxWord<Options> (&table)[N],
                                        std::string_view name) {
  for (const LinuxWord<Options>& row : table)
    if (row.name == name) return &row;
  return nullptr;
}

// Applies the table's words of args to options in order; the first bad use ends the parse.
template <typename Options, size_t N>
OtherWords ParseLinuxWords(const LinuxWord<Options> (&table)[N],
                           const std::vector<std::string>& args, WordRules rules,
                           Options& options) {
  OtherWords out;
  for (size_t i = 0; i < args.size() && out.error.empty(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      out.rest.insert(out.rest.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                      args.end());
      break;
    }
    if (!IsOptionWord(arg, rules.prefix)) {
      out.rest.push_back(arg);
      continue;
    }
    const WordParts parts = SplitOptionWord(arg);
    const LinuxWord<Options>* row = FindLinuxWord(table, parts.name);
    if (!row) {
      if (rules.others == OtherOptions::Refuse)
        out.error = UnknownOptionError(arg);
      else
        out.unknown.push_back(arg);
      if (rules.others == OtherOptions::Keep) out.rest.push_back(arg);
      continue;
    }
    const bool takesValue = *row->value != '\0';
    if (!takesValue && parts.hasValue) {
      out.error = TakesNoValueError(parts.name);
    } else if (takesValue && !parts.hasValue && i + 1 >= args.size()) {
      out.error = NeedsValueError(parts.name);
    } else {
      const std::string value = !takesValue      ? ""
                                : parts.hasValue ? std::string(parts.value)
                                                 : args[++i];
      row->apply(options, value, out.error);
    }
  }
  return out;
}

// The help lines of the table's words, in its order.
template <typename Options, size_t N>
std::string LinuxWordsHelp(const LinuxWord<Options> (&table)[N], bool german, size_t width) {
  std::string text;
  for (const LinuxWord<Options>& row : table) {
    if (*row.english == '\0') continue;
    const char* meaning = german && row.german ? row.german : row.english;
    text += HelpColumn(std::string(row.name) + row.value, meaning, width);
  }
  return text;
}

}  // namespace host
