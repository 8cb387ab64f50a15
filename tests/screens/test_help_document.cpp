/*
 * Checks the help text in both languages, as raw bytes and as parsed topics. Split and Topics take
 * the document apart again: the framing bytes come off, then the text is cut at 0x14, and each
 * piece yields a keys line, a format line and text lines. The tests hold the result against a
 * table with one row per topic and against single lines written out in full. FramingBytes counts
 * the control bytes the parser depends on, so look at its failures before those of the parsed
 * tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "monitor/screens/help_document.h"

namespace mon {
namespace {

struct Topic {
  std::string keys;    // empty for the first topic
  std::string format;  // the settings line
  std::vector<std::string> lines;
};

// Keeps empty pieces: n separators give n + 1 strings, and an empty text gives one empty string.
// Topics relies on this twice, for blank help lines and for calling front() on the result.
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t end; (end = text.find(sep, start)) != std::string::npos; start = end + 1) {
    out.push_back(text.substr(start, end - start));
  }
  out.push_back(text.substr(start));
  return out;
}

// Parses the document the way it is laid down: NUL, topics split by 0x14, 0x1A last; every
// topic but the first opens with CR, its keys line and CR LF; the last one is just CR CR.
std::vector<Topic> Topics(const std::string& doc) {
  std::vector<Topic> topics;
  // Drops the leading NUL and the final 0x1A unchecked, so the document must hold at least these
  // two bytes.
  const std::vector<std::string> parts = Split(doc.substr(1, doc.size() - 2), '\x14');
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string body = parts[i];
    Topic t;
    if (i > 0) {
      // The first CR LF ends the keys line. Text lines are separated by a bare CR, so a topic
      // without any LF has no keys line.
      const size_t crlf = body.find("\r\n");
      if (crlf == std::string::npos) {  // the closing empty topic
        EXPECT_EQ(body, "\r\r") << "topic " << i + 1;
        topics.push_back(t);
        continue;
      }
      EXPECT_EQ(body[0], '\r') << "topic " << i + 1;
      // Skips the CR at index 0. For "\r<VIP>\r\n" the CR LF is found at 6, so the five characters
      // from index 1 are the keys and the body goes on at index 8.
      t.keys = body.substr(1, crlf - 1);
      body = body.substr(crlf + 2);
    }
    // CR separates lines and does not end them: a CR at the end of a topic would count as one
    // more, empty line.
    std::vector<std::string> lines = Split(body, '\r');
    t.format = lines.front();
    t.lines.assign(lines.begin() + 1, lines.end());
    topics.push_back(t);
  }
  return topics;
}

struct TopicCase {
  const char* keysEn;
  const char* keysDe;
  const char* formatEn;
  const char* formatDe;
  // Text lines only; the format line is not counted.
  size_t lineCount;
};

// Eight rows for nine topics: the closing empty topic has no row and is checked separately after
// the loop.
const TopicCase kTopics[] = {
    {"", "", "<:H:6><:B:50>", "<:H:6><:B:50>", 3},
    {"<|PARAMS|VKR|><PARAMS><parameters>", "<|PARAMS|VKR|><PARAMS><Parameter>", "<:H:17><:B:68>",
     "<:H:17><:B:68>", 13},
    {"<|PARAMS|KDX|><|PARAMS|ZTR|><|PARAMS|AUTO|>", "<|PARAMS|KDX|><|PARAMS|ZTR|><|PARAMS|AUTO|>",
     "<:H:21><:B:76><:S:PARAMS>", "<:H:21><:B:76><:S:PARAMS>", 4},
    {"<VIP>", "<VIP>", "<:H:23><:B:76><:S:|PARAMS|ZTR|>", "<:H:23><:B:76><:S:|PARAMS|ZTR|>", 2},
    {"<MARKING>", "<MARKING>", "<:H:9>", "<:H:10><:B:62>", 7},
    {"<KDX_FAHREN>", "<KDX_FAHREN>", "<:H:11><:B:50>", "<:H:11><:B:52>", 5},
    {"<ZTR>", "<ZTR>", "<:H:9><:B:50>", "<:H:9><:B:52>", 3},
    {"<ZTRTYP>", "<ZTRTYP>", "<:H:9>", "<:H:9>", 2},
};

TEST(HelpDocument, FramingBytes) {
  for (bool english : {false, true}) {
    const std::string& doc = HelpDocument(english);
    SCOPED_TRACE(english ? "English" : "German");
    ASSERT_GT(doc.size(), 2u);
    EXPECT_EQ(doc.front(), '\0');
    EXPECT_EQ(doc.back(), '\x1A');
    EXPECT_EQ(std::count(doc.begin(), doc.end(), '\0'), 1);
    EXPECT_EQ(std::count(doc.begin(), doc.end(), '\x1A'), 1);
    EXPECT_EQ(std::count(doc.begin(), doc.end(), '\x14'), 9 - 1);
    // Neither the first nor the closing topic has a keys line, which leaves seven of the nine.
    EXPECT_EQ(std::count(doc.begin(), doc.end(), '\n'), 8 - 1);  // only after keys lines
    // The closing empty topic.
    EXPECT_EQ(doc.substr(doc.size() - 4), std::string("\x14\r\r\x1A"));
    // CP437 text: no UTF-8 lead bytes of the umlauts.
    EXPECT_EQ(doc.find('\xC3'), std::string::npos);
  }
}

TEST(HelpDocument, TopicKeysFormatAndLineCounts) {
  for (bool english : {false, true}) {
    SCOPED_TRACE(english ? "English" : "German");
    const std::vector<Topic> topics = Topics(HelpDocument(english));
    // Must stop the test on a mismatch, because the code below indexes up to topics[8].
    ASSERT_EQ(topics.size(), 9u);
    for (size_t i = 0; i < std::size(kTopics); ++i) {
      const TopicCase& c = kTopics[i];
      SCOPED_TRACE("topic " + std::to_string(i + 1));
      EXPECT_EQ(topics[i].keys, english ? c.keysEn : c.keysDe);
      EXPECT_EQ(topics[i].format, english ? c.formatEn : c.formatDe);
      EXPECT_EQ(topics[i].lines.size(), c.lineCount);
    }
    EXPECT_EQ(topics[8].keys, "");
    EXPECT_EQ(topics[8].format, "");
    EXPECT_TRUE(topics[8].lines.empty());
  }
}

TEST(HelpDocument, ExactLines) {
  struct LineCase {
    bool english;
    size_t topic, line;  // from 1
    const char* text;
  };
  // Some literals are cut right after \x81 because a hex escape takes in every hex digit that
  // follows: the b and e of "berschreiben" would become part of it. In "f\x81r" the r is no hex
  // digit, so no cut is needed.
  const LineCase cases[] = {
      {true, 1, 1, "To leave the program press F10."},
      {true, 1, 2, ""},
      {true, 1, 3, "To see the <parameters> of the program use the parameters /? or ? "},
      {false, 1, 1, "Sie k\x94nnen das Programm mit F10 verlassen."},
      {true, 2, 1, "Parameter: x            = COMx"},
      {true, 2, 10, "           LOGSEC:s     = seconds between to times to log"},
      {true, 2, 13, "           TAGFILE:name = name of tagfile (for log and banner) "},
      {false, 2, 11,
       "           OVERWRITE    = Logfile \x81"
       "berschreiben, falls vorhanden"},
      {false, 2, 13, "           TAGFILE:name = Name des Tagfiles (f\x81r Log und Banner) "},
      {true, 3, 4, "           KM:kmkonst   = Motorturns/km (aprox. 6000 at transmission 10:1) "},
      {false, 3, 3, "Sowie bei ZTR und KDX:"},
      {true, 4, 2, "           CHECKUSER    = make start- und stop-logfile "},
      {false, 5, 2, "================="},
      {false, 5, 5,
       "Mit TAB oder SHIFT-TAB bewegen Sie sich ein Feld vor- oder r\x81"
       "ckw\x84rts."},
      {false, 5, 7,
       "Dr\x81"
       "cken Sie ESC um das Editieren zu beenden. "},
      {true, 6, 1, "F2 = show kilometer of day / reset (reset Ah/km)"},
      {true, 6, 5, "<:S:*> "},
      {false, 7, 1, "F4 = Laufzeit anzeigen / reset"},
      {false, 8, 1,
       "W\x84hlen Sie einen der Typen mit den Cursortasten und dr\x81"
       "cken Sie RETURN "
       "oder geben Sie die Nummer ein."},
  };
  for (const LineCase& c : cases) {
    const std::vector<Topic> topics = Topics(HelpDocument(c.english));
    // Both limits are asserted before indexing, and the tables count from 1, hence the - 1 below.
    ASSERT_LE(c.topic, topics.size());
    ASSERT_LE(c.line, topics[c.topic - 1].lines.size());
    EXPECT_EQ(topics[c.topic - 1].lines[c.line - 1], c.text)
        << (c.english ? "English" : "German") << " topic " << c.topic << " line " << c.line;
  }
}

TEST(HelpDocument, StartOfDocumentIsExact) {
  // The length is passed because the text starts with NUL; built from the bare literal, the string
  // would be empty. The 49 bytes are NUL, 13 of format, CR, 31 of text, two CR and the T.
  EXPECT_EQ(HelpDocument(true).substr(0, 49),
            std::string("\0<:H:6><:B:50>\rTo leave the program press F10.\r\rT", 49));
  EXPECT_EQ(HelpDocument(false).substr(0, 20), std::string("\0<:H:6><:B:50>\rSie k", 20));
}

}  // namespace
}  // namespace mon
