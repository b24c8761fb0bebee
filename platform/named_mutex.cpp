// A small registry stands in for the system's named kernel objects: the
// threads of one process find the same mutex by its name, and its lock file
// joins it to the same mutex of the user's other runs.
#include "platform/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>

#include "platform/runtime_lock_dir.h"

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

void NamedMutex::lock() {
  threads_.lock();
  if (lockFile_.empty()) return;
  fd_ = ::open(lockFile_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) return;
  int r;
  do {
    r = ::flock(fd_, LOCK_EX);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

void NamedMutex::unlock() {
  if (fd_ >= 0) {
    ::close(fd_);  // ends the flock
    fd_ = -1;
  }
  threads_.unlock();
}

bool CreateNamedMutex(const std::string& name) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.guard);
  auto& slot = registry.mutexes[name];
  if (!slot) {
    const std::string folder = RuntimeLockDirectory();
    slot = std::make_unique<NamedMutex>(folder.empty() ? std::string() : folder + "/" + LockFileName(name) + ".lock");
  }
  return true;
}

NamedMutex* OpenNamedMutex(const std::string& name) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.guard);
  auto found = registry.mutexes.find(name);
  return found == registry.mutexes.end() ? nullptr : found->second.get();
}

}  // namespace platform
