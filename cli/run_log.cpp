#include "cli/run_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::string runLogRefusal(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return {};  // created at the end of the run
  if (S_ISLNK(info.st_mode)) return "--log " + path + " is a symbolic link; name the file itself";
  if (S_ISDIR(info.st_mode)) return "--log " + path + " is a folder; name a file in it";
  if (!S_ISREG(info.st_mode)) return "--log " + path + " is not a plain file";
  return {};
}

bool appendRunLogLine(const std::string& path, const std::string& line, std::string* error) {
  // O_NOFOLLOW: a link put in the file's place since the start is refused too.
  // O_NONBLOCK: a FIFO put there cannot hold the end of the run (a plain file
  // ignores the flag).
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) {
    // ENXIO: a FIFO nobody reads.
    *error = errno == ENXIO ? "--log " + path + " is not a plain file"
                            : "cannot open --log " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    *error = "--log " + path + " is not a plain file";
    return false;
  }
  // One write: with O_APPEND the kernel places the whole line at the end, so
  // lines of runs writing at the same moment neither tear nor overwrite.
  const std::string whole = line + "\n";
  const ssize_t written = ::write(fd, whole.data(), whole.size());
  const int writeErrno = errno;
  ::close(fd);
  if (written != static_cast<ssize_t>(whole.size())) {
    *error = "cannot write --log " + path + ": " + (written < 0 ? std::strerror(writeErrno) : "short write");
    return false;
  }
  return true;
}
