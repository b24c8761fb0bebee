#include "platform/own_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/system_error.h"

namespace platform {

struct OwnFile::SystemHandle {
  int fd;
};

PathKind KindOfPath(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return PathKind::kMissing;
  if (S_ISLNK(info.st_mode)) return PathKind::kLink;
  if (S_ISDIR(info.st_mode)) return PathKind::kFolder;
  if (S_ISREG(info.st_mode)) return PathKind::kRegular;
  return PathKind::kOther;
}

bool FolderOthersMayWrite(const std::string& folder) {
  struct stat info {};
  // A folder that cannot be looked at is treated as one others may write to.
  return ::stat(folder.c_str(), &info) != 0 || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

OwnFile::OwnFile(std::unique_ptr<SystemHandle> handle) : handle_(std::move(handle)) {}

OwnFile::~OwnFile() {
  if (handle_) ::close(handle_->fd);
}

std::unique_ptr<OwnFile> OwnFile::open(const std::string& path, const Options& options, std::string* why) {
  why->clear();
  // Never followed through a link, never waited on (a FIFO).
  const int flags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (options.create ? O_CREAT : 0);
  const int fd = ::open(path.c_str(), flags, options.ownerOnly ? 0600 : 0644);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT && !options.create) return nullptr;
    const PathKind kind = KindOfPath(path);
    if (error == ELOOP || kind == PathKind::kLink) {
      *why = "is a symbolic link";
    } else if (error == ENXIO || error == EISDIR || (kind != PathKind::kMissing && kind != PathKind::kRegular)) {
      *why = "is not a regular file";  // a FIFO without a reader ends up here
    } else {
      *why = "cannot be opened: " + SystemErrorText(error);
    }
    return nullptr;
  }
  auto file = std::make_unique<OwnFile>(std::make_unique<SystemHandle>(SystemHandle{fd}));
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    *why = "cannot be examined";
  } else if (!S_ISREG(info.st_mode)) {
    *why = "is not a regular file";
  } else if (info.st_uid != ::geteuid()) {
    *why = "belongs to another user";
  } else if ((options.truncate && ::ftruncate(fd, 0) != 0) || ::fcntl(fd, F_SETFL, O_APPEND) != 0) {
    // Appending from now on: every write lands at the end, whoever else writes.
    *why = "cannot be written";
  }
  if (!why->empty()) return nullptr;
  return file;
}

bool OwnFile::append(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(handle_->fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::FILE* OwnFile::intoStream(std::unique_ptr<OwnFile> file) {
  if (!file) return nullptr;
  std::FILE* stream = ::fdopen(file->handle_->fd, "a");
  if (stream != nullptr) file->handle_.reset();  // the stream owns the descriptor now
  return stream;
}

}  // namespace platform
