// The screens as a screen reader and a keyboard reach them: what each screen
// reads out, the events a reader hears, the Tab stops with their focus
// frame, space and Escape, and both dialogs without a mouse.
#include <QComboBox>
#include <QProgressBar>
#include <QRadioButton>

#include <vector>

#include "accessible_tree.h"
#include "host/front_end_steps.h"
#include "support/pty_peer.h"
#include "language_view.h"
#include "ui/agreement_dialog.h"
#include "ui/close_dialog.h"

namespace {

using uitest::Find;
using uitest::Names;
using uitest::PressAccessibly;
using uitest::WhenDialogOpens;
using Slot = CR05View::ButtonSlot;

class Access : public uitest::LanguageViewTest {
 protected:
  void SetUp() override {
    LanguageViewTest::SetUp();
    agreementAccepted = false;  // an agreement closed without an answer leaves it as it was
    events_.clear();
    QAccessible::installUpdateHandler([](QAccessibleEvent* event) { events_.push_back(event->type()); });
    hearing_ = uitest::SetAccessibilityActive(true);
  }
  void TearDown() override {
    uitest::SetAccessibilityActive(false);
    QAccessible::installUpdateHandler(nullptr);
    LanguageViewTest::TearDown();
  }

  // Events reach the handler only with the platform's accessibility on.
  bool hearing_ = false;

  void FocusView() {
    frame_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
    view()->setFocus();
  }

  bool Heard(QAccessible::Event type) const {
    if (!hearing_) ADD_FAILURE() << "the platform's accessibility cannot be turned on here";
    return std::find(events_.begin(), events_.end(), type) != events_.end();
  }

  static inline std::vector<QAccessible::Event> events_;
};

struct ScreenCase {
  int step;
  std::vector<int> lines;    // the text lines read after the title
  std::vector<int> buttons;  // the button labels, left to right
};

TEST_F(Access, EachScreenReadsItsLinesAndButtonsInOrder) {
  const std::vector<ScreenCase> cases = {
      {StepInitialisation, {15, 16, 17}, {}},
      {StepLanguage, {2}, {10}},
      {StepConnect, {18, 19, 20, 21, 22}, {11}},
      {StepEraseFlash, {29, 30, 31}, {}},
      {StepReady, {38, 39, 40}, {11}},
      {StepNoMobileFound, {56, 57, 58, 59}, {11, 12}},
      {StepManualStart, {60, 61, 62, 63}, {11, 12}},
      {StepManualOnOff, {64, 65}, {}},
  };
  ShowAt(StepInitialisation);
  QAccessibleInterface* root = QAccessible::queryAccessibleInterface(view());
  EXPECT_EQ(root->role(), QAccessible::Pane);
  EXPECT_EQ(root->text(QAccessible::Name), screen::text(1));
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(updateStepName(c.step));
    SetStep(c.step);
    std::vector<QString> lines = {screen::text(1)};
    for (const int n : c.lines) {
      if (!screen::text(n).trimmed().isEmpty()) lines.push_back(screen::text(n));
    }
    EXPECT_EQ(Names(view(), QAccessible::StaticText), lines);
    std::vector<QString> buttons;
    for (const int n : c.buttons) buttons.push_back(screen::text(n));
    EXPECT_EQ(Names(view(), QAccessible::PushButton), buttons);
    for (const int n : c.buttons) {
      QAccessibleInterface* button = Find(view(), QAccessible::PushButton, screen::text(n));
      ASSERT_NE(button, nullptr);
      EXPECT_FALSE(button->state().disabled);
      EXPECT_TRUE(button->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
      EXPECT_EQ(root->indexOfChild(button) >= 0, true);
      EXPECT_EQ(root->child(root->indexOfChild(button)), button);
    }
    // The list reads as what it offers.
    EXPECT_EQ(view()->choiceList()->accessibleName(), screen::text(c.step == StepManualStart ? 60 : 2));
  }
}

TEST_F(Access, AFailedUpdateIsAnAlertAndTheProgressAValue) {
  ShowAt(StepTransferSW);
  view()->progressBar()->setValue(40);
  QAccessibleInterface* bar = uitest::FindRole(view(), QAccessible::ProgressBar);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->valueInterface()->currentValue().toInt(), 40);

