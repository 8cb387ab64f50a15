/*
 * Turns a line-based text into a LinkProfile, and a LinkProfile back into such a text. Reading has
 * two stages: ReadLine splits a line into words and hands them to its field's function, which puts
 * link settings into the draft but only collects names, slots and texts; Finish then checks and
 * builds those, once report size and charset are known, so the fields may come in any order. The
 * first error stops the reading and is kept in English and German for ProfileFileError::Text to
 * choose from.
 */
#include "monitor/core/profile_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <span>
#include <utility>

#include "monitor/core/report_json.h"
#include "platform/cp437.h"
#include "platform/dos_error.h"
#include "platform/dos_files.h"
#include "platform/screen.h"

namespace mon {
namespace {

constexpr size_t kMaxFileBytes = 64 * 1024;  // a profile of 76 slots is about 6 KiB
// A longer name given in the file is refused, while one taken from the file's own name is cut to
// this length.
constexpr int kMaxProfileName = 15;
constexpr int kSlotValues =
    9;  // number, name, encoding, divisor, offset, picture, row, column, order
constexpr int kTextValues = 3;  // row, column, text
constexpr int kBaudRates[] = {110, 150, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600};
constexpr char kParities[] = "eonms";

struct Token {
  std::string text;
  bool quoted = false;
};

// A slot line kept as words until Finish can check it; the line number is for the messages.
struct RawSlot {
  int line = 0;
  std::vector<Token> values;
};

struct RawText {
  int line = 0;
  std::vector<Token> values;
};

// The state of one parse. fileName, rules and error refer to the caller's objects, which must
// outlive it. ParseProfileText fills the members by position, so a member added or moved here has
// to be matched there.
struct Reader {
  std::string_view fileName;
  const ProfileFileRules& rules;
  ProfileFileError& error;
  LinkProfile draft;
  std::map<std::string, int> seen;  // single-valued field -> its line
  // Holds until a charset line says otherwise; a message raised before that line still treats the
  // file's words as UTF-8.
  bool utf8 = true;
  int lastLine = 0;
  bool haveWords = false;
  std::vector<RawSlot> slots;
  std::vector<RawText> texts;
  // Kept as it stands in the file, because the charset line may follow the name line; Finish
  // converts it.
  std::string rawName;
  // Stays 0 when the name comes from the file's own name; a message about it then shows no line.
  int nameLine = 0;
};

// A word of the file in a message: messages are CP437, like everything the monitor shows.
std::string Quoted(const Reader& r, std::string_view text) {
  return "\"" + (r.utf8 ? host::Utf8ToCp437(text) : std::string(text)) + "\"";
}

// Returns false, so a check can fill in the error and leave in one statement.
bool Fail(Reader& r, int line, std::string english, std::string german) {
  r.error.file = std::string(r.fileName);
  r.error.line = line;
  r.error.english = std::move(english);
  r.error.german = std::move(german);
  return false;
}

// Changes ASCII letters alone, so the bytes of a UTF-8 character pass through unharmed.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A quoted word from text[i], which is the opening quote; \" and \\ stand for " and \.
bool QuotedWord(Reader& r, int line, std::string_view text, size_t& i, Token& t) {
  t = Token{"", true};
  for (++i; i < text.size() && text[i] != '"'; ++i) {
    // A backslash before any other character is plain text: "a\b" keeps its backslash, while
    // "a\"b" becomes a"b.
    const bool escape = text[i] == '\\' && i + 1 < text.size() &&
                        (text[i + 1] == '"' || text[i + 1] == '\\');
    if (escape) ++i;
    t.text += text[i];
  }
  if (i >= text.size())
    return Fail(r, line, "quote not closed", "Anf\x81hrungszeichen nicht geschlossen");
  // Steps past the closing quote. No blank has to follow: "a"b gives the two words a and b.
  ++i;
  return true;
}

// The quote is not among these, so inside a bare word it is an ordinary character; only at the
// start of a word does it open a quoted one.
bool EndsBareWord(char c) { return c == ' ' || c == '\t' || c == '#'; }

// Blank-separated words; "..." holds blanks and '#'; '#' outside quotes starts a comment.
bool Tokenize(Reader& r, int line, std::string_view text, std::vector<Token>& out) {
  size_t i = 0;
  while (i < text.size() && text[i] != '#') {
    if (text[i] == ' ' || text[i] == '\t') {
      ++i;
      continue;
    }
    Token t;
    if (text[i] == '"') {
      if (!QuotedWord(r, line, text, i, t)) return false;
    } else {
      while (i < text.size() && !EndsBareWord(text[i])) t.text += text[i++];
    }
    out.push_back(std::move(t));
  }
  return true;
}

// Takes the whole word or nothing: 12x leaves p short of the end, and an empty word or a number
// too large for long fails as well. from_chars skips no blanks and accepts no leading plus sign.
bool ToInt(const Token& t, long& value) {
  const char* end = t.text.data() + t.text.size();
  auto [p, ec] = std::from_chars(t.text.data(), end, value);
  return ec == std::errc() && p == end && !t.text.empty();
}

bool ToReal(const Token& t, double& value) {
  const char* end = t.text.data() + t.text.size();
  auto [p, ec] = std::from_chars(t.text.data(), end, value);
  // from_chars also reads inf and nan as numbers; isfinite keeps them out of divisors and offsets.
  return ec == std::errc() && p == end && !t.text.empty() && std::isfinite(value);
}

// A whole number from lo to hi for the field `what`.
bool IntIn(Reader& r, int line, const Token& t, long lo, long hi, const char* what, long& value) {
  if (ToInt(t, value) && value >= lo && value <= hi) return true;
  const std::string range = std::to_string(lo) + " .. " + std::to_string(hi);
  return Fail(
      r, line,
      std::string(what) + " must be a whole number " + range + ", not " + Quoted(r, t.text),
      std::string(what) + " muss eine ganze Zahl " + range + " sein, nicht " + Quoted(r, t.text));
}

bool OneOf(Reader& r, int line, const Token& t, std::span<const int> allowed, const char* what,
           long& value) {
  std::string list;
  for (int a : allowed) list += (list.empty() ? "" : ", ") + std::to_string(a);
  if (ToInt(t, value) && std::find(allowed.begin(), allowed.end(), value) != allowed.end())
    return true;
  return Fail(r, line, std::string(what) + " must be one of " + list + ", not " + Quoted(r, t.text),
              std::string(what) + " muss einer von " + list + " sein, nicht " + Quoted(r, t.text));
}

// CP437 text of a word, converted from UTF-8 unless the file says it is CP437.
bool ToCp437(Reader& r, int line, std::string_view raw, std::string& out) {
  out.clear();
  // In a CP437 file the bytes are taken as they are.
  if (!r.utf8) {
    out = raw;
    return true;
  }
  // Converts one character per turn. After a failure out may hold the part converted so far, so
  // callers use it only when the result is true.
  while (!raw.empty()) {
    const host::Utf8Step step = host::DecodeUtf8(raw);
    if (step.status != host::Utf8Step::Ok)
      return Fail(r, line, "not UTF-8 text (a CP437 file says: charset cp437)",
                  "kein UTF-8-Text (eine CP437-Datei sagt: charset cp437)");
    const int ch = host::UnicodeToCp437(step.cp);
    if (ch < 0) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(step.cp));
      return Fail(r, line, std::string("character ") + code + " has no CP437 form",
                  std::string("Zeichen ") + code + " hat keine CP437-Form");
    }
    out += static_cast<char>(ch);
    raw.remove_prefix(step.length);
  }
  return true;
}

