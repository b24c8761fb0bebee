// What has to happen at every end of the program, however it ends: a return
// from main() or exit(), and the ending-signal paths, which end at once
// without running destructors or waiting for threads that may be probing a
// port (the system closes the ports; these handlers do the rest).
#pragma once

namespace platform {

// Registers `handler` to run once at the end of the program.
void AtProgramEnd(void (*handler)());

// Runs the handlers (the last registered first), then ends the process with
// `status` at once.
[[noreturn]] void EndProgramNow(int status);

}  // namespace platform
