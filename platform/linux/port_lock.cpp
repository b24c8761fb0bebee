#include "platform/port_lock.h"
#include "platform/linux/lock_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <vector>

#include "platform/printable_text.h"
#include "platform/program_end.h"

namespace platform {
namespace {

constexpr const char* kSystemLockFolder = "/run/lock";
// A lock file without a readable process id is taken for one another program
// is writing right now, unless it is older than this.
constexpr std::time_t kUnreadableStaleAfterSeconds = 10;
// A stale file is replaced; a few rounds are enough unless other runs keep
// taking and dropping the port at the same moment, which counts as held.
constexpr int kTakeOverRounds = 3;

struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileId&) const = default;
};

FileId idOf(const struct stat& info) { return {info.st_dev, info.st_ino}; }

// The name still stands for that very file (not a link, not a newer file).
bool nameStandsFor(const std::string& path, const FileId& id) {
  struct stat now {};
  return ::lstat(path.c_str(), &now) == 0 && idOf(now) == id;
}

// The lock files this process holds, removed at every end of the program:
// exit(), and the ending-signal paths, which run no destructors.
struct HeldFiles {
  std::mutex mutex;
  std::vector<std::pair<std::string, FileId>> files;
  bool ending = false;  // removed for the program's end: no further name may appear
};

HeldFiles& heldFiles() {
  static HeldFiles* files = new HeldFiles;  // outlives every destructor
  return *files;
}

void removeHeldFiles() {
  HeldFiles& held = heldFiles();
  std::lock_guard lock(held.mutex);
  for (const auto& [path, id] : held.files) {
    if (nameStandsFor(path, id)) ::unlink(path.c_str());
  }
  held.files.clear();
  held.ending = true;
}

// Runs `makeName(files)`, which makes a name appear for a file it notes in
// `files` (or has noted), where the end-of-program removal cannot come between:
// an ending signal on another thread finds the name noted, or it comes first
// and the name never appears.
template <typename MakeName>
bool makeHeldName(MakeName&& makeName) {
  static std::once_flag registered;
  std::call_once(registered, [] { AtProgramEnd(removeHeldFiles); });
  HeldFiles& held = heldFiles();
  std::lock_guard lock(held.mutex);
  if (held.ending) {
    errno = ECANCELED;
    return false;
  }
  return makeName(held.files);
}

void forgetHeld(const std::string& path, const FileId& id) {
  HeldFiles& held = heldFiles();
  std::lock_guard lock(held.mutex);
  std::erase_if(held.files, [&](const auto& file) { return file.first == path && file.second == id; });
}

std::string processName(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(file, name);
  return PrintableText(name);
}