// Each field function calls this first, because the functions that follow index the values without
// looking at their number again.
bool Count(Reader& r, int line, const std::vector<Token>& values, size_t wanted, const char* field,
           const char* english, const char* german) {
  if (values.size() == wanted) return true;
  return Fail(
      r, line,
      std::string(field) + ": " + std::to_string(wanted) + " values wanted (" + english + ")",
      std::string(field) + ": " + std::to_string(wanted) + " Werte erwartet (" + german + ")");
}

// --- the fields ---

using FieldFn = bool (*)(Reader&, int line, const std::vector<Token>& values);

bool FieldName(Reader& r, int line, const std::vector<Token>& v) {
  if (!Count(r, line, v, 1, "name", "the profile's name", "der Name des Profils")) return false;
  r.rawName = v[0].text;
  r.nameLine = line;
  return true;
}

bool FieldBaud(Reader& r, int line, const std::vector<Token>& v) {
  long value = 0;
  if (!Count(r, line, v, 1, "baud", "bits per second", "Bit pro Sekunde") ||
      !OneOf(r, line, v[0], kBaudRates, "baud", value))
    return false;
  // The highest rate in kBaudRates, 57600, fits into 16 bits; 115200 would be cut here.
  r.draft.baud = static_cast<uint16_t>(value);
  return true;
}

