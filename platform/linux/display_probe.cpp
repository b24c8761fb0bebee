/*
 * Checks whether a display server answers by connecting to its Unix socket: first the Wayland
 * socket named by WAYLAND_DISPLAY, then the X display named by DISPLAY. socketAccepts does the
 * connecting, and displayReachable fills `why` only when it returns false.
 */
#include "platform/display_probe.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

bool socketAccepts(const std::string& path, bool abstractToo) {
  for (int attempt = 0; attempt < (abstractToo ? 2 : 1); ++attempt) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The X server also listens in the abstract namespace (a leading zero byte).
    const size_t offset = attempt == 1 ? 1 : 0;
    // An abstract name needs one more byte for its leading zero. A name that does not fit is
    // refused rather than cut.
    if (path.size() + offset >= sizeof address.sun_path) {
      ::close(fd);
      return false;
    }
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    // The length covers exactly the name, with no terminating zero. For attempt 1, the zeroed
    // address supplies the leading zero byte.
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
    ::close(fd);
    if (connected) return true;
  }
  return false;
}

}  // namespace

bool displayReachable(std::string* why) {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland != nullptr && *wayland != '\0') {
    std::string path = wayland;
    if (path.front() != '/') {
      const char* runtime = std::getenv("XDG_RUNTIME_DIR");
      // A relative name is looked up in XDG_RUNTIME_DIR; when that variable is unset, "wayland-0"
      // becomes "/wayland-0".
      path = std::string(runtime != nullptr ? runtime : "") + "/" + path;
    }
    if (socketAccepts(path, false)) return true;
  }
  const char* x = std::getenv("DISPLAY");
  if (x != nullptr && *x != '\0') {
    const std::string display = x;
    const size_t colon = display.rfind(':');
    if (colon == std::string::npos) {
      *why = "DISPLAY \"" + display + "\" names no display";
      return false;
    }
    const std::string host = display.substr(0, colon);
    // A named host such as "host:0" cannot be checked through a local socket, so it counts as
    // reachable.
    if (!host.empty() && host != "unix") return true;
    // The display number lies between the colon and the next dot: ":1.0" gives "1", and ":0" gives
    // "0" because find returns npos and substr takes the rest.
    const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
    if (socketAccepts("/tmp/.X11-unix/X" + number, true)) return true;
    *why = "the display " + display + " does not answer";
    return false;
  }
  *why = wayland != nullptr && *wayland != '\0' ? "the Wayland display does not answer"
                                                 : "neither DISPLAY nor WAYLAND_DISPLAY is set";
  return false;
}

}  // namespace platform
