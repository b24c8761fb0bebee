// The span in which the phone is being changed, and what an ending signal
// becomes before, inside and after it.
#include "host/phone_change.h"

#include <gtest/gtest.h>

#include "host/ending_signal.h"
#include "host/run_status.h"

namespace {

class PhoneChange : public ::testing::Test {
 protected:
  void SetUp() override { resetPhoneChange(); }
};

TEST_F(PhoneChange, ASignalBeforeTheSpanEndsTheRunAndKeepsThePhoneUntouched) {
  EXPECT_EQ(onEndingSignal(), EndingSignalVerdict::kEndNow);
  EXPECT_EQ(endingStatus(EndingSignalVerdict::kEndNow), kExitInterrupted);
  // The worker, about to write the status record, must now leave the phone alone.
  EXPECT_FALSE(beginPhoneChange());
  EXPECT_FALSE(phoneBeingChanged());
}

TEST_F(PhoneChange, SignalsInsideAreRefusedTellingOnceAndHonouredWithTheOutcome) {
  ASSERT_TRUE(beginPhoneChange());
  EXPECT_TRUE(beginPhoneChange()) << "the manual path enters again before the loader connects";
  EXPECT_EQ(onEndingSignal(), EndingSignalVerdict::kDeferFirst);
  EXPECT_EQ(onEndingSignal(), EndingSignalVerdict::kDefer);
  EXPECT_FALSE(endingSignalDue()) << "not while the phone is being changed";
  EXPECT_FALSE(phoneChangeOutcome());

  endPhoneChange(8, 0);
  EXPECT_TRUE(endingSignalDue());
  ASSERT_TRUE(phoneChangeOutcome());
  EXPECT_EQ(phoneChangeOutcome()->wParam, 8u);
  EXPECT_EQ(endingStatus(EndingSignalVerdict::kEndAfter), kExitSuccess) << "the update's own status, never 31";
  EXPECT_FALSE(beginPhoneChange()) << "the signal ends the run: no new attempt";
}

TEST_F(PhoneChange, ASignalAfterTheSpanEndsWithTheUpdatesStatus) {
  ASSERT_TRUE(beginPhoneChange());
  endPhoneChange(6, 1);
  EXPECT_FALSE(endingSignalDue()) << "no signal came";
  EXPECT_EQ(onEndingSignal(), EndingSignalVerdict::kEndAfter);
  EXPECT_EQ(endingStatus(EndingSignalVerdict::kEndAfter), kExitUpdateFailed);
}

// A search whose BFB session restarted the phone into its loader, then found
// no phone (0 mV): the manual start that follows changes the phone again.
TEST_F(PhoneChange, ANewAttemptOfTheRunEntersAgainAndEndsWithItsOwnOutcome) {
  ASSERT_TRUE(beginPhoneChange());
  endPhoneChange(3, 1);
  ASSERT_TRUE(beginPhoneChange()) << "the manual start's loader connection";
  EXPECT_TRUE(phoneBeingChanged());
  EXPECT_FALSE(phoneChangeOutcome()) << "the first attempt's outcome is not this one's";
  EXPECT_EQ(onEndingSignal(), EndingSignalVerdict::kDeferFirst) << "told again: a new span";
  endPhoneChange(8, 0);
  EXPECT_TRUE(endingSignalDue());
  EXPECT_EQ(endingStatus(EndingSignalVerdict::kEndAfter), kExitSuccess);
}

TEST_F(PhoneChange, AnEndOutsideTheSpanChangesNothing) {
  endPhoneChange(3, 1);  // a search that found nothing never began one
  EXPECT_FALSE(phoneChangeOutcome());
  EXPECT_EQ(onEndingSignal(), EndingSignalVerdict::kEndNow);
}

}  // namespace
