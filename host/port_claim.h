// The search's share of the one-run-per-port rule: a port another run holds
// (its run lock, platform/port_lock.h) is passed over, and the port being
// probed is held until the search moves on or the update on it ends.
#pragma once

// True when `port` (0..11) may be probed: its run lock is now ours (or lock
// files cannot be used here). Lets go of the port claimed before.
bool claimPortForSearch(int port);

// Lets go of the claimed port.
void releasePortClaim();
