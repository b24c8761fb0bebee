/*
 * Finds or creates the per-user lock folder and turns any text into a file name for it.
 * RuntimeLockDirectory picks the folder from the environment and keeps it only when ensureFolder
 * accepts it; LockFileName does not depend on the folder.
 */
#include "platform/runtime_lock_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace platform {
namespace {

// True when the folder was just made, or already exists as a directory owned by this user; lstat
// keeps a symbolic link from counting as a directory.
bool ensureFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) == 0) return true;
  if (errno != EEXIST) return false;
  struct stat info {};
  // In /tmp another user could have made the folder first: only our own will do.
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
}

}  // namespace

std::string RuntimeLockDirectory() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string folder = runtime != nullptr && *runtime != '\0'
                                 ? std::string(runtime) + "/updatetool"
                                 : "/tmp/updatetool-" + std::to_string(::getuid());
  return ensureFolder(folder) ? folder : std::string();
}

std::string LockFileName(const std::string& text) {
  std::string name;
  for (unsigned char c : text) {
    name += std::isalnum(c) || c == '_' || c == '.' ? static_cast<char>(c) : '-';
  }
  while (!name.empty() && name.front() == '-') name.erase(name.begin());
  // Leading dashes are stripped, so "/dev/ttyUSB0" gives "dev-ttyUSB0"; text made only of odd
  // characters, or empty text, gives "-".
  return name.empty() ? "-" : name;
}

}  // namespace platform
