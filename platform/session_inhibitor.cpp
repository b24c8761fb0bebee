#include "platform/session_inhibitor.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

namespace platform {
namespace {

constexpr const char* kWhat = "shutdown:sleep";
constexpr const char* kMode = "block";

std::string reasonOf(int negativeErrno) { return std::strerror(-negativeErrno); }

// One request over a connection of its own; the lock lives in the returned
// descriptor, not in the connection, so the connection is closed at once.
int requestLock(const std::string& who, const std::string& why, uint64_t timeoutUs,
                std::string* status) {
  sd_bus* bus = nullptr;
  int r = sd_bus_open_system(&bus);
  if (r < 0) {
    *status = "not held: no system bus (" + reasonOf(r) + ")";
    return -1;
  }
  sd_bus_set_method_call_timeout(bus, timeoutUs);
  sd_bus_message* call = nullptr;
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  int fd = -1;
  r = sd_bus_message_new_method_call(bus, &call, "org.freedesktop.login1",
                                     "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                     "Inhibit");
  if (r >= 0) r = sd_bus_message_append(call, "ssss", kWhat, who.c_str(), why.c_str(), kMode);
  if (r < 0) {
    *status = "not held: request not built (" + reasonOf(r) + ")";
  } else if ((r = sd_bus_call(bus, call, timeoutUs, &error, &reply)) < 0) {
    *status = "not held: " +
              (sd_bus_error_is_set(&error)
                   ? std::string(error.name) + ": " + (error.message ? error.message : "")
                   : reasonOf(r));
  } else {
    int received = -1;
    r = sd_bus_message_read(reply, "h", &received);
    // The descriptor belongs to the reply: keep a copy of our own.
    if (r >= 0) fd = fcntl(received, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) {
      *status = "not held: no lock descriptor in the answer";
    } else {
      *status = std::string("held (") + kWhat + ", " + kMode + ")";
    }
  }
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_message_unref(call);
  sd_bus_flush_close_unref(bus);
  return fd;
}

}  // namespace

struct SessionInhibitor::Impl {
  mutable std::mutex mutex;
  int fd = -1;
  uint32_t callTimeoutMs = kInhibitCallTimeoutMs;
};

SessionInhibitor::SessionInhibitor() : SessionInhibitor(kInhibitCallTimeoutMs) {}

SessionInhibitor::SessionInhibitor(uint32_t callTimeoutMs) : impl_(std::make_unique<Impl>()) {
  impl_->callTimeoutMs = callTimeoutMs;
}

SessionInhibitor::~SessionInhibitor() { release(); }

bool SessionInhibitor::acquire(const std::string& who, const std::string& why,
                               std::string* status) {
  std::string ignored;
  std::string& text = status ? *status : ignored;
  std::lock_guard lock(impl_->mutex);
  if (impl_->fd >= 0) {
    text = "already held";
    return true;
  }
  impl_->fd = requestLock(who, why, uint64_t{impl_->callTimeoutMs} * 1000, &text);
  return impl_->fd >= 0;
}

void SessionInhibitor::release() {
  std::lock_guard lock(impl_->mutex);
  if (impl_->fd < 0) return;
  ::close(impl_->fd);
  impl_->fd = -1;
}

bool SessionInhibitor::held() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->fd >= 0;
}

}  // namespace platform
