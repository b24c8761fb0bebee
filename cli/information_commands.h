// The terminal front end's printing commands: --list-ports and --info, as
// text or (with --json) as one JSON object on standard output.
#pragma once

#include <cstdio>

// Exit status 0.
int printPortList(bool json, std::FILE* out);

// Exit status 0, or the initialisation's status for the same failure (11, 12, 16).
int printCarriedSoftware(bool json, std::FILE* out);
