#include "platform/linux_words.h"

namespace host {

namespace {

// Words are padded into columns by their count of characters, not of bytes.
size_t Utf8Length(std::string_view text) {
  size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace

bool IsOptionWord(std::string_view word, std::string_view prefix) {
  return word.size() > 1 && word.starts_with(prefix);
}

WordParts SplitOptionWord(std::string_view word) {
  // Only a long word carries its value: "-o=x" would be a file name "=x" to a short one.
  const size_t equals = word.starts_with("--") ? word.find('=') : std::string_view::npos;
  if (equals == std::string_view::npos) return {word, {}, false};
  return {word.substr(0, equals), word.substr(equals + 1), true};
}

std::string UnknownOptionError(std::string_view word) {
  return "unknown option " + std::string(word);
}

std::string NeedsValueError(std::string_view name) { return std::string(name) + " needs a value"; }

std::string TakesNoValueError(std::string_view name) {
  return std::string(name) + " takes no value";
}

std::string HelpColumn(std::string_view left, std::string_view right, size_t width) {
  const std::string indent(width + 2, ' ');
  std::string line = "  " + std::string(left);
  const size_t used = Utf8Length(left);
  line += used < width ? std::string(width - used, ' ') : "\n" + indent;
  for (char c : right) line += c == '\n' ? "\n" + indent : std::string(1, c);
  return line + "\n";
}

std::string StartedName(const char* argv0, std::string_view fallback) {
  std::string_view path = argv0 ? argv0 : "";
  if (const size_t slash = path.rfind('/'); slash != std::string_view::npos)
    path.remove_prefix(slash + 1);
  return std::string(path.empty() ? fallback : path);
}

}  // namespace host
