// Test support: logind's manager played on a (private) bus: it records each
// Inhibit request and answers with the write end of a pipe, keeping the read
// end so that a test sees when the lock is let go.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "bus_service.h"

namespace platform {

class FakeLogind {
 public:
  struct Request {
    std::string what, who, why, mode;
    int lockReadEnd = -1;
  };

  ~FakeLogind() {
    service_.stop();
    for (const Request& request : requests_) close(request.lockReadEnd);
  }
  bool ready() const { return service_.ready(); }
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

  std::mutex mutex_;
  std::vector<Request> requests_;
  // Last: it serves only once the records above exist, and stops first.
  BusService service_{"/org/freedesktop/login1", "org.freedesktop.login1.Manager", "org.freedesktop.login1",
                      kVtable, this};
};

// True when the descriptor reports end of file (every write end closed)
// within a generous bound.
inline bool seesEndOfFile(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 10000) <= 0) return false;
  char byte;
  return read(fd, &byte, 1) == 0;
}

inline bool stillOpen(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 0;
}

}  // namespace platform
