#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markup_test_fixture.h"
#include "platform/keys.h"
#include "tests/support/scripted_input.h"

namespace {

using markup_test::InputLeft;
using markup_test::MarkupTest;
using markup_test::RecordShowings;
using markup_test::Shown;

const std::string kHelpDoc = std::string("\0", 1) +
                             "<:H:4><:B:40>\rStart text.\r"
                             "\x14<START><Begin>\r\n<:H:5><:B:30>\rGo to <MORE> or <~N~owhere>.\r"
                             "\x14<MORE>\r\n<:H:3>\rMore text.\r\x1A";

std::string Question(bool english) {
  std::string q(1, '\0');
  if (english)
    q += "<:H:5><:B:48>\rDo you want to overwrite LOG.CSV ?\r\r"
         "<:R:~Y~es> <:R:~N~o,\xFFnew\xFFname> <:R:>\x1A";
  else
    q += "<:H:5><:B:52>\rWollen Sie LOG.CSV \x81"
         "berschreiben ?\r\r"
         "<:R:~J~a> <:R:~N~ein,\xFFneuer\xFFName> <:R:>\x1A";
  return q;
}

std::vector<std::string> Topics(const std::vector<Shown>& log) {
  std::vector<std::string> out;
  for (const Shown& s : log) out.push_back(s.topic);
  return out;
}

class MarkupDialog : public MarkupTest {
 protected:
  void SetUp() override {
    MarkupTest::SetUp();
    tk::TheMarkup().HelpText = kHelpDoc;
    RecordShowings(log_);
  }
  std::vector<Shown> log_;
};

struct ChainCase {
  // Becomes part of the gtest name through the lambda at the instantiation, so it must be unique
  // and hold only letters, digits and underscores.
  const char* name;
  std::vector<uint16_t> keys;
  std::vector<std::string> topics;
};

class DialogChains : public MarkupDialog, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(DialogChains, FollowLinksAndComeBack) {
  for (uint16_t k : GetParam().keys) hosttest::ScriptKeys({k});
  uint16_t key = 0;
  tk::RunDialog("<START>", key);
  EXPECT_EQ(Topics(log_), GetParam().topics);
  // ESC is reported even when F10 or Ctrl-C closed the dialog, and the quit flag is down again, so
  // those keys close the help without ending the program.
  EXPECT_EQ(key, keys::kEsc);
  EXPECT_FALSE(InputLeft());
  EXPECT_FALSE(tk::TheInput().QuitFlag);
  EXPECT_EQ(tk::WindowDescriptor(tk::kDialogWindow), nullptr);
  // Comparing addresses shows that HelpText refers to the same characters again and not to an
  // equal copy, so the string behind it must outlive its use.
  EXPECT_EQ(tk::TheMarkup().HelpText.data(), kHelpDoc.data());
  EXPECT_EQ(tk::TheMarkup().DialogWidth, 58);
  EXPECT_EQ(tk::TheMarkup().DialogHeight, 16);
}

INSTANTIATE_TEST_SUITE_P(
    Markup, DialogChains,
    ::testing::Values(
        ChainCase{"esc", {keys::kEsc}, {"<START>"}},
        ChainCase{"quit_key_only_closes", {keys::kF10}, {"<START>"}},
        ChainCase{"ctrl_c_only_closes", {keys::kCtrlC}, {"<START>"}},
        ChainCase{"link_then_back",
                  {keys::kEnter, keys::kAltF1, keys::kEsc},
                  {"<START>", "<MORE>", "<START>"}},
        ChainCase{"esc_in_link_closes_chain", {keys::kEnter, keys::kEsc}, {"<START>", "<MORE>"}},
        ChainCase{"unknown_link_shows_engine_help", {'n', keys::kEsc}, {"<START>", "*"}},
        ChainCase{"tab_to_second_link", {keys::kTab, keys::kEnter, keys::kEsc}, {"<START>", "*"}},
        ChainCase{"f1_then_back",
                  {keys::kF1, keys::kAltF1, keys::kEsc},
                  {"<START>", "*", "<START>"}},
        ChainCase{"esc_two_deep_closes_all",
                  {keys::kEnter, keys::kF1, keys::kEsc},
                  {"<START>", "<MORE>", "*"}},
        ChainCase{"back_two_levels",
                  {keys::kEnter, keys::kF1, keys::kAltF1, keys::kAltF1, keys::kEsc},
                  {"<START>", "<MORE>", "*", "<MORE>", "<START>"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MarkupDialog, FindsTopicBySecondNameAndSizesTheWindow) {
  hosttest::ScriptKeys({keys::kEsc});
  tk::ShowHelp("Begin");
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0].topic, "<Begin>");
  EXPECT_EQ(log_[0].rows,
            (std::vector<std::string>{"", " Go to <MORE> or <Nowhere>.", "", "", ""}));
  const tk::WDR& w = log_[0].window;
  EXPECT_EQ(w.X1, 25);
  EXPECT_EQ(w.Y1, 10);
  EXPECT_EQ(w.X2, 56);
  EXPECT_EQ(w.Y2, 16);
  EXPECT_EQ(w.Colour, tk::kHelpColour);
  EXPECT_EQ(w.FrameAttr, tk::kHelpColour);
  EXPECT_EQ(w.Frame, "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3");
  EXPECT_EQ(w.Flags, tk::ClearOnOpen | tk::SaveUnder | tk::Framed);
  // The link zone: "<" and ">" highlighted, keyed by its position; then ESC, F1, Alt-F1.
  ASSERT_EQ(log_[0].zones.size(), 5u);
  EXPECT_EQ(log_[0].zones[0].Label, "~<~MORE~>~");
  EXPECT_EQ(log_[0].zones[0].Key, 8 * 256 + 2);
  EXPECT_EQ(log_[0].zones[1].Key, 'N');
  EXPECT_EQ(log_[0].zones[2].Key, keys::kEsc);
  EXPECT_EQ(log_[0].zones[3].Key, keys::kF1);
  EXPECT_EQ(log_[0].zones[4].Key, keys::kAltF1);
}

TEST_F(MarkupDialog, LinkedTopicKeepsTheSizeItWasReachedFrom) {
  hosttest::ScriptKeys({keys::kEnter, keys::kEsc});
  tk::ShowHelp("START");
  ASSERT_EQ(log_.size(), 2u);
  const tk::WDR& w = log_[1].window;
  EXPECT_EQ(w.X2 - w.X1 - 1, 30);  // width of <START>
  EXPECT_EQ(w.Y2 - w.Y1 - 1, 3);   // own height
  EXPECT_EQ(log_[1].rows[1], " More text.");
}

TEST_F(MarkupDialog, MouseClicksSelectThenChoose) {
  // Click the selected link once (chosen), and in the linked dialog an unselected zone twice.
  tk::TheMarkup().onShown = [this](const std::string& topic, tk::ZoneList& zones) {
    log_.push_back({topic, markup_test::AreaRows(), *tk::WindowDescriptor(9), zones.zones});
    const tk::WDR& w = log_.back().window;
    if (log_.size() == 1) {
      hosttest::ScriptMouse({});  // the wait first checks that no button is held
      hosttest::ScriptClick(w.X1 + zones.zones[0].X, w.Y1 + zones.zones[0].Y);
    } else {
      hosttest::ScriptKeys({keys::kEsc});
    }
  };
  tk::ShowHelp("START");
  EXPECT_EQ(Topics(log_), (std::vector<std::string>{"<START>", "<MORE>"}));
  log_.clear();
  tk::TheMarkup().onShown = [this](const std::string& topic, tk::ZoneList& zones) {
    log_.push_back({topic, {}, {}, {}});
    const tk::WDR& w = *tk::WindowDescriptor(9);
    if (log_.size() == 1) {
      hosttest::ScriptMouse({});
      for (int i = 0; i < 2; ++i)
        hosttest::ScriptClick(w.X1 + zones.zones[1].X, w.Y1 + zones.zones[1].Y);
    } else {
      hosttest::ScriptKeys({keys::kEsc});
    }
  };
  tk::ShowHelp("START");
  EXPECT_EQ(Topics(log_), (std::vector<std::string>{"<START>", "*"}));
  EXPECT_FALSE(InputLeft());
}

// <MORE> has no links, which leaves the ESC zone as the first in the list, and Enter takes the
// first zone.
TEST_F(MarkupDialog, WithoutLinksEnterCloses) {
  hosttest::ScriptKeys({keys::kEnter});
  uint16_t key = 0;
  tk::RunDialog("<MORE>", key);
  EXPECT_EQ(key, keys::kEsc);
  EXPECT_EQ(Topics(log_), std::vector<std::string>{"<MORE>"});
}

// Asked for directly, an unknown name falls back to the default topic of the document, 40 columns
// wide; an unknown name behind a link leads to the engine's help instead.
TEST_F(MarkupDialog, UnknownTopicShowsTheDefaultTopic) {
  hosttest::ScriptKeys({keys::kEsc});
  tk::ShowHelp("NOPE");
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0].rows[1], " Start text.");
  EXPECT_EQ(log_[0].window.X2 - log_[0].window.X1 - 1, 40);
}

