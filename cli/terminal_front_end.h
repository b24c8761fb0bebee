// The terminal front end: the same host threads and steps as the window,
// printed, with questions asked on standard input.
#pragma once

#include "cli/cli_options.h"

// Runs one update; returns the exit status (host/run_status.h).
int runTerminalFrontEnd(const CliOptions& options);
