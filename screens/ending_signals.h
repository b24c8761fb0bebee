// What a window does with an ending signal (Ctrl-C, Ctrl-\, a closed
// terminal, a kill; on Windows the console's events): judged on the window's
// thread by the same rules as the terminal program's.
#pragma once

#include <optional>

namespace screens {

// The status to end with now, or nothing: the phone is being changed and the
// signal is refused (said once on standard error, where the signal came from).
std::optional<int> windowEndingStatus(int signal);

// A signal while there is no window (yet, or any more): nothing of the
// phone's is at stake, and the program ends at once with the signal's status.
[[noreturn]] void endWithoutWindow();

}  // namespace screens
