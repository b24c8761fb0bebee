#include "platform/display_probe.h"

#include "platform/windows/wide_text.h"

namespace platform {

// A Windows program can always make its window; only a session without an
// interactive desktop (a service, a scheduled task run without logon) shows
// it to nobody, which is worth a word but no refusal.
bool displayReachable(std::string* why) {
  HDESK desktop = ::OpenInputDesktop(0, FALSE, DESKTOP_READOBJECTS);
  if (desktop != nullptr) {
    ::CloseDesktop(desktop);
  } else if (why != nullptr) {
    *why = "this session has no interactive desktop: the window may be seen by nobody";
  }
  return true;
}

}  // namespace platform
