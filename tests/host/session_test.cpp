// The host's threads in this process, reading the payload of the real
// program file, against pseudo-terminals: what each ending leaves behind.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "doralex/engine/xbi_read.h"
#include "host/host_threads.h"
#include "host/host_timings.h"
#include "host/product_variant.h"
#include "host/shared_state.h"
#include "phonesim/simulator.h"
#include "support/pty_peer.h"
#include "texts/text_lines.h"

namespace {

// The worker thread posts while the test thread reads, so the notices are kept under a mutex. The
// step and percent fields are overwritten on each notice, so they hold what the view would see at
// the latest one.
class RecordingSink : public NotificationSink {
 public:
  void postHostNotify(uintptr_t wParam, intptr_t lParam) override {
    std::lock_guard lock(mutex_);
    notices_.emplace_back(wParam, lParam);
    // What the view would see at that moment.
    stepAtNotice_ = UpdateStep.load();
    progressAtNotice_ = progressPercent.load();
  }
  std::vector<std::pair<uintptr_t, intptr_t>> notices() {
    std::lock_guard lock(mutex_);
    return notices_;
  }
  int stepAtNotice_ = -1;
  float progressAtNotice_ = -1;

 private:
  std::mutex mutex_;
  std::vector<std::pair<uintptr_t, intptr_t>> notices_;
};

using Notices = std::vector<std::pair<uintptr_t, intptr_t>>;

class HostSession : public ::testing::Test {
 protected:
  // The real program file is the payload source. The host's waits are cut to a few milliseconds,
  // and the probe to 300, so the threads finish quickly. The language table is loaded because the
  // error lines are compared against it.
  void SetUp() override {
    resetSharedState();
    setProgramPath(UPDATETOOL_PROGRAM);
    HostTimings fast;
    fast.initNotifyDelayMs = 0;
    fast.probeAnswerWaitMs = 300;
    fast.probeOpenFailWaitMs = 10;
    fast.searchResultWaitMs = 10;
    fast.updatePollMs = 20;
    fast.finalStepWaitMs = 0;
    setHostTimings(fast);
    setCodePage(1252);
    ASSERT_TRUE(loadLanguageTable(139));
  }

  // Runs a host thread to its end, as a front end would.
  template <typename Thread>
  Notices RunThread(Thread thread) {
    // The thread is joined before the notices are read, so every notice it posts is included.
    std::thread running(thread, &sink_);
    running.join();
    return sink_.notices();
  }