TEST_F(MarkupDialog, LeavesTheScreenCursorAndWindowAsFound) {
  FillPattern();
  tk::DefineWindow(1, {.X1 = 1, .Y1 = 1, .X2 = 80, .Y2 = 25});
  tk::OpenWindow(1);
  tk::HideCursor(false);
  const Snapshot before = Snap();
  hosttest::ScriptKeys({keys::kEnter, keys::kAltF1, keys::kEsc});
  tk::ShowHelp("START");
  EXPECT_EQ(log_.size(), 3u);
  EXPECT_TRUE(Snap() == before);
  EXPECT_TRUE(tk::CursorVisible());
  EXPECT_EQ(tk::CurrentWindow(), 1);
}

// The frame counts towards the limit, so at most 78 columns and 23 rows remain for text.
TEST_F(MarkupDialog, SizesBeyondTheScreenAreCut) {
  const std::string doc = std::string("\0", 1) + "<:H:40><:B:100>\rbig\r\x1A";
  tk::TheMarkup().HelpText = doc;
  hosttest::ScriptKeys({keys::kEsc});
  tk::ShowHelp("*");
  ASSERT_EQ(log_.size(), 1u);
  const tk::WDR& w = log_[0].window;
  EXPECT_EQ(std::vector<int>({w.X1, w.Y1, w.X2, w.Y2}), std::vector<int>({1, 1, 80, 25}));
}

