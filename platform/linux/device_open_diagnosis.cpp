/*
 * Explains in one sentence why a serial device cannot be opened or locked. describeOpenFailure
 * tries the open itself and sorts the error it gets. Permission errors go to describePermission,
 * which chooses its advice by comparing the device's group with the user's groups in the database
 * and with this login's groups. A busy device goes to describeBusy, which names the holders: first
 * the flock holders in /proc/locks, otherwise every process found with a descriptor on the node.
 */
#include "platform/device_open_diagnosis.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/printable_text.h"

namespace platform {
namespace {

std::string systemReason(int error) { return std::strerror(error); }

std::string groupName(gid_t gid) {
  // 16384 bytes are taken to be enough for the entry's strings. When the lookup fails or finds
  // nothing, the numeric gid is returned instead.
  std::vector<char> buffer(16384);
  group entry{};
  group* found = nullptr;
  if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    return found->gr_name;
  }
  return std::to_string(gid);
}

struct User {
  std::string name;
  gid_t primaryGroup = 0;
  bool known = false;
};

User currentUser() {
  User user;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // Without a password entry, the name falls back to $USER and then to the numeric uid. known
  // stays false in that case, so userIsMemberOf answers false.
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr) {
    user.name = found->pw_name;
    user.primaryGroup = found->pw_gid;
    user.known = true;
  } else if (const char* name = std::getenv("USER")) {
    user.name = name;
  } else {
    user.name = std::to_string(geteuid());
  }
  return user;
}

// The groups this process runs with (fixed at login).
bool sessionHasGroup(gid_t gid) {
  if (getegid() == gid) return true;
  // The first call, with size 0, only counts the groups. The second call fills them in, and its
  // own count is the one used.
  int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  count = getgroups(count, groups.data());
  return count > 0 &&
         std::find(groups.begin(), groups.begin() + count, gid) != groups.begin() + count;
}

// The groups the user belongs to now, according to the group database.
bool userIsMemberOf(const User& user, gid_t gid) {
  if (!user.known) return false;
  int count = 64;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  // getgrouplist returns -1 when 64 slots are too few and sets count to the number needed. The
  // buffer is grown once and the call repeated.
  if (getgrouplist(user.name.c_str(), user.primaryGroup, groups.data(), &count) < 0) {
    groups.resize(static_cast<std::size_t>(count));
    if (getgrouplist(user.name.c_str(), user.primaryGroup, groups.data(), &count) < 0) return false;
  }
  return std::find(groups.begin(), groups.begin() + count, gid) != groups.begin() + count;
}

std::string describePermission(const std::string& path, int error) {
  std::string text = path + ": " + systemReason(error) + ".";
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return text;
  const std::string group = groupName(info.st_gid);
  const User user = currentUser();
  const bool groupMayUse = (info.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
  // Group 0, or a group that lacks either the read bit or the write bit (mode 0640, for example),
  // means joining the group would not help.
  if (info.st_gid == 0 || !groupMayUse) {
    return text + " Not even its group \"" + group +
           "\" may read and write it: the administrator has to grant access to the device.";
  }
  // The user is a member in the database but not in this process's groups, so the user joined
  // after logging in and only a new login helps.
  if (userIsMemberOf(user, info.st_gid) && !sessionHasGroup(info.st_gid)) {
    return text + " The device belongs to the group \"" + group + "\", which the user \"" +
           user.name + "\" joined after this login: log in again.";
  }
  return text + " The device belongs to the group \"" + group +
         "\": add your user to it with \"sudo usermod -aG " + group + " " + user.name +
         "\", then log in again.";
}

std::string processName(const std::string& pid) {
  std::ifstream file("/proc/" + pid + "/comm");
  std::string name;
  std::getline(file, name);
  return PrintableText(name);
}

std::string holderName(const std::string& pid) {
  if (pid == std::to_string(getpid())) return "this program (process " + pid + ")";
  // Appended piece by piece: GCC 12 sees a false overlap in "\"" + name (-Wrestrict).
  std::string text = "\"";
  text.append(processName(pid)).append("\" (process ").append(pid).append(")");
  return text;
}

// Processes holding the device's lock, from the kernel's list of file locks
// ("1: FLOCK  ADVISORY  WRITE 4711 00:18:3 0 EOF": pid, then the file system's
// major:minor in hex and the inode).
std::vector<std::string> lockHoldersOf(const struct stat& device) {
  std::vector<std::string> holders;
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, advisory, access, pid, where;
    // Lines with fewer than six fields are skipped. For the example line, kind is FLOCK, pid is
    // 4711 and where is 00:18:3.
    if (!(fields >> number >> kind >> advisory >> access >> pid >> where)) continue;
    if (kind != "FLOCK") continue;  // also skips waiters ("1: -> FLOCK ...")
    unsigned major = 0, minor = 0;
    unsigned long inode = 0;
    // Major and minor are parsed as hex and the inode as decimal, so 00:18:3 gives 0, 24 and 3.
    // These are compared with the file system that holds the node (st_dev), not with the device
    // itself.
    if (std::sscanf(where.c_str(), "%x:%x:%lu", &major, &minor, &inode) != 3) continue;
    if (major == ::major(device.st_dev) && minor == ::minor(device.st_dev) &&
        inode == device.st_ino && pid.find_first_not_of("0123456789") == std::string::npos) {
      holders.push_back(holderName(pid));
    }
  }
  return holders;
}

