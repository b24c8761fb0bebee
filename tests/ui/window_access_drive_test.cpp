// A whole update of a simulated phone driven as an owner without a mouse
// would: once only through the accessibility interfaces a screen reader
// uses, once only with keys. The phone's flash is compared with the
// container's image afterwards.
#include <QComboBox>
#include <QProgressBar>
#include <QRadioButton>

#include <set>

#include "accessible_tree.h"
#include "phonesim/simulator.h"
#include "support/flash_image_check.h"
#include "support/pty_peer.h"
#include "ui/agreement_dialog.h"
#include "ui_fixture.h"

namespace {

using uitest::Find;
using uitest::Names;
using uitest::PressAccessibly;
using uitest::WhenDialogOpens;

// Four times this limit is used for the waits that cover the whole transfer up to the result
// screen.
constexpr int kStepWaitMs = 60000;

// Each test starts a simulated phone on a pseudo-terminal, writes a serial table naming its slave
// side as port 0, and then runs the window with its real initialisation.
class WithoutMouse : public uitest::ViewTest {
 protected:
  // The ASSERTs here end only this helper, not the test that calls it, so a failure here is
  // followed by the caller's own failing checks.
  void StartOnAPhone() {
    std::string error;
    phone_ = phonesim::Simulator::OnPty("{}", &error);
    ASSERT_TRUE(phone_) << error;
    table_ = std::make_unique<testsupport::SerialTableFile>(
        std::vector<std::pair<int, std::string>>{{0, phone_->slave_path()}});
    ShowAt(StepInitialisation, ViewOptions{UPDATETOOL_PROGRAM, true});
    // Both conditions are needed, because the step can already be the language step before the
    // view has shown its list.
    ASSERT_TRUE(uitest::WaitFor([&] { return UpdateStep.load() == StepLanguage && view()->choiceList()->isVisible(); }, kStepWaitMs));
  }

  void ExpectFlashWritten() {
    phone_->Stop();
    EXPECT_TRUE(testsupport::FlashHoldsImageOf(*phone_, UPDATETOOL_CONTAINER_JSON));
  }

  // The progress values a reader sees while the update runs.
  void WatchProgress() {
    // The timer is a child of the frame, so it is deleted with it and never polls a view that is
    // gone.
    auto* watch = new QTimer(frame_.get());
    QObject::connect(watch, &QTimer::timeout, watch, [this] {
      QAccessibleInterface* bar = uitest::FindRole(view(), QAccessible::ProgressBar);
      if (bar != nullptr && bar->valueInterface() != nullptr) {
        // The set keeps distinct values only, so the later check for at least four counts
        // different readings and not samples.
        progress_.insert(bar->valueInterface()->currentValue().toInt());
      }
    });
    watch->start(20);
  }

