#include "host/platform_trace.h"

#include <cstdio>

#include "host/trace.h"
#include "platform/system_description.h"

namespace {

// The platform identifier of the family whose version numbers the line
// carries: an NT-family system's (on Linux the kernel's major and minor).
constexpr int kPlatformId = 2;

}  // namespace

void tracePlatformVersion() {
  const platform::SystemDescription system = platform::DescribeSystem();
  char text[512];
  std::snprintf(text, sizeof text, "OS Version: \t%d.%d\r\n\t\tPlatformID: %d\r\n\t\tCSDVersion: %s", system.major,
                system.minor, kPlatformId, system.release.c_str());
  traceLine(text);
  traceLine(("OS: " + system.name).c_str());
}
