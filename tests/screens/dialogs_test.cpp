// The agreement and the refusal dialogs without a toolkit: what they show,
// the agreement's choices and Continue rule by mouse, keys and a reader, and
// how each ends.
#include <algorithm>

#include "screen_fixture.h"

namespace {

using screens::AgreementStop;
using screens::Key;
using screentest::FakeAgreement;
using screentest::FakeRefusal;
using screentest::ScreensTest;

class Agreement : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    ASSERT_TRUE(loadLanguageTable(139));
  }

  // The dialog constructed and shown, as for a Start on the language screen.
  screens::AgreementDlgModel& Open() {
    dialog_ = std::make_unique<screens::AgreementDlgModel>(window_);
    dialog_->onShown();
    return *dialog_;
  }

  int Checked() const {
    if (dialog_->agree().checked) return 4;
    return dialog_->disagree().checked ? 5 : 0;
  }

  FakeAgreement window_;
  std::unique_ptr<screens::AgreementDlgModel> dialog_;
};

// The text box with the agreement's lines, the choices' labels, the greyed
// Continue; the last line is the table's (R05's tables are shorter).
TEST_F(Agreement, ShowsTheAgreementAndAGreyedContinue) {
  for (const ProductVariant* variant : {&kR10Variant, &kR05Variant}) {
    SCOPED_TRACE(variant->name);
    setProductVariant(*variant);
    ASSERT_TRUE(loadLanguageTable(139));
    screens::AgreementDlgModel& dialog = Open();
    const std::vector<screens::TextOp> texts = screentest::Texts(dialog.drawing());
    ASSERT_GE(texts.size(), 5u);
    EXPECT_EQ(texts[0].text, screens::lineText(3));
    EXPECT_EQ(texts[1].text, screens::lineText(4));
    EXPECT_EQ(texts[1].cell.x, 30) << "Agree left-aligned at 30";
    EXPECT_EQ(texts[2].cell.x, 230) << "Disagree left-aligned at 230";
    EXPECT_EQ(texts[3].text, screens::lineText(11));
    EXPECT_EQ(texts[3].colour, screens::kLightGrey) << "Continue greyed";
    EXPECT_EQ(texts[4].text, screens::lineText(66));
    EXPECT_EQ(texts[4].font, screens::agreementFont());
    EXPECT_EQ(texts[4].cell.x, 12);
    EXPECT_EQ(texts[4].cell.y, 37);
    EXPECT_EQ(texts.back().text, screens::lineText(variant->tableLineCount));
    EXPECT_EQ(texts.back().cell.y, 37 + 18 * (variant->tableLineCount - 66));
    EXPECT_FALSE(dialog.agree().checked || dialog.disagree().checked) << "it opens with neither choice";
    EXPECT_EQ(dialog.agree().rect, (screens::Rect{10, 313, 15, 15}));
    EXPECT_EQ(window_.focus, AgreementStop::Agree);
    const std::vector<screens::ReaderItem> items = dialog.readerItems();
    EXPECT_EQ(items.front().name, screens::lineText(3));
    EXPECT_EQ(items.back().name, screens::lineText(11));
    EXPECT_FALSE(items.back().enabled);
  }
}

// In a right-to-left language the choices are mirrored: Agree on the right,
// its radio at 405, the labels right-aligned, the text at 418.
TEST_F(Agreement, ARightToLeftLanguageMirrorsTheChoices) {
  setFontCharset(177);
  screens::AgreementDlgModel& dialog = Open();
  EXPECT_EQ(dialog.agree().rect, (screens::Rect{405, 313, 15, 15}));
  EXPECT_EQ(dialog.disagree().rect, (screens::Rect{210, 313, 15, 15}));
  const std::vector<screens::TextOp> texts = screentest::Texts(dialog.drawing());
  EXPECT_EQ(texts[1].cell.right(), 399) << "Agree right-aligned at 400";
  EXPECT_EQ(texts[2].cell.right(), 204) << "Disagree right-aligned at 205";
  EXPECT_EQ(texts[4].cell.right(), 417) << "the text right-aligned at 418";
  dialog.onMouseDown({380, 320});  // on the word Agree
  dialog.onMouseUp({380, 320});
  EXPECT_TRUE(dialog.agree().checked);
  dialog.onMouseDown({60, 320});  // left of both labels
  dialog.onMouseUp({60, 320});
  EXPECT_TRUE(dialog.agree().checked);
}

struct MouseRow {
  const char* name;
  std::vector<screens::Point> presses;  // each pressed and released there
  bool continueEnabled;
  std::optional<bool> ended;
  bool accepted;
};

