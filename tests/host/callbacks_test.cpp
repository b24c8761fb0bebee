// The library's callbacks as the screens see them: phases, steps, counters
// and the trace they leave.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/callbacks.h"
#include "host/product_variant.h"
#include "host/shared_state.h"
#include "host/trace.h"

namespace {

// A working directory with a trace file, so the callbacks' lines can be read.
class Callbacks : public ::testing::Test {
 protected:
  // Clears the shared flags first so phases and steps from an earlier test cannot carry over.
  // Trace() opens the file by a relative name, so the test moves into a fresh mkdtemp directory
  // and creates an empty trace file there before startTrace. header_ holds the size of whatever
  // startTrace wrote, so NewTrace returns only the callbacks' own lines.
  void SetUp() override {
    resetSharedState();
    char name[] = "/tmp/callbacks-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    std::ofstream("QuorTest.txt") << "";
    ASSERT_TRUE(startTrace());
    header_ = Trace().size();
  }
  // Some tests switch to R05, so R10 is put back for the tests that follow. The old directory is
  // restored before the temporary one is removed, so the process never sits in a deleted
  // directory.
  void TearDown() override {
    setProductVariant(kR10Variant);
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }
  // Read in binary so the "\r\n" endings reach the comparisons unchanged.
  static std::string Trace() {
    std::ifstream in("QuorTest.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string NewTrace() const { return Trace().substr(header_); }

  std::filesystem::path dir_;
  std::filesystem::path previous_;
  size_t header_ = 0;
};

// Two runs of four reports each. The first run reports phase 2 and the second phase 3. The heading
// is written once, each run opens its own "Erase Sector n" line, and R10 adds one dot per report:
// four reports give "....".
TEST_F(Callbacks, TwoEraseRunsCountAsPhasesTwoAndThree) {
  std::vector<int> phases;
  for (int run = 0; run < 2; ++run) {
    for (uint16_t done = 1; done <= 4; ++done) {
      onEraseProgress(0, 4, done);
      phases.push_back(progressPhase.load());
    }
  }
  EXPECT_EQ(phases, (std::vector<int>{2, 2, 2, 2, 3, 3, 3, 3}));
  EXPECT_EQ(UpdateStep.load(), StepEraseFlash);
  EXPECT_EQ(NewTrace(), "\r\nErasing Flashblocks\r\nErase Sector 1....\r\nErase Sector 2....\r\n");
}

// Seven runs of two reports would count past phase 6, but the phase stays at 6.
TEST_F(Callbacks, ErasePhasesStopAtSix) {
  for (int run = 0; run < 7; ++run) {
    for (uint16_t done = 1; done <= 2; ++done) onEraseProgress(0, 2, done);
  }
  EXPECT_EQ(progressPhase.load(), 6);
  EXPECT_FALSE(eraseRunFinished.load());
}

// With no erase before it, the transfer is phase 1. Reaching the total of 128 moves the step on to
// the test. The two progress reports leave two dots, and the line ends when the transfer
// completes.
TEST_F(Callbacks, TransferWithoutEraseIsPhaseOneAndEndsInTheTest) {
  onTransferStart(0, 128);
  onTransferProgress(0, 64);
  EXPECT_EQ(progressPhase.load(), 1);
  EXPECT_EQ(UpdateStep.load(), StepTransferSW);
  onTransferProgress(0, 128);
  EXPECT_EQ(UpdateStep.load(), StepTestSW);
  EXPECT_EQ(NewTrace(), "Transferring new Mobile-SW\r\n..\r\n");
}

// A single erase report before the transfer is enough to make the transfer phase 7.
TEST_F(Callbacks, TransferAfterEraseIsPhaseSeven) {
  onEraseProgress(0, 1, 1);
  onTransferProgress(0, 64);
  EXPECT_EQ(progressPhase.load(), 7);
}

// Code 0 has no text of its own, so the generic line is shown. Success leaves the bar at 99, not
// 100.
TEST_F(Callbacks, TheEndingCallbacksSetTheirFlags) {
  onUpdateError(0);
  EXPECT_TRUE(updateFailed.load());
  EXPECT_EQ(errorLine1(), "unknown update error occured");
  onUpdateSuccess(0);
  EXPECT_TRUE(updateSucceeded.load());
  EXPECT_EQ(progressPercent.load(), 99.0f);
}

// strncpy leaves a field unterminated when the text fills it exactly. The callbacks must cope with
// that, as the full-width test below checks.
dlx::ProductInfo Block(const char* type, const char* version, const char* date) {
  dlx::ProductInfo info{};
  std::strncpy(info.productType, type, sizeof info.productType);
  std::strncpy(info.version, version, sizeof info.version);
  std::strncpy(info.compileDate, date, sizeof info.compileDate);
  return info;
}

// A phone whose product type is all 0xFF counts as erased. Type 1 with an erased phone is refused
// until manualMode is set, then accepted. The same type with a real, different phone stays refused
// even in manual mode. Types 2, 4, 6 and 3 are each refused, and the last type reported (3) is the
// one stored. Each writes its own trace line.
TEST_F(Callbacks, ConsistencyProblemsAreRefusedButAnErasedPhoneTakesAManualStart) {
  dlx::ProductInfo erased{};
  std::memset(erased.productType, 0xFF, sizeof erased.productType);
  const dlx::ProductInfo file = Block("R10", "SVN: 60", "12/11/26");
  const dlx::ProductInfo phone = Block("R12", "SVN: 61", "01/01/27");
  EXPECT_EQ(onConsistencyProblem(0, &erased, &file, 1), 0) << "only a manual start may write an erased phone";
  manualMode = true;
  EXPECT_EQ(onConsistencyProblem(0, &erased, &file, 1), 1);
  EXPECT_EQ(onConsistencyProblem(0, &phone, &file, 1), 0);
  for (int type : {2, 4, 6, 3}) EXPECT_EQ(onConsistencyProblem(0, &phone, &file, type), 0) << type;
  EXPECT_EQ(consistencyProblemType.load(), 3);
  const std::string trace = NewTrace();
  EXPECT_NE(trace.find("You are trying to update a SW for a R10 into a R12\r\n"), std::string::npos);
  EXPECT_NE(trace.find("You are trying to update a SW Version SVN: 60 into a Mobile with SVN: 61\r\n"), std::string::npos);
  EXPECT_NE(trace.find("Default Consistence Problem :\r\nSW Type R10 with Version SVN: 60; Mobile Type R12 with "
                       "Version SVN: 61\r\n"),
            std::string::npos);
}

// The whole record is 'A' with no zero anywhere. The trace shows exactly sixteen letters, so the
// product type is read only to the width of its field. The callback still returns 1.
TEST_F(Callbacks, AFullWidthProductTypeIsNeverReadPastItsField) {
  dlx::ProductInfo phone{};
  std::memset(&phone, 'A', sizeof phone);  // no terminating zero anywhere
  EXPECT_EQ(onSoftwareInfo(0, &phone, &phone), 1);
  EXPECT_NE(NewTrace().find("Product Type: AAAAAAAAAAAAAAAA\r\n"), std::string::npos);
}

// The same reports in both programs: R10 traces dots, R05 a line per report and an end line per run.
TEST_F(Callbacks, ProgressTraceFollowsTheVariant) {
  struct Case {
    const ProductVariant* variant;
    const char* trace;
  };
  const Case cases[] = {
      {&kR10Variant,
       "\r\nErasing Flashblocks\r\nErase Sector 1..\r\nErase Sector 2.\r\n"
       "Transferring new Mobile-SW\r\n..\r\nTesting new Mobile-SW\r\n..\r\n"},
      {&kR05Variant,
       "BootStrapProgress 1 at 7\r\nBootStrapProgress 7 at 7\r\nEnd BootStrap\r\n"
       "\r\nErasing Flashblocks\r\nErase Sector 1\r\nEraseProgress 1 from 2\r\nEraseProgress 2 from 2\r\n"
       "End Erase Sector 1\r\nErase Sector 2\r\nEraseProgress 1 from 1\r\nEnd Erase Sector 2\r\n"
       "Transferring new Mobile-SW\r\nTransmissionProgress 64 from 128\r\nTransmissionProgress 128 from 128\r\n"
       "End Transmission\r\nTesting new Mobile-SW\r\nCheckProgress 1 from 2\r\nCheckProgress 2 from 2\r\n"
       "End Check\r\n"},
  };
  // State is reset per variant so both start from the same phase. Only the trace written after
  // `start` is compared. R05 writes a line per report and an "End …" line when a run reaches its
  // total; R10 writes only dots.
  for (const Case& c : cases) {
    setProductVariant(*c.variant);
    resetSharedState();
    const size_t start = Trace().size();
    onBfbProgress(0, 7, 1);
    onBfbProgress(0, 7, 7);
    onEraseProgress(0, 2, 1);
    onEraseProgress(0, 2, 2);
    onEraseProgress(0, 1, 1);
    onTransferStart(0, 128);
    onTransferProgress(0, 64);
    onTransferProgress(0, 128);
    onTestProgress(0, 2, 1);
    onTestProgress(0, 2, 2);
    EXPECT_EQ(Trace().substr(start), c.trace) << c.variant->name;
  }
}

}  // namespace
