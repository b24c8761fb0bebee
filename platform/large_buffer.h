// Advice for large buffers read through once (the payload): where the system
// can back them with large pages, fewer page faults and TLB misses.
#pragma once

#include <cstddef>

namespace platform {

// `buffer` holds `bytes`; advice only, nothing changes for the caller.
void AdviseLargePages(void* buffer, std::size_t bytes);

}  // namespace platform
