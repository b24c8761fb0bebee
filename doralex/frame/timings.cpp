// The library's waits, shared by every thread of the library.
#include <mutex>

#include "doralex/doralex.h"

namespace dlx {
namespace {

std::mutex timingsMutex;
LibraryTimings timings;

}  // namespace

void SetLibraryTimings(const LibraryTimings& next) {
  std::lock_guard<std::mutex> lock(timingsMutex);
  timings = next;
}

LibraryTimings GetLibraryTimings() {
  std::lock_guard<std::mutex> lock(timingsMutex);
  return timings;
}

}  // namespace dlx
