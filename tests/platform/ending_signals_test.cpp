// The ending signals reach the watcher's callback, and none of them ends or
// stops the process while it watches.
#include "platform/ending_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace platform {
namespace {

TEST(EndingSignals, EachIsHeardAndNoneEndsOrStopsTheProcess) {
  std::mutex mutex;
  std::condition_variable heard;
  std::vector<int> signals;
  // The test process has no other thread yet, as the program's start has none.
  EndingSignalWatcher watcher([&](int signal) {
    std::lock_guard lock(mutex);
    signals.push_back(signal);
    heard.notify_all();
  });
  const std::vector<int> sent{SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU};
  for (int signal : sent) {
    ASSERT_EQ(kill(getpid(), signal), 0);
    std::unique_lock lock(mutex);
    ASSERT_TRUE(heard.wait_for(lock, std::chrono::seconds(5), [&] { return signals.size() == 1; }))
        << EndingSignalName(signal) << " was not heard";
    EXPECT_EQ(signals.front(), signal);
    signals.clear();
  }
}

TEST(EndingSignals, AClosedPipeIsAFailedWriteNotTheEnd) {
  IgnoreBrokenPipes();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  EXPECT_EQ(write(fds[1], "x", 1), -1);
  EXPECT_EQ(errno, EPIPE);
  close(fds[1]);
}

}  // namespace
}  // namespace platform
