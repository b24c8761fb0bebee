// The session inhibitor holds the system awake on a thread of its own, so
// whichever thread takes it, releases it or takes another one.
#include "platform/session_inhibitor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace platform {
namespace {

using ::testing::HasSubstr;

TEST(SessionInhibitor, HeldUntilReleasedFromAnyThread) {
  SessionInhibitor inhibitor;
  std::string status;
  std::thread taker([&] { EXPECT_TRUE(inhibitor.acquire(kInhibitWhilePhoneChanges, "UpdateTool", "test", &status)); });
  taker.join();  // the thread that took it is gone; the hold is not
  EXPECT_TRUE(inhibitor.held());
  EXPECT_THAT(status, ::testing::StartsWith("held (shutdown:sleep:handle-lid-switch:idle"));
  EXPECT_THAT(status, HasSubstr("the display stays on"));
  EXPECT_THAT(status, HasSubstr("a suspend the user asks for cannot be refused"));
  EXPECT_TRUE(inhibitor.acquire(kInhibitSessionEnd, "UpdateTool", "test", &status));
  EXPECT_EQ(status, "already held");

  EXPECT_TRUE(inhibitor.held());
  std::thread releaser([&] { inhibitor.release(); });
  releaser.join();
  EXPECT_FALSE(inhibitor.held());
  inhibitor.release();  // nothing held: nothing to do
  EXPECT_TRUE(inhibitor.acquire(kInhibitSessionEnd, "UpdateTool", "test", nullptr));
}  // released with the inhibitor

}  // namespace
}  // namespace platform
