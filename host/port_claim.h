// The one-run-per-port rule (the run locks of platform/port_lock.h): a run
// started for one port holds that port from its start to its end; a search
// passes over a port another run holds, and holds the port being probed until
// it moves on or the update on it ends.
#pragma once

#include <string>

#include "platform/port_lock.h"

// Why the run locks cannot be trusted here (their folder is another user's or
// open to others), as a line for the user; empty when they can. A front end
// that gets a reason ends with kExitLockFolder before touching a port.
std::string portLockRefusal();

// Who holds a port, for the user: "another UpdateTool run (process 812)" when
// it is one, else the holder by its own name ("\"minicom\" (process 640)").
std::string describePortHolder(const platform::PortHolder& holder);

// The run's own port (--port): takes its lock for the rest of the run. False
// when another run or program holds it (`holder` says who, when known).
bool holdPortForRun(int port, const std::string& devicePath, platform::PortHolder* holder);

// True when `port` (0..11) may be probed: the run's own port, or its run lock
// is now ours (or lock files cannot be used here). Lets go of the port
// claimed before.
bool claimPortForSearch(int port);

// Lets go of the port the search claimed.
void releasePortClaim();