  std::unique_ptr<phonesim::Simulator> phone_;
  std::unique_ptr<testsupport::SerialTableFile> table_;
  std::set<int> progress_;
};

TEST_F(WithoutMouse, AScreenReaderRunsAWholeUpdate) {
  StartOnAPhone();
  WatchProgress();
  // The button is found by the same text the screen draws on it, so a test written in one language
  // only passes with those texts.
  QAccessibleInterface* start = Find(view(), QAccessible::PushButton, screen::text(10));
  ASSERT_NE(start, nullptr) << "no Start button a reader can find";
  EXPECT_FALSE(start->state().disabled);

  bool agreed = false;
  // The answer is armed before Start is pressed: its timer fires from the event loop that the
  // modal dialog keeps running.
  WhenDialogOpens([&](QDialog* dialog) {
    QAccessibleInterface* agree = Find(dialog, QAccessible::RadioButton, screen::text(4));
    QAccessibleInterface* proceed = Find(dialog, QAccessible::PushButton, screen::text(11));
    ASSERT_NE(agree, nullptr);
    ASSERT_NE(proceed, nullptr);
    // An ASSERT that fails inside this lambda leaves only the lambda, so agreed stays false and
    // the check after Start reports it.
    EXPECT_TRUE(proceed->state().disabled) << "Continue greyed before a choice";
    ASSERT_TRUE(PressAccessibly(agree));
    // One Agree is enough.
    ASSERT_TRUE(uitest::WaitFor([&] { return !proceed->state().disabled; }));
    EXPECT_TRUE(agree->state().checked);
    agreed = PressAccessibly(proceed);
  });
  ASSERT_TRUE(PressAccessibly(start));
  ASSERT_TRUE(uitest::WaitFor([&] { return UpdateStep.load() == static_cast<int>(StepConnect); }));
  EXPECT_TRUE(agreed);

  // The connection screen reads as it is drawn.
  std::vector<QString> expected = {screen::text(1)};
  // Lines of this range that are blank are left out of the expected list, because they are not
  // read as text.
  for (int n = 18; n <= 22; ++n) {
    if (!screen::text(n).trimmed().isEmpty()) expected.push_back(screen::text(n));
  }
  EXPECT_EQ(Names(view(), QAccessible::StaticText), expected);

  ASSERT_TRUE(PressAccessibly(Find(view(), QAccessible::PushButton, screen::text(11))));
  // Requiring the view's timer to be stopped as well as the step being Ready means the result
  // screen is no longer changing.
  ASSERT_TRUE(uitest::WaitFor([&] { return UpdateStep.load() == StepReady && !view()->timer().isActive(); }, 4 * kStepWaitMs));
  EXPECT_EQ(errorLine1(), "") << errorLine2();
  EXPECT_GE(progress_.size(), 4u) << "the progress a reader hears moves";
  // at() throws if fewer than two texts are read, rather than comparing past the end.
  EXPECT_EQ(Names(view(), QAccessible::StaticText).at(1), screen::text(38)) << "the result line";
  EXPECT_EQ(Names(view(), QAccessible::AlertMessage).size(), 0u);
  ExpectFlashWritten();

  ASSERT_TRUE(PressAccessibly(Find(view(), QAccessible::PushButton, screen::text(11))));
  ASSERT_TRUE(uitest::WaitFor([&] { return !frame_->isVisible(); }));
}

TEST_F(WithoutMouse, KeysAloneRunAWholeUpdate) {
  StartOnAPhone();
  frame_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
  // Each key goes to whatever widget has the focus, which is why the window is made active first.
  auto key = [](Qt::Key k) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr) << "nothing has the keyboard focus";
    QTest::keyClick(target, k);
  };
  // Tab goes round the list and Start.
  for (int i = 0; i < 3 && view()->focusedButton() != CR05View::ButtonSlot::Single; ++i) key(Qt::Key_Tab);
  ASSERT_EQ(view()->focusedButton(), CR05View::ButtonSlot::Single)
      << "focus on " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
  // Two Tabs return focus to the button, which proves that the list and the button are the only
  // stops in the tab order.
  key(Qt::Key_Tab);
  EXPECT_TRUE(view()->choiceList()->hasFocus())
      << "focus on " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
  key(Qt::Key_Tab);
  ASSERT_EQ(view()->focusedButton(), CR05View::ButtonSlot::Single);
  Shot("keyboard_Language_focus");

  bool agreed = false;
  WhenDialogOpens([&](QDialog* dialog) {
    auto* agreement = qobject_cast<CAgreementDlg*>(dialog);
    ASSERT_NE(agreement, nullptr);
    ASSERT_TRUE(uitest::WaitFor([&] { return agreement->agreeRadio()->hasFocus(); }));
    // Space checks the focused Agree choice, and that alone enables Continue.
    key(Qt::Key_Space);
    EXPECT_TRUE(agreement->continueEnabled()) << "one Agree by key is enough";
    key(Qt::Key_Tab);
    EXPECT_TRUE(agreement->hasFocus()) << "one Tab from the choice reaches Continue";
    agreement->grab().save(QString::fromStdString(uitest::ScreenshotPath("keyboard_Agreement_continue_focus")));
    // This is set before the last Space, because that Space closes the dialog.
    agreed = true;
    key(Qt::Key_Space);
  });
  key(Qt::Key_Space);
  // The dialog's answer has run by the time this Space's handling returns, so both checks can be
  // made at once.
  ASSERT_TRUE(agreed);
  ASSERT_EQ(UpdateStep.load(), StepConnect);
  // As the window manager does when a dialog closes.
  frame_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
  ASSERT_TRUE(uitest::WaitFor([&] { return view()->focusedButton() == CR05View::ButtonSlot::Single; }));
  Shot("keyboard_Connect_focus");
  key(Qt::Key_Space);
  ASSERT_TRUE(uitest::WaitFor([&] { return UpdateStep.load() == StepReady && !view()->timer().isActive(); }, 4 * kStepWaitMs));
  EXPECT_EQ(errorLine1(), "") << errorLine2();
  // Focus must come back to the single button on the result screen, because the final Space is
  // sent to it.
  ASSERT_TRUE(uitest::WaitFor([&] { return view()->focusedButton() == CR05View::ButtonSlot::Single; }));
  Shot("keyboard_Ready_focus");
  ExpectFlashWritten();
  key(Qt::Key_Space);
  ASSERT_TRUE(uitest::WaitFor([&] { return !frame_->isVisible(); }));
}

}  // namespace
