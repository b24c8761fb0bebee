#include "platform/program_end.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace platform {
namespace {

struct Handlers {
  std::mutex mutex;
  std::vector<void (*)()> list;
  std::atomic<bool> ran{false};
};

Handlers& handlers() {
  static Handlers* theHandlers = new Handlers;  // outlives every destructor
  return *theHandlers;
}

// Once, whichever end comes first (an ending signal's thread may meet main()'s return).
void runHandlers() {
  Handlers& h = handlers();
  if (h.ran.exchange(true)) return;
  std::vector<void (*)()> list;
  {
    std::lock_guard lock(h.mutex);
    list.swap(h.list);
  }
  for (auto it = list.rbegin(); it != list.rend(); ++it) (*it)();
}

}  // namespace

void AtProgramEnd(void (*handler)()) {
  static std::once_flag registered;
  std::call_once(registered, [] { std::atexit(runHandlers); });
  Handlers& h = handlers();
  std::lock_guard lock(h.mutex);
  h.list.push_back(handler);
}

void EndProgramNow(int status) {
  runHandlers();
  std::_Exit(status);
}

}  // namespace platform
