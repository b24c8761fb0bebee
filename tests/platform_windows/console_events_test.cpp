// Ctrl-C reaches the ending-signal watcher and ends nothing by itself.
//
// Under Wine a program run without a console (as ctest runs it) gets no
// console control event from GenerateConsoleCtrlEvent; Wine turns a SIGINT
// into CTRL_C_EVENT, as it does for a Ctrl-C typed at the terminal. So the
// peer sends SIGINT to this process. Ctrl-Break, a closed console, a log-off
// and a shut-down cannot be produced under Wine (SIGTERM and SIGHUP end a
// Windows program without a handler call).
#include "platform/ending_signals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "peer_control.h"
#include "platform/windows/wide_text.h"

namespace platform {
namespace {

TEST(ConsoleEvents, CtrlCIsHeardAndEndsNothing) {
  testsupport::PeerControl peer;
  ASSERT_TRUE(peer.ok());
  std::mutex mutex;
  std::condition_variable heard;
  std::vector<int> events;
  std::thread::id watcherThread;
  {
    EndingSignalWatcher watcher([&](int event) {
      std::lock_guard lock(mutex);
      events.push_back(event);
      watcherThread = std::this_thread::get_id();
      heard.notify_all();
    });
    for (int round = 1; round <= 2; ++round) {
      ASSERT_EQ(peer.ask("sigint"), "ok");
      std::unique_lock lock(mutex);
      ASSERT_TRUE(heard.wait_for(lock, std::chrono::seconds(10), [&] { return events.size() == size_t(round); }))
          << "Ctrl-C was not heard";
      EXPECT_EQ(events.back(), CTRL_C_EVENT);
      EXPECT_STREQ(EndingSignalName(events.back()), "Ctrl-C");
      EXPECT_NE(watcherThread, std::this_thread::get_id());
    }
  }
  // Without the watcher a Ctrl-C waits unheard: the program goes on.
  ASSERT_EQ(peer.ask("sigint"), "ok");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(peer.ask("echo"), "ok");  // still here to ask
  std::lock_guard lock(mutex);
  EXPECT_EQ(events.size(), 2u);
}

}  // namespace
}  // namespace platform
