// The system's words for one of its error numbers (errno on Linux, the
// GetLastError value on Windows), for logs and messages.
#pragma once

#include <string>

namespace platform {

std::string SystemErrorText(int error);

}  // namespace platform
