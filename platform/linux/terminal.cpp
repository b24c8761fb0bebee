/*
 * Reads one line from standard input and tells whether standard input or a stream is a terminal.
 */
#include "platform/terminal.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

bool ReadStandardInputLine(std::string* line) {
  line->clear();
  for (;;) {
    char c = 0;
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    // At end of input or on an error, true only for a last line without a newline. Reading byte by
    // byte leaves input after the newline unread.
    if (n <= 0) return !line->empty();
    if (c == '\n') return true;
    *line += c;
  }
}

bool StandardInputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

bool StreamIsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

}  // namespace platform
