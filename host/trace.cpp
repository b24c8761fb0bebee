#include "host/trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

#include "host/product_variant.h"

namespace {

constexpr const char* kTraceFile = "QuorTest.txt";

std::atomic<bool> enabled{false};

// The file is opened once, by startTrace, and kept: opening it again by name
// for every write would let someone swap it for a link between two writes.
// Each write goes straight to the kernel, so a trace still survives an abrupt
// end up to its last complete write. The threads' writes take turns.
std::mutex writeMutex;
int traceFd = -1;

void writeAll(const char* data, std::size_t size) {
  while (size > 0 && traceFd >= 0) {
    const ssize_t n = ::write(traceFd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a full disc skips the rest of this write, as a failed open did
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void writeText(const std::string& text) { writeAll(text.data(), text.size()); }

void appendLine(const char* prefix, const char* text) {
  std::lock_guard lock(writeMutex);
  writeText(std::string(prefix) + text + "\r\n");
}

std::tm localNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

// Why a file of that name is not used; empty when it is fit. Only a regular
// file of the user running the program is: a FIFO would hang every write, a
// device or another user's file is no trace of ours.
std::string unfitBecause(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return "cannot be examined";
  if (!S_ISREG(info.st_mode)) return "is not a regular file";
  if (info.st_uid != ::geteuid()) return "belongs to another user";
  return {};
}

void sayNotTraced(const std::string& why) {
  std::fprintf(stderr, "UpdateTool: %s %s; this run is not traced.\n", kTraceFile, why.c_str());
}

}  // namespace

bool startTrace() {
  std::lock_guard lock(writeMutex);
  if (traceFd >= 0) ::close(traceFd);
  traceFd = -1;
  // Never created, never followed through a link, never waited on (a FIFO).
  const int fd = ::open(kTraceFile, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return false;
    struct stat info {};
    if (errno == ELOOP) {
      sayNotTraced("is a symbolic link");
    } else if (::lstat(kTraceFile, &info) == 0 && !S_ISREG(info.st_mode)) {
      sayNotTraced("is not a regular file");  // a FIFO without a reader ends up here
    } else {
      sayNotTraced("cannot be opened");
    }
    return false;
  }
  if (const std::string why = unfitBecause(fd); !why.empty()) {
    ::close(fd);
    sayNotTraced(why);
    return false;
  }
  // Each run overwrites the previous trace; every write then lands at the end.
  if (::ftruncate(fd, 0) != 0 || ::fcntl(fd, F_SETFL, O_APPEND) != 0) {
    ::close(fd);
    sayNotTraced("cannot be written");
    return false;
  }
  traceFd = fd;
  char date[128];
  const std::tm now = localNow();
  if (std::strftime(date, sizeof date, "%A, %B %d,  %Y   %H:%M", &now) == 0) date[0] = '\0';
  writeText(std::string(date) + "\r\n" + productVariant().traceVersionLine);
  enabled.store(true);
  return true;
}

bool traceEnabled() { return enabled.load(std::memory_order_relaxed); }

void traceAppend(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (length > 0) {
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    text.pop_back();
    std::lock_guard lock(writeMutex);
    writeText(text);
  }
  va_end(again);
}

void traceLine(const char* text) { appendLine("", text); }

void traceTimedLine(const char* text) {
  char prefix[32] = "\r\n";
  const std::tm now = localNow();
  if (std::strftime(prefix + 2, sizeof prefix - 2, "%H:%M:%S ", &now) == 0) prefix[2] = '\0';
  appendLine(prefix, text);
}
