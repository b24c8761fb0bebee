// A small registry gives the threads of one process the same mutex for a
// name; a named kernel mutex joins it to the same mutex of the other runs.
// A kernel mutex belongs to the thread that took it: lock() and unlock() run
// on the same thread (as std::mutex demands too), and one left by a run that
// died is handed to the next waiter ("abandoned", and taken all the same).
#include "platform/named_mutex.h"

#include <map>

#include "platform/windows/wide_text.h"

namespace platform {
namespace {

struct Registry {
  std::mutex guard;
  std::map<std::string, std::unique_ptr<NamedMutex>> mutexes;
};

Registry& TheRegistry() {
  // Never destroyed: a detached thread may still hold a mutex at exit.
  static Registry* registry = new Registry;
  return *registry;
}

}  // namespace

struct NamedMutex::SystemHandle {
  HANDLE mutex;
};

NamedMutex::NamedMutex(std::string systemName) : systemName_(std::move(systemName)) {}

NamedMutex::~NamedMutex() = default;

void NamedMutex::lock() {
  threads_.lock();
  if (systemName_.empty()) return;
  const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, Wide(systemName_).c_str());
  if (mutex == nullptr) return;
  const DWORD waited = ::WaitForSingleObject(mutex, INFINITE);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    ::CloseHandle(mutex);
    return;
  }
  held_ = std::make_unique<SystemHandle>(SystemHandle{mutex});
}

void NamedMutex::unlock() {
  if (held_) {
    ::ReleaseMutex(held_->mutex);
    ::CloseHandle(held_->mutex);
    held_.reset();
  }
  threads_.unlock();
}

bool CreateNamedMutex(const std::string& name) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.guard);
  auto& slot = registry.mutexes[name];
  // The name as the system knows it: in the session's namespace, as a mutex
  // of that bare name is made.
  if (!slot) slot = std::make_unique<NamedMutex>(name);
  return true;
}

NamedMutex* OpenNamedMutex(const std::string& name) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.guard);
  auto found = registry.mutexes.find(name);
  return found == registry.mutexes.end() ? nullptr : found->second.get();
}

}  // namespace platform
