/*
 * Reads a text by recursive descent into a tree of XmlElement. ParseXml handles what stands
 * outside the root and hands the root to ReadElement, which reads the name and attributes and
 * leaves the rest to ReadContent; that calls ReadElement again for each child. They share one
 * Parser, whose pos is the next unread byte. A function that returns false has recorded the reason
 * through Fail, and its callers stop at once.
 */
#include "tests/support/xml_reader.h"

#include <cstdint>
#include <cstdlib>

#include "platform/cp437.h"

namespace xml_test {

namespace {

struct Parser {
  std::string_view text;
  size_t pos = 0;
  std::string error;

  bool Fail(const std::string& why) {
    // The first error is kept, with the offset at which it was met; returning false lets a caller
    // report and give up in one statement.
    if (error.empty()) error = why + " at offset " + std::to_string(pos);
    return false;
  }
  bool AtEnd() const { return pos >= text.size(); }
  // pos may equal the size: substr then gives an empty view, and no non-empty prefix matches.
  bool StartsWith(std::string_view s) const { return text.substr(pos).starts_with(s); }
  void SkipSpace() {
    while (!AtEnd() &&
           (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r' || text[pos] == '\n'))
      ++pos;
  }
};

bool IsNameChar(char c, bool first) {
  const auto u = static_cast<unsigned char>(c);
  // Bytes from 0x80 up are parts of UTF-8 characters and are accepted in names without decoding
  // them.
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || u >= 0x80)
    return true;
  return !first && ((c >= '0' && c <= '9') || c == '-' || c == '.');
}

bool ReadName(Parser& p, std::string& name) {
  const size_t start = p.pos;
  while (!p.AtEnd() && IsNameChar(p.text[p.pos], p.pos == start)) ++p.pos;
  if (p.pos == start) return p.Fail("a name expected");
  name = std::string(p.text.substr(start, p.pos - start));
  return true;
}

bool ReadEntity(Parser& p, std::string& out) {
  const size_t semi = p.text.find(';', p.pos);
  // The longest useful reference, &#x10FFFF;, has its semicolon 9 bytes after the &; the limit
  // keeps a stray & from pairing up with a semicolon far away.
  if (semi == std::string_view::npos || semi - p.pos > 10) return p.Fail("a bare &");
  const std::string_view name = p.text.substr(p.pos + 1, semi - p.pos - 1);
  static const std::pair<std::string_view, char> kNamed[] = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
  for (const auto& [entity, c] : kNamed) {
    if (name == entity) {
      out += c;
      p.pos = semi + 1;
      return true;
    }
  }
  if (name.size() < 2 || name[0] != '#') return p.Fail("an unknown entity");
  const bool hex = name[1] == 'x';
  // strtoul needs a terminated string, so the digits are copied out of the view. &#x41; gives the
  // digits "41", read in base 16 as 65, the letter A.
  const std::string digits(name.substr(hex ? 2 : 1));
  char* end = nullptr;
  const unsigned long cp = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
  if (digits.empty() || *end != '\0' || cp == 0 || cp > 0x10FFFF)
    return p.Fail("a bad character reference");
  host::AppendUtf8(out, static_cast<char32_t>(cp));
  p.pos = semi + 1;
  return true;
}

bool ReadAttributes(Parser& p, XmlElement& e) {
  for (;;) {
    const size_t before = p.pos;
    p.SkipSpace();
    if (p.AtEnd()) return p.Fail("the document ends in a tag");
    if (p.text[p.pos] == '>' || p.text[p.pos] == '/') return true;
    // At least one blank must have been skipped before a further attribute, so a="1"b="2" is
    // refused.
    if (p.pos == before) return p.Fail("a space expected between attributes");
    std::string name;
    if (!ReadName(p, name)) return false;
    if (e.Attribute(name) != nullptr) return p.Fail("the attribute " + name + " twice");
    p.SkipSpace();
    if (p.AtEnd() || p.text[p.pos] != '=') return p.Fail("= expected");
    ++p.pos;
    p.SkipSpace();
    if (p.AtEnd() || (p.text[p.pos] != '"' && p.text[p.pos] != '\''))
      return p.Fail("a quoted value expected");
    const char quote = p.text[p.pos++];
    std::string value;
    // A quote written as an entity does not end the value, because ReadEntity appends it to value
    // and moves past it.
    while (!p.AtEnd() && p.text[p.pos] != quote) {
      if (p.text[p.pos] == '<') return p.Fail("< in an attribute value");
      if (p.text[p.pos] == '&') {
        if (!ReadEntity(p, value)) return false;
      } else {
        value += p.text[p.pos++];
      }
    }
    if (p.AtEnd()) return p.Fail("an attribute value without its end");
    ++p.pos;
    e.attributes.emplace_back(std::move(name), std::move(value));
  }
}

bool SkipMarkup(Parser& p) {
  if (p.StartsWith("<!--")) {
    // The search starts behind the four opening characters, so the dashes of <!--> cannot serve as
    // its end as well.
    const size_t end = p.text.find("-->", p.pos + 4);
    if (end == std::string_view::npos) return p.Fail("a comment without its end");
    p.pos = end + 3;
    return true;
  }
  const size_t end = p.text.find("?>", p.pos + 2);
  if (end == std::string_view::npos) return p.Fail("a processing instruction without its end");
  p.pos = end + 2;
  return true;
}

bool ReadElement(Parser& p, XmlElement& e, int depth);

bool ReadContent(Parser& p, XmlElement& e, int depth) {
  for (;;) {
    if (p.AtEnd()) return p.Fail("<" + e.name + "> is not closed");
    const char c = p.text[p.pos];
    if (c == '&') {
      if (!ReadEntity(p, e.text)) return false;
    } else if (c != '<') {
      if (p.StartsWith("]]>")) return p.Fail("]]> in text");
      // Text before, between and after children is joined into one string; where the children
      // stood in it is not kept.
      e.text += c;
      ++p.pos;
    } else if (p.StartsWith("</")) {
      p.pos += 2;
      std::string name;
      if (!ReadName(p, name)) return false;
      if (name != e.name) return p.Fail("</" + name + "> closes <" + e.name + ">");
      p.SkipSpace();
      if (p.AtEnd() || p.text[p.pos] != '>') return p.Fail("> expected");
      ++p.pos;
      return true;
    } else if (p.StartsWith("<!--") || p.StartsWith("<?")) {
      if (!SkipMarkup(p)) return false;
    } else {
      // The reference to the new child stays valid during the recursion, which adds to the child's
      // own list and not to this one. Markup such as <![CDATA[ also lands here and fails, since !
      // cannot start a name.
      e.children.emplace_back();
      if (!ReadElement(p, e.children.back(), depth + 1)) return false;
    }
  }
}

bool ReadElement(Parser& p, XmlElement& e, int depth) {
  // The root has depth 0, so depth 200 is still read; the limit bounds the recursion and with it
  // the stack.
  if (depth > 200) return p.Fail("elements nested too deep");
  ++p.pos;  // '<'
  if (!ReadName(p, e.name) || !ReadAttributes(p, e)) return false;
  if (p.text[p.pos] == '/') {
    if (!p.StartsWith("/>")) return p.Fail("/> expected");
    p.pos += 2;
    return true;
  }
  ++p.pos;  // '>'
  return ReadContent(p, e, depth);
}

}  // namespace

const std::string* XmlElement::Attribute(std::string_view attr) const {
  for (const auto& [name, value] : attributes) {
    if (name == attr) return &value;
  }
  return nullptr;
}

// Each match is followed by the matches below it, which gives document order. The pointers lead
// into this tree and are valid only while it is neither changed nor destroyed.
std::vector<const XmlElement*> XmlElement::Descendants(std::string_view elementName) const {
  std::vector<const XmlElement*> found;
  for (const XmlElement& child : children) {
    if (child.name == elementName) found.push_back(&child);
    for (const XmlElement* below : child.Descendants(elementName)) found.push_back(below);
  }
  return found;
}

bool ParseXml(std::string_view text, XmlElement& root, std::string& error) {
  Parser p{text, 0, {}};
  bool seenRoot = false;
  // The caller's element is emptied first; after a failure it holds whatever was read up to the
  // error.
  root = XmlElement{};
  for (;;) {
    p.SkipSpace();
    if (p.AtEnd()) break;
    if (p.StartsWith("<!--") || p.StartsWith("<?")) {
      if (!SkipMarkup(p)) break;
    } else if (p.text[p.pos] != '<' || p.StartsWith("</") || p.StartsWith("<!")) {
      p.Fail(seenRoot ? "content after the root element" : "no root element");
      break;
    } else if (seenRoot) {
      p.Fail("a second root element");
      break;
    } else {
      seenRoot = true;
      if (!ReadElement(p, root, 0)) break;
    }
  }
  // Reached without an error when the text is empty or holds just blanks, comments and processing
  // instructions.
  if (p.error.empty() && !seenRoot) p.Fail("no root element");
  error = p.error;
  return error.empty();
}

}  // namespace xml_test
