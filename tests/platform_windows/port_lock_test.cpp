// The per-port run lock: one run per port, whichever process; released with
// the lock or with the process that held it. Any COM name will do: the lock
// does not touch the device.
#include "platform/port_lock.h"

#include <gtest/gtest.h>

#include "helper_process.h"

namespace platform {
namespace {

using testsupport::HelperProcess;
using testsupport::NamedEvent;
using testsupport::UniqueName;

constexpr const char* kPort = "\\\\.\\COM7";

UPDATETOOL_HELPER(TryThePortLock) {
  PortHolder holder;
  return PortLock::tryAcquire(args.at(0), &holder) != nullptr ? 0 : 1;
}

UPDATETOOL_HELPER(HoldThePortLock) {
  auto lock = PortLock::tryAcquire(args.at(0), nullptr);
  if (!lock) return 1;
  NamedEvent(args.at(1)).set();
  ::Sleep(20000);
  return 0;  // ended from outside before
}

TEST(PortLock, OneRunPerPort) {
  PortHolder holder{42, "left over"};
  auto lock = PortLock::tryAcquire(kPort, &holder);
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(holder.processId, 0);
  EXPECT_EQ(lock->systemName(), "Global\\UpdateTool.COM7.Run");
  EXPECT_EQ(PortLockRefusal(), "");

  // Not again in this process, however the name is written, nor in another.
  EXPECT_EQ(PortLock::tryAcquire(kPort, &holder), nullptr);
  EXPECT_EQ(PortLock::tryAcquire("\\\\.\\com7", &holder), nullptr);
  EXPECT_EQ(holder.processId, 0);  // who holds it the system cannot tell
  EXPECT_EQ(holder.processName, "");
  HelperProcess other("TryThePortLock", {kPort});
  EXPECT_EQ(other.wait(10000), 1);

  // Another port is another lock.
  EXPECT_NE(PortLock::tryAcquire("\\\\.\\COM8", &holder), nullptr);

  lock.reset();
  HelperProcess afterwards("TryThePortLock", {kPort});
  EXPECT_EQ(afterwards.wait(10000), 0);
  EXPECT_NE(PortLock::tryAcquire(kPort, &holder), nullptr);
}

TEST(PortLock, ARunThatDiesLeavesThePortFree) {
  NamedEvent held(UniqueName("held"));
  {
    HelperProcess dying("HoldThePortLock", {kPort, held.name()});
    ASSERT_TRUE(held.wait(10000));
    EXPECT_EQ(PortLock::tryAcquire(kPort, nullptr), nullptr);
  }  // ended from outside while it holds the lock
  EXPECT_NE(PortLock::tryAcquire(kPort, nullptr), nullptr);
}

}  // namespace
}  // namespace platform
