#include "platform/terminal.h"

#include <io.h>

#include "platform/windows/wide_text.h"

namespace platform {
namespace {

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

// A console gives what was typed as UTF-16, one character per call so that
// nothing of a following line is taken from the console's line buffer.
bool readConsoleLine(HANDLE input, std::string* line) {
  std::wstring typed;
  for (;;) {
    wchar_t c = 0;
    DWORD count = 0;
    if (!::ReadConsoleW(input, &c, 1, &count, nullptr)) {
      // Ctrl-C at the prompt ends the read; the ending-signal watcher decides
      // what becomes of the program, and the prompt waits on until then.
      if (::GetLastError() == ERROR_OPERATION_ABORTED) continue;
      break;
    }
    if (count == 0) {
      if (::GetLastError() == ERROR_OPERATION_ABORTED) continue;
      break;
    }
    if (c == L'\n') {
      if (!typed.empty() && typed.back() == L'\r') typed.pop_back();
      *line = Utf8(typed);
      return true;
    }
    typed += c;
  }
  *line = Utf8(typed);
  return !line->empty();
}

bool readFileLine(HANDLE input, std::string* line) {
  for (;;) {
    char c = 0;
    DWORD count = 0;
    if (!::ReadFile(input, &c, 1, &count, nullptr) || count == 0) return !line->empty();
    if (c == '\n') {
      if (!line->empty() && line->back() == '\r') line->pop_back();  // the line end is CR LF here
      return true;
    }
    *line += c;
  }
}

}  // namespace

bool ReadStandardInputLine(std::string* line) {
  line->clear();
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE) return false;
  if (!isConsole(input)) return readFileLine(input, line);
  const bool read = readConsoleLine(input, line);
  // Ctrl-Z at the start of a line is the console's end of input.
  if (read && *line == "\x1a") {
    line->clear();
    return false;
  }
  return read;
}

bool StandardInputIsTerminal() { return isConsole(::GetStdHandle(STD_INPUT_HANDLE)); }

bool StreamIsTerminal(std::FILE* stream) {
  const int descriptor = ::_fileno(stream);
  if (descriptor < 0) return false;
  return isConsole(reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor)));
}

}  // namespace platform
