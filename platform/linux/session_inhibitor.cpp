/*
 * Holds a logind inhibitor lock for as long as the SessionInhibitor wants it. acquire calls the
 * Inhibit method of org.freedesktop.login1 over a connection opened for that one request and keeps
 * its own copy of the descriptor from the answer. release closes that copy, and the destructor
 * calls release. A mutex in Impl guards the descriptor, so acquire, release and held may be called
 * from different threads. The outcome reaches the caller as status text.
 */
#include "platform/session_inhibitor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

#include "platform/linux/system_bus.h"

namespace platform {
namespace {

// The fourth Inhibit argument, also named in the "held" status text.
constexpr const char* kMode = "block";

// One request over a connection of its own; the lock lives in the returned
// descriptor, not in the connection, so the connection is closed at once.
int requestLock(const std::string& what, const std::string& who, const std::string& why, uint32_t timeoutMs,
                std::string* status) {
  std::string reason;
  sd_bus* bus = system_bus::Open(&reason);
  if (bus == nullptr) {
    *status = "not held: " + reason;
    return -1;
  }
  sd_bus_message* call = nullptr;
  sd_bus_message* answer = nullptr;
  // Each later step runs only while r is still non-negative, so a failure here or in the append
  // leaves answer null and the status carries strerror(-r).
  int r = sd_bus_message_new_method_call(bus, &call, "org.freedesktop.login1",
                                         "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                         "Inhibit");
  if (r >= 0) r = sd_bus_message_append(call, "ssss", what.c_str(), who.c_str(), why.c_str(), kMode);
  if (r >= 0) answer = system_bus::Call(bus, call, timeoutMs, &reason);
  int fd = -1;
  // A null answer means either a failed message build (r < 0) or a failed or timed-out Call, whose
  // reason is then used.
  if (answer == nullptr) {
    *status = "not held: " + (r < 0 ? std::string(std::strerror(-r)) : reason);
  } else if (const std::string error = system_bus::ErrorOf(answer); !error.empty()) {
    *status = "not held: " + error;
  } else {
    // F_DUPFD_CLOEXEC with 3 gives the lowest free descriptor of at least 3, never standard input,
    // output or error, and keeps it from child processes.
    int received = -1;
    // The descriptor belongs to the message: keep a copy of our own.
    if (sd_bus_message_read(answer, "h", &received) >= 0) fd = fcntl(received, F_DUPFD_CLOEXEC, 3);
    *status = fd >= 0 ? "held (" + what + ", " + kMode + ")"
                      : "not held: no lock descriptor in the answer";
  }
  sd_bus_message_unref(answer);
  sd_bus_message_unref(call);
  system_bus::Close(bus);
  return fd;
}

}  // namespace

// An fd of -1 means no lock is held; the mutex is mutable so that held() can lock it.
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

bool SessionInhibitor::acquire(const std::string& what, const std::string& who, const std::string& why,
                               std::string* status) {
  // A null status is allowed: the text then goes to a local that is thrown away.
  std::string ignored;
  std::string& text = status ? *status : ignored;
  std::lock_guard lock(impl_->mutex);
  // A second acquire keeps the first lock and returns true without a bus call, so its own what,
  // who and why are not used.
  if (impl_->fd >= 0) {
    text = "already held";
    return true;
  }
  // The bus call runs with the mutex held, so concurrent callers wait for up to callTimeoutMs.
  impl_->fd = requestLock(what, who, why, impl_->callTimeoutMs, &text);
  return impl_->fd >= 0;
}

void SessionInhibitor::release() {
  std::lock_guard lock(impl_->mutex);
  // Calling release with nothing held does nothing, so the destructor may follow an explicit
  // release.
  if (impl_->fd < 0) return;
  ::close(impl_->fd);
  impl_->fd = -1;
}

bool SessionInhibitor::held() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->fd >= 0;
}

}  // namespace platform