bool FieldParity(Reader& r, int line, const std::vector<Token>& v) {
  if (!Count(r, line, v, 1, "parity", "e, o, n, m or s", "e, o, n, m oder s")) return false;
  const std::string p = Lower(v[0].text);
  if (p.size() != 1 || std::string_view(kParities).find(p[0]) == std::string_view::npos)
    return Fail(r, line, "parity must be e, o, n, m or s, not " + Quoted(r, v[0].text),
                "parity muss e, o, n, m oder s sein, nicht " + Quoted(r, v[0].text));
  r.draft.parity = p[0];
  return true;
}

bool FieldStopBits(Reader& r, int line, const std::vector<Token>& v) {
  long value = 0;
  static constexpr int kStopBits[] = {1, 2};
  if (!Count(r, line, v, 1, "stopbits", "1 or 2", "1 oder 2") ||
      !OneOf(r, line, v[0], kStopBits, "stopbits", value))
    return false;
  r.draft.stopBits = static_cast<int16_t>(value);
  return true;
}

bool FieldWordSize(Reader& r, int line, const std::vector<Token>& v) {
  long value = 0;
  static constexpr int kSizes[] = {4, 2};
  if (!Count(r, line, v, 1, "wordsize", "bytes per word, 4 or 2", "Bytes pro Wort, 4 oder 2") ||
      !OneOf(r, line, v[0], kSizes, "wordsize", value))
    return false;
  r.draft.wordSize = static_cast<int16_t>(value);
  return true;
}

bool FieldWords(Reader& r, int line, const std::vector<Token>& v) {
  long value = 0;
  if (!Count(r, line, v, 1, "words", "data words per report", "Datenworte pro Bericht") ||
      !IntIn(r, line, v[0], 1, kMaxReportWords, "words", value))
    return false;
  // The caller's rules name report sizes that no file may claim. Checking here and not in Finish
  // lets the message point at the words line.
  const auto& refused = r.rules.refusedSizes;
  if (std::find(refused.begin(), refused.end(), value) != refused.end())
    return Fail(r, line,
                "words " + std::to_string(value) +
                    " is the charger's report size: profiles 1 and 2 read it",
                "words " + std::to_string(value) +
                    " ist die Berichtsgr\x94\xE1"
                    "e des Laders: die Profile 1 und 2 lesen sie");
  r.draft.reportWords = static_cast<int16_t>(value);
  r.haveWords = true;
  return true;
}

bool FieldCharset(Reader& r, int line, const std::vector<Token>& v) {
  if (!Count(r, line, v, 1, "charset", "utf-8 or cp437", "utf-8 oder cp437")) return false;
  const std::string c = Lower(v[0].text);
  if (c != "utf-8" && c != "cp437")
    return Fail(r, line, "charset must be utf-8 or cp437, not " + Quoted(r, v[0].text),
                "charset muss utf-8 oder cp437 sein, nicht " + Quoted(r, v[0].text));
  // Applies to the names, pictures and texts above this line too, since Finish converts them after
  // the last line is read.
  r.utf8 = c == "utf-8";
  return true;
}

// Checks only how many values there are. The range of the slot number depends on words and the
// conversion of the texts on charset, and both lines may still follow.
bool FieldSlot(Reader& r, int line, const std::vector<Token>& v) {
  if (!Count(r, line, v, kSlotValues, "slot",
             "number, name, encoding, divisor, offset, \"picture\", row, column, order",
             "Nummer, Name, Kodierung, Teiler, Offset, \"Bild\", Zeile, Spalte, Reihenfolge"))
    return false;
  r.slots.push_back({line, v});
  return true;
}

bool FieldText(Reader& r, int line, const std::vector<Token>& v) {
  if (!Count(r, line, v, kTextValues, "text", "row, column, \"text\"", "Zeile, Spalte, \"Text\""))
    return false;
  r.texts.push_back({line, v});
  return true;
}

struct FieldSpec {
  const char* name;
  FieldFn apply;
  bool repeats;  // slot and text lines come many times; the others once
};

