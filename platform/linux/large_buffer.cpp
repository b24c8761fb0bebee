#include "platform/large_buffer.h"

#include <sys/mman.h>

#include <cstdint>

namespace platform {
namespace {
constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
}

void AdviseLargePages(void* buffer, std::size_t bytes) {
  if (bytes < 2 * kHugePage) return;
  // The whole huge pages inside the buffer, nothing beyond it.
  const uintptr_t start = (reinterpret_cast<uintptr_t>(buffer) + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(buffer) + bytes) & ~(kHugePage - 1);
  if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

}  // namespace platform
