// Named mutexes between processes on Linux: an flock on a lock file in the
// user's runtime directory.
#include "platform/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/common/named_mutex_name.h"
#include "platform/linux/runtime_lock_dir.h"

namespace platform {

struct NamedMutex::SystemHandle {
  int fd;
};

// With an empty system name, lock() guards only the threads of this process.
NamedMutex::NamedMutex(std::string systemName) : systemName_(std::move(systemName)) {}

NamedMutex::~NamedMutex() = default;

void NamedMutex::lock() {
  // threads_ is taken first and kept until unlock, so only one thread at a time reaches the flock.
  threads_.lock();
  if (systemName_.empty()) return;
  const int fd = ::open(systemName_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // When the open or the flock fails, lock() returns holding only threads_. held_ stays empty, so
  // unlock closes nothing.
  if (fd < 0) return;
  int r;
  do {
    r = ::flock(fd, LOCK_EX);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    ::close(fd);
    return;
  }
  held_ = std::make_unique<SystemHandle>(SystemHandle{fd});
}

void NamedMutex::unlock() {
  if (held_) {
    ::close(held_->fd);  // ends the flock
    held_.reset();
  }
  threads_.unlock();
}

std::string NamedMutexSystemName(const std::string& name) {
  const std::string folder = RuntimeLockDirectory();
  // The name is empty when there is no runtime lock folder, and lock() then guards threads only.
  return folder.empty() ? std::string() : folder + "/" + LockFileName(name) + ".lock";
}

}  // namespace platform