// ReadLine looks the first word of a line up here. Names must be in lower case, as they are
// compared with the lowered word; that is why BAUD works as well as baud.
constexpr FieldSpec kFields[] = {
    {"name", FieldName, false},         {"baud", FieldBaud, false},
    {"parity", FieldParity, false},     {"stopbits", FieldStopBits, false},
    {"wordsize", FieldWordSize, false}, {"words", FieldWords, false},
    {"charset", FieldCharset, false},   {"slot", FieldSlot, true},
    {"text", FieldText, true},
};

bool ReadLine(Reader& r, int line, std::string_view text) {
  std::vector<Token> tokens;
  if (!Tokenize(r, line, text, tokens)) return false;
  // Blank lines and lines with just a comment have no words.
  if (tokens.empty()) return true;
  // A quoted first word gives an empty key, which matches no field, so it ends in the message
  // about an unknown field.
  const std::string key = tokens.front().quoted ? "" : Lower(tokens.front().text);
  for (const FieldSpec& f : kFields) {
    if (key != f.name) continue;
    if (!f.repeats) {
      // emplace leaves an existing entry alone, so at->second is still the line where the field
      // came first.
      auto [at, fresh] = r.seen.emplace(key, line);
      if (!fresh)
        return Fail(
            r, line, key + " given twice (first on line " + std::to_string(at->second) + ")",
            key + " doppelt angegeben (zuerst in Zeile " + std::to_string(at->second) + ")");
    }
    return f.apply(r, line, std::vector<Token>(tokens.begin() + 1, tokens.end()));
  }
  return Fail(r, line, "unknown field " + Quoted(r, tokens.front().text),
              "unbekanntes Feld " + Quoted(r, tokens.front().text));
}

// --- the checks once the whole file is read ---

// A shown slot's place on the page (row 0: not shown, any column).
bool Position(Reader& r, int line, long row, long column) {
  // A hidden slot may have column 0, which BuildSlot lets through; a shown one needs a column from
  // 1 on.
  if (row == 0) return true;
  if (column < 1 || column > host::kScreenCols)
    return Fail(r, line, "column " + std::to_string(column) + " is off the 80 x 25 page",
                "Spalte " + std::to_string(column) +
                    " liegt au\xE1"
                    "erhalb der Seite 80 x 25");
  return true;
}