// Other processes with a descriptor on the device, as far as /proc lets us see
// (another user's descriptors are hidden from an ordinary user): the holders
// of a device that keeps other openers out without a lock.
std::vector<std::string> openersOf(const std::string& path) {
  std::vector<std::string> holders;
  char resolved[PATH_MAX];
  // Descriptor links point at resolved paths, so the target is resolved the same way. When it
  // cannot be resolved, the path is compared as given.
  const std::string target = realpath(path.c_str(), resolved) != nullptr ? resolved : path;
  const std::string self = std::to_string(getpid());
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return holders;
  while (dirent* process = readdir(proc)) {
    const std::string pid = process->d_name;
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    // This process is skipped because describeOpenFailure still has the device open when it asks
    // for the holders.
    if (pid == self) continue;
    const std::string fdFolder = "/proc/" + pid + "/fd";
    DIR* fds = opendir(fdFolder.c_str());
    if (fds == nullptr) continue;
    bool holds = false;
    while (dirent* fd = readdir(fds)) {
      // Skips the "." and ".." entries.
      if (fd->d_name[0] == '.') continue;
      char link[PATH_MAX];
      const std::string fdPath = fdFolder + "/" + fd->d_name;
      const ssize_t n = readlink(fdPath.c_str(), link, sizeof link - 1);
      if (n <= 0) continue;
      link[n] = '\0';
      // One matching descriptor is enough to list the process, and it is listed once.
      if (target == link) {
        holds = true;
        break;
      }
    }
    closedir(fds);
    if (holds) holders.push_back(holderName(pid));
  }
  closedir(proc);
  return holders;
}

std::vector<std::string> holdersOf(const std::string& path) {
  struct stat device {};
  // Flock holders come first. Only when no flock is found, or the node cannot be looked at, are
  // the descriptors of all processes searched.
  if (stat(path.c_str(), &device) == 0) {
    std::vector<std::string> holders = lockHoldersOf(device);
    if (!holders.empty()) return holders;
  }
  return openersOf(path);
}

std::string describeBusy(const std::string& path, int error) {
  std::string text = path + ": " + systemReason(error) + ".";
  const std::vector<std::string> holders = holdersOf(path);
  if (holders.empty()) return text + " Another program holds the device; close it and try again.";
  text += " The device is in use by ";
  for (std::size_t i = 0; i < holders.size(); ++i) {
    if (i > 0) text += ", ";
    text += holders[i];
  }
  return text + "; close it and try again.";
}

}  // namespace

std::string describeOpenFailure(const std::string& path) {
  // Opened read-write, without becoming the controlling terminal; O_NONBLOCK keeps the open from
  // waiting on the line.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (error == EACCES || error == EPERM) return describePermission(path, error);
    if (error == EBUSY) return describeBusy(path, error);
    return path + ": " + systemReason(error) + ".";
  }
  std::string text;
  if (!isatty(fd)) {
    text = path + ": not a serial device.";
  } else if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    text =
        error == EWOULDBLOCK ? describeBusy(path, EBUSY) : path + ": " + systemReason(error) + ".";
  }
  ::close(fd);
  // The text stays empty when the device opened, is a terminal and its flock was free: there is no
  // failure to explain.
  return text;
}

}  // namespace platform
