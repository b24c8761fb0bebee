// Named mutexes between processes on Windows: a named kernel mutex joins a
// name's mutex to the same mutex of the other runs.
// A kernel mutex belongs to the thread that took it: lock() and unlock() run
// on the same thread (as std::mutex demands too), and one left by a run that
// died is handed to the next waiter ("abandoned", and taken all the same).
#include "platform/named_mutex.h"

#include "platform/common/named_mutex_name.h"
#include "platform/windows/wide_text.h"

namespace platform {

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

std::string NamedMutexSystemName(const std::string& name) {
  // In the session's namespace, as a mutex of that bare name is made.
  return name;
}

}  // namespace platform
