/*
 * Checks the XML parser of the test support code: a table of texts it must accept or refuse, then
 * one tree whose elements, attributes and text are looked up.
 */
#include <string>

#include <gtest/gtest.h>

#include "tests/support/xml_reader.h"

namespace xml_test {
namespace {

// The reader that checks the charts must itself refuse what a viewer refuses.
TEST(XmlReader, RefusesWhatIsNotWellFormed) {
  struct Case {
    const char* what;
    const char* text;
    bool wellFormed;
  } cases[] = {
      {"element tree",
       "<?xml version=\"1.0\"?>\n<a x=\"1\" y='2'><b/><c>t&amp;&lt;&#65;&#x42;</c></a>\n", true},
      {"comment", "<!-- c --><a><!-- d --></a>", true},
      {"unclosed", "<a><b></a>", false},
      {"crossed", "<a><b></a></b>", false},
      {"unquoted attribute", "<a x=1/>", false},
      {"twice the attribute", "<a x=\"1\" x=\"2\"/>", false},
      {"< in a value", "<a x=\"<\"/>", false},
      {"bare ampersand", "<a>fish & chips</a>", false},
      {"unknown entity", "<a>&nbsp;</a>", false},
      {"two roots", "<a/><b/>", false},
      {"text after the root", "<a/>x", false},
      {"no root", "  ", false},
      {"no space between attributes", "<a x=\"1\"y=\"2\"/>", false},
  };
  for (const Case& c : cases) {
    XmlElement root;
    std::string error;
    EXPECT_EQ(ParseXml(c.text, root, error), c.wellFormed) << c.what << ": " << error;
  }
  XmlElement root;
  std::string error;
  ASSERT_TRUE(ParseXml("<a><b k=\"v&quot;\"/><c><b/></c><d>x&lt;y</d></a>", root, error)) << error;
  // Descendants searches at any depth and in document order: one b lies directly under a, the
  // other inside c, and the first is the one with k.
  EXPECT_EQ(root.Descendants("b").size(), 2u);
  EXPECT_EQ(*root.Descendants("b")[0]->Attribute("k"), "v\"");
  EXPECT_EQ(root.Descendants("d")[0]->text, "x<y");
  // Attribute gives a null pointer for a name the element itself lacks; the k of the inner b is
  // not found through a.
  EXPECT_EQ(root.Attribute("k"), nullptr);
}

}  // namespace
}  // namespace xml_test