  RecordingSink sink_;
};

// Pseudo-terminals sit at indices 0 and 2, leaving 1 empty. Initialisation posts (1,0) once it has
// moved to the language step at 100%. It leaves the container read, the product known as R10, and
// two ports counted.
TEST_F(HostSession, InitialisationReadsThePayloadAndFindsThePorts) {
  testsupport::PtyPeer first;
  testsupport::PtyPeer second;
  testsupport::SerialTableFile table({{0, first.slavePath()}, {2, second.slavePath()}});
  EXPECT_EQ(RunThread(initialisationThread), (Notices{{1, 0}}));
  EXPECT_EQ(sink_.stepAtNotice_, StepLanguage);
  EXPECT_EQ(sink_.progressAtNotice_, 100.0f);
  EXPECT_TRUE(dlx::XbiFileRead());
  EXPECT_TRUE(softwareInfoKnown.load());
  EXPECT_EQ(productType(), "R10");
  EXPECT_EQ(portCount.load(), 2);
  EXPECT_TRUE(portPresent[0].load() && portPresent[2].load() && !portPresent[1].load());
}

TEST_F(HostSession, NoComPortEndsTheInitialisationWithTheContainerReleased) {
  testsupport::SerialTableFile table({});
  EXPECT_EQ(RunThread(initialisationThread), (Notices{{0, 5}}));
  EXPECT_EQ(errorLine1(), textLine(44));
  EXPECT_EQ(errorLine2(), "");
  EXPECT_FALSE(dlx::XbiFileRead());
  EXPECT_EQ(progressPercent.load(), 95.0f);
}

// R05 initialises after the agreement: success leads to the connection
// screen with code 2, failure is code 1 with the same reasons.
struct R05InitialisationCase {
  // Whether port 0 exists. R05 reports success with (2,0) at the connection step, and failure with
  // (1,5) while still in initialisation.
  bool portPresent;
  Notices notices;
  int stepAtNotice;
};

class R05Initialisation : public HostSession, public ::testing::WithParamInterface<R05InitialisationCase> {
 protected:
  // The variant is global, so R10 is restored for the tests that follow.
  void TearDown() override { setProductVariant(kR10Variant); }
};

TEST_P(R05Initialisation, ReportsWithItsOwnCodes) {
  setProductVariant(kR05Variant);
  testsupport::PtyPeer port;
  std::vector<std::pair<int, std::string>> ports;
  if (GetParam().portPresent) ports.emplace_back(0, port.slavePath());
  testsupport::SerialTableFile table(ports);
  EXPECT_EQ(RunThread(initialisationThread), GetParam().notices);
  EXPECT_EQ(sink_.stepAtNotice_, GetParam().stepAtNotice);
  EXPECT_EQ(dlx::XbiFileRead(), GetParam().portPresent);
  if (!GetParam().portPresent) {
    EXPECT_EQ(errorLine1(), textLine(44));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, R05Initialisation,
                         ::testing::Values(R05InitialisationCase{true, {{2, 0}}, StepConnect},
                                           R05InitialisationCase{false, {{1, 5}}, StepInitialisation}),
                         [](const auto& p) { return p.param.portPresent ? "Succeeds" : "NoComPort"; });

TEST_F(HostSession, AProgramWithoutPayloadCannotStart) {
  testsupport::PtyPeer port;
  testsupport::SerialTableFile table({{0, port.slavePath()}});
  setProgramPath("/bin/true");
  EXPECT_EQ(RunThread(initialisationThread), (Notices{{0, 2}}));
  EXPECT_EQ(errorLine1(), textLine(46));
  EXPECT_FALSE(dlx::XbiFileRead());
}

TEST_F(HostSession, NoPhoneKeepsTheContainerForAManualStart) {
  std::string error;
  // The simulated phone starts switched off. The sink keeps the initialisation notice, so the
  // worker's search adds (3,1), the no-phone notice. The bar reaches 100 with no error line, and
  // the container stays for a manual start.
  auto phone = phonesim::Simulator::OnPty(R"({"initial_mode": "off"})", &error);
  ASSERT_TRUE(phone) << error;
  testsupport::SerialTableFile table({{0, phone->slave_path()}});
  ASSERT_EQ(RunThread(initialisationThread), (Notices{{1, 0}}));
  EXPECT_EQ(RunThread(workerThread), (Notices{{1, 0}, {3, 1}}));
  EXPECT_EQ(progressPercent.load(), 100.0f);
  EXPECT_EQ(errorLine1(), "");
  EXPECT_TRUE(dlx::XbiFileRead()) << "the manual start still needs the container";
}

TEST_F(HostSession, AWholeUpdateWalksTheStepsAndReleasesTheContainer) {
  std::string error;
  auto phone = phonesim::Simulator::OnPty("{}", &error);
  ASSERT_TRUE(phone) << error;
  testsupport::SerialTableFile table({{0, phone->slave_path()}});
  ASSERT_EQ(RunThread(initialisationThread), (Notices{{1, 0}}));
  // The test samples UpdateStep every millisecond until the worker's second notice, keeping each
  // change. After the join, the final step is added if the last sample missed it. The run must
  // pass through every step from the language step to ready, then report 4000 mV, 115200 baud,
  // transfer phase 7 and a finished transfer, with the container released.
  std::thread worker(workerThread, &sink_);
  // The steps as a screen's timer would see them.
  std::vector<int> steps{UpdateStep.load()};
  while (sink_.notices().size() < 2) {
    const int step = UpdateStep.load();
    if (step != steps.back()) steps.push_back(step);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  worker.join();
  if (UpdateStep.load() != steps.back()) steps.push_back(UpdateStep.load());
  EXPECT_EQ(sink_.notices(), (Notices{{1, 0}, {8, 0}}));
  EXPECT_EQ(sink_.stepAtNotice_, StepReady);
  EXPECT_EQ(steps, (std::vector<int>{StepLanguage, StepMobileFound, StepEraseFlash, StepTransferSW, StepTestSW,
                                     StepReady}));
  EXPECT_EQ(phoneVoltage.load(), 4000);
  EXPECT_EQ(updateSpeed.load(), 115200u);
  EXPECT_EQ(progressPhase.load(), 7);
  EXPECT_EQ(transferDone.load(), transferTotal.load());
  EXPECT_FALSE(dlx::XbiFileRead());
}

}  // namespace
