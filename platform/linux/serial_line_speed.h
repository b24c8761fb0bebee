// Line speed of a terminal device in baud, any value (standard or not). Kept
// apart from serial_device.cpp: the kernel's termios2 header cannot share a
// translation unit with <termios.h>.
#pragma once

#include <cstdint>

namespace platform {

// Programs input and output speed; false when the driver refuses.
bool SetLineSpeed(int fd, uint32_t speed);
// The output speed the driver holds, 0 when it cannot be read.
uint32_t GetLineSpeed(int fd);
// Clears stick ("mark/space") parity, which another program may have left
// set; through termios2, since the C library's attribute call checks the
// parity bits a pseudo-terminal drops and would refuse the change there.
bool ClearStickParity(int fd);

}  // namespace platform
