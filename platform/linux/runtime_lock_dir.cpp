/*
 * Gives the program one private folder per user. mkdir and lstat check that the folder exists, is
 * really a directory, belongs to the user and is closed to group and others. A refusal carries the
 * reason; the path stays set.
 */
#include "platform/linux/runtime_lock_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace platform {

LockFolder CheckedPrivateFolder(const std::string& path) {
  // An existing entry is accepted here and judged by the checks below. Any other mkdir failure
  // yields an empty path.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat info {};
  // lstat does not follow a symbolic link, so a link reports "is not a folder".
  if (::lstat(path.c_str(), &info) != 0) return {};
  std::string why;
  if (!S_ISDIR(info.st_mode)) {
    why = "is not a folder";
  } else if (info.st_uid != ::geteuid()) {
    why = "belongs to another user";
  } else if ((info.st_mode & 077) != 0) {
    why = "is open to other users";
  }
  if (!why.empty()) return {path, "the lock folder " + path + " " + why + "; remove it and start again"};
  return {path, {}};
}

LockFolder RuntimeLockFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return CheckedPrivateFolder(runtime != nullptr && *runtime != '\0'
                                  ? std::string(runtime) + "/updatetool"
                                  : "/tmp/updatetool-" + std::to_string(::geteuid()));
}

std::string RuntimeLockDirectory() {
  const LockFolder folder = RuntimeLockFolder();
  // Callers of this form cannot tell a refused folder from a missing one.
  return folder.refusal.empty() ? folder.path : std::string();
}

std::string LockFileName(const std::string& text) {
  std::string name;
  for (unsigned char c : text) {
    name += std::isalnum(c) || c == '_' || c == '.' ? static_cast<char>(c) : '-';
  }
  while (!name.empty() && name.front() == '-') name.erase(name.begin());
  return name.empty() ? "-" : name;
}

}  // namespace platform