  events_.clear();
  setErrorLine1("Error while writing");
  setErrorLine2("Please try again");
  SetStep(StepReady);
  EXPECT_TRUE(Heard(QAccessible::Alert));
  EXPECT_EQ(Names(view(), QAccessible::AlertMessage),
            std::vector<QString>{QStringLiteral("Error while writing Please try again")});
  EXPECT_EQ(Names(view(), QAccessible::StaticText), std::vector<QString>{screen::text(1)});
  EXPECT_EQ(Names(view(), QAccessible::PushButton), std::vector<QString>{screen::text(11)});

  // A new screen is announced; the same screen painted again is not.
  events_.clear();
  setErrorLine1({});
  SetStep(StepConnect);
  EXPECT_TRUE(Heard(QAccessible::ObjectShow) || Heard(QAccessible::NameChanged));
  events_.clear();
  view()->repaintView();
  EXPECT_FALSE(Heard(QAccessible::NameChanged) || Heard(QAccessible::ObjectShow));
}

TEST_F(Access, RightToLeftLinesAreMarkedSo) {
  ShowIn("Hebrew", StepConnect);
  const QString mark(QChar(0x200F));
  const std::vector<QString> lines = Names(view(), QAccessible::StaticText);
  ASSERT_FALSE(lines.empty());
  for (const QString& line : lines) EXPECT_TRUE(line.startsWith(mark)) << line.toStdString();
  EXPECT_EQ(lines.back(), mark + screen::text(22));
  resetLanguageState();
}

struct TabCase {
  int step;
  std::vector<int> stops;  // -1: the list, else the button slot
};

