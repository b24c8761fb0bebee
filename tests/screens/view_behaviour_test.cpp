// What the owner's presses and keys, the host's notifications and the timer
// do to the main view, without a toolkit: the step each leads to, the timer's
// pace, the threads started, the close requests posted; the keyboard's stops
// and focus frame; the drop-down list's entries and choices.
#include <algorithm>
#include <cstring>

#include "host/host_threads.h"
#include "screen_fixture.h"
#include "screens/pictures.h"
#include "support/pty_peer.h"

namespace {

using screens::AgreementAnswer;
using screens::ButtonSlot;
using screens::HostThreadBody;
using screens::Key;
using screentest::FakeView;
using screentest::ScreensTest;

screens::Point CentreOf(ButtonSlot slot) {
  const screens::Rect fill = slot == ButtonSlot::Left    ? screens::kLeftFill
                             : slot == ButtonSlot::Right ? screens::kRightFill
                                                         : screens::kSingleFill;
  return {fill.x + fill.width / 2, fill.y + fill.height / 2};
}

enum class Input { Click, Space, ReaderPress, Enter, Escape };

struct ActionRow {
  const char* name;
  int step;
  Input input;
  ButtonSlot slot;
  AgreementAnswer agreement;  // what the agreement dialog answers, where one opens
  int stepAfter;
  std::optional<int> timer;  // timer 1's pace afterwards (it is stopped before the input)
  bool worker;               // the worker thread was started
  int closes;                // close requests posted to the frame
  int agreements;            // agreement dialogs run
};

constexpr AgreementAnswer kNone{};
constexpr AgreementAnswer kAgreedByMouse{true, false};
constexpr AgreementAnswer kAgreedByKey{true, true};

const ActionRow kActions[] = {
    {"StartAgreed", StepLanguage, Input::Click, ButtonSlot::Single, kAgreedByMouse, StepConnect, {}, false, 0, 1},
    {"StartNotAgreed", StepLanguage, Input::Click, ButtonSlot::Single, kNone, StepLanguage, {}, false, 0, 1},
    {"StartBySpace", StepLanguage, Input::Space, ButtonSlot::Single, kAgreedByKey, StepConnect, {}, false, 0, 1},
    // Enter opens the agreement and, once it is given with the mouse, starts
    // the search at once; a key that gave it is spent there.
    {"EnterAgreedByMouse", StepLanguage, Input::Enter, ButtonSlot::Single, kAgreedByMouse, StepLookingForMobile,
     screens::kSearchTickMs, true, 0, 1},
    {"EnterAgreedByKey", StepLanguage, Input::Enter, ButtonSlot::Single, kAgreedByKey, StepConnect, {}, false, 0, 1},
    {"EnterNotAgreed", StepLanguage, Input::Enter, ButtonSlot::Single, kNone, StepLanguage, {}, false, 0, 1},
    {"ContinueSearches", StepConnect, Input::Click, ButtonSlot::Single, kNone, StepLookingForMobile,
     screens::kSearchTickMs, true, 0, 0},
    {"SpaceSearches", StepConnect, Input::Space, ButtonSlot::Single, kNone, StepLookingForMobile,
     screens::kSearchTickMs, true, 0, 0},
    {"ReaderSearches", StepConnect, Input::ReaderPress, ButtonSlot::Single, kNone, StepLookingForMobile,
     screens::kSearchTickMs, true, 0, 0},
    {"EnterSearches", StepConnect, Input::Enter, ButtonSlot::Single, kNone, StepLookingForMobile,
     screens::kSearchTickMs, true, 0, 0},
    {"EscapeOnConnect", StepConnect, Input::Escape, ButtonSlot::Right, kNone, StepConnect, {}, false, 0, 0},
    {"ContinueEnds", StepReady, Input::Click, ButtonSlot::Single, kNone, StepReady, {}, false, 1, 0},
    {"EnterEnds", StepReady, Input::Enter, ButtonSlot::Single, kNone, StepReady, {}, false, 1, 0},
    {"OfferManualStart", StepNoMobileFound, Input::Click, ButtonSlot::Left, kNone, StepManualStart, {}, false, 0, 0},
    {"ExitOnNoPhone", StepNoMobileFound, Input::Click, ButtonSlot::Right, kNone, StepNoMobileFound, {}, false, 1, 0},
    {"EscapeOnNoPhone", StepNoMobileFound, Input::Escape, ButtonSlot::Right, kNone, StepNoMobileFound, {}, false, 1,
     0},
    {"EnterOnNoPhone", StepNoMobileFound, Input::Enter, ButtonSlot::Left, kNone, StepNoMobileFound, {}, false, 1, 0},
    {"ManualStart", StepManualStart, Input::Click, ButtonSlot::Left, kNone, StepManualPreCheck, screens::kSearchTickMs,
     true, 0, 0},
    {"ReaderExitOnPorts", StepManualStart, Input::ReaderPress, ButtonSlot::Right, kNone, StepManualStart, {}, false, 1,
     0},
    // The critical steps have no button, and Enter and Escape do nothing there.
    {"ReaderPressWhileWriting", StepTransferSW, Input::ReaderPress, ButtonSlot::Single, kNone, StepTransferSW, {},
     false, 0, 0},
    {"EnterWhileWriting", StepTransferSW, Input::Enter, ButtonSlot::Single, kNone, StepTransferSW, {}, false, 0, 0},
    {"EscapeWhileErasing", StepEraseFlash, Input::Escape, ButtonSlot::Right, kNone, StepEraseFlash, {}, false, 0, 0},
    // A press for a button the screen does not show does nothing.
    {"ReaderPressOfAnotherScreensButton", StepConnect, Input::ReaderPress, ButtonSlot::Right, kNone, StepConnect, {},
     false, 0, 0},
};

void PrintTo(const ActionRow& row, std::ostream* os) { *os << row.name; }

class Action : public ScreensTest, public ::testing::WithParamInterface<ActionRow> {};

TEST_P(Action, LeadsWhereTheScreenSays) {
  const ActionRow& row = GetParam();
  testsupport::SerialTableFile table({{0, "/dev/com1"}});
  screens::R05ViewModel& view = Show(row.step);
  portPresent[0] = true;
  if (row.step == StepManualStart) view.fillChoiceList();
  window_.agreement = [&] { return row.agreement; };
  window_.timer.reset();
  switch (row.input) {
    case Input::Click: Click(CentreOf(row.slot)); break;
    case Input::Space:
      window_.SetFocus(FakeView::Focus::View);
      if (row.slot == ButtonSlot::Right) view.onKey(Key::Tab);
      ASSERT_EQ(view.focusedButton(), row.slot);
      view.onKey(Key::Space);
      break;
    case Input::ReaderPress: view.pressReaderItem(screens::kReaderButtonId + static_cast<int>(row.slot)); break;
    case Input::Enter: view.onKey(Key::Return); break;
    case Input::Escape: view.onKey(Key::Escape); break;
  }
  EXPECT_EQ(UpdateStep.load(), row.stepAfter);
  EXPECT_EQ(window_.timer, row.timer);
  EXPECT_EQ(window_.threads, row.worker ? std::vector<HostThreadBody>{workerThread} : std::vector<HostThreadBody>{});
  EXPECT_EQ(window_.closesPosted, row.closes);
  EXPECT_EQ(window_.agreementsRun, row.agreements);
  EXPECT_FALSE(view.startPressed() || view.continuePressed() || view.exitPressed());
}

INSTANTIATE_TEST_SUITE_P(Table, Action, ::testing::ValuesIn(kActions),
                         [](const auto& p) { return std::string(p.param.name); });

// R05 initialises after the agreement: the thread starts at the initialisation's pace.
TEST_F(ScreensTest, R05StartsItsInitialisationWhenTheAgreementIsGiven) {
  setProductVariant(kR05Variant);
  screens::R05ViewModel& view = Show(StepLanguage, {"", true});
  EXPECT_TRUE(window_.threads.empty()) << "R05 initialised before the agreement";
  window_.agreement = [] { return kAgreedByMouse; };
  Click(CentreOf(ButtonSlot::Single));
  EXPECT_EQ(UpdateStep.load(), StepInitialisation);
  EXPECT_EQ(window_.timer, screens::kInitialisationTickMs);
  EXPECT_EQ(window_.threads, std::vector<HostThreadBody>{initialisationThread});
  EXPECT_TRUE(view.drawing().ops.size() > 0);
}

TEST_F(ScreensTest, PressingAButtonAndReleasingElsewhereOnlyRaisesItAgain) {
  screens::R05ViewModel& view = Show(StepNoMobileFound);
  auto frames = [&] { return screentest::OpsOf<screens::FrameOp>(view.drawing()); };
  const std::vector<screens::FrameOp> raised = frames();
  view.onMouseDown(CentreOf(ButtonSlot::Right));
  EXPECT_TRUE(view.exitPressed());
  const std::vector<screens::FrameOp> pressed = frames();
  // The right button's frames: outer black and black, inner dark grey and dark grey.
  EXPECT_EQ(pressed[2], (screens::FrameOp{{346, 324, 80, 42}, screens::kBlack, screens::kBlack}));
  EXPECT_EQ(pressed[3], (screens::FrameOp{{347, 325, 78, 40}, screens::kDarkGrey, screens::kDarkGrey}));
  EXPECT_EQ(raised[2], (screens::FrameOp{{346, 324, 80, 42}, screens::kWhite, screens::kBlack}));
  view.onMouseMove({200, 200});
  EXPECT_FALSE(window_.handCursor);
  view.onMouseUp({200, 200});
  EXPECT_FALSE(view.exitPressed());
  EXPECT_EQ(frames(), raised);
  EXPECT_EQ(window_.closesPosted, 0);
  EXPECT_EQ(UpdateStep.load(), StepNoMobileFound);
}

TEST_F(ScreensTest, TheHandCursorShowsOnlyOverAnActiveButton) {
  struct CursorRow {
    int step;
    screens::Point at;
    bool hand;
  };
  const CursorRow rows[] = {
      {StepConnect, {340, 345}, true},       {StepConnect, {302, 345}, false},  // on the frame
      {StepConnect, {340, 364}, false},      {StepManualStart, {291, 345}, true},
      {StepManualStart, {386, 345}, true},   {StepManualStart, {340, 345}, false},  // between the pair
      {StepInitialisation, {340, 345}, false},
  };
  for (const CursorRow& row : rows) {
    Show(row.step).onMouseMove(row.at);
    EXPECT_EQ(window_.handCursor, row.hand) << updateStepName(row.step) << " " << row.at.x << "," << row.at.y;
  }
}

// A double click's second press counts only on the screen its first click was made on.
TEST_F(ScreensTest, ADoubleClickOnTheNoPhoneScreensContinueOnlyOpensThePortChoice) {
  testsupport::SerialTableFile table({{0, "/dev/com1"}});
  screens::R05ViewModel& view = Show(StepNoMobileFound);
  const screens::Point continueButton = CentreOf(ButtonSlot::Left);
  Click(continueButton);
  view.onDoubleClick(continueButton);
  view.onMouseUp(continueButton);
  EXPECT_EQ(UpdateStep.load(), StepManualStart);
  EXPECT_TRUE(window_.threads.empty()) << "a manual start began";
  Click(continueButton);
  EXPECT_EQ(UpdateStep.load(), StepManualPreCheck);
}

struct TabRow {
  int step;
  std::vector<int> stops;  // -1: the list, else the button slot
};

// Tab and Shift-Tab go round the list (where shown) and the buttons; a new
// screen puts the focus on its first button.
TEST_F(ScreensTest, TabAndShiftTabGoRoundTheScreensStops) {
  const TabRow rows[] = {
      {StepLanguage, {-1, 0}}, {StepConnect, {0}}, {StepNoMobileFound, {1, 2}}, {StepManualStart, {-1, 1, 2}}};
  for (const TabRow& row : rows) {
    SCOPED_TRACE(updateStepName(row.step));
    screens::R05ViewModel& view = Show(row.step);
    window_.SetFocus(FakeView::Focus::View);
    auto at = [&] {
      if (window_.focus == FakeView::Focus::List) return -1;
      const std::optional<ButtonSlot> slot = view.focusedButton();
      return slot ? static_cast<int>(*slot) : -9;
    };
    const int count = static_cast<int>(row.stops.size());
    const int first = row.stops.front() == -1 && count > 1 ? 1 : 0;
    EXPECT_EQ(at(), row.stops[first]);
    for (int i = 1; i <= count; ++i) {
      view.onKey(Key::Tab);
      EXPECT_EQ(at(), row.stops[(first + i) % count]) << "Tab " << i;
    }
    view.onKey(Key::Backtab);
    EXPECT_EQ(at(), row.stops[(first + count - 1) % count]) << "Shift-Tab";
  }
  // The critical steps have no stop: Tab leaves the focus where it is.
  screens::R05ViewModel& view = Show(StepTransferSW);
  window_.SetFocus(FakeView::Focus::View);
  view.onKey(Key::Tab);
  EXPECT_EQ(window_.focus, FakeView::Focus::View);
  EXPECT_FALSE(view.focusedButton().has_value());
}

// The focus frame: drawn around the focused button once a key was used, put
// away by a click, and only while the view has the keyboard.
TEST_F(ScreensTest, TheFocusFrameFollowsTheKeyboard) {
  screens::R05ViewModel& view = Show(StepNoMobileFound);
  const screens::Rect exitOutline = screens::kRightFill.grown(5);
  auto framed = [&](const screens::Rect& outline) {
    const std::vector<screens::FrameOp> frames = screentest::OpsOf<screens::FrameOp>(view.drawing());
    return std::count(frames.begin(), frames.end(), screens::FrameOp{outline, screens::kBlack, screens::kBlack}) == 1 &&
           std::count(frames.begin(), frames.end(),
                      screens::FrameOp{outline.grown(-1), screens::kBlack, screens::kBlack}) == 1;
  };
  window_.SetFocus(FakeView::Focus::View);
  EXPECT_FALSE(framed(screens::kLeftFill.grown(5))) << "a frame before any key";
  view.onKey(Key::Tab);
  EXPECT_TRUE(framed(exitOutline));
  EXPECT_FALSE(framed(screens::kLeftFill.grown(5)));
  const screens::ReaderEvent focusOnExit{screens::ReaderEvent::Type::Focus, screens::kReaderButtonId + 2};
  EXPECT_EQ(window_.heard.back(), focusOnExit);
  view.onMouseDown({10, 300});
  view.onMouseUp({10, 300});
  EXPECT_FALSE(framed(exitOutline)) << "a click puts the frame away";
  view.onKey(Key::Other);
  EXPECT_TRUE(framed(exitOutline)) << "any key brings it back";
  window_.SetFocus(FakeView::Focus::None);
  EXPECT_FALSE(framed(exitOutline)) << "a frame without the keyboard";
}

// A key held down is one press: its repeats neither press nor end anything.
TEST_F(ScreensTest, HeldKeysAreOnePress) {
  screens::R05ViewModel& view = Show(StepReady);
  window_.SetFocus(FakeView::Focus::View);
  view.onKey(Key::Return, true);
  view.onKey(Key::Space, true);
  EXPECT_EQ(window_.closesPosted, 0);
  view.onKey(Key::Space);
  EXPECT_EQ(window_.closesPosted, 1);
}

struct NotificationRow {
  const char* name;
  uintptr_t wParam;
  intptr_t lParam;
  int stepBefore;
  int stepAfter;
  bool defaultError;
  int runStatus;  // the status the program ends with after it
};

const NotificationRow kNotifications[] = {
    {"InitFailed", 0, 3, StepInitialisation, StepReady, false, 13},
    {"InitOtherDetail", 0, 7, StepInitialisation, StepInitialisation, false, 1},
    {"InitSucceeded", 1, 0, StepLanguage, StepLanguage, false, 0},
    {"InitWithDetail", 1, 2, StepLanguage, StepReady, false, 0},
    {"ProgressReset", 2, 0, StepLookingForMobile, StepLookingForMobile, false, 0},
    {"NoPhone", 3, 1, StepLookingForMobile, StepNoMobileFound, false, 20},
    {"BatteryLow", 3, 2, StepLookingForMobile, StepReady, false, 21},
    {"EraseFailed", 6, 1, StepEraseFlash, StepReady, false, 24},
    {"FoundFailed", 4, 1, StepMobileFound, StepReady, false, 23},
    {"Success", 8, 0, StepReady, StepReady, false, 0},
    {"NoDetail", 5, 0, StepEraseFlash, StepEraseFlash, false, 1},
    {"Unknown", 9, 0, StepTransferSW, StepReady, true, 1},
    {"UnknownLarge", 0x1234, 5, StepLanguage, StepReady, true, 1},
};

void PrintTo(const NotificationRow& row, std::ostream* os) { *os << row.name; }

class Notification : public ScreensTest, public ::testing::WithParamInterface<NotificationRow> {};

TEST_P(Notification, ChangesTheScreenByTheTable) {
  const NotificationRow& row = GetParam();
  screens::R05ViewModel& view = Show(row.stepBefore);
  window_.timer = screens::kSearchTickMs;
  progressPercent = 40.0f;
  const int repaintsBefore = window_.fullRepaints;
  view.onHostNotify(row.wParam, row.lParam);
  EXPECT_EQ(UpdateStep.load(), row.stepAfter);
  EXPECT_FALSE(window_.timer.has_value()) << "every notification stops the timer";
  EXPECT_GT(window_.fullRepaints, repaintsBefore) << "and repaints the view";
  EXPECT_EQ(errorLine1(), row.defaultError ? "Default Error" : "");
  EXPECT_EQ(view.runStatus(), row.runStatus);
  if (row.wParam == 2) {
    EXPECT_EQ(view.progressBar().value, 0) << "the bar is set to 0";
  } else if (row.stepAfter == StepLookingForMobile) {
    EXPECT_EQ(view.progressBar().value, 40);
  }
  EXPECT_FALSE(window_.endedWith.has_value());
}

INSTANTIATE_TEST_SUITE_P(Table, Notification, ::testing::ValuesIn(kNotifications),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(ScreensTest, ASuccessfulInitialisationShowsTheModelOfTheProduct) {
  for (const auto& [type, picture] : {std::pair{"R10", screens::kModelR10Bitmap},
                                      std::pair{"R11", screens::kModelR11Bitmap},
                                      std::pair{"R12X", screens::kModelR12Bitmap}, std::pair{"X99", screens::kModelR10Bitmap}}) {
    screens::R05ViewModel& view = Show(StepInitialisation);
    std::memset(hostProductInfo.productType, 0, sizeof hostProductInfo.productType);
    std::memcpy(hostProductInfo.productType, type, std::strlen(type));
    softwareInfoKnown = true;
    UpdateStep = StepLanguage;
    view.onHostNotify(1, 0);
    EXPECT_EQ(view.modelPicture(), picture) << type;
  }
}

// A signal that came while the phone was being changed: the outcome is
// shown, and the program ends with it without waiting for Continue.
TEST_F(ScreensTest, AnOutcomeAfterASignalInTheSpanEndsTheProgram) {
  screens::R05ViewModel& view = Show(StepTransferSW);
  ASSERT_TRUE(beginPhoneChange());
  EXPECT_EQ(onEndingSignal(), EndingSignalVerdict::kDeferFirst);
  endPhoneChange(6, 1);
  view.onHostNotify(6, 1);
  EXPECT_EQ(UpdateStep.load(), StepReady);
  EXPECT_EQ(window_.endedWith, 24);
}

TEST_F(ScreensTest, TheTimerMovesThePercentageAndBlinksTheWaitLine) {
  screens::R05ViewModel& view = Show(StepLookingForMobile);
  progressPercent = 41.995f;
  view.onTimerTick();
  EXPECT_EQ(view.shownPercent(), 42) << "the search rounds up from .99";
  EXPECT_EQ(view.progressBar().value, 41);
  EXPECT_NE(std::find(window_.repaints.begin(), window_.repaints.end(), screens::kCheckingRow), window_.repaints.end())
      << "the checking line follows the port under test";

  SetStep(StepMobileFound);
  std::vector<bool> waitLine;
  for (int tick = 0; tick < 4; ++tick) {
    window_.repaints.clear();
    view.onTimerTick();
    EXPECT_EQ(window_.repaints, std::vector<screens::Rect>{screens::kBlinkBand});
    const std::vector<std::string> texts = screentest::TextsOf(view.drawing());
    waitLine.push_back(std::find(texts.begin(), texts.end(), screens::lineText(14)) != texts.end());
  }
  EXPECT_EQ(waitLine, (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(progressPercent.load(), 0.0f);

  // Each repaint of the test screen shows 98; the success tick shows 100.
  progressPercent = 60.0f;
  SetStep(StepTestSW);
  EXPECT_EQ(progressPercent.load(), 98.0f);
  EXPECT_EQ(view.progressBar().value, 98);
  SetStep(StepReady);
  EXPECT_EQ(screentest::TextsOf(view.drawing())[1], screens::lineText(38)) << "no percentage on the result";
  view.onTimerTick();
  EXPECT_EQ(screentest::TextsOf(view.drawing())[1], "100%");

  // A host thread's request for a repaint is a whole repaint at the next
  // tick, and the paint takes it back.
  repaintRequested = true;
  const int before = window_.fullRepaints;
  view.onTimerTick();
  EXPECT_EQ(window_.fullRepaints, before + 1);
  view.paint();
  EXPECT_FALSE(repaintRequested.load());
}

// The list: the languages at first, the ports found (sorted as text) on the
// port choice with COM1 chosen; a choice switches the language only on the
// language screen, and the manual start takes the port chosen.
TEST_F(ScreensTest, TheListOffersLanguagesThenThePorts) {
  testsupport::SerialTableFile table({{0, "/dev/com1"}, {1, "/dev/com2"}, {9, "/dev/com10"}});
  screens::R05ViewModel& view = Show(StepLanguage);
  const screens::ChoiceList& list = view.choiceList();
  EXPECT_EQ(list.at, screens::kListForLanguages);
  ASSERT_EQ(list.selectedEntry(), "English");
  EXPECT_EQ(list.readerName, screens::lineText(2));
  const auto german = std::find(list.entries.begin(), list.entries.end(), "Deutsch");
  ASSERT_NE(german, list.entries.end());
  view.onListChosen(static_cast<int>(german - list.entries.begin()));
  EXPECT_EQ(currentLanguageName(), "Deutsch");
  EXPECT_NE(screens::lineText(2), "Select your language ...");
  EXPECT_EQ(screentest::TextsOf(view.drawing())[1], screens::lineText(2)) << "the screen speaks German";

  SetStep(StepNoMobileFound);
  Click(CentreOf(ButtonSlot::Left));
  EXPECT_EQ(list.at, screens::kListForPorts);
  EXPECT_TRUE(list.shown);
  EXPECT_EQ(list.entries, (std::vector<std::string>{"COM1", "COM10", "COM2"}));
  EXPECT_EQ(list.selectedEntry(), "COM1");
  EXPECT_EQ(list.readerName, screens::lineText(60));
  view.onListChosen(1);
  EXPECT_EQ(currentLanguageName(), "Deutsch") << "a port chosen switched the language";
  Click(CentreOf(ButtonSlot::Left));
  EXPECT_EQ(UpdateStep.load(), StepManualPreCheck);
  EXPECT_EQ(portIndex.load(), 9);
  EXPECT_TRUE(manualMode.load());
}

// The list sorts itself alphabetically without regard to case, letters beyond ASCII included.
TEST(ChoiceListOrder, IgnoresCaseAndKeepsEqualEntriesInTheirOrder) {
  std::vector<std::string> entries = {"Svenska", "čeština", "English", "Dansk", "english", "Ελληνικά", "Čeština",
                                      "Brazilian"};
  screens::sortEntries(entries);
  EXPECT_EQ(entries, (std::vector<std::string>{"Brazilian", "Dansk", "English", "english", "Svenska", "čeština",
                                               "Čeština", "Ελληνικά"}));
}

}  // namespace
