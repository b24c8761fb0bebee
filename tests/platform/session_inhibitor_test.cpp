// The session inhibitor against the system bus: none at all, a bus without
// logind, a bus that never answers, and a private bus with a stand-in logind
// that records the request and hands out a pipe end as the lock.
#include "platform/session_inhibitor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "fake_logind.h"
#include "private_bus.h"

namespace platform {
namespace {

using testing::HasSubstr;

TEST(SessionInhibitor, WithoutASystemBusNothingIsHeld) {
  // The socket's directory does not exist, so no connection to a system bus can be made.
  setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/tmp/no-such-dir-for-a-bus/socket", 1);
  SessionInhibitor inhibitor;
  std::string status;
  EXPECT_FALSE(inhibitor.acquire(kInhibitSessionEnd, "UpdateTool", "Flash update", &status));
  EXPECT_FALSE(inhibitor.held());
  EXPECT_THAT(status, HasSubstr("not held: no system bus"));
  // Releasing an inhibitor that holds nothing is expected to be harmless, and it still holds
  // nothing afterwards.
  inhibitor.release();
  EXPECT_FALSE(inhibitor.held());
}

TEST(SessionInhibitor, ABusThatNeverAnswersIsGivenUpOn) {
  SilentBus bus;
  ASSERT_TRUE(bus.ready());

  // The bus takes the call but never answers, so acquire is expected to give up and return false
  // rather than hang.
  SessionInhibitor inhibitor(100);
  std::string status;
  EXPECT_FALSE(inhibitor.acquire(kInhibitSessionEnd, "UpdateTool", "Flash update", &status));
  EXPECT_FALSE(inhibitor.held());
  EXPECT_THAT(status, HasSubstr("not held"));
}

// The private bus runs, but nothing there answers for logind, so the status carries the D-Bus
// error name of the failed call.
TEST_F(PrivateBus, WithoutLogindNothingIsHeld) {
  SessionInhibitor inhibitor;
  std::string status;
  EXPECT_FALSE(inhibitor.acquire(kInhibitSessionEnd, "UpdateTool", "Flash update", &status));
  EXPECT_FALSE(inhibitor.held());
  EXPECT_THAT(status, HasSubstr("not held: org.freedesktop.DBus.Error."));
}

TEST_F(PrivateBus, HoldsTheLockLogindHandsOutUntilReleased) {
  FakeLogind logind;
  ASSERT_TRUE(logind.ready());
  SessionInhibitor inhibitor;
  std::string status;
  ASSERT_TRUE(inhibitor.acquire(kInhibitSessionEnd, "UpdateTool", "Writing the phone's flash", &status)) << status;
  EXPECT_TRUE(inhibitor.held());
  // The status names the kinds of event inhibited and the mode that was asked for.
  EXPECT_EQ(status, "held (shutdown:sleep, block)");

  // A second acquire while held asks nothing more.
  EXPECT_TRUE(inhibitor.acquire(kInhibitSessionEnd, "UpdateTool", "again", &status));
  EXPECT_EQ(status, "already held");

  // Only one request reached the fake logind, so the second acquire really asked nothing.
  const auto requests = logind.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].what, "shutdown:sleep");
  EXPECT_EQ(requests[0].who, "UpdateTool");
  EXPECT_EQ(requests[0].why, "Writing the phone's flash");
  EXPECT_EQ(requests[0].mode, "block");
  // The read end stays open while the inhibitor keeps its end of the pipe; after release it sees
  // end of file, which shows that the lock descriptor was closed.
  EXPECT_TRUE(stillOpen(requests[0].lockReadEnd));

  inhibitor.release();
  EXPECT_FALSE(inhibitor.held());
  EXPECT_TRUE(seesEndOfFile(requests[0].lockReadEnd));
}

TEST_F(PrivateBus, AsksForWhatItIsGiven) {
  FakeLogind logind;
  ASSERT_TRUE(logind.ready());
  SessionInhibitor inhibitor;
  std::string status;
  ASSERT_TRUE(inhibitor.acquire(kInhibitWhilePhoneChanges, "UpdateTool", "Flash update", &status)) << status;
  // kInhibitWhilePhoneChanges asks for more kinds of event than kInhibitSessionEnd; the status and
  // the request both show the longer list.
  EXPECT_EQ(status, "held (shutdown:sleep:handle-lid-switch:idle, block)");
  ASSERT_EQ(logind.requests().size(), 1u);
  EXPECT_EQ(logind.requests()[0].what, "shutdown:sleep:handle-lid-switch:idle");
}

TEST_F(PrivateBus, TheLockEndsWithTheInhibitor) {
  FakeLogind logind;
  ASSERT_TRUE(logind.ready());
  {
    SessionInhibitor inhibitor;
    // A null status pointer is accepted.
    ASSERT_TRUE(inhibitor.acquire(kInhibitSessionEnd, "UpdateTool", "Flash update", nullptr));
    ASSERT_EQ(logind.requests().size(), 1u);
    EXPECT_TRUE(stillOpen(logind.requests()[0].lockReadEnd));
  }
  // Leaving the scope destroys the inhibitor, and that alone must close the lock.
  EXPECT_TRUE(seesEndOfFile(logind.requests()[0].lockReadEnd));
}

}  // namespace
}  // namespace platform
