#include "platform/port_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <vector>

#include "platform/printable_text.h"

namespace platform {
namespace {

constexpr const char* kSystemLockFolder = "/run/lock";
// A lock file without a readable process id is taken for one being written
// right now, unless it is older than this.
constexpr std::time_t kUnreadableStaleAfterSeconds = 10;

// The lock files this process holds, removed by the quick_exit handler: the
// ending-signal paths end the program without running destructors.
struct HeldFiles {
  std::mutex mutex;
  std::vector<std::string> paths;
};

HeldFiles& heldFiles() {
  static HeldFiles* files = new HeldFiles;  // outlives every destructor
  return *files;
}

void removeHeldFiles() {
  HeldFiles& held = heldFiles();
  std::lock_guard lock(held.mutex);
  for (const std::string& path : held.paths) ::unlink(path.c_str());
  held.paths.clear();
}

void noteHeld(const std::string& path) {
  static std::once_flag registered;
  std::call_once(registered, [] { std::at_quick_exit(removeHeldFiles); });
  HeldFiles& held = heldFiles();
  std::lock_guard lock(held.mutex);
  held.paths.push_back(path);
}

void forgetHeld(const std::string& path) {
  HeldFiles& held = heldFiles();
  std::lock_guard lock(held.mutex);
  held.paths.erase(std::remove(held.paths.begin(), held.paths.end(), path), held.paths.end());
}

std::string processName(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(file, name);
  return PrintableText(name);
}

// The process id a lock file names, or 0 when it names none.
pid_t pidIn(int fd) {
  char text[32] = {};
  ssize_t n;
  do {
    n = ::pread(fd, text, sizeof text - 1, 0);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return 0;
  char* end = nullptr;
  const long pid = std::strtol(text, &end, 10);
  while (end != nullptr && (*end == '\n' || *end == ' ')) ++end;
  if (end == text || end == nullptr || *end != '\0' || pid <= 0 || pid > INT_MAX) return 0;
  return static_cast<pid_t>(pid);
}

bool alive(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

enum class Existing { Held, Stale, Gone };

// Looks at a lock file that is there already: held by a live process, or
// stale (and then removed, if it is still the same file).
Existing examine(const std::string& file, std::string* holder) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? Existing::Gone : Existing::Held;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return Existing::Held;  // something odd stands there: leave it and the port alone
  }
  const pid_t pid = pidIn(fd);
  ::close(fd);
  if (pid != 0 && alive(pid)) {
    if (holder != nullptr) {
      const std::string name = processName(pid);
      const std::string id = "process " + std::to_string(pid);
      *holder = id;
      if (!name.empty()) holder->insert(0, "\"" + name + "\" (").append(")");
    }
    return Existing::Held;
  }
  if (pid == 0 && std::time(nullptr) - info.st_mtime < kUnreadableStaleAfterSeconds) return Existing::Held;
  // Removed only when the name still stands for the file read.
  struct stat now {};
  if (::lstat(file.c_str(), &now) == 0 && now.st_dev == info.st_dev && now.st_ino == info.st_ino) {
    ::unlink(file.c_str());
  }
  return Existing::Stale;
}

}  // namespace

LockFolder PortLockFolder() {
  struct stat info {};
  if (::stat(kSystemLockFolder, &info) == 0 && S_ISDIR(info.st_mode) &&
      ::access(kSystemLockFolder, W_OK | X_OK) == 0) {
    return {kSystemLockFolder, {}};
  }
  return RuntimeLockFolder();
}

std::string PortLockFileName(const std::string& devicePath) {
  char resolved[PATH_MAX];
  // Keyed on the device, not on the COM name: two tables may give the same
  // COM name to different devices (and a device two names).
  std::string device = ::realpath(devicePath.c_str(), resolved) != nullptr ? resolved : devicePath;
  if (device.rfind("/dev/", 0) == 0) device.erase(0, 5);
  return "LCK.." + LockFileName(device);
}

PortLock::PortLock(std::string lockFile, dev_t device, ino_t inode)
    : lockFile_(std::move(lockFile)), device_(device), inode_(inode) {
  if (!lockFile_.empty()) noteHeld(lockFile_);
}

PortLock::~PortLock() {
  if (lockFile_.empty()) return;
  forgetHeld(lockFile_);
  struct stat info {};
  if (::lstat(lockFile_.c_str(), &info) == 0 && info.st_dev == device_ && info.st_ino == inode_) {
    ::unlink(lockFile_.c_str());
  }
}

std::unique_ptr<PortLock> PortLock::tryAcquire(const std::string& devicePath, std::string* holder) {
  const LockFolder folder = PortLockFolder();
  if (!folder.refusal.empty() || folder.path.empty()) {
    if (holder != nullptr) holder->clear();
    return std::unique_ptr<PortLock>(new PortLock({}, 0, 0));
  }
  return tryAcquireIn(folder.path, devicePath, holder);
}

std::unique_ptr<PortLock> PortLock::tryAcquireIn(const std::string& folder, const std::string& devicePath,
                                                 std::string* holder) {
  if (holder != nullptr) holder->clear();
  const std::string file = folder + "/" + PortLockFileName(devicePath);
  char pid[16];
  const int length = std::snprintf(pid, sizeof pid, "%10d\n", static_cast<int>(::getpid()));
  // A stale file is replaced; two rounds are enough unless another run keeps
  // taking and dropping the port at the same moment, which counts as held.
  for (int round = 0; round < 3; ++round) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno != EEXIST) return std::unique_ptr<PortLock>(new PortLock({}, 0, 0));  // unguarded, as before
      if (examine(file, holder) == Existing::Held) return nullptr;
      continue;
    }
    // The umask may have taken bits away: other programs read the file.
    ::fchmod(fd, 0644);
    struct stat info {};
    bool written = ::fstat(fd, &info) == 0;
    ssize_t n;
    do {
      n = ::write(fd, pid, static_cast<std::size_t>(length));
    } while (n < 0 && errno == EINTR);
    written = written && n == length;
    ::close(fd);
    if (!written) {
      ::unlink(file.c_str());  // a file without our id would look stale to the next run
      return std::unique_ptr<PortLock>(new PortLock({}, 0, 0));
    }
    return std::unique_ptr<PortLock>(new PortLock(file, info.st_dev, info.st_ino));
  }
  return nullptr;
}

}  // namespace platform
