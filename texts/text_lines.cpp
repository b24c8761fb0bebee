/*
 * Holds the loaded lines and the code page they were converted with under one mutex, so a
 * replacement changes both together. The code page for the next conversion is a separate relaxed
 * atomic.
 */
#include <atomic>
#include <mutex>
#include <utility>

#include "texts/text_line_store.h"

namespace {

// Until the start language sets it, tables convert with the Western code page.
constexpr int kInitialCodePage = 1252;

std::mutex linesMutex;
TextLines lines;
int linesCodePage = kInitialCodePage;
std::atomic<int> currentCodePage{kInitialCodePage};

}  // namespace

std::string textLine(int n) {
  if (n < 1 || n > kTextLineCount) return {};
  std::lock_guard lock(linesMutex);
  return lines[n - 1];
}

void replaceTextLines(TextLines newLines, int codePage) {
  std::lock_guard lock(linesMutex);
  // The old lines move into newLines and are freed when the parameter is destroyed, after the lock
  // is released.
  lines.swap(newLines);
  linesCodePage = codePage;
}

int textLinesCodePage() {
  std::lock_guard lock(linesMutex);
  return linesCodePage;
}

int codePage() { return currentCodePage.load(std::memory_order_relaxed); }

void setCodePage(int codePage) { currentCodePage.store(codePage, std::memory_order_relaxed); }
