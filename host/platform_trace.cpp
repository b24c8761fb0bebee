#include "host/platform_trace.h"

#include <sys/utsname.h>

#include <cstdio>

#include "host/trace.h"

namespace {

// The platform identifier of the family whose version numbers the line
// carries: the kernel's major and minor, like an NT-family system's.
constexpr int kPlatformId = 2;

}  // namespace

void tracePlatformVersion() {
  utsname system{};
  int major = 0;
  int minor = 0;
  const bool known = uname(&system) == 0;
  if (known) std::sscanf(system.release, "%d.%d", &major, &minor);
  char text[512];
  std::snprintf(text, sizeof text, "OS Version: \t%d.%d\r\n\t\tPlatformID: %d\r\n\t\tCSDVersion: %s", major, minor,
                kPlatformId, known ? system.release : "");
  traceLine(text);
  traceLine("OS: Linux");
}
