#include "host/trace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>

#include "host/product_variant.h"
#include "platform/own_file.h"
#include "platform/system_time.h"

namespace {

constexpr const char* kTraceFile = "QuorTest.txt";

std::atomic<bool> enabled{false};

// The file is opened once, by startTrace, and kept: opening it again by name
// for every write would let someone swap it for a link between two writes.
// Each write goes straight to the system, so a trace still survives an abrupt
// end up to its last complete write. The threads' writes take turns.
std::mutex writeMutex;
std::unique_ptr<platform::OwnFile> traceFile;

// A full disc skips the rest of this write, as a failed open did.
void writeAll(const char* data, std::size_t size) {
  if (traceFile) traceFile->append(data, size);
}

void writeText(const std::string& text) { writeAll(text.data(), text.size()); }

void appendLine(const char* prefix, const char* text) {
  std::lock_guard lock(writeMutex);
  writeText(std::string(prefix) + text + "\r\n");
}

std::tm localNow() {
  std::tm local{};
  platform::LocalTime(std::time(nullptr), &local);
  return local;
}

void sayNotTraced(const std::string& why) {
  std::fprintf(stderr, "UpdateTool: %s %s; this run is not traced.\n", kTraceFile, why.c_str());
}

}  // namespace

bool startTrace() {
  std::lock_guard lock(writeMutex);
  traceFile.reset();
  // Never created; each run overwrites the previous trace. Only a regular
  // file of the user running the program is used: a FIFO would hang every
  // write, a device or another user's file is no trace of ours.
  std::string why;
  std::unique_ptr<platform::OwnFile> file =
      platform::OwnFile::open(kTraceFile, platform::OwnFile::Options{false, true, false}, &why);
  if (!file) {
    if (!why.empty()) sayNotTraced(why);
    return false;
  }
  traceFile = std::move(file);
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
