// Why a serial device cannot be opened, told so that the user can act on it:
// the system's reason, and for a device the user may not open the group to
// join, or for a device in use the program that holds it.
#pragma once

#include <string>

namespace platform {

// Looks at the device again (opens it briefly, tries its lock, and reads /proc
// for the holder) and returns one or two sentences without a line end, e.g.
//   /dev/ttyUSB0: Permission denied. The device belongs to the group "dialout":
//   add your user to it with "sudo usermod -aG dialout alice", then log in again.
// Empty when the device opens and locks now (the failure has passed).
std::string describeOpenFailure(const std::string& path);

}  // namespace platform
