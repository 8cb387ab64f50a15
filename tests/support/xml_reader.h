#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A small, strict XML reader for tests: elements, attributes and text, with the well-
// formedness rules a viewer relies on (matching tags, quoted attributes, known entities, one
// root). No DTDs, no namespaces beyond the attribute names as written.
namespace xml_test {

struct XmlElement {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<XmlElement> children;
  std::string text;  // the character data directly inside, entities resolved

  // nullptr when the element has no such attribute.
  const std::string* Attribute(std::string_view attr) const;
  // Every element below (not this one) with the name, in document order.
  std::vector<const XmlElement*> Descendants(std::string_view elementName) const;
};

// False with the reason and its offset in `error` when the text is not well-formed.
bool ParseXml(std::string_view text, XmlElement& root, std::string& error);

}  // namespace xml_test
