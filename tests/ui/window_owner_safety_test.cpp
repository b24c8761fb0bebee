// The window against what owners do around a running update: signals from the
// terminal it was started from (or its closing) before and while the phone is
// being changed, a double click on the no-phone screen, Enter on the port
// choice, and closing the window while a manual start changes the phone.
#include <QComboBox>

#include <signal.h>
#include <unistd.h>

#include "doralex/doralex.h"
#include "host/phone_change.h"
#include "phonesim/simulator.h"
#include "support/flash_image_check.h"
#include "support/pty_peer.h"
#include "ui/window_ending.h"
#include "ui_fixture.h"

namespace {

using uitest::Click;
using uitest::WhenDialogOpens;

constexpr int kStepWaitMs = 60000;
const QPoint kSingleButton(340, 345);
const QPoint kLeftButton(291, 345);

class WindowOwner : public uitest::ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    resetPhoneChange();
  }
  void TearDown() override {
    uitest::EndingSignals().attach(nullptr);
    ViewTest::TearDown();
  }

  phonesim::Simulator* Phone(const std::string& scenario) {
    std::string error;
    phone_ = phonesim::Simulator::OnPty(scenario, &error);
    EXPECT_TRUE(phone_) << error;
    table_ = std::make_unique<testsupport::SerialTableFile>(std::vector<std::pair<int, std::string>>{
        {0, phone_->slave_path()}});
    return phone_.get();
  }

  // The window as the program runs it, up to the search on the connection screen.
  void StartSearch() {
    ShowAt(StepInitialisation, ViewOptions{UPDATETOOL_PROGRAM, true});
    uitest::EndingSignals().attach(frame_.get());
    UI_ASSERT_EVENTUALLY(UpdateStep.load() == StepLanguage, kStepWaitMs);
    WhenDialogOpens([](QDialog* dialog) {
      Click(dialog, QPoint(50, 320));   // the word "Agree"
      Click(dialog, QPoint(210, 350));  // Continue
    });
    Click(view(), kSingleButton);  // Start
    ASSERT_EQ(UpdateStep.load(), StepConnect);
    Click(view(), kSingleButton);  // Continue
  }

  std::optional<int> EndStatus() const { return uitest::EndingSignals().status(); }

  std::unique_ptr<phonesim::Simulator> phone_;
  std::unique_ptr<testsupport::SerialTableFile> table_;
};

TEST_F(WindowOwner, ASignalWhileSearchingEndsTheRunAtOnce) {
  phonesim::Simulator* phone = Phone("{}");
  StartSearch();
  ASSERT_EQ(UpdateStep.load(), StepLookingForMobile);
  ASSERT_EQ(kill(getpid(), SIGINT), 0);
  UI_ASSERT_EVENTUALLY(EndStatus().has_value(), 5000);
  EXPECT_EQ(*EndStatus(), 31);
  view()->joinHostThread();
  phone->Stop();
  EXPECT_TRUE(phone->Report()["eeprom_writes"].empty()) << "the status record was written";
  EXPECT_NE(phone->mode(), phonesim::Mode::kLoader);
}

struct SignalRow {
  const char* name;
  int signal;
  bool manualStart;

  friend void PrintTo(const SignalRow& row, std::ostream* os) { *os << row.name; }
};

class WindowSignalWhileChanging : public WindowOwner, public ::testing::WithParamInterface<SignalRow> {};

TEST_P(WindowSignalWhileChanging, IsRefusedAndTheWindowEndsWithTheOutcome) {
  const SignalRow& row = GetParam();
  phonesim::Simulator* phone = Phone(row.manualStart ? R"({"initial_mode": "silent"})" : "{}");
  StartSearch();
  if (row.manualStart) {
    UI_ASSERT_EVENTUALLY(UpdateStep.load() == StepNoMobileFound, kStepWaitMs);
    Click(view(), kLeftButton);  // Continue: the port choice
    ASSERT_EQ(view()->choiceList()->currentText(), "COM1");
    Click(view(), kLeftButton);  // Continue: the manual start
    // The loader called; the screen still asks for the ON/OFF key.
    ASSERT_TRUE(phone->WaitForMode(phonesim::Mode::kLoader, kStepWaitMs));
  } else {
    UI_ASSERT_EVENTUALLY(UpdateStep.load() == StepTransferSW, 4 * kStepWaitMs);
  }
  ASSERT_EQ(kill(getpid(), row.signal), 0);
  // Closing the window is refused too while the phone is being changed.
  QTest::qWait(200);
  EXPECT_FALSE(EndStatus().has_value()) << "ended while the phone was being changed";
  WhenDialogOpens([](QDialog* dialog) { dialog->reject(); });
  frame_->close();
  EXPECT_TRUE(frame_->isVisible());

  // The outcome is shown, and the window ends without waiting for Continue.
  UI_ASSERT_EVENTUALLY(EndStatus().has_value(), 4 * kStepWaitMs);
  EXPECT_EQ(*EndStatus(), 0);
  EXPECT_EQ(UpdateStep.load(), StepReady);
  EXPECT_EQ(errorLine1(), "") << errorLine2();
  view()->joinHostThread();
  phone->Stop();
  EXPECT_TRUE(testsupport::FlashHoldsImageOf(*phone, UPDATETOOL_CONTAINER_JSON));
}

INSTANTIATE_TEST_SUITE_P(Owner, WindowSignalWhileChanging,
                         ::testing::Values(SignalRow{"TerminalClosedWhileTransferring", SIGHUP, false},
                                           SignalRow{"CtrlZWhileTransferring", SIGTSTP, false},
                                           SignalRow{"KillInAManualStartsErase", SIGTERM, true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(WindowOwner, ADoubleClickOnTheNoPhoneScreensContinueOnlyOpensThePortChoice) {
  testsupport::SerialTableFile table({{0, "/dev/com1"}});
  ShowAt(StepNoMobileFound);
  // What a double click delivers: a click, then a press as a double click, and its release.
  Click(view(), kLeftButton);
  QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(kLeftButton), QPointF(kLeftButton), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view(), &doubleClick);
  uitest::Release(view(), kLeftButton);
  EXPECT_EQ(UpdateStep.load(), StepManualStart);
  EXPECT_FALSE(manualMode.load()) << "a manual start began";
  // A press of its own on the port choice's Continue still starts it.
  Click(view(), kLeftButton);
  EXPECT_EQ(UpdateStep.load(), StepManualPreCheck);
}

TEST_F(WindowOwner, EnterOnThePortChoiceReleasesTheContainer) {
  std::FILE* file = std::fopen(UPDATETOOL_CONTAINER, "rb");
  ASSERT_NE(file, nullptr);
  std::vector<uint8_t> container(1 << 20);
  container.resize(std::fread(container.data(), 1, container.size(), file));
  std::fclose(file);
  ASSERT_EQ(dlx::InitLibrary(1, 29), 1);
  dlx::SetUpdateMode(1);
  dlx::ProductInfo info{};
  ASSERT_EQ(dlx::ReadXbiContainer(&info, container.data(), static_cast<uint32_t>(container.size())), 1);
  ShowAt(StepManualStart);
  QTest::keyClick(view(), Qt::Key_Return);
  UI_ASSERT_EVENTUALLY(!frame_->isVisible(), 5000);
  // Released: the library takes a container again.
  EXPECT_EQ(dlx::ReadXbiContainer(&info, container.data(), static_cast<uint32_t>(container.size())), 1);
  dlx::ReleaseXbiContainer();
}

}  // namespace
