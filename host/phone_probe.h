// The AT identification probe: does a supported phone answer on this port in
// its normal mode? Opens the device itself, not through the library.
#pragma once

#include <cstdint>

// Remembers port and speed in portIndex and updateSpeed, then probes. True
// when the answer names the maker and a supported model.
bool ProbePhone(int port, uint32_t speed);
