// A whole update driven through the window with mouse clicks, against a
// simulated phone on a pseudo-terminal, reading the payload of the real
// program file; the phone's flash is compared with the container's image.
#include <QComboBox>

#include <map>
#include <set>

#include "phonesim/simulator.h"
#include "support/flash_image_check.h"
#include "support/pty_peer.h"
#include "ui/agreement_dialog.h"
#include "ui_fixture.h"

namespace {

using uitest::Click;
using uitest::WhenDialogOpens;

constexpr int kStepWaitMs = 60000;

class WindowUpdate : public uitest::ViewTest {
 protected:
  // Saves a screenshot the first time each step is seen while the update runs.
  void WatchSteps(const std::string& prefix) {
    auto* watch = new QTimer(frame_.get());
    QObject::connect(watch, &QTimer::timeout, watch, [this, prefix] {
      const int step = UpdateStep.load();
      steps_.insert(step);
      if (!saved_.insert(step).second) return;
      Shot(prefix + updateStepName(step));
    });
    watch->start(20);
  }

  std::set<int> steps_;
  std::set<int> saved_;
};

TEST_F(WindowUpdate, ClicksThroughAWholeUpdateOfAHealthyPhone) {
  std::string error;
  auto phone = phonesim::Simulator::OnPty("{}", &error);
  ASSERT_TRUE(phone) << error;
  testsupport::SerialTableFile table({{0, phone->slave_path()}});
  const std::string platform = QGuiApplication::platformName().toStdString();

  ShowAt(StepInitialisation, ViewOptions{UPDATETOOL_PROGRAM, true});
  WatchSteps("window_" + platform + "_");
  // The thread sets the step before it posts; the view acts on the notification.
  UI_ASSERT_EVENTUALLY(UpdateStep.load() == StepLanguage && view()->choiceList()->isVisible(), kStepWaitMs);
  EXPECT_EQ(view()->choiceList()->currentText(), "English");

  WhenDialogOpens([](QDialog* dialog) {
    Click(dialog, QPoint(50, 320));   // the word "Agree"
    Click(dialog, QPoint(210, 350));  // Continue
  });
  Click(view(), QPoint(340, 345));  // Start
  ASSERT_EQ(UpdateStep.load(), StepConnect);
  QTest::qWait(50);
  Click(view(), QPoint(340, 345));  // Continue
  UI_ASSERT_EVENTUALLY(UpdateStep.load() == StepReady && !view()->timer().isActive(), 4 * kStepWaitMs);
  EXPECT_EQ(errorLine1(), "") << errorLine2();
  QTest::qWait(100);
  Shot("window_" + platform + "_Ready_final");

  for (const int step : {StepLookingForMobile, StepTransferSW, StepReady}) {
    EXPECT_TRUE(steps_.count(step)) << updateStepName(step) << " was never shown";
  }
  phone->Stop();
  EXPECT_TRUE(testsupport::FlashHoldsImageOf(*phone, UPDATETOOL_CONTAINER_JSON));

  // Continue on the result ends the program.
  Click(view(), QPoint(340, 345));
  UI_ASSERT_EVENTUALLY(!frame_->isVisible(), 5000);
}

}  // namespace
