// The AT identification probe: does a supported phone answer on this port in
// its normal mode? Opens the device itself, not through the library.
#pragma once

#include <cstdint>

// How the phone that answered was reached.
enum class ProbedMode {
  kAtCommands,  // its AT answer named the maker and a supported model
  kBfb,         // silent to AT commands, it answered the BFB ping: its identity is still to be read
};

// Remembers port and speed in portIndex and updateSpeed, then probes. True
// when the answer names the maker and a supported model, or when a port that
// stays silent to the AT request holds a phone answering in BFB mode
// (`mode` says which).
bool ProbePhone(int port, uint32_t speed, ProbedMode* mode = nullptr);