// Checks all values of a slot line and fills its record only after the last check. Finish must
// have sized the table before, as the slot number is the index into it. places maps a position to
// the slot that took it and is shared by all slots of the file.
bool BuildSlot(Reader& r, const RawSlot& raw, std::map<std::pair<long, long>, int>& places) {
  const int line = raw.line;
  const auto& v = raw.values;
  long number = 0, encoding = 0, row = 0, column = 0, order = 0;
  const long words = r.draft.reportWords;
  if (!ToInt(v[0], number) || number < 1 || number > words)
    return Fail(
        r, line,
        "slot number " + Quoted(r, v[0].text) + " out of range 1 .. " + std::to_string(words),
        "Slotnummer " + Quoted(r, v[0].text) +
            " au\xE1"
            "erhalb 1 .. " +
            std::to_string(words));
  TagRecord& slot = r.draft.table[static_cast<size_t>(number)];
  std::string name, picture;
  if (!ToCp437(r, line, v[1].text, name) || !ToCp437(r, line, v[5].text, picture)) return false;
  // Measured after the conversion, where a character is one byte: an umlaut that takes two bytes
  // in UTF-8 counts once, as the message's "characters" promises.
  if (name.size() > static_cast<size_t>(kMaxTagName))
    return Fail(r, line, "name " + Quoted(r, v[1].text) + " longer than 15 characters",
                "Name " + Quoted(r, v[1].text) + " l\x84nger als 15 Zeichen");
  if (picture.size() > static_cast<size_t>(kMaxPicture))
    return Fail(r, line, "picture " + Quoted(r, v[5].text) + " longer than 17 characters",
                "Bild " + Quoted(r, v[5].text) + " l\x84nger als 17 Zeichen");
  double divisor = 0, offset = 0;
  if (!IntIn(r, line, v[2], 0, 255, "encoding", encoding)) return false;
  if (!ToReal(v[3], divisor) || divisor == 0)
    return Fail(r, line, "divisor must be a number other than 0, not " + Quoted(r, v[3].text),
                "Teiler muss eine Zahl au\xE1"
                "er 0 sein, nicht " +
                    Quoted(r, v[3].text));
  if (!ToReal(v[4], offset))
    return Fail(r, line, "offset must be a number, not " + Quoted(r, v[4].text),
                "Offset muss eine Zahl sein, nicht " + Quoted(r, v[4].text));
  if (!ToInt(v[6], row) || row < 0 || row > host::kScreenRows)
    return Fail(r, line, "row " + Quoted(r, v[6].text) + " is off the 80 x 25 page (0 = not shown)",
                "Zeile " + Quoted(r, v[6].text) +
                    " liegt au\xE1"
                    "erhalb der Seite 80 x 25 (0 = nicht gezeigt)");
  if (!ToInt(v[7], column) || column < 0 || column > host::kScreenCols)
    return Fail(r, line, "column " + Quoted(r, v[7].text) + " is off the 80 x 25 page",
                "Spalte " + Quoted(r, v[7].text) +
                    " liegt au\xE1"
                    "erhalb der Seite 80 x 25");
  if (!Position(r, line, row, column)) return false;
  if (!IntIn(r, line, v[8], 0, 255, "order", order)) return false;
  // Hidden slots all stand on row 0 and so claim no place. For shown ones the starting points are
  // compared, not the width of their pictures.
  if (row != 0) {
    auto [at, fresh] = places.emplace(std::make_pair(row, column), static_cast<int>(number));
    if (!fresh)
      return Fail(
          r, line,
          "slot " + std::to_string(number) + " stands where slot " + std::to_string(at->second) +
              " stands (row " + std::to_string(row) + ", column " + std::to_string(column) + ")",
          "Slot " + std::to_string(number) + " steht, wo Slot " + std::to_string(at->second) +
              " steht (Zeile " + std::to_string(row) + ", Spalte " + std::to_string(column) + ")");
  }
  slot.name = name;
  slot.picture = picture;
  // The checks above, 0 to 255 or the size of the page, make sure that the casts to uint8_t cut
  // nothing off.
  slot.encoding = static_cast<uint8_t>(encoding);
  slot.divisor = divisor;
  slot.offset = offset;
  slot.row = static_cast<uint8_t>(row);
  slot.column = static_cast<uint8_t>(column);
  slot.order = static_cast<uint8_t>(order);
  return true;
}

// Lookups by name, the log's columns and the JSON keys take a name to be one slot.
bool NameOnce(Reader& r, const RawSlot& raw, std::map<std::string, int>& names) {
  long number = 0;
  // Needs no check of its result: Finish calls this only after BuildSlot has accepted the number
  // and stored the converted name.
  ToInt(raw.values[0], number);
  const std::string& name = r.draft.table[static_cast<size_t>(number)].name;
  // Any number of slots may go without a name.
  if (name.empty()) return true;
  // The comparison is exact, so Temp and TEMP are two names.
  auto [at, fresh] = names.emplace(name, raw.line);
  if (fresh) return true;
  const std::string shown = Quoted(r, raw.values[1].text);
  return Fail(
      r, raw.line,
      "name " + shown + " given twice (first on line " + std::to_string(at->second) + ")",
      "Name " + shown + " doppelt angegeben (zuerst in Zeile " + std::to_string(at->second) + ")");
}

bool BuildText(Reader& r, const RawText& raw) {
  const auto& v = raw.values;
  long row = 0, column = 0;
  std::string text;
  if (!ToCp437(r, raw.line, v[2].text, text)) return false;
  if (!ToInt(v[0], row) || row < 1 || row > host::kScreenRows)
    return Fail(r, raw.line, "row " + Quoted(r, v[0].text) + " is off the 80 x 25 page",
                "Zeile " + Quoted(r, v[0].text) +
                    " liegt au\xE1"
                    "erhalb der Seite 80 x 25");
  // The last character stands at column + length - 1: five characters fit from column 76 (76 + 5 -
  // 1 = 80) but not from 77. The length is that of the converted text.
  const bool fits = ToInt(v[1], column) && column >= 1 &&
                    column + static_cast<long>(text.size()) - 1 <= host::kScreenCols;
  if (!fits)
    return Fail(r, raw.line, "text at column " + v[1].text + " runs off the 80 x 25 page",
                "Text ab Spalte " + v[1].text + " l\x84uft aus der Seite 80 x 25");
  r.draft.pageLines.push_back({static_cast<uint8_t>(row), static_cast<uint8_t>(column), text});
  return true;
}

