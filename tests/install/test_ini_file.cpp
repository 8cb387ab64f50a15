/*
 * Checks how INSTALL.INI is read section by section and which settings outlive a section. The
 * fixture writes a text to drive A: and then repeats reset and read as long as the reader reports
 * a restart line, copying the settings after each pass. The tests compare these copies to see what
 * a pass keeps, empties or normalises. The last test calls the COMCHECK conversion directly.
 */
#include <gtest/gtest.h>

#include "install/ini_file.h"
#include "install_test_support.h"

namespace {

using insttest::InstallTest;

class IniFileTest : public InstallTest {
 protected:
  // Reads the sections of a file as the passes do; each pass starts with its reset.
  std::vector<inst::IniSettings> ReadSections(const std::string& text, int maxPasses = 5) {
    Write(A("INSTALL.INI"), text);
    std::vector<inst::IniSettings> sections;
    // The bound ends the loop even if every read reports a restart; the test then fails on the
    // number of sections instead of hanging.
    do {
      inst::ResetPass(St());
      inst::ReadIniSection(St(), "A:\\INSTALL.INI");
      sections.push_back(St().ini);
    } while (St().run.RestartSeen && static_cast<int>(sections.size()) < maxPasses);
    return sections;
  }
};

TEST_F(IniFileTest, KeysOfOneSectionAndStartValues) {
  auto sections = ReadSections(
      "; distribution\r\n"
      "titel=Ladeger\x84t;Charger\r\n"
      "PROGDIR=\\Mon Dir\r\n"
      " BATNAME=X.BAT\r\n"    // a blank before the key: not this key
      "COPYFILES =A.DAT\r\n"  // a blank before "=": not this key
      "PROGNAME=mon.exe;tool.exe\r\n"
      "PROGNAME=second.exe\r\n");  // the first line of a key wins
  ASSERT_EQ(sections.size(), 1u);
  const inst::IniSettings& ini = sections[0];
  EXPECT_EQ(ini.TITEL, "Ladeger\x84t;Charger");  // value as written
  EXPECT_EQ(ini.PROGDIR, "\\Mon Dir");
  EXPECT_EQ(ini.PROGNAME, "mon.exe;tool.exe");
  EXPECT_EQ(ini.BATNAME, "");
  EXPECT_EQ(ini.COPYFILES, "");
  EXPECT_EQ(ini.COMCHECK, "");
  EXPECT_EQ(ini.SPRPARAM, "D;E");
  EXPECT_FALSE(St().run.RestartSeen);
}

TEST_F(IniFileTest, RestartGivesOnePassPerSectionAndKeepsProgname) {
  auto sections = ReadSections(
      "TITEL=First\n"
      "PROGNAME=ONE.EXE\n"
      "COPYFILES=ONE.DAT\n"
      "SPRPARAM=G;B\n"
      "restart\n"
      "TITEL=Second\n"
      "COMCHECK=yes\n"
      "RESTART\n"
      "PROGDIR=C:\\THIRD\n");
  ASSERT_EQ(sections.size(), 3u);
  EXPECT_EQ(sections[0].TITEL, "First");
  EXPECT_EQ(sections[0].COPYFILES, "ONE.DAT");
  EXPECT_EQ(sections[1].TITEL, "Second");
  EXPECT_EQ(sections[1].PROGNAME, "ONE.EXE");  // kept from the first section
  EXPECT_EQ(sections[1].SPRPARAM, "G;B");
  EXPECT_EQ(sections[1].COPYFILES, "");  // emptied by the pass
  EXPECT_EQ(sections[1].COMCHECK, "1;2");
  // PROGDIR is not carried over as PROGNAME is: this section names none, so the start value of one
  // backslash is back.
  EXPECT_EQ(sections[1].PROGDIR, "\\");
  EXPECT_EQ(sections[2].TITEL, "");
  EXPECT_EQ(sections[2].COMCHECK, "");
  EXPECT_EQ(sections[2].PROGDIR, "C:\\THIRD");
}

TEST_F(IniFileTest, KeptValuesAreUpperCasedWhenTheSectionLacksThem) {
  auto sections = ReadSections("PROGNAME=mon.exe\nSPRPARAM=de;en\nRESTART\nTITEL=Two\n");
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[0].PROGNAME, "mon.exe");
  // The value comes from pass one and turns to capitals when pass two finds no line for it. A
  // value read from the section itself stays as written.
  EXPECT_EQ(sections[1].PROGNAME, "MON.EXE");
  EXPECT_EQ(sections[1].SPRPARAM, "DE;EN");
}

TEST_F(IniFileTest, MissingFileKeepsStartValuesInUpperCase) {
  St().ini.PROGNAME = "*.exe";
  inst::ReadIniSection(St(), "A:\\INSTALL.INI");
  EXPECT_EQ(St().ini.PROGNAME, "*.EXE");
  EXPECT_EQ(St().ini.SPRPARAM, "D;E");
  EXPECT_EQ(St().ini.PROGDIR, "\\");
  EXPECT_FALSE(St().run.RestartSeen);
}

TEST_F(IniFileTest, RestartLineEndingTheFileGivesAnEmptyLastSection) {
  auto sections = ReadSections("TITEL=Only\nRESTART\n");
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[1].TITEL, "");
}

TEST(InstallComCheck, YesAndNoWords) {
  // Words match in either case but as a whole: "yes " with its trailing blank is no yes word and
  // passes through unchanged, as port lists do.
  const struct {
    std::string value, ports;
  } cases[] = {
      {"YES", "1;2"}, {"ja", "1;2"}, {"True", "1;2"}, {"1", "1;2"}, {"NO", ""},       {"nein", ""},
      {"false", ""},  {"0", ""},     {"2;3", "2;3"},  {"4", "4"},   {"yes ", "yes "}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(inst::NormalizeComCheck(c.value), c.ports) << c.value;
}

}  // namespace