TEST_F(Agreement, ChoicesAndContinueByMouse) {
  const screens::Point agree{50, 320};
  const screens::Point disagree{250, 320};
  const screens::Point proceed{210, 350};
  const MouseRow rows[] = {
      // The first Agree went with the focus the dialog opened with: the owner's own counts.
      {"AgreeThenContinue", {agree, proceed}, true, true, true},
      {"DisagreeThenContinue", {disagree, proceed}, true, true, false},
      {"ContinueAloneIsGreyed", {proceed}, false, std::nullopt, false},
      {"AgreeDisagreeAgree", {agree, disagree, agree, proceed}, true, true, true},
  };
  for (const MouseRow& row : rows) {
    SCOPED_TRACE(row.name);
    screens::agreementAccepted = false;
    window_.ended.reset();
    screens::AgreementDlgModel& dialog = Open();
    for (const screens::Point at : row.presses) {
      dialog.onMouseDown(at);
      dialog.onMouseUp(at);
    }
    EXPECT_EQ(dialog.continueEnabled(), row.continueEnabled);
    EXPECT_EQ(window_.ended, row.ended);
    EXPECT_EQ(screens::agreementAccepted, row.accepted);
    EXPECT_FALSE(dialog.endedByKey());
  }
  // Pressing Continue and releasing off it does not accept.
  screens::AgreementDlgModel& dialog = Open();
  window_.ended.reset();
  dialog.onMouseDown(agree);
  dialog.onMouseUp(agree);
  dialog.onMouseDown(proceed);
  EXPECT_TRUE(dialog.continuePressed());
  dialog.onMouseUp({100, 380});
  EXPECT_FALSE(dialog.continuePressed());
  EXPECT_FALSE(window_.ended.has_value());
}

// Without the first focus's stand-in, the first Agree is the ignored one.
TEST_F(Agreement, TheFirstAgreeAfterConstructionIsIgnored) {
  screens::AgreementDlgModel dialog(window_);
  dialog.chooseAgree();
  EXPECT_TRUE(dialog.agree().checked);
  EXPECT_FALSE(dialog.continueEnabled());
  dialog.chooseAgree();
  EXPECT_TRUE(dialog.continueEnabled());
  const screens::ReaderEvent enabled{screens::ReaderEvent::Type::EnabledChanged, screens::kReaderButtonId};
  EXPECT_NE(std::find(window_.heard.begin(), window_.heard.end(), enabled), window_.heard.end())
      << "a reader was not told that Continue can be pressed";
}

// The choices are one Tab stop (the choice made, else Agree); the arrows move
// within it and choose; one Tab from it reaches Continue.
TEST_F(Agreement, TheChoicesAreOneTabStopAndTheArrowsMoveBetweenThem) {
  struct KeyRow {
    Key key;
    AgreementStop stop;  // where the focus is after the key
    int checked;         // the choice checked after it (0: none)
  };
  const KeyRow keys[] = {
      {Key::Tab, AgreementStop::Continue, 0},     {Key::Backtab, AgreementStop::Agree, 0},
      {Key::Backtab, AgreementStop::Continue, 0}, {Key::Tab, AgreementStop::Agree, 0},
      {Key::Right, AgreementStop::Disagree, 5},   {Key::Tab, AgreementStop::Continue, 5},
      {Key::Tab, AgreementStop::Disagree, 5},     {Key::Left, AgreementStop::Agree, 4},
      {Key::Down, AgreementStop::Disagree, 5},    {Key::Up, AgreementStop::Agree, 4},
      {Key::Backtab, AgreementStop::Continue, 4}, {Key::Backtab, AgreementStop::Agree, 4},
      {Key::Space, AgreementStop::Agree, 4},      {Key::Tab, AgreementStop::Continue, 4},
  };
  screens::AgreementDlgModel& dialog = Open();
  for (size_t i = 0; i < std::size(keys); ++i) {
    SCOPED_TRACE(testing::Message() << "key " << i);
    dialog.onKey(keys[i].key);
    EXPECT_EQ(window_.focus, keys[i].stop);
    EXPECT_EQ(Checked(), keys[i].checked);
    // Continue stays greyed until a choice is made; the arrows make one.
    EXPECT_EQ(dialog.continueEnabled(), keys[i].checked != 0);
  }
  EXPECT_TRUE(dialog.keyboardInUse());
  // The focus frame around Continue, where the focus is.
  const std::vector<screens::FrameOp> frames = screentest::OpsOf<screens::FrameOp>(dialog.drawing());
  EXPECT_EQ(frames[frames.size() - 2].rect, screens::kAgreementContinue.grown(3));
  dialog.onKey(Key::Space);
  EXPECT_EQ(window_.ended, true);
  EXPECT_TRUE(screens::agreementAccepted);
  EXPECT_TRUE(dialog.endedByKey()) << "the key that accepted is spent on the dialog";
}

