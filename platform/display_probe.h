// Whether a graphical display can be reached, before a window toolkit tries
// (and aborts the program when it cannot).
#pragma once

#include <string>

namespace platform {

// True when WAYLAND_DISPLAY or DISPLAY names a display server whose socket
// accepts a connection (local X displays ":N" and Wayland sockets; a remote
// X display "host:N" is taken on trust). Otherwise false with the reason.
// Windows always has a display; `why` tells of a session without an
// interactive desktop.
bool displayReachable(std::string* why);

}  // namespace platform