TEST_F(Access, TabAndShiftTabGoRoundTheScreensControls) {
  const std::vector<TabCase> cases = {
      {StepLanguage, {-1, 0}},
      {StepConnect, {0}},
      {StepNoMobileFound, {1, 2}},
      {StepManualStart, {-1, 1, 2}},
  };
  for (const TabCase& c : cases) {
    SCOPED_TRACE(updateStepName(c.step));
    ShowAt(c.step);
    FocusView();
    auto at = [&]() {
      if (view()->choiceList()->hasFocus()) return -1;
      const std::optional<Slot> slot = view()->focusedButton();
      return slot ? static_cast<int>(*slot) : -9;
    };
    const int count = static_cast<int>(c.stops.size());
    // The first button has the focus when the screen opens.
    const int first = c.stops.front() == -1 && count > 1 ? 1 : 0;
    EXPECT_EQ(at(), c.stops[first]);
    for (int i = 1; i <= count; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      EXPECT_EQ(at(), c.stops[(first + i) % count]) << "Tab " << i;
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(at(), c.stops[(first + count - 1) % count]) << "Shift-Tab";
    frame_.reset();
  }
}

TEST_F(Access, TheFocusFrameSurroundsTheButtonAndLeavesItsFill) {
  ShowAt(StepNoMobileFound);
  FocusView();
  QTest::keyClick(view(), Qt::Key_Tab);  // to Exit
  ASSERT_EQ(view()->focusedButton(), Slot::Right);
  const QImage image = Shot("keyboard_NoMobileFound_exit_focus");
  const QRect fill = CR05View::kRightFill;
  for (const QPoint p : {QPoint(fill.left() - 5, 345), QPoint(fill.left() - 4, 345), QPoint(fill.right() + 5, 345),
                         QPoint(360, fill.top() - 5), QPoint(360, fill.bottom() + 5)}) {
    EXPECT_EQ(image.pixel(p), qRgb(0, 0, 0)) << p.x() << "," << p.y();
  }
  EXPECT_EQ(image.pixel(fill.left() - 3, 345), qRgb(255, 255, 255)) << "a pixel clear of the button";
  EXPECT_EQ(image.pixel(fill.left() + 2, fill.top() + 2), screen::buttonColour().rgb()) << "fill unchanged";
  // The other button has no frame.
  EXPECT_EQ(image.pixel(CR05View::kLeftFill.left() - 5, 345), qRgb(255, 255, 255));
  // A click elsewhere puts the frame away; the next key brings it back.
  uitest::Click(view(), QPoint(10, 300));
  EXPECT_EQ(Shot().pixel(fill.left() - 5, 345), qRgb(255, 255, 255));
  QTest::keyClick(view(), Qt::Key_Tab);
  QTest::keyClick(view(), Qt::Key_Tab);
  ASSERT_EQ(view()->focusedButton(), Slot::Right);
  EXPECT_EQ(Shot().pixel(fill.left() - 5, 345), qRgb(0, 0, 0));
  // Without the keyboard focus in the view, no frame.
  view()->choiceList()->show();
  view()->choiceList()->setFocus();
  EXPECT_EQ(Shot().pixel(fill.left() - 5, 345), qRgb(255, 255, 255));
}

TEST_F(Access, EscapeIsExitOnlyWhereTheScreenHasIt) {
  for (const auto& [step, exits] : {std::pair{StepNoMobileFound, true}, std::pair{StepManualStart, true},
                                    std::pair{StepConnect, false}, std::pair{StepLanguage, false},
                                    std::pair{StepTransferSW, false}}) {
    SCOPED_TRACE(updateStepName(step));
    ShowAt(step);
    FocusView();
    bool closed = false;
    QObject::connect(view(), &CR05View::closeRequested, [&] { closed = true; });
    QTest::keyClick(view(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(closed, exits);
    EXPECT_EQ(UpdateStep.load(), step);
    if (exits) {
      ASSERT_TRUE(uitest::WaitFor([&] { return !frame_->isVisible(); }));
    }
    frame_.reset();
  }
}

TEST_F(Access, SpaceAndAReadersPressRunWhatTheMouseDoes) {
  ShowAt(StepNoMobileFound);
  FocusView();
  QTest::keyClick(view(), Qt::Key_Space);  // Continue: the port choice
  EXPECT_EQ(UpdateStep.load(), StepManualStart);
  EXPECT_EQ(view()->choiceList()->pos(), QPoint(35, 390));
  EXPECT_EQ(view()->focusedButton(), Slot::Left) << "the new screen's first button";
  // A press for a button the screen no longer shows does nothing.
  view()->pressButton(Slot::Single);
  EXPECT_EQ(UpdateStep.load(), StepManualStart);
  bool closed = false;
  QObject::connect(view(), &CR05View::closeRequested, [&] { closed = true; });
  ASSERT_TRUE(PressAccessibly(Find(view(), QAccessible::PushButton, screen::text(12))));
  ASSERT_TRUE(uitest::WaitFor([&] { return closed; }));
}

TEST_F(Access, TheAgreementWithKeysAndAReader) {
  ShowAt(StepLanguage);
  FocusView();
  WhenDialogOpens([&](QDialog* dialog) {
    auto* agreement = qobject_cast<CAgreementDlg*>(dialog);
    ASSERT_NE(agreement, nullptr);
    ASSERT_TRUE(uitest::WaitFor([&] { return agreement->agreeRadio()->hasFocus(); }));
    EXPECT_FALSE(agreement->agreeRadio()->isChecked()) << "the focus chooses nothing";
    EXPECT_EQ(agreement->agreeRadio()->accessibleName(), screen::text(4));
    EXPECT_EQ(agreement->disagreeRadio()->accessibleName(), screen::text(5));
    const std::vector<QString> texts = Names(agreement, QAccessible::StaticText);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), screen::text(3));
    EXPECT_EQ(texts[1], screen::text(66));
    // Enter and Escape end it without an answer, whatever has the focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  });
  QTest::keyClick(view(), Qt::Key_Return);
  EXPECT_FALSE(agreementAccepted);
  EXPECT_EQ(UpdateStep.load(), StepLanguage);

  // Disagree by key, Continue by a reader: the language screen stays.
  bool opened = false;
  WhenDialogOpens([&](QDialog* dialog) {
    opened = true;
    auto* agreement = qobject_cast<CAgreementDlg*>(dialog);
    ASSERT_TRUE(uitest::WaitFor([&] { return agreement->agreeRadio()->hasFocus(); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_TRUE(agreement->disagreeRadio()->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(agreement->disagreeRadio()->isChecked());
    QAccessibleInterface* proceed = Find(agreement, QAccessible::PushButton, screen::text(11));
    ASSERT_NE(proceed, nullptr);
    EXPECT_FALSE(proceed->state().disabled);
    PressAccessibly(proceed);
  });
  FocusView();
  QTest::keyClick(view(), Qt::Key_Space);
  ASSERT_TRUE(opened) << "space on Start did not open the agreement";
  EXPECT_FALSE(agreementAccepted);
  EXPECT_EQ(UpdateStep.load(), StepLanguage);
}

// Where the keyboard focus is in the agreement: a choice, Continue, or neither.
int AgreementStop(const CAgreementDlg* agreement) {
  if (agreement->agreeRadio()->hasFocus()) return 4;     // line 4, Agree
  if (agreement->disagreeRadio()->hasFocus()) return 5;  // line 5, Disagree
  return agreement->hasFocus() ? 11 : 0;                 // line 11, Continue
}

// The choices are one group: one Tab stop (the choice made, else Agree), the
// arrows move within it and choose; one Tab from it reaches Continue.
TEST_F(Access, TheChoicesAreOneTabStopAndTheArrowsMoveBetweenThem) {
  struct KeyCase {
    Qt::Key key;
    int stop;     // where the focus is after the key
    int checked;  // the choice checked after it (0: none)
  };
  const std::vector<KeyCase> keys = {
      {Qt::Key_Tab, 11, 0},      {Qt::Key_Backtab, 4, 0}, {Qt::Key_Backtab, 11, 0}, {Qt::Key_Tab, 4, 0},
      {Qt::Key_Right, 5, 5},     {Qt::Key_Tab, 11, 5},    {Qt::Key_Tab, 5, 5},      {Qt::Key_Left, 4, 4},
      {Qt::Key_Down, 5, 5},      {Qt::Key_Up, 4, 4},      {Qt::Key_Backtab, 11, 4}, {Qt::Key_Backtab, 4, 4},
      {Qt::Key_Space, 4, 4},     {Qt::Key_Tab, 11, 4},
  };
  ShowAt(StepLanguage);
  FocusView();
  bool ran = false;
  WhenDialogOpens([&](QDialog* dialog) {
    auto* agreement = qobject_cast<CAgreementDlg*>(dialog);
    ASSERT_NE(agreement, nullptr);
    ASSERT_TRUE(uitest::WaitFor([&] { return agreement->agreeRadio()->hasFocus(); }));
    for (size_t i = 0; i < keys.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "key " << i);
      QTest::keyClick(QApplication::focusWidget(), keys[i].key);
      EXPECT_EQ(AgreementStop(agreement), keys[i].stop);
      const int checked = agreement->agreeRadio()->isChecked() ? 4 : agreement->disagreeRadio()->isChecked() ? 5 : 0;
      EXPECT_EQ(checked, keys[i].checked);
      EXPECT_FALSE(agreement->agreeRadio()->isChecked() && agreement->disagreeRadio()->isChecked());
      // Continue stays greyed until a choice is made; the arrows make one.
      EXPECT_EQ(agreement->continueEnabled(), keys[i].checked != 0);
    }
    agreement->grab().save(QString::fromStdString(uitest::ScreenshotPath("keyboard_Agreement_agree_then_continue")));
    ran = true;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  });
  QTest::keyClick(view(), Qt::Key_Return);
  EXPECT_TRUE(ran);
  EXPECT_EQ(UpdateStep.load(), StepLanguage);
}

// One key press does one thing. The key that ends the agreement is spent
// there: Enter, which opened it, does not go on to start the search (with the
// mouse it does, Interaction.EnterOnTheLanguageScreenStartsTheSearchAtOnce),
// and the connection screen waits for a key of its own. A Return held down
// since it opened the agreement does not close it.
TEST_F(Access, AnAgreementEndedByAKeyLeavesTheNextKeyToTheScreenBehind) {
  testsupport::SerialTableFile noPorts({});
  ShowAt(StepLanguage);
  FocusView();
  bool agreed = false;
  WhenDialogOpens([&](QDialog* dialog) {
    auto* agreement = qobject_cast<CAgreementDlg*>(dialog);
    ASSERT_TRUE(uitest::WaitFor([&] { return agreement->agreeRadio()->hasFocus(); }));
    QKeyEvent held(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(QApplication::focusWidget(), &held);
    EXPECT_TRUE(agreement->isVisible()) << "a held Return closed the agreement it opened";
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Tab, Qt::Key_Space}) {
      QTest::keyClick(QApplication::focusWidget(), key);
    }
    agreed = !agreement->isVisible();
  });
  QTest::keyClick(view(), Qt::Key_Return);
  ASSERT_TRUE(agreed) << "space, Tab, space did not accept the agreement";
  EXPECT_TRUE(agreementAccepted);
  EXPECT_EQ(UpdateStep.load(), StepConnect) << "the key that accepted went on to start the search";
  // The keyboard comes back to the view, on the new screen's Continue, framed.
  ASSERT_TRUE(uitest::WaitFor([&] { return view()->focusedButton() == Slot::Single; }));
  const QRect fill = CR05View::kSingleFill;
  EXPECT_EQ(Shot("keyboard_Connect_after_agreement").pixel(fill.left() - 5, 345), qRgb(0, 0, 0));

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(UpdateStep.load(), StepLookingForMobile);
  UI_ASSERT_EVENTUALLY(UpdateStep.load() == static_cast<int>(StepNoMobileFound), 20000);
}

TEST_F(Access, StartRepaintsInTheChosenLanguageAlsoWhenTheAgreementIsNotGiven) {
  ShowAt(StepLanguage);
  const QString english = screen::text(2);
  QComboBox* list = view()->choiceList();
  const int german = list->findText("Deutsch");
  ASSERT_GE(german, 0);
  list->setCurrentIndex(german);  // chosen, not yet switched to
  events_.clear();
  WhenDialogOpens([](QDialog* dialog) { dialog->reject(); });
  uitest::Click(view(), QPoint(340, 345));
  EXPECT_EQ(UpdateStep.load(), StepLanguage);
  EXPECT_NE(screen::text(2), english);
  EXPECT_TRUE(Heard(QAccessible::NameChanged)) << "the language screen was not repainted in German";
  EXPECT_EQ(Names(view(), QAccessible::PushButton), std::vector<QString>{screen::text(10)});
  resetLanguageState();
}

TEST_F(Access, TheRefusalReadsOutAndEndsBySpace) {
  ShowAt(StepTransferSW);
  CCloseDlg refusal(frame_.get());
  bool heardAlert = false;
  WhenDialogOpens([&](QDialog* dialog) {
    heardAlert = Heard(QAccessible::Alert);
    const std::vector<QString> texts = Names(dialog, QAccessible::StaticText);
    EXPECT_EQ(texts, (std::vector<QString>{screen::text(6), screen::text(7), screen::text(8)}));
    EXPECT_EQ(Names(dialog, QAccessible::PushButton), std::vector<QString>{screen::text(13)});
    ASSERT_TRUE(uitest::WaitFor([&] { return dialog->hasFocus(); }));
    QTest::keyClick(dialog, Qt::Key_Tab);  // Cancel is the only stop: the frame shows
    dialog->grab().save(QString::fromStdString(uitest::ScreenshotPath("keyboard_Close_focus")));
    QTest::keyClick(dialog, Qt::Key_Space);
  });
  EXPECT_EQ(refusal.exec(), QDialog::Accepted);
  EXPECT_TRUE(heardAlert);
}

}  // namespace
