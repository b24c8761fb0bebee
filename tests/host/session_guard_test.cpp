// The session guard follows the steps and the span of the phone change with
// the lock it asks logind for, without making its caller wait for the bus.
#include "host/session_guard.h"

#include <gtest/gtest.h>

#include <chrono>

#include "host/phone_change.h"
#include "host/shared_state.h"
#include "platform/fake_logind.h"
#include "platform/private_bus.h"

namespace platform {
namespace {

TEST_F(PrivateBus, TheGuardHoldsWhatTheStepAndThePhoneChangeNeed) {
  FakeLogind logind;
  ASSERT_TRUE(logind.ready());
  resetPhoneChange();
  SessionGuard guard;
  guard.follow(StepLanguage);
  guard.settle();
  EXPECT_FALSE(guard.held());
  EXPECT_TRUE(logind.requests().empty());

  guard.follow(StepInitialisation);
  guard.settle();
  ASSERT_EQ(logind.requests().size(), 1u);
  EXPECT_EQ(logind.requests()[0].what, "shutdown:sleep");

  // The span begins in the search step, before any critical step.
  ASSERT_TRUE(beginPhoneChange());
  guard.follow(StepLookingForMobile);
  guard.settle();
  ASSERT_EQ(logind.requests().size(), 2u);
  EXPECT_EQ(logind.requests()[1].what, "shutdown:sleep:handle-lid-switch:idle");
  EXPECT_TRUE(seesEndOfFile(logind.requests()[0].lockReadEnd)) << "the lesser lock went";
  guard.follow(StepTransferSW);
  guard.settle();
  EXPECT_EQ(logind.requests().size(), 2u) << "held already";

  endPhoneChange(8, 0);
  guard.follow(StepReady);
  guard.settle();
  EXPECT_FALSE(guard.held());
  EXPECT_TRUE(seesEndOfFile(logind.requests()[1].lockReadEnd));
}

TEST(SessionGuard, ABusThatNeverAnswersDoesNotHoldUpTheCaller) {
  SilentBus bus;
  ASSERT_TRUE(bus.ready());

  SessionGuard guard;
  const auto start = std::chrono::steady_clock::now();
  guard.follow(StepEraseFlash);
  const auto asked = std::chrono::steady_clock::now() - start;
  guard.settle();
  const auto answered = std::chrono::steady_clock::now() - start;
  // The bus call gives up after its deadline (2 s); asking took none of it.
  EXPECT_LT(asked, answered / 4);
  EXPECT_FALSE(guard.held());
}

}  // namespace
}  // namespace platform