// The order matters: the report size comes first, because it sizes the table, and the slots need
// that table. Slots and texts are then taken in the order of the file, so the first bad slot line
// is the one reported.
bool Finish(Reader& r) {
  if (!r.haveWords)
    return Fail(r, r.lastLine, "words missing: the report size (1 .. 76)",
                "words fehlt: die Berichtsgr\x94\xE1"
                "e (1 .. 76)");
  r.draft.tagCount = r.draft.reportWords;
  // The loop below leaves the first and the last entry of the table as EmptyTagTable made them.
  r.draft.table = EmptyTagTable(r.draft.reportWords);
  // A word without a slot line is taken as it comes and never spoils a report.
  for (size_t i = 1; i + 1 < r.draft.table.size(); ++i) r.draft.table[i].encoding = 1;
  std::string name;
  if (!ToCp437(r, r.nameLine, r.rawName, name)) return false;
  if (name.size() > static_cast<size_t>(kMaxProfileName))
    return Fail(r, r.nameLine, "name " + Quoted(r, r.rawName) + " longer than 15 characters",
                "Name " + Quoted(r, r.rawName) + " l\x84nger als 15 Zeichen");
  r.draft.name = name;
  std::map<std::pair<long, long>, int> places;
  std::map<std::string, int> names;  // name -> the line of its slot
  // Marks the slot numbers already used. Without it a second line for slot 5 would replace the
  // first, or at the same place be told that slot 5 stands where slot 5 stands.
  std::vector<bool> given(r.draft.table.size(), false);
  for (const RawSlot& s : r.slots) {
    long number = 0;
    // An unusable number is passed over here, since BuildSlot refuses it with a message that gives
    // the range.
    if (ToInt(s.values[0], number) && number >= 1 && number <= r.draft.reportWords) {
      if (given[static_cast<size_t>(number)])
        return Fail(r, s.line, "slot " + std::to_string(number) + " given twice",
                    "Slot " + std::to_string(number) + " doppelt angegeben");
      given[static_cast<size_t>(number)] = true;
    }
    if (!BuildSlot(r, s, places) || !NameOnce(r, s, names)) return false;
  }
  for (const RawText& t : r.texts) {
    if (!BuildText(r, t)) return false;
  }
  return true;
}