// Enter and Escape end it without an answer; a held Enter (the one that
// opened it) does not.
TEST_F(Agreement, EnterAndEscapeEndItWithoutAnAnswer) {
  for (const Key key : {Key::Return, Key::Escape}) {
    screens::agreementAccepted = true;
    window_.ended.reset();
    screens::AgreementDlgModel& dialog = Open();
    dialog.onKey(Key::Space);  // Agree
    dialog.onKey(Key::Return, true);
    EXPECT_FALSE(window_.ended.has_value()) << "a held Enter ended it";
    dialog.onKey(key);
    EXPECT_EQ(window_.ended, false);
    EXPECT_TRUE(screens::agreementAccepted) << "the answer was touched";
    EXPECT_TRUE(dialog.endedByKey());
  }
}

TEST_F(Agreement, AReaderPressesContinueOnlyOnceAChoiceIsMade) {
  screens::AgreementDlgModel& dialog = Open();
  dialog.pressReaderItem(screens::kReaderButtonId);
  EXPECT_FALSE(window_.ended.has_value());
  dialog.chooseDisagree();
  dialog.pressReaderItem(screens::kReaderButtonId);
  EXPECT_EQ(window_.ended, true);
  EXPECT_FALSE(screens::agreementAccepted);
  EXPECT_FALSE(dialog.endedByKey());
}

class Refusal : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    ASSERT_TRUE(loadLanguageTable(139));
  }
  FakeRefusal window_;
};

TEST_F(Refusal, ShowsItsThreeLinesAndIsReadOutAtOnce) {
  screens::CloseDlgModel dialog(window_);
  dialog.onShown();
  EXPECT_TRUE(window_.focused);
  EXPECT_EQ(window_.heard, (std::vector<screens::ReaderEvent>{{screens::ReaderEvent::Type::Alert, screens::kReaderWindowId}}));
  EXPECT_EQ(screentest::TextsOf(dialog.drawing()),
            (std::vector<std::string>{screens::lineText(6), screens::lineText(7), screens::lineText(8),
                                      screens::lineText(13)}));
  const std::vector<screens::TextOp> texts = screentest::Texts(dialog.drawing());
  EXPECT_EQ(texts[1].cell.y, 30);
  EXPECT_EQ(texts[3].cell.y, 93);
  EXPECT_EQ(screentest::OpsOf<screens::FrameOp>(dialog.drawing()).front(),
            (screens::FrameOp{{143, 90, 75, 23}, screens::kWhite, screens::kBlack}));
  EXPECT_EQ(dialog.readerItems().back().name, screens::lineText(13));
}

TEST_F(Refusal, CancelEndsItByMouseAndKeys) {
  struct EndRow {
    const char* name;
    std::function<void(screens::CloseDlgModel&)> act;
    std::optional<bool> ended;
  };
  const EndRow rows[] = {
      {"Click", [](screens::CloseDlgModel& d) { d.onMouseDown({180, 100}); d.onMouseUp({180, 100}); }, true},
      {"PressAndLeave", [](screens::CloseDlgModel& d) { d.onMouseDown({180, 100}); d.onMouseUp({20, 20}); },
       std::nullopt},
      {"ReleaseOnly", [](screens::CloseDlgModel& d) { d.onMouseUp({180, 100}); }, true},
      {"Enter", [](screens::CloseDlgModel& d) { d.onKey(Key::Return); }, true},
      {"Space", [](screens::CloseDlgModel& d) { d.onKey(Key::Space); }, true},
      {"Escape", [](screens::CloseDlgModel& d) { d.onKey(Key::Escape); }, false},
      {"Tab", [](screens::CloseDlgModel& d) { d.onKey(Key::Tab); }, std::nullopt},
      {"Reader", [](screens::CloseDlgModel& d) { d.pressReaderItem(screens::kReaderButtonId); }, true},
  };
  for (const EndRow& row : rows) {
    SCOPED_TRACE(row.name);
    window_.ended.reset();
    screens::CloseDlgModel dialog(window_);
    dialog.onShown();
    row.act(dialog);
    EXPECT_EQ(window_.ended, row.ended);
    EXPECT_FALSE(dialog.pressed());
  }
}

TEST_F(Refusal, TabShowsTheFocusFrameAroundCancel) {
  screens::CloseDlgModel dialog(window_);
  dialog.onShown();
  const screens::FrameOp focus{screens::kCloseButton.grown(3), screens::kBlack, screens::kBlack};
  auto framed = [&] {
    const std::vector<screens::FrameOp> frames = screentest::OpsOf<screens::FrameOp>(dialog.drawing());
    return std::find(frames.begin(), frames.end(), focus) != frames.end();
  };
  EXPECT_FALSE(framed());
  dialog.onKey(Key::Tab);
  EXPECT_TRUE(framed());
  window_.focused = false;
  EXPECT_FALSE(framed());
}

}  // namespace
