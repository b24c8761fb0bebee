// Text from outside the program (device names and paths from a table file or
// sysfs, USB strings, other programs' names from /proc) is shown with its
// control characters replaced, so that escape sequences in it cannot drive
// the user's terminal.
#pragma once

#include <string>

namespace platform {

// `text` with every control character (C0, DEL, and the C1 range U+0080 to
// U+009F) and every byte that is not part of valid UTF-8 replaced by '?'.
std::string PrintableText(const std::string& text);

}  // namespace platform
