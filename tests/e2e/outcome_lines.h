// What the owner reads at the end of a run: English text lines, and the error
// line that belongs to the latest library error the trace names.
#pragma once

#include <string>

namespace e2e {

std::string English(int line);
// Empty when the trace names no library error or the code has no text.
std::string ErrorLineOfTracedError(const std::string& trace);
// The code of the latest library error the trace names; 0 when it names none.
unsigned LatestTracedErrorCode(const std::string& trace);

}  // namespace e2e
