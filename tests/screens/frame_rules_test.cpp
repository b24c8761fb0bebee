// The main frame's rules without a toolkit: which close, log-off and suspend
// requests are refused, in which step, with which trace line; where the frame
// stands; and what a screen reader is told when a screen changes.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/front_end_steps.h"
#include "host/trace.h"
#include "screen_fixture.h"
#include "screens/main_frame_rules.h"

namespace {

using screens::ReaderEvent;
using screens::ReaderItem;

class FakeFrame : public screens::FrameWindow {
 public:
  void runRefusal() override { events.push_back("refusal"); }
  void giveUpInstance() override { events.push_back("instance given up"); }
  std::vector<std::string> events;
};

// A run traced into QuorTest.txt in a folder of its own.
class Closing : public screentest::ScreensTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    char name[] = "/tmp/updatetool-screens-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    std::ofstream("QuorTest.txt") << "old\r\n";
    ASSERT_TRUE(startTrace());
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
    ScreensTest::TearDown();
  }

  bool TraceEndsWith(const std::string& text) const {
    std::ifstream in(dir_ + "/QuorTest.txt", std::ios::binary);
    std::stringstream trace;
    trace << in.rdbuf();
    return trace.str().ends_with(text + "\r\n");
  }

  std::string dir_;
  std::filesystem::path previous_;
  FakeFrame frame_;
};

TEST_P(Closing, IsRefusedWithTheDialogOnlyInTheCriticalSteps) {
  const int step = GetParam();
  UpdateStep = step;
  const bool critical = isCriticalStep(step);
  EXPECT_EQ(screens::onCloseRequest(frame_), !critical);
  EXPECT_EQ(frame_.events, std::vector<std::string>{critical ? "refusal" : "instance given up"});
  EXPECT_TRUE(TraceEndsWith(closeTraceText(step)));

  frame_.events.clear();
  EXPECT_EQ(screens::onSessionEndQuery(frame_, true), !critical);
  EXPECT_EQ(frame_.events, critical ? std::vector<std::string>{"refusal"} : std::vector<std::string>{});
  if (critical) {
    EXPECT_TRUE(TraceEndsWith("Exit Windows Query Deny"));
  }

  EXPECT_EQ(screens::deniesSuspend(), critical);
  if (critical) {
    EXPECT_TRUE(TraceEndsWith("Power down Broadcast Query Deny"));
  }
}

INSTANTIATE_TEST_SUITE_P(EveryStep, Closing,
                         ::testing::Values(StepInitialisation, StepLanguage, StepConnect, StepLookingForMobile,
                                           StepMobileFound, StepEraseFlash, StepTransferSW, StepTestSW, StepReady,
                                           StepNoMobileFound, StepManualStart, StepManualPreCheck, StepManualOnOff),
                         [](const auto& p) { return std::string(updateStepName(p.param)); });

// A manual start changes the phone while its step still asks for the ON/OFF
// key: the span refuses like a critical step; a session end without leave to
// interact is refused without the dialog.
TEST_F(Closing, WhileThePhoneIsChangedOutsideTheCriticalStepsToo) {
  UpdateStep = StepManualOnOff;
  ASSERT_TRUE(beginPhoneChange());
  EXPECT_FALSE(screens::onCloseRequest(frame_));
  EXPECT_FALSE(screens::onSessionEndQuery(frame_, false));
  EXPECT_TRUE(screens::deniesSuspend());
  EXPECT_EQ(frame_.events, std::vector<std::string>{"refusal"});
  endPhoneChange(8, 0);
  EXPECT_TRUE(screens::onCloseRequest(frame_));
}

TEST(FramePlacement, CentresTheViewAndTheStatusBar) {
  // 450 wide around the middle; above it the view's 216 rows and the frame's
  // own height beyond its client area, below it 217 rows and the status bar.
  EXPECT_EQ(screens::framePlacement({1024, 768}, 0, 0), (screens::Rect{287, 168, 450, 433}));
  EXPECT_EQ(screens::framePlacement({1920, 1080}, 30, 20), (screens::Rect{735, 294, 450, 483}));
  EXPECT_EQ(screens::framePlacement({1025, 769}, 0, 0).x, 287) << "integer halves";
}

struct ChangeRow {
  const char* name;
  std::vector<ReaderItem> before;
  std::vector<ReaderItem> after;
  std::vector<ReaderEvent> heard;
};

ReaderItem Text(int id, const char* name) { return {ReaderItem::Kind::Text, id, name, {}, true, false}; }
ReaderItem Button(int id, const char* name, bool enabled = true) {
  return {ReaderItem::Kind::Button, id, name, {}, enabled, false};
}
ReaderItem Alert(const char* name) { return {ReaderItem::Kind::Alert, screens::kReaderAlertId, name, {}, true, false}; }

TEST(ReaderChanges, TellWhatAppearedChangedOrMoved) {
  using Type = ReaderEvent::Type;
  const ChangeRow rows[] = {
      {"Same", {Text(0, "T"), Button(100, "Go")}, {Text(0, "T"), Button(100, "Go")}, {}},
      {"Renamed", {Text(0, "T"), Text(1, "a")}, {Text(0, "T"), Text(1, "b")}, {{Type::NameChanged, 1}}},
      {"Appeared", {Text(0, "T")}, {Text(0, "T"), Button(100, "Go")},
       {{Type::Shown, 100}, {Type::Reordered, screens::kReaderWindowId}}},
      {"Went", {Text(0, "T"), Text(1, "a")}, {Text(0, "T")}, {{Type::Reordered, screens::kReaderWindowId}}},
      {"Enabled", {Button(100, "Go", false)}, {Button(100, "Go", true)}, {{Type::EnabledChanged, 100}}},
      // A failure replaces the lines: the alert is announced as one.
      {"AnAlertAppears", {Text(0, "T"), Text(1, "a"), Button(101, "Go")}, {Text(0, "T"), Alert("E1 E2"), Button(101, "Go")},
       {{Type::Alert, screens::kReaderAlertId}, {Type::Reordered, screens::kReaderWindowId}}},
      {"TheAlertChanges", {Alert("E1")}, {Alert("E2")}, {{Type::Alert, screens::kReaderAlertId}}},
      {"Swapped", {Button(101, "A"), Button(102, "B")}, {Button(102, "B"), Button(101, "A")},
       {{Type::Reordered, screens::kReaderWindowId}}},
  };
  for (const ChangeRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(screens::readerChanges(row.before, row.after), row.heard);
    EXPECT_EQ(screens::readsTheSame(row.before, row.after), row.heard.empty());
  }
}

}  // namespace
