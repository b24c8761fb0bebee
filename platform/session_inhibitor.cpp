#include "platform/session_inhibitor.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kWhat = "shutdown:sleep";
constexpr const char* kMode = "block";

std::string reasonOf(int negativeErrno) { return std::strerror(-negativeErrno); }

// The answer of logind, filled in by the reply handler.
struct Reply {
  bool arrived = false;
  int fd = -1;
  std::string status;
};

int onReply(sd_bus_message* message, void* userdata, sd_bus_error*) {
  Reply& reply = *static_cast<Reply*>(userdata);
  reply.arrived = true;
  if (const sd_bus_error* error = sd_bus_message_get_error(message)) {
    reply.status = std::string("not held: ") + (error->name ? error->name : "error") + ": " +
                   (error->message ? error->message : "");
    return 0;
  }
  int received = -1;
  // The descriptor belongs to the message: keep a copy of our own.
  if (sd_bus_message_read(message, "h", &received) >= 0) {
    reply.fd = fcntl(received, F_DUPFD_CLOEXEC, 3);
  }
  reply.status = reply.fd >= 0 ? std::string("held (") + kWhat + ", " + kMode + ")"
                               : "not held: no lock descriptor in the answer";
  return 0;
}

// One request over a connection of its own; the lock lives in the returned
// descriptor, not in the connection, so the connection is closed at once.
// The whole exchange (connecting, authenticating, the call) runs against one
// deadline of our own: sd-bus's own bound on authentication is 90 s.
int requestLock(const std::string& who, const std::string& why, uint32_t timeoutMs,
                std::string* status) {
  sd_bus* bus = nullptr;
  int r = sd_bus_open_system(&bus);
  if (r < 0) {
    *status = "not held: no system bus (" + reasonOf(r) + ")";
    return -1;
  }
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  sd_bus_message* call = nullptr;
  sd_bus_slot* slot = nullptr;
  Reply reply;
  r = sd_bus_message_new_method_call(bus, &call, "org.freedesktop.login1",
                                     "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                     "Inhibit");
  if (r >= 0) r = sd_bus_message_append(call, "ssss", kWhat, who.c_str(), why.c_str(), kMode);
  if (r >= 0) r = sd_bus_call_async(bus, &slot, call, onReply, &reply, uint64_t{timeoutMs} * 1000);
  while (r >= 0 && !reply.arrived) {
    r = sd_bus_process(bus, nullptr);
    if (r != 0) continue;  // more to do, or failed
    const auto left =
        std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      r = -ETIMEDOUT;
      break;
    }
    r = sd_bus_wait(bus, static_cast<uint64_t>(left.count()));
  }
  if (!reply.arrived)
    *status = "not held: no answer from the system bus (" + reasonOf(r) + ")";
  else
    *status = reply.status;
  sd_bus_slot_unref(slot);
  sd_bus_message_unref(call);
  // Nothing is left to send; closing without a flush cannot wait on a bus
  // that does not read.
  sd_bus_close_unref(bus);
  return reply.fd;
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
  impl_->fd = requestLock(who, why, impl_->callTimeoutMs, &text);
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
