// Thread priorities of the calling thread. A refusal is ignored by design.
#include "platform/thread_priority.h"

#include "platform/windows/wide_text.h"

namespace platform {

void SetCurrentThreadPriority(ThreadPriority priority) {
  int level = THREAD_PRIORITY_NORMAL;
  switch (priority) {
    case ThreadPriority::Normal: level = THREAD_PRIORITY_NORMAL; break;
    case ThreadPriority::AboveNormal: level = THREAD_PRIORITY_ABOVE_NORMAL; break;
    case ThreadPriority::Highest: level = THREAD_PRIORITY_HIGHEST; break;
  }
  (void)::SetThreadPriority(::GetCurrentThread(), level);
}

}  // namespace platform
