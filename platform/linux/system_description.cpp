/*
 * Names the system "Linux" and adds the kernel release and its major and minor numbers when uname
 * succeeds.
 */
#include "platform/system_description.h"

#include <sys/utsname.h>

#include <cstdio>

namespace platform {

SystemDescription DescribeSystem() {
  SystemDescription system;
  system.name = "Linux";
  utsname names{};
  if (::uname(&names) != 0) return system;
  system.release = names.release;
  // For "6.8.0-45-generic" this gives major 6 and minor 8; unparsed fields keep their defaults.
  std::sscanf(names.release, "%d.%d", &system.major, &system.minor);
  return system;
}

}  // namespace platform
