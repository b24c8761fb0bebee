#include "platform/system_error.h"

#include <cstring>

namespace platform {

std::string SystemErrorText(int error) {
  char text[128] = "";
  // The GNU strerror_r: the text may be a static one rather than the buffer.
  return ::strerror_r(error, text, sizeof text);
}

}  // namespace platform