// The name a profile gets when its file gives none: the file's base name.
std::string BaseName(std::string_view fileName) {
  // From C:\CFG\motor.txt this makes MOTOR: the part after the last separator, up to its first
  // dot, cut to kMaxProfileName bytes, with ASCII letters raised. The result goes through the same
  // conversion in Finish as a name given in the file.
  size_t slash = fileName.find_last_of("\\/:");
  std::string_view base = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
  base = base.substr(0, std::min(base.find('.'), base.size()));
  std::string out(base.substr(0, kMaxProfileName));
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Without quotes an empty word would vanish and shift the values after it, and a blank or '#'
// would end the word early.
bool NeedsQuotes(std::string_view word) {
  return word.empty() || word.find_first_of(" \t#\"\\") != std::string_view::npos;
}

// The counterpart of QuotedWord: it escapes the same two characters that are unescaped there, so
// a"b is written as "a\"b".
std::string Written(std::string_view cp437, bool alwaysQuote) {
  const std::string utf8 = host::Cp437ToUtf8(cp437);
  if (!alwaysQuote && !NeedsQuotes(utf8)) return utf8;
  std::string out = "\"";
  for (char c : utf8) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string ProfileFileError::Text(bool inEnglish) const {
  const std::string where = line > 0 ? (inEnglish ? ", line " : ", Zeile ") + std::to_string(line)
                                     : std::string();
  return "PROFILE " + file + where + ": " + (inEnglish ? english : german);
}

bool ParseProfileText(std::string_view text, std::string_view fileName, LinkProfile& out,
                      ProfileFileError& error, const ProfileFileRules& rules) {
  Reader r{fileName, rules, error, {}, {}, true, 0, false, {}, {}, BaseName(fileName), 0};
  r.draft.alternateProfile = 0;
  int line = 0;
  while (!text.empty() || line == 0) {
    ++line;
    size_t end = text.find('\n');
    std::string_view row = text.substr(0, end);
    // Takes files with CR LF as well as LF line ends.
    if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
    // Nothing is left after a final line end, so it does not count as a further line.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!ReadLine(r, line, row)) return false;
    if (text.empty()) break;
  }
  r.lastLine = line;
  if (!Finish(r)) return false;
  // The caller's profile changes only here, after every check has passed.
  out = std::move(r.draft);
  return true;
}

bool ReadProfileFile(std::string_view dosPath, LinkProfile& out, ProfileFileError& error) {
  // Prepared for errors of the file as a whole; error receives it only when one occurs.
  ProfileFileError fault{std::string(dosPath), 0, "", ""};
  host::DosFile file;
  if (const int code = file.OpenRead(dosPath)) {
    fault.english = "cannot be opened: " + host::DosErrorText(code);
    fault.german =
        "kann nicht ge\x94"
        "ffnet werden: " +
        host::DosErrorText(code);
    error = fault;
    return false;
  }
  std::string text;
  char block[4096];
  size_t got = 0;
  int code = 0;
  // Zero bytes without an error code mean the end of the file. An error ends the loop too and is
  // told apart after it by code.
  while ((code = file.Read(block, sizeof block, got)) == host::dos_error::kOk && got > 0) {
    text.append(block, got);
    // Checked after each block, so at most one block beyond the limit is held in memory; exactly
    // 64 KiB is still accepted.
    if (text.size() > kMaxFileBytes) {
      fault.english = "larger than 64 KiB: no profile file";
      fault.german =
          "gr\x94\xE1"
          "er als 64 KiB: keine Profildatei";
      error = fault;
      return false;
    }
  }
  file.Close();
  if (code != host::dos_error::kOk) {
    fault.english = "cannot be read: " + host::DosErrorText(code);
    fault.german = "kann nicht gelesen werden: " + host::DosErrorText(code);
    error = fault;
    return false;
  }
  return ParseProfileText(text, dosPath, out, error);
}

bool LoadProfileFiles(TagTableState& tags, const std::vector<std::string>& dosPaths,
                      ProfileFileError& error) {
  // Every file is read before the first is registered: if the third of three fails, tags is left
  // as it was.
  std::vector<LinkProfile> loaded(dosPaths.size());
  for (size_t i = 0; i < dosPaths.size(); ++i) {
    if (!ReadProfileFile(dosPaths[i], loaded[i], error)) return false;
  }
  for (const LinkProfile& p : loaded) RegisterProfile(tags, p);
  return true;
}

// Writes the form that ParseProfileText reads, with a slot line even for slots that are not shown.
std::string ProfileFileText(const LinkProfile& p) {
  std::string out = "# Link profile " + Written(p.name, false) + "\n";
  out += "name     " + Written(p.name, false) + "\n";
  out += "baud     " + std::to_string(p.baud) + "\n";
  out += std::string("parity   ") + p.parity + "\n";
  out += "stopbits " + std::to_string(p.stopBits) + "\n";
  out += "wordsize " + std::to_string(p.wordSize) + "\n";
  out += "words    " + std::to_string(p.reportWords) + "\n";
  // Has to agree with Written, which puts out UTF-8 whatever charset the profile was once read
  // from.
  out += "charset  utf-8\n\n";
  out += "#    slot name            encoding divisor offset picture row column order\n";
  // The smaller of the two limits counts; a profile with reportWords 0 gets no slot lines at all.
  const int last = std::min<int>(p.reportWords, LastSlot(p) - 1);
  for (int i = 1; i <= last; ++i) {
    const TagRecord& s = p.table[static_cast<size_t>(i)];
    char head[64];
    std::snprintf(head, sizeof head, "slot %2d ", i);
    // An unnamed slot is written as "", which keeps the line at its nine values. The picture is
    // quoted in any case.
    out += head + Written(s.name, false) + " " + std::to_string(s.encoding) + " " +
           JsonNumber(s.divisor) + " " + JsonNumber(s.offset) + " " + Written(s.picture, true) +
           " " + std::to_string(s.row) + " " + std::to_string(s.column) + " " +
           std::to_string(s.order) + "\n";
  }
  if (!p.pageLines.empty()) out += "\n#    row column text\n";
  for (const PageLine& l : p.pageLines) {
    out += "text " + std::to_string(l.row) + " " + std::to_string(l.column) + " " +
           Written(l.text, true) + "\n";
  }
  return out;
}

}  // namespace mon
