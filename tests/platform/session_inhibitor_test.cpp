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
#include <sys/socket.h>
#include <sys/un.h>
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

#include "private_bus.h"

namespace platform {
namespace {

using testing::HasSubstr;

// True when the descriptor reports end of file (every write end closed)
// within a generous bound.
bool seesEndOfFile(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 10000) <= 0) return false;
  char byte;
  return read(fd, &byte, 1) == 0;
}

bool stillOpen(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 0;
}

TEST(SessionInhibitor, WithoutASystemBusNothingIsHeld) {
  setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/tmp/no-such-dir-for-a-bus/socket", 1);
  SessionInhibitor inhibitor;
  std::string status;
  EXPECT_FALSE(inhibitor.acquire("UpdateTool", "Flash update", &status));
  EXPECT_FALSE(inhibitor.held());
  EXPECT_THAT(status, HasSubstr("not held: no system bus"));
  inhibitor.release();
  EXPECT_FALSE(inhibitor.held());
}

TEST(SessionInhibitor, ABusThatNeverAnswersIsGivenUpOn) {
  TempDir dir;
  const std::string socketPath = (dir.path() / "silent").string();
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);  // connections wait in the backlog, never answered
  setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + socketPath).c_str(), 1);

  SessionInhibitor inhibitor(100);
  std::string status;
  EXPECT_FALSE(inhibitor.acquire("UpdateTool", "Flash update", &status));
  EXPECT_FALSE(inhibitor.held());
  EXPECT_THAT(status, HasSubstr("not held"));
  close(listener);
}

TEST_F(PrivateBus, WithoutLogindNothingIsHeld) {
  SessionInhibitor inhibitor;
  std::string status;
  EXPECT_FALSE(inhibitor.acquire("UpdateTool", "Flash update", &status));
  EXPECT_FALSE(inhibitor.held());
  EXPECT_THAT(status, HasSubstr("not held: org.freedesktop.DBus.Error."));
}

// Plays logind's manager on the bus: records each Inhibit request and answers
// with the write end of a pipe, keeping the read end to watch the lock.
class FakeLogind {
 public:
  struct Request {
    std::string what, who, why, mode;
    int lockReadEnd = -1;
  };

  FakeLogind() {
    if (sd_bus_open_system(&bus_) < 0) return;
    if (sd_bus_add_object_vtable(bus_, nullptr, "/org/freedesktop/login1",
                                 "org.freedesktop.login1.Manager", kVtable, this) < 0) {
      return;
    }
    if (sd_bus_request_name(bus_, "org.freedesktop.login1", 0) < 0) return;
    ready_ = true;
    serving_ = std::thread([this] {
      while (!stop_) {
        if (sd_bus_process(bus_, nullptr) > 0) continue;
        sd_bus_wait(bus_, 20000);
      }
    });
  }
  ~FakeLogind() {
    stop_ = true;
    if (serving_.joinable()) serving_.join();
    sd_bus_flush_close_unref(bus_);
    for (const Request& request : requests_) close(request.lockReadEnd);
  }
  bool ready() const { return ready_; }
  std::vector<Request> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  static int onInhibit(sd_bus_message* message, void* self, sd_bus_error*) {
    auto* logind = static_cast<FakeLogind*>(self);
    const char *what, *who, *why, *mode;
    int r = sd_bus_message_read(message, "ssss", &what, &who, &why, &mode);
    if (r < 0) return r;
    int lock[2];
    if (pipe2(lock, O_CLOEXEC) != 0) return -errno;
    {
      std::lock_guard guard(logind->mutex_);
      logind->requests_.push_back({what, who, why, mode, lock[0]});
    }
    r = sd_bus_reply_method_return(message, "h", lock[1]);
    close(lock[1]);  // the answer carries its own copy
    return r;
  }
  static constexpr sd_bus_vtable kVtable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("Inhibit", "ssss", "h", onInhibit, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_VTABLE_END,
  };

  sd_bus* bus_ = nullptr;
  bool ready_ = false;
  std::atomic<bool> stop_{false};
  std::thread serving_;
  std::mutex mutex_;
  std::vector<Request> requests_;
};

TEST_F(PrivateBus, HoldsTheLockLogindHandsOutUntilReleased) {
  FakeLogind logind;
  ASSERT_TRUE(logind.ready());
  SessionInhibitor inhibitor;
  std::string status;
  ASSERT_TRUE(inhibitor.acquire("UpdateTool", "Writing the phone's flash", &status)) << status;
  EXPECT_TRUE(inhibitor.held());
  EXPECT_EQ(status, "held (shutdown:sleep, block)");

  // A second acquire while held asks nothing more.
  EXPECT_TRUE(inhibitor.acquire("UpdateTool", "again", &status));
  EXPECT_EQ(status, "already held");

  const auto requests = logind.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].what, "shutdown:sleep");
  EXPECT_EQ(requests[0].who, "UpdateTool");
  EXPECT_EQ(requests[0].why, "Writing the phone's flash");
  EXPECT_EQ(requests[0].mode, "block");
  EXPECT_TRUE(stillOpen(requests[0].lockReadEnd));

  inhibitor.release();
  EXPECT_FALSE(inhibitor.held());
  EXPECT_TRUE(seesEndOfFile(requests[0].lockReadEnd));
}

TEST_F(PrivateBus, TheLockEndsWithTheInhibitor) {
  FakeLogind logind;
  ASSERT_TRUE(logind.ready());
  {
    SessionInhibitor inhibitor;
    ASSERT_TRUE(inhibitor.acquire("UpdateTool", "Flash update", nullptr));
    ASSERT_EQ(logind.requests().size(), 1u);
    EXPECT_TRUE(stillOpen(logind.requests()[0].lockReadEnd));
  }
  EXPECT_TRUE(seesEndOfFile(logind.requests()[0].lockReadEnd));
}

}  // namespace
}  // namespace platform