// The process id a lock file names, or 0 when it names none. The convention's
// first number is the id, whatever follows it: "%10d\n", or "%10d name user\n"
// as terminal programs write it.
pid_t pidIn(int fd) {
  char text[64] = {};
  ssize_t n;
  do {
    n = ::pread(fd, text, sizeof text - 1, 0);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return 0;
  const char* start = text;
  while (*start == ' ' || *start == '\t') ++start;
  if (!std::isdigit(static_cast<unsigned char>(*start))) return 0;
  char* end = nullptr;
  errno = 0;
  const long pid = std::strtol(start, &end, 10);
  if (errno != 0 || pid <= 0 || pid > INT_MAX) return 0;
  // The number must stand alone: "123abc" names nobody.
  if (*end != '\0' && *end != '\n' && *end != ' ' && *end != '\t') return 0;
  return static_cast<pid_t>(pid);
}

bool alive(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

void noteHolder(pid_t pid, PortHolder* holder) {
  if (holder == nullptr) return;
  holder->processId = pid;
  holder->processName = pid > 0 ? processName(pid) : std::string();
}

int openNoFollow(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool writeAll(int fd, const char* data, std::size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(fd, data, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

// This run's lock file, complete (process id written, flock taken) before it
// appears under the convention's name, so no other run ever reads it half-made.
struct Candidate {
  std::string path;
  int fd = -1;
  FileId id;
};

bool makeCandidate(const std::string& lockFile, Candidate* candidate) {
  candidate->path = lockFile + ".new." + std::to_string(::getpid());
  ::unlink(candidate->path.c_str());  // left by a process of ours that had this id before
  int fd = -1;
  struct stat info {};
  // Known to the end-of-program handlers as it appears, under both names: an
  // ending signal at any moment leaves nothing behind.
  const bool made = makeHeldName([&](auto& files) {
    fd = openNoFollow(candidate->path, O_RDWR | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return false;
    if (::fstat(fd, &info) != 0) {
      ::close(fd);
      ::unlink(candidate->path.c_str());
      return false;
    }
    files.emplace_back(candidate->path, idOf(info));
    files.emplace_back(lockFile, idOf(info));
    return true;
  });
  if (!made) return false;
  // The umask may have taken bits away: other programs read the file.
  ::fchmod(fd, 0644);
  char pid[16];
  const int length = std::snprintf(pid, sizeof pid, "%10d\n", static_cast<int>(::getpid()));
  // Held by this process for as long as the lock lives: a run that cannot
  // take it knows a live run has the file, whatever its process id says.
  if (!writeAll(fd, pid, static_cast<std::size_t>(length)) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    ::unlink(candidate->path.c_str());
    forgetHeld(candidate->path, idOf(info));
    forgetHeld(lockFile, idOf(info));
    return false;
  }
  candidate->fd = fd;
  candidate->id = idOf(info);
  return true;
}

// The candidate goes: this run does not hold the port.
void dropCandidate(const std::string& lockFile, const Candidate& candidate) {
  ::unlink(candidate.path.c_str());
  ::close(candidate.fd);
  forgetHeld(candidate.path, candidate.id);
  forgetHeld(lockFile, candidate.id);
}

enum class Existing {
  Held,     // a live process has it, or something odd stands there: leave it and the port alone
  Gone,     // nothing stands there now: try again
  Replaced  // it was stale and the candidate took its place
};

// Looks at the lock file that stands there already and, when it is stale,
// puts the candidate in its place. Another UpdateTool run that found the same
// stale file waits for its flock, which this run holds until the replacement
// is done, and then finds the name standing for another file.
Existing examineAndTakeOver(const std::string& lockFile, const Candidate& candidate, PortHolder* holder) {
  const int fd = openNoFollow(lockFile, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? Existing::Gone : Existing::Held;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return Existing::Held;
  }
  const pid_t pid = pidIn(fd);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // A live run holds it (perhaps from another pid namespace).
    ::close(fd);
    noteHolder(pid, holder);
    return Existing::Held;
  }
  Existing verdict = Existing::Held;
  if (pid != 0 && alive(pid)) {
    noteHolder(pid, holder);
  } else if (pid == 0 && std::time(nullptr) - info.st_mtime < kUnreadableStaleAfterSeconds) {
    noteHolder(0, holder);
  } else if (!nameStandsFor(lockFile, idOf(info))) {
    verdict = Existing::Gone;  // replaced meanwhile: look again
  } else {
    const bool renamed =
        makeHeldName([&](auto&) { return ::rename(candidate.path.c_str(), lockFile.c_str()) == 0; });
    verdict = renamed ? Existing::Replaced : Existing::Held;
  }
  ::close(fd);
  return verdict;
}

}  // namespace

struct PortLock::Held {
  std::string path;
  int fd = -1;
  FileId id;
};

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

PortLock::PortLock(std::unique_ptr<Held> held) : held_(std::move(held)) {
  if (held_) systemName_ = held_->path;
}

PortLock::~PortLock() {
  if (!held_) return;
  // Removed before the flock goes, and only while the name stands for our
  // file; forgotten only once gone, so that an end coming between removes it.
  if (nameStandsFor(held_->path, held_->id)) ::unlink(held_->path.c_str());
  forgetHeld(held_->path, held_->id);
  ::close(held_->fd);
}

std::string PortLockRefusal() {
  const LockFolder folder = PortLockFolder();
  if (!folder.refusal.empty()) return folder.refusal + ".";
  if (folder.path.empty()) return "no folder for lock files can be made here (/run/lock is not writable).";
  return {};
}

std::unique_ptr<PortLock> PortLock::tryAcquire(const std::string& devicePath, PortHolder* holder) {
  const LockFolder folder = PortLockFolder();
  if (!folder.refusal.empty() || folder.path.empty()) {
    if (holder != nullptr) *holder = {};
    return std::make_unique<PortLock>(nullptr);
  }
  return AcquirePortLockIn(folder.path, devicePath, holder);
}

std::unique_ptr<PortLock> AcquirePortLockIn(const std::string& folder, const std::string& devicePath,
                                            PortHolder* holder) {
  if (holder != nullptr) *holder = {};
  const std::string lockFile = folder + "/" + PortLockFileName(devicePath);
  Candidate candidate;
  if (!makeCandidate(lockFile, &candidate)) {
    return std::make_unique<PortLock>(nullptr);  // unguarded, as without lock files
  }
  auto held = std::make_unique<PortLock::Held>(PortLock::Held{lockFile, candidate.fd, candidate.id});
  bool linksWork = true;
  for (int round = 0; round < kTakeOverRounds && linksWork; ++round) {
    // A link never replaces: it appears only where no file stands.
    if (makeHeldName([&](auto&) { return ::link(candidate.path.c_str(), lockFile.c_str()) == 0; })) {
      ::unlink(candidate.path.c_str());
      forgetHeld(candidate.path, candidate.id);
      return std::make_unique<PortLock>(std::move(held));
    }
    if (errno != EEXIST) {
      linksWork = false;
      break;
    }
    const Existing existing = examineAndTakeOver(lockFile, candidate, holder);
    if (existing == Existing::Held) {
      dropCandidate(lockFile, candidate);
      return nullptr;
    }
    // Renamed into place: ours, unless another program put a file there since.
    if (existing == Existing::Replaced) {
      forgetHeld(candidate.path, candidate.id);
      if (nameStandsFor(lockFile, candidate.id)) return std::make_unique<PortLock>(std::move(held));
      dropCandidate(lockFile, candidate);
      return nullptr;
    }
  }
  dropCandidate(lockFile, candidate);
  // A folder that takes no links (or no more files) cannot guard the port:
  // used unguarded, as without lock files. Otherwise others kept taking it.
  if (!linksWork) return std::make_unique<PortLock>(nullptr);
  return nullptr;
}

}  // namespace platform
