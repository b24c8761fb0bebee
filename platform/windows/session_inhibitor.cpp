// Keeps the system from sleeping while the phone is written. Windows keeps
// that state per thread (SetThreadExecutionState), and the callers make and
// drop inhibitors on threads of their own choosing: each held inhibitor holds
// the state on a thread of its own, from acquire() until release().
//
// What a program cannot refuse this way: a log-off or shut-down (the window
// answers the system's query itself), a console window being closed, and a
// suspend the user asks for (the sleep button, the lid, the start menu).
#include "platform/session_inhibitor.h"

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "platform/windows/wide_text.h"

namespace platform {
namespace {

EXECUTION_STATE stateFor(const std::string& what) {
  EXECUTION_STATE state = ES_CONTINUOUS | ES_SYSTEM_REQUIRED;
  // Idling also turns the display off and locks the session; the update's
  // progress stays on the screen.
  if (what.find("idle") != std::string::npos) state |= ES_DISPLAY_REQUIRED;
  return state;
}

std::string heldText(const std::string& what, EXECUTION_STATE state) {
  std::string text = "held (" + what + ": the system does not sleep when idle";
  if (state & ES_DISPLAY_REQUIRED) text += ", the display stays on";
  return text + "); a log-off, a shut-down, a closed console window and a suspend the user asks for cannot be "
                "refused this way";
}

}  // namespace

struct SessionInhibitor::Impl {
  mutable std::mutex mutex;
  std::condition_variable released;
  bool holding = false;
  bool releasing = false;
  std::thread keeper;
};

SessionInhibitor::SessionInhibitor() : SessionInhibitor(kInhibitCallTimeoutMs) {}

// No call of Windows' waits on anyone: the time-out has nothing to bound here.
SessionInhibitor::SessionInhibitor(uint32_t) : impl_(std::make_unique<Impl>()) {}

SessionInhibitor::~SessionInhibitor() { release(); }

bool SessionInhibitor::acquire(const std::string& what, const std::string&, const std::string&, std::string* status) {
  std::string ignored;
  std::string& text = status ? *status : ignored;
  Impl& impl = *impl_;
  std::lock_guard lock(impl.mutex);
  if (impl.holding) {
    text = "already held";
    return true;
  }
  const EXECUTION_STATE state = stateFor(what);
  std::promise<bool> taken;
  std::future<bool> outcome = taken.get_future();
  impl.releasing = false;
  impl.keeper = std::thread([&impl, state, &taken] {
    const bool held = ::SetThreadExecutionState(state) != 0;
    taken.set_value(held);
    if (!held) return;
    std::unique_lock keeperLock(impl.mutex);
    impl.released.wait(keeperLock, [&impl] { return impl.releasing; });
    keeperLock.unlock();
    ::SetThreadExecutionState(ES_CONTINUOUS);
  });
  // The keeper answers before it waits for the lock held here.
  const bool held = outcome.get();
  if (!held) {
    impl.keeper.join();
    text = "not held: the system refused the request";
    return false;
  }
  impl.holding = true;
  text = heldText(what, state);
  return true;
}

void SessionInhibitor::release() {
  Impl& impl = *impl_;
  std::thread keeper;
  {
    std::lock_guard lock(impl.mutex);
    if (!impl.holding) return;
    impl.holding = false;
    impl.releasing = true;
    keeper = std::move(impl.keeper);
  }
  impl.released.notify_all();
  keeper.join();
}

bool SessionInhibitor::held() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->holding;
}

}  // namespace platform
