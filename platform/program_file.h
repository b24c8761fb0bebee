// The program's own file, as the system started it: where the appended
// payload is read from.
#pragma once

#include <string>

namespace platform {

// The full path (UTF-8) of the running program's file; empty when the
// system cannot tell.
std::string OwnProgramFile();

}  // namespace platform
