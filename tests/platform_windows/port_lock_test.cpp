// The per-port run lock: one run per port, whichever process; released with
// the lock or with the process that held it. The lock does not touch the
// device: each test takes a port name of its own, since the lock is seen by
// every test program running at the same time.
#include "platform/port_lock.h"

#include <gtest/gtest.h>

#include <cctype>

#include "helper_process.h"

namespace platform {
namespace {

using testsupport::HelperProcess;
using testsupport::NamedEvent;
using testsupport::UniqueName;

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

std::string inCase(std::string text, int (*change)(int)) {
  for (char& c : text) c = static_cast<char>(change(static_cast<unsigned char>(c)));
  return text;
}

class PortLockTest : public ::testing::Test {
 protected:
  const std::string port = "\\\\.\\" + inCase(UniqueName("COM"), std::toupper);
};

TEST_F(PortLockTest, OneRunPerPort) {
  PortHolder holder{42, "left over"};
  auto lock = PortLock::tryAcquire(port, &holder);
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(holder.processId, 0);
  EXPECT_EQ(lock->systemName(), "Global\\UpdateTool." + port.substr(4) + ".Run");
  EXPECT_EQ(PortLockRefusal(), "");

  // Not again in this process, however the name is written, nor in another.
  EXPECT_EQ(PortLock::tryAcquire(port, &holder), nullptr);
  EXPECT_EQ(PortLock::tryAcquire(inCase(port, std::tolower), &holder), nullptr);
  EXPECT_EQ(holder.processId, 0);  // who holds it the system cannot tell
  EXPECT_EQ(holder.processName, "");
  HelperProcess other("TryThePortLock", {port});
  EXPECT_EQ(other.wait(10000), 1);

  // Another port is another lock.
  EXPECT_NE(PortLock::tryAcquire(port + "B", &holder), nullptr);

  lock.reset();
  HelperProcess afterwards("TryThePortLock", {port});
  EXPECT_EQ(afterwards.wait(10000), 0);
  EXPECT_NE(PortLock::tryAcquire(port, &holder), nullptr);
}

TEST_F(PortLockTest, ARunThatDiesLeavesThePortFree) {
  NamedEvent held(UniqueName("held"));
  {
    HelperProcess dying("HoldThePortLock", {port, held.name()});
    ASSERT_TRUE(held.wait(10000));
    EXPECT_EQ(PortLock::tryAcquire(port, nullptr), nullptr);
  }  // ended from outside while it holds the lock
  EXPECT_NE(PortLock::tryAcquire(port, nullptr), nullptr);
}

}  // namespace
}  // namespace platform
