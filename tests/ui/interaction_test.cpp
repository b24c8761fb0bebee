// The owner's actions on the view and its dialogs: drawn buttons, the
// agreement, Enter, closing; and what the host's notifications and the
// timer do to the screen.
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>

#include <fstream>
#include <sstream>

#include "host/front_end_steps.h"
#include "host/trace.h"
#include "support/pty_peer.h"
#include "ui/agreement_dialog.h"
#include "ui/close_dialog.h"
#include "ui/instance_guard.h"
#include "ui/r05_app.h"
#include "ui_fixture.h"

namespace {

using uitest::Click;
using uitest::Press;
using uitest::Release;
using uitest::WhenDialogOpens;

// View points on the drawn buttons: a single button or the left and right of a pair; the pixel
// checks below put the single button's frame from (300, 324) to (379, 365).
constexpr QPoint kSingleButton{340, 345};
constexpr QPoint kLeftButton{291, 345};
constexpr QPoint kRightButton{386, 345};
// Points in the agreement dialog's own coordinates: on the Agree label, on the Disagree label and
// on Continue.
constexpr QPoint kAgreeLabel{50, 320};
constexpr QPoint kDisagreeLabel{250, 320};
constexpr QPoint kAgreementContinue{210, 350};

// Reads the file as bytes, so the CR LF line ends the trace tests compare are kept.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class Interaction : public uitest::ViewTest {};

TEST_F(Interaction, PressingAButtonDrawsItPressed) {
  ShowAt(StepLanguage);
  // Pressed and not released, so the shot shows the held look; the release at (10, 10) is away
  // from the button.
  Press(view(), kSingleButton);
  EXPECT_TRUE(view()->startPressed());
  const QImage image = Shot("screen_Language_pressed");
  // Pressed look: black outer and dark grey inner lines at the top-left and bottom-right corners,
  // the button colour inside.
  EXPECT_EQ(image.pixel(300, 324), qRgb(0, 0, 0)) << "outer top-left, pressed";
  EXPECT_EQ(image.pixel(379, 365), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(301, 325), screen::kDarkGrey.rgb()) << "inner top-left, pressed";
  EXPECT_EQ(image.pixel(378, 364), screen::kDarkGrey.rgb());
  EXPECT_EQ(image.pixel(303, 327), screen::buttonColour().rgb());
  Release(view(), QPoint(10, 10));
}

TEST_F(Interaction, PressMoveOutAndReleaseOnlyRedrawsTheButtonRaised) {
  // Each step with its drawn button; the no-mobile-found screen is tried on both of its buttons.
  for (const auto& [step, at] : {std::pair{StepLanguage, kSingleButton}, std::pair{StepConnect, kSingleButton},
                                 std::pair{StepReady, kSingleButton}, std::pair{StepNoMobileFound, kLeftButton},
                                 std::pair{StepNoMobileFound, kRightButton}, std::pair{StepManualStart, kRightButton}}) {
    SCOPED_TRACE(updateStepName(step));
    ShowAt(step);
    bool dialogOpened = false;
    // Records any close request, which a release that counted as a press on an exit button would
    // send.
    QObject::connect(view(), &CR05View::closeRequested, [&] { dialogOpened = true; });
    Press(view(), at);
    // Moving off before releasing must cancel the press: no flag stays pressed, the step is
    // unchanged, no close is requested and the frame stays shown.
    QTest::mouseMove(view(), QPoint(200, 200));
    Release(view(), QPoint(200, 200));
    QApplication::processEvents();
    EXPECT_FALSE(view()->startPressed() || view()->continuePressed() || view()->exitPressed());
    EXPECT_EQ(UpdateStep.load(), step);
    EXPECT_FALSE(dialogOpened) << "a close was requested";
    EXPECT_TRUE(frame_->isVisible());
    const QImage image = Shot();
    // at.x() - 38 is the raised button's inner top-left edge (302 for the single button), light
    // grey once the button is drawn raised again.
    EXPECT_EQ(image.pixel(at.x() - 38, 325), screen::kLightGrey.rgb()) << "raised again";
    // Drops this frame before the next step is shown.
    frame_.reset();
  }
}

TEST_F(Interaction, HandCursorOnlyOverAnActiveButton) {
  ShowAt(StepConnect);
  QTest::mouseMove(view(), kSingleButton);
  // The hand cursor is a bitmap cursor, so over an active button the shape reads as
  // Qt::BitmapCursor.
  EXPECT_EQ(view()->cursor().shape(), Qt::BitmapCursor);
  QTest::mouseMove(view(), QPoint(302, 345));  // on the frame, outside the active area
  EXPECT_EQ(view()->cursor().shape(), Qt::ArrowCursor);
  // In initialisation the same button is not active, so the arrow stays.
  SetStep(StepInitialisation);
  QTest::mouseMove(view(), kSingleButton);
  EXPECT_EQ(view()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(Interaction, StartThenAgreeLabelThenContinueShowsTheConnectScreen) {
  ShowAt(StepLanguage);
  bool openedClean = false;
  bool greyedAtFirst = false;
  // The callback runs while the modal agreement is open, so the whole dialog exchange happens
  // inside the Click on Start below; its results are checked after that Click returns.
  WhenDialogOpens([&](QDialog* dialog) {
    auto* agreement = qobject_cast<CAgreementDlg*>(dialog);
    ASSERT_NE(agreement, nullptr);
    // Neither choice is checked when the dialog opens, and Continue starts disabled.
    openedClean = !agreement->agreeRadio()->isChecked() && !agreement->disagreeRadio()->isChecked();
    greyedAtFirst = !agreement->continueEnabled();
    agreement->grab().save(QString::fromStdString(uitest::ScreenshotPath("dialog_Agreement")));
    // The ignored first Agree went with the focus the dialog opened with:
    // the press on the label already enables Continue.
    Press(agreement, kAgreeLabel);
    EXPECT_TRUE(agreement->agreeRadio()->isChecked());
    EXPECT_TRUE(agreement->continueEnabled());
    Release(agreement, kAgreeLabel);
    EXPECT_TRUE(agreement->continueEnabled());
    agreement->grab().save(QString::fromStdString(uitest::ScreenshotPath("dialog_Agreement_agreed")));
    // Pressing Continue and leaving the button does not accept.
    Press(agreement, kAgreementContinue);
    EXPECT_TRUE(agreement->continuePressed());
    // Released outside Continue: the dialog stays open, and only the full Click that follows
    // accepts it.
    Release(agreement, QPoint(100, 380));
    EXPECT_TRUE(agreement->isVisible());
    Click(agreement, kAgreementContinue);
  });
  Click(view(), kSingleButton);
  EXPECT_TRUE(openedClean);
  EXPECT_TRUE(greyedAtFirst);
  EXPECT_TRUE(agreementAccepted);
  EXPECT_EQ(UpdateStep.load(), StepConnect);
}

TEST_F(Interaction, DisagreeThenContinueReturnsToTheLanguageScreen) {
  ShowAt(StepLanguage);
  // Two rounds: after a disagreement Start opens the agreement again, and each round ends back on
  // the language screen without acceptance.
  for (int round = 0; round < 2; ++round) {
    bool opened = false;
    WhenDialogOpens([&](QDialog* dialog) {
      opened = true;
      auto* agreement = qobject_cast<CAgreementDlg*>(dialog);
      // A click on the Disagree label checks its radio and enables Continue, just as Agree does.
      Click(agreement, kDisagreeLabel);
      EXPECT_TRUE(agreement->disagreeRadio()->isChecked());
      EXPECT_TRUE(agreement->continueEnabled());
      Click(agreement, kAgreementContinue);
    });
    Click(view(), kSingleButton);
    EXPECT_TRUE(opened) << "Start opens the agreement again";
    EXPECT_FALSE(agreementAccepted);
    EXPECT_EQ(UpdateStep.load(), StepLanguage);
  }
}

TEST_F(Interaction, AgreeRadioFirstClickCountsAfterTheIgnoredFirstChoice) {
  ShowAt(StepLanguage);
  WhenDialogOpens([&](QDialog* dialog) {
    auto* agreement = qobject_cast<CAgreementDlg*>(dialog);
    // Clicks the radio widget itself rather than its label; the first click already counts.
    QTest::mouseClick(agreement->agreeRadio(), Qt::LeftButton);
    EXPECT_TRUE(agreement->agreeRadio()->isChecked());
    EXPECT_TRUE(agreement->continueEnabled());
    Click(agreement, kAgreementContinue);
  });
  Click(view(), kSingleButton);
  EXPECT_EQ(UpdateStep.load(), StepConnect);
}

TEST_F(Interaction, EnterOnTheLanguageScreenStartsTheSearchAtOnce) {
  // An empty serial device table leaves no port to try, so the search must end with no phone
  // found.
  testsupport::SerialTableFile noPorts({});
  ShowAt(StepLanguage);
  WhenDialogOpens([&](QDialog* dialog) {
    auto* agreement = qobject_cast<CAgreementDlg*>(dialog);
    Click(agreement, kAgreeLabel);
    Click(agreement, kAgreementContinue);
  });
  // Return acts as Start; the callback accepts the agreement, and the step goes straight to the
  // search.
  QTest::keyClick(view(), Qt::Key_Return);
  EXPECT_EQ(UpdateStep.load(), StepLookingForMobile) << "no connection screen in between";
  // The search runs a 750 ms timer and shows the progress bar.
  EXPECT_EQ(view()->timer().interval(), 750);
  EXPECT_TRUE(view()->progressBar()->isVisible());
  // With no port the worker reports that no phone answered.
  UI_ASSERT_EVENTUALLY(UpdateStep.load() == static_cast<int>(StepNoMobileFound), 20000);
  // The no-phone notification has stopped the timer.
  EXPECT_FALSE(view()->timer().isActive());
}

TEST_F(Interaction, EnterEndsTheProgramOnTheResultAndPortScreens) {
  // On each of these screens Return requests a close and the frame goes away; the wait allows the
  // close to finish after the key event.
  for (const int step : {StepReady, StepNoMobileFound, StepManualStart}) {
    ShowAt(step);
    bool closed = false;
    QObject::connect(view(), &CR05View::closeRequested, [&] { closed = true; });
    QTest::keyClick(view(), Qt::Key_Return);
    UI_ASSERT_EVENTUALLY(!frame_->isVisible(), 5000);
    EXPECT_TRUE(closed);
    frame_.reset();
  }
}

TEST_F(Interaction, ContinueOnNoMobileFoundOffersThePortsFound) {
  // The port choice reads the device table again: the ports it offers are the table's now.
  testsupport::SerialTableFile table({{0, "/dev/com1"}, {1, "/dev/com2"}, {9, "/dev/com10"}});
  ShowAt(StepNoMobileFound);
  Click(view(), kLeftButton);
  EXPECT_EQ(UpdateStep.load(), StepManualStart);
  QComboBox* list = view()->choiceList();
  // The port list is placed at (35, 390) on the view.
  EXPECT_EQ(list->pos(), QPoint(35, 390));
  EXPECT_TRUE(list->isVisible());
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->itemText(0), "COM1");
  EXPECT_EQ(list->itemText(1), "COM10");
  EXPECT_EQ(list->itemText(2), "COM2");
  EXPECT_EQ(list->currentText(), "COM1");
  Shot("screen_ManualStart_ports");
}

// What each notification does to the step (and the error lines, the model picture).
struct NotificationCase {
  const char* name;
  // Passed to onHostNotify as its first argument; lParam as its second.
  uintptr_t wParam;
  intptr_t lParam;
  int stepBefore;
  int stepAfter;
  bool defaultError;
};

class Notification : public uitest::ViewTest, public ::testing::WithParamInterface<NotificationCase> {};

TEST_P(Notification, ChangesTheStepByTheTable) {
  const NotificationCase& c = GetParam();
  ShowAt(c.stepBefore);
  // Progress starts at 40, so the case with first value 2 can show the bar set back to 0.
  progressPercent.store(40.0f);
  view()->progressBar()->setValue(40);
  view()->onHostNotify(c.wParam, c.lParam);
  EXPECT_EQ(UpdateStep.load(), c.stepAfter);
  if (c.wParam == 2) {
    EXPECT_EQ(view()->progressBar()->value(), 0) << "the bar is set to 0";
  }
  EXPECT_FALSE(view()->timer().isActive()) << "every notification stops the timer";
  EXPECT_EQ(errorLine1(), c.defaultError ? "Default Error" : "");
  if (c.defaultError) Shot("screen_Ready_DefaultError");
}

// Values not in the table, such as 9 or 0x1234, go to Ready with the default error; the same first
// value can lead to different steps by the second, as 0 with 3 goes to Ready while 0 with 7 stays
// in initialisation.
INSTANTIATE_TEST_SUITE_P(
    Table, Notification,
    ::testing::Values(NotificationCase{"InitFailed", 0, 3, StepInitialisation, StepReady, false},
                      NotificationCase{"InitOtherDetail", 0, 7, StepInitialisation, StepInitialisation, false},
                      NotificationCase{"InitSucceeded", 1, 0, StepLanguage, StepLanguage, false},
                      NotificationCase{"InitWithDetail", 1, 2, StepLanguage, StepReady, false},
                      NotificationCase{"ProgressReset", 2, 0, StepLookingForMobile, StepLookingForMobile, false},
                      NotificationCase{"NoPhone", 3, 1, StepLookingForMobile, StepNoMobileFound, false},
                      NotificationCase{"BatteryLow", 3, 2, StepLookingForMobile, StepReady, false},
                      NotificationCase{"EraseFailed", 6, 1, StepEraseFlash, StepReady, false},
                      NotificationCase{"FoundFailed", 4, 1, StepMobileFound, StepReady, false},
                      NotificationCase{"Success", 8, 0, StepReady, StepReady, false},
                      NotificationCase{"NoDetail", 5, 0, StepEraseFlash, StepEraseFlash, false},
                      NotificationCase{"Unknown", 9, 0, StepTransferSW, StepReady, true},
                      NotificationCase{"UnknownLarge", 0x1234, 5, StepLanguage, StepReady, true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Interaction, SuccessfulInitialisationShowsTheModelOfTheProduct) {
  // "R12X" still gets 176, and the unknown "X99" gets 173, the same picture as "R10".
  for (const auto& [type, picture] : {std::pair{"R10", 173}, std::pair{"R11", 175}, std::pair{"R12X", 176},
                                      std::pair{"X99", 173}}) {
    ShowAt(StepInitialisation);
    // The field is zeroed before the type is copied without its terminator, so the bytes after the
    // type are zero.
    std::memset(hostProductInfo.productType, 0, sizeof hostProductInfo.productType);
    std::memcpy(hostProductInfo.productType, type, std::strlen(type));
    std::memcpy(hostProductInfo.version, "01.23", 5);
    // With the software info known and the step at Language, a notification of (1, 0) takes the
    // path the InitSucceeded case keeps on Language.
    softwareInfoKnown.store(true);
    UpdateStep.store(StepLanguage);
    view()->onHostNotify(1, 0);
    EXPECT_EQ(view()->modelPicture(), picture) << type;
    const QImage image = Shot(std::string("screen_Language_model_") + type);
    // The same picture-to-file pairing as above: 175 and 176 have their own files, and anything
    // else shows the R10 picture.
    const char* file = picture == 175 ? ":/pictures/model_r11.bmp"
                       : picture == 176 ? ":/pictures/model_r12.bmp" : ":/pictures/model_r10.bmp";
    const QImage model = QImage(file).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(model.size(), QSize(220, 120));
    // The top-right quarter of the view, x 220 to 439 and y 0 to 119, must match the picture pixel
    // for pixel.
    EXPECT_EQ(image.copy(220, 0, 220, 120), model) << "the model picture at (220, 0)";
    // The status panes show type and version, each padded with a space on both sides.
    EXPECT_EQ(frame_->pane(0)->text().toStdString(), std::string(" Software for: ") + type + " ");
    EXPECT_EQ(frame_->pane(1)->text().toStdString(), " 01.23 ");
    frame_.reset();
  }
}

// The timer's percentages: erase runs by phase, transfer before and after erasing.
struct TickCase {
  const char* name;
  int step;
  int phase;
  // Counts done and in total; for the erase step they go into the 16-bit erase counters, otherwise
  // into the transfer ones.
  unsigned done;
  unsigned total;
  int shown;
};

class Tick : public uitest::ViewTest, public ::testing::WithParamInterface<TickCase> {};

TEST_P(Tick, SetsThePercentageAndTheBar) {
  const TickCase& c = GetParam();
  ShowAt(c.step);
  progressPhase = c.phase;
  if (c.step == StepEraseFlash) {
    eraseDone = static_cast<uint16_t>(c.done);
    eraseTotal = static_cast<uint16_t>(c.total);
  } else {
    transferDone = c.done;
    transferTotal = c.total;
  }
  view()->onTimerTick();
  EXPECT_EQ(view()->shownPercent(), c.shown);
  EXPECT_EQ(view()->progressBar()->value(), c.shown);
  // The three views of the percentage agree: the shown number, the bar and progressPercent
  // truncated to an int.
  EXPECT_EQ(static_cast<int>(progressPercent.load()), c.shown);
}

// TransferFirst shows truncation, 2 * 48000 / 64000 = 1.5 shown as 1; after erasing, transfer adds
// 78 * (done - 64000) / total to 20: 50000 of 100000 gives 20 + 39 = 59, all of it 20 + 78 = 98.
INSTANTIATE_TEST_SUITE_P(
    Formulas, Tick,
    ::testing::Values(TickCase{"EraseFirstRunHalf", StepEraseFlash, 2, 5, 10, 4},      // 2 + 5 * 0.5
                      TickCase{"EraseSecondRunDone", StepEraseFlash, 3, 4, 4, 13},     // 7 + 6
                      TickCase{"EraseThirdRunThird", StepEraseFlash, 4, 1, 3, 15},     // 13 + 7 / 3
                      TickCase{"EraseLaterRun", StepEraseFlash, 5, 1, 2, 20},
                      TickCase{"TransferFirst", StepTransferSW, 1, 48000, 0, 1},       // 2 * 48000 / 64000
                      TickCase{"TransferAfterErase", StepTransferSW, 7, 64000 + 50000, 100000, 59},  // 20 + 39
                      TickCase{"TransferComplete", StepTransferSW, 7, 64000 + 100000, 100000, 98}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Interaction, SearchTickRoundsUpFromPointNinetyNine) {
  ShowAt(StepLookingForMobile);
  // 41.995 is shown as 42, while the bar takes 41; at 41.5 the shown number stays 41.
  progressPercent = 41.995f;
  view()->onTimerTick();
  EXPECT_EQ(view()->shownPercent(), 42);
  EXPECT_EQ(view()->progressBar()->value(), 41);
  progressPercent = 41.5f;
  view()->onTimerTick();
  EXPECT_EQ(view()->shownPercent(), 41);
}

TEST_F(Interaction, TestScreenShowsNinetyEightOnEachPaint) {
  ShowAt(StepTransferSW);
  progressPercent = 60.0f;
  // Entering the test step sets the progress to 98 whatever it was before (60 here).
  SetStep(StepTestSW);
  EXPECT_EQ(progressPercent.load(), 98.0f);
  EXPECT_EQ(view()->progressBar()->value(), 98);
}

// Closing: refused with the dialog in the critical steps, allowed elsewhere, traced by step.
class Closing : public uitest::ViewTest, public ::testing::WithParamInterface<int> {
 protected:
  // Each Closing test runs in its own directory from mkdtemp, holding a QuorTest.txt with one old
  // line, so the trace written to the working directory goes there.
  void SetUp() override {
    ViewTest::SetUp();
    char name[] = "/tmp/updatetool-close-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    std::ofstream("QuorTest.txt") << "old\r\n";
  }
  // The view is torn down first, then the old working directory is restored before the temporary
  // one is removed.
  void TearDown() override {
    ViewTest::TearDown();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }
  // Shows `step` once the session inhibitor follows it: the inhibitor's own
  // thread traces its line, which must come before the line the test reads last.
  void ShowSettled(int step) {
    ShowAt(step);
    view()->sessionGuard().settle();
  }

  std::string dir_;
  std::filesystem::path previous_;
};

TEST_P(Closing, IsRefusedOnlyInTheCriticalSteps) {
  const int step = GetParam();
  ShowSettled(step);
  bool refused = false;
  // Only in a critical step is the close dialog expected; the callback presses and releases at
  // (180, 100) in the dialog and checks that the press registered.
  if (isCriticalStep(step)) {
    WhenDialogOpens([&](QDialog* dialog) {
      refused = qobject_cast<CCloseDlg*>(dialog) != nullptr;
      if (step == StepTransferSW) dialog->grab().save(QString::fromStdString(uitest::ScreenshotPath("dialog_Close")));
      Press(dialog, QPoint(180, 100));
      EXPECT_TRUE(static_cast<CCloseDlg*>(dialog)->pressed());
      Release(dialog, QPoint(180, 100));
    });
  }
  // processEvents lets the close request be handled before the outcome is checked.
  frame_->close();
  QApplication::processEvents();
  EXPECT_EQ(refused, isCriticalStep(step));
  // The frame stays shown exactly when the close was refused.
  EXPECT_EQ(frame_->isVisible(), isCriticalStep(step));
  const std::string trace = ReadFile(dir_ + "/QuorTest.txt");
  const std::string text = closeTraceText(step);
  // The trace must end with the step's close text and CR LF; the assertion keeps the substr offset
  // in range.
  ASSERT_GE(trace.size(), text.size() + 2);
  EXPECT_EQ(trace.substr(trace.size() - text.size() - 2), text + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(EveryStep, Closing,
                         ::testing::Values(StepInitialisation, StepLanguage, StepConnect, StepLookingForMobile,
                                           StepMobileFound, StepEraseFlash, StepTransferSW, StepTestSW, StepReady,
                                           StepNoMobileFound, StepManualStart, StepManualPreCheck, StepManualOnOff),
                         [](const auto& p) { return std::string(updateStepName(p.param)); });

TEST_P(Closing, SessionEndIsRefusedInTheCriticalStepsAfterTheDialog) {
  const int step = GetParam();
  ShowSettled(step);
  bool shown = false;
  if (isCriticalStep(step)) {
    WhenDialogOpens([&](QDialog* dialog) {
      shown = true;
      // Escape dismisses the dialog that opens in a critical step.
      QTest::keyClick(dialog, Qt::Key_Escape);
    });
  }
  EXPECT_EQ(sessionMayEnd(frame_.get(), true), !isCriticalStep(step));
  EXPECT_EQ(shown, isCriticalStep(step));
  const std::string trace = ReadFile(dir_ + "/QuorTest.txt");
  const std::string deny = "Exit Windows Query Deny\r\n";
  // The size check keeps substr in range when the trace is shorter than the deny line.
  const bool endsWithDeny = trace.size() >= deny.size() && trace.substr(trace.size() - deny.size()) == deny;
  EXPECT_EQ(endsWithDeny, isCriticalStep(step));
}

TEST(InstanceGuardTest, ASecondInstanceRaisesTheFirstAndGetsNoWindow) {
  // The test process's application object must be a CR05App, and it must be the first instance.
  auto* app = qobject_cast<CR05App*>(qApp);
  ASSERT_NE(app, nullptr);
  ASSERT_FALSE(app->anotherInstance()) << "the test process is the first instance";
  ASSERT_TRUE(app->InitInstance(ViewOptions{"", false}));
  CMainFrame* first = app->mainFrame();
  // Minimised first, so that being raised by the second instance can be seen.
  first->showMinimized();
  UI_ASSERT_EVENTUALLY(first->isMinimized(), 5000);

  int raised = 0;
  QObject::connect(&app->instanceGuard(), &InstanceGuard::raiseRequested, [&] { ++raised; });
  // A second guard in the same process stands for a second start: its claim fails, the first's
  // guard emits raiseRequested once, and the first window is no longer minimised.
  InstanceGuard second;
  EXPECT_FALSE(second.claim()) << "the name is held by the first instance";
  EXPECT_FALSE(second.held());
  UI_ASSERT_EVENTUALLY(raised == 1, 5000);
  UI_ASSERT_EVENTUALLY(!first->isMinimized(), 5000);
  EXPECT_TRUE(first->isVisible());

  // Once the first gives the name up (it is ending), a new start is the only instance.
  app->instanceGuard().release();
  InstanceGuard third;
  EXPECT_TRUE(third.claim());
  EXPECT_TRUE(third.held());
}

TEST_F(Interaction, TheFrameIsPlacedOnceBeforeItShowsAndStaysUnderTheFirstClick) {
  CMainFrame frame(ViewOptions{"", false});
  const QRect area = frame.screen()->geometry();
  // The frame's top-left sits so that it is centred on the screen: 225 and 216 are half of 450 and
  // 432.
  const QPoint centred(area.x() + area.width() / 2 - 225, area.y() + area.height() / 2 - 216);
  EXPECT_EQ(frame.pos(), centred) << "placed before it is shown";
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  frame.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
  // A click on the view of the active, shown frame must leave its position unchanged.
  Click(frame.view(), QPoint(10, 10));
  QApplication::processEvents();
  EXPECT_EQ(frame.pos(), centred) << "moved after it was shown";
}

TEST_F(Interaction, TheHundredPercentStandsClearOfTheBarAndTheLogo) {
  ShowAt(StepReady);
  view()->onTimerTick();  // the success tick draws 100%
  ASSERT_EQ(view()->shownPercent(), 100);
  const QImage image = Shot("screen_Ready_100_percent");
  // Scans 18 rows from the top of the space between the bar and the logo, one pixel past each
  // side, collecting every dark pixel into one bounding box.
  const QRect room = CR05View::kPercentRoom;
  QRect text;
  for (int y = room.top(); y < room.top() + 18; ++y) {
    for (int x = room.left() - 1; x <= room.right() + 1; ++x) {
      if (uitest::IsDark(image.pixel(x, y))) text = text.united(QRect(x, y, 1, 1));
    }
  }
  ASSERT_FALSE(text.isEmpty()) << "no percentage drawn";
  // The box's left edge must not reach the bar, and its right edge must not reach the logo.
  EXPECT_GE(text.left(), room.left()) << "runs into the bar";
  EXPECT_LE(text.right(), room.right()) << "runs into the logo";
}

}  // namespace
