// The waits a program ships with: every default is the value the phone's side
// of the protocols is built for, so a changed default is a changed product.
#include <gtest/gtest.h>

#include "doralex/doralex.h"

namespace dlx {
namespace {

// Reads the record once and checks each of its fields against the value written beside it. Every
// field gets a row, so one run reports every changed default, not just the first.
TEST(LibraryTimings, DefaultsAreTheProductValues) {
  const LibraryTimings t = GetLibraryTimings();
  // Carries the field's name next to both numbers so a failure names the wait that changed.
  struct Row {
    const char* name;
    uint32_t actual;
    uint32_t product;
  };
  // There are 37 rows here. The size check below passes only while the record holds exactly that
  // many 4-byte fields: 37 × 4 = 148 bytes. It stops matching as soon as a field of another width
  // is added.
  const Row rows[] = {
      {"commandAnswerMs", t.commandAnswerMs, 1000},
      {"frameByteMs", t.frameByteMs, 100},
      {"pauseAfterAnswerMs", t.pauseAfterAnswerMs, 10},
      {"restingReadMs", t.restingReadMs, 10},
      {"busyWaitLimitMs", t.busyWaitLimitMs, 600000},
      {"flushLimitMs", t.flushLimitMs, 10000},
      {"eraseAreaAnswerMs", t.eraseAreaAnswerMs, 1000},
      {"eraseBlockAnswerMs", t.eraseBlockAnswerMs, 10000},
      {"eraseNewConceptAnswerMs", t.eraseNewConceptAnswerMs, 500000},
      {"negotiationInitAnswerMs", t.negotiationInitAnswerMs, 100},
      {"signatureBlockAnswerMs", t.signatureBlockAnswerMs, 5000},
      {"signatureAnswerMs", t.signatureAnswerMs, 6000},
      {"hashListAnswerMs", t.hashListAnswerMs, 10000},
      {"loaderCallRebootedMs", t.loaderCallRebootedMs, 30000},
      {"loaderCallManualMs", t.loaderCallManualMs, 3000},
      {"loaderAnswerMs", t.loaderAnswerMs, 2000},
      {"loaderLongAnswerMs", t.loaderLongAnswerMs, 5000},
      {"endOfTransmissionMs", t.endOfTransmissionMs, 10000},
      {"blockAnswerMs", t.blockAnswerMs, 5000},
      {"bgjAnswerMs", t.bgjAnswerMs, 1000},
      {"stepPauseMs", t.stepPauseMs, 10},
      {"pauseBeforeTransferMs", t.pauseBeforeTransferMs, 100},
      {"bfbReadMs", t.bfbReadMs, 250},
      {"bfbReceiveStepMs", t.bfbReceiveStepMs, 50},
      {"bfbOpenSettleMs", t.bfbOpenSettleMs, 100},
      {"bfbSpeedSettleMs", t.bfbSpeedSettleMs, 102},
      {"bfbParitySettleMs", t.bfbParitySettleMs, 10},
      {"atAnswerMs", t.atAnswerMs, 500},
      {"wakeDtrSettleMs", t.wakeDtrSettleMs, 55},
      {"wakeAnswerMs", t.wakeAnswerMs, 45},
      {"wakeRetryPauseMs", t.wakeRetryPauseMs, 45},
      {"wakeAttemptPauseMs", t.wakeAttemptPauseMs, 550},
      {"bootAnswerMs", t.bootAnswerMs, 20},
      {"eesBusyAnswerMs", t.eesBusyAnswerMs, 5000},
      {"settleBeforeVoltageMs", t.settleBeforeVoltageMs, 1500},
      {"switchOffRoundMs", t.switchOffRoundMs, 500},
      {"testPingPauseMs", t.testPingPauseMs, 300},
  };
  // A field added to the record must be added here with its product value.
  static_assert(sizeof(LibraryTimings) == sizeof(rows) / sizeof(rows[0]) * sizeof(uint32_t));
  // EXPECT_EQ keeps going after a mismatch, and the streamed name labels each failing row.
  for (const Row& row : rows) EXPECT_EQ(row.actual, row.product) << row.name;
}

}  // namespace
}  // namespace dlx
