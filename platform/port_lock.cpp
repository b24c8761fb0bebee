#include "platform/port_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>

#include "platform/runtime_lock_dir.h"

namespace platform {
namespace {

// The lock is keyed on the device, not on the COM name: two tables may give
// the same COM name to different devices (and a device two names).
std::string lockFileFor(const std::string& devicePath) {
  char resolved[PATH_MAX];
  const std::string device = ::realpath(devicePath.c_str(), resolved) != nullptr ? resolved : devicePath;
  const std::string folder = RuntimeLockDirectory();
  return folder.empty() ? std::string() : folder + "/port-" + LockFileName(device) + ".lock";
}

std::string processName(const std::string& pid) {
  std::ifstream file("/proc/" + pid + "/comm");
  std::string name;
  std::getline(file, name);
  return name;
}

std::string describeHolder(int fd) {
  char text[32] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return {};
  std::string pid(text, static_cast<std::size_t>(n));
  while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
  if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) return {};
  const std::string name = processName(pid);
  return name.empty() ? "process " + pid : "\"" + name + "\" (process " + pid + ")";
}

}  // namespace

PortLock::~PortLock() {
  if (fd_ < 0) return;
  // Emptied first, so that a stale file names nobody.
  [[maybe_unused]] const int emptied = ::ftruncate(fd_, 0);
  ::close(fd_);
}

std::unique_ptr<PortLock> PortLock::tryAcquire(const std::string& devicePath, std::string* holder) {
  if (holder != nullptr) holder->clear();
  const std::string file = lockFileFor(devicePath);
  if (file.empty()) return std::unique_ptr<PortLock>(new PortLock(-1, file));
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return std::unique_ptr<PortLock>(new PortLock(-1, file));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (holder != nullptr) *holder = describeHolder(fd);
    ::close(fd);
    return nullptr;
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  // Without the note the lock still holds; only the refusal text is poorer.
  [[maybe_unused]] const bool noted =
      ::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size());
  return std::unique_ptr<PortLock>(new PortLock(fd, file));
}

}  // namespace platform