TEST_F(MarkupDialog, MonoColoursAndQuestionColours) {
  struct Case {
    bool mono, question;
    uint8_t colour;
  };
  const std::string question = Question(true);
  for (const Case& c : std::vector<Case>{
           {false, false, 0x20}, {false, true, 0x1F}, {true, false, 0x70}, {true, true, 0x70}}) {
    log_.clear();
    tk::TheMarkup().MonoColours = c.mono;
    hosttest::ScriptKeys({keys::kEsc});
    if (c.question) {
      const tk::HelpTextScope scope(question);
      tk::AskUser("*");
    } else {
      tk::ShowHelp("START");
    }
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_EQ(log_[0].window.Colour, c.colour);
    EXPECT_EQ(log_[0].window.FrameAttr, c.colour);
  }
}

struct AnswerCase {
  const char* name;
  bool english;
  std::vector<uint16_t> keys;
  std::string answer;
};

class QuestionAnswers : public MarkupDialog, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(QuestionAnswers, ReturnTheChosenValue) {
  const AnswerCase& c = GetParam();
  tk::TheMarkup().EnglishTexts = c.english;
  const std::string question = Question(c.english);
  for (uint16_t k : c.keys) hosttest::ScriptKeys({k});
  std::string answer;
  {
    // Puts the question in place of HelpText until the block ends; the address check below only
    // holds after that.
    const tk::HelpTextScope scope(question);
    answer = tk::AskUser("*");
  }
  EXPECT_EQ(answer, c.answer);
  EXPECT_EQ(tk::TheMarkup().DialogAnswer, c.answer);
  EXPECT_FALSE(tk::TheMarkup().QuestionMode);
  EXPECT_FALSE(InputLeft());
  EXPECT_EQ(tk::TheMarkup().HelpText.data(), kHelpDoc.data());
  ASSERT_FALSE(log_.empty());
  EXPECT_EQ(log_[0].topic, "<*>");
}

INSTANTIATE_TEST_SUITE_P(
    Markup, QuestionAnswers,
    ::testing::Values(
        AnswerCase{"lower_n", true, {'n'}, "No,\xFFnew\xFFname"},
        AnswerCase{"upper_n", true, {'N'}, "No,\xFFnew\xFFname"},
        AnswerCase{"yes", true, {'y'}, "Yes"},
        AnswerCase{"enter_takes_first_button", true, {keys::kEnter}, "Yes"},
        AnswerCase{"esc", true, {keys::kEsc}, ""}, AnswerCase{"f10", true, {keys::kF10}, ""},
        AnswerCase{"leave_button", true, {keys::kTab, keys::kTab, keys::kEnter}, ""},
        AnswerCase{"german_leave_button", false, {keys::kTab, keys::kTab, keys::kEnter}, ""},
        AnswerCase{"german_no", false, {'n'}, "Nein,\xFFneuer\xFFName"},
        AnswerCase{"help_then_back_then_yes", true, {keys::kF1, keys::kAltF1, 'y'}, "Yes"},
        AnswerCase{"esc_in_help_closes_question", true, {keys::kF1, keys::kEsc}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MarkupDialog, QuestionShowsButtonsAndHelpOnAChoice) {
  tk::TheMarkup().EnglishTexts = true;
  const std::string question = Question(true);
  hosttest::ScriptKeys({keys::kF1, keys::kEsc});
  {
    const tk::HelpTextScope scope(question);
    tk::AskUser("*");
  }
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_EQ(log_[0].rows[1], " Do you want to overwrite LOG.CSV ?");
  EXPECT_EQ(log_[0].rows[3], " [Yes] [No,\xFFnew\xFFname] [Leave dialog with ESC]");
  // F1 on "[Yes]" asks for topic "<Yes>", which the question lacks: the dialog help, as help.
  EXPECT_EQ(log_[1].topic, "<*Dialog>");
  EXPECT_EQ(log_[1].window.Colour, tk::kHelpColour);
  // <*Dialog> has no width of its own and keeps the 48 columns of the question, while the 11 rows
  // come from its own H tag.
  EXPECT_EQ(log_[1].window.X2 - log_[1].window.X1 - 1, 48);
  EXPECT_EQ(log_[1].window.Y2 - log_[1].window.Y1 - 1, 11);
  EXPECT_EQ(log_[1].rows[8], " Values in angular brackets will be returned to");
  EXPECT_EQ(log_[1].rows[9], " the programm.");
}

}  // namespace
