/*
 * Stores the host's three callbacks as atomic function pointers for reading from any thread. Each
 * report does nothing while its pointer is null.
 */
#include "texts/text_reports.h"

#include <atomic>

namespace {

// Set at start and read from the host's threads.
std::atomic<bool (*)()> traceEnabledFunction{nullptr};
std::atomic<void (*)(const char*)> traceLineFunction{nullptr};
std::atomic<void (*)(const std::string&, const std::string&)> errorLinesFunction{nullptr};

}  // namespace

void setTextReports(const TextReports& reports) {
  // traceLine is stored before traceEnabled, so a reader that acquires the new enabled function
  // also sees the writer stored with it.
  traceLineFunction.store(reports.traceLine, std::memory_order_release);
  traceEnabledFunction.store(reports.traceEnabled, std::memory_order_release);
  errorLinesFunction.store(reports.showErrorLines, std::memory_order_release);
}

bool textTraceEnabled() {
  bool (*const enabled)() = traceEnabledFunction.load(std::memory_order_acquire);
  // Both pointers must be set, so textTraceLine never calls a null writer.
  return enabled != nullptr && traceLineFunction.load(std::memory_order_acquire) != nullptr && enabled();
}

void textTraceLine(const std::string& text) {
  if (textTraceEnabled()) traceLineFunction.load(std::memory_order_acquire)(text.c_str());
}

void showTextErrorLines(const std::string& line1, const std::string& line2) {
  auto* const show = errorLinesFunction.load(std::memory_order_acquire);
  if (show != nullptr) show(line1, line2);
}
