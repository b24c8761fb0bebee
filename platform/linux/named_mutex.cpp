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

#include "platform/linux/runtime_lock_dir.h"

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
  int fd;
};

NamedMutex::NamedMutex(std::string systemName) : systemName_(std::move(systemName)) {}

NamedMutex::~NamedMutex() = default;

void NamedMutex::lock() {
  threads_.lock();
  if (systemName_.empty()) return;
  const int fd = ::open(systemName_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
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
