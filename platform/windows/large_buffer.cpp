#include "platform/large_buffer.h"

namespace platform {

// Windows gives large pages only to allocations made for them from the
// start, by users holding the "lock pages in memory" right; there is no
// advice for a buffer that exists already.
void AdviseLargePages(void*, std::size_t) {}

}  // namespace platform
