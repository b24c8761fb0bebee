// The named mutex orders the threads of this process and the runs of other
// processes.
#include "platform/named_mutex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "helper_process.h"

namespace platform {
namespace {

using testsupport::HelperProcess;
using testsupport::NamedEvent;
using testsupport::UniqueName;

// Exits 0 once the test sets the release event, or 2 if it does not come within 20 seconds. The
// mutex is held until the function returns.
UPDATETOOL_HELPER(HoldTheMutex) {
  // args: the mutex's name, the event to set once it is held, the event to wait for.
  CreateNamedMutex(args.at(0));
  NamedMutex* mutex = OpenNamedMutex(args.at(0));
  NamedEvent held(args.at(1));
  NamedEvent release(args.at(2));
  std::lock_guard<NamedMutex> step(*mutex);
  held.set();
  return release.wait(20000) ? 0 : 2;
}

// Locks the mutex and never unlocks it. The test terminates this process during the sleep, so the
// mutex is left by a process that died holding it.
UPDATETOOL_HELPER(HoldTheMutexAndDie) {
  CreateNamedMutex(args.at(0));
  NamedMutex* mutex = OpenNamedMutex(args.at(0));
  NamedEvent held(args.at(1));
  mutex->lock();
  held.set();
  ::Sleep(20000);
  return 0;  // ended from outside before
}

class NamedMutexTest : public ::testing::Test {
 protected:
  // Each test takes a name of its own, so test processes running at the same time never share a
  // mutex.
  const std::string name = UniqueName("mutex");
};

TEST_F(NamedMutexTest, AnotherRunWaitsForTheHolder) {
  ASSERT_TRUE(CreateNamedMutex(name));
  NamedMutex* mutex = OpenNamedMutex(name);
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(mutex->systemName(), name);
  NamedEvent held(UniqueName("held"));
  NamedEvent release(UniqueName("release"));
  HelperProcess other("HoldTheMutex", {name, held.name(), release.name()});
  ASSERT_TRUE(other.started());
  // Only once held is set is the mutex known to be taken by the other process.
  ASSERT_TRUE(held.wait(10000));

  std::atomic<bool> in{false};
  std::thread ours([&] {
    std::lock_guard<NamedMutex> step(*mutex);
    in = true;
  });
  // 300 ms gives our thread time to get in if nothing blocked it, so `in` staying false shows that
  // the other process's hold is respected.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(in) << "this run did not wait for the other";
  release.set();
  ours.join();
  EXPECT_TRUE(in);
  EXPECT_EQ(other.wait(10000), 0);
}

TEST_F(NamedMutexTest, ARunThatDiesHoldingItLetsTheNextIn) {
  ASSERT_TRUE(CreateNamedMutex(name));
  NamedEvent held(UniqueName("held"));
  {
    HelperProcess dying("HoldTheMutexAndDie", {name, held.name()});
    ASSERT_TRUE(held.wait(10000));
  }  // ended from outside while it holds the mutex
  std::atomic<bool> in{false};
  std::thread ours([&] {
    // If terminating the holder did not free the mutex, this lock would never return and join
    // would hang.
    std::lock_guard<NamedMutex> step(*OpenNamedMutex(name));
    in = true;
  });
  ours.join();
  EXPECT_TRUE(in);
}

TEST_F(NamedMutexTest, ThreadsOfThisProcessTakeTurns) {
  ASSERT_TRUE(CreateNamedMutex(name));
  // A second create with the same name is expected to succeed as well.
  ASSERT_TRUE(CreateNamedMutex(name));  // made once, found again
  NamedMutex* mutex = OpenNamedMutex(name);
  int inside = 0;
  int most = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        std::lock_guard<NamedMutex> step(*mutex);
        // inside counts the threads in the locked section at once, and most records its highest
        // value. most stays 1 only if no two threads ever overlap.
        most = std::max(most, ++inside);
        --inside;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(most, 1);
  // Opening a name that was never created gives nullptr.
  EXPECT_EQ(OpenNamedMutex(UniqueName("never made")), nullptr);
}

}  // namespace
}  // namespace platform
