// The test program's waits: UPDATETOOL_HOST_TIMINGS and
// UPDATETOOL_LIBRARY_TIMINGS ("name=ms,name=ms", names as the members of
// HostTimings and dlx::LibraryTimings) shorten the host's and the update
// library's waits, so whole runs against a simulated phone need not wait out
// the product's time-outs. Linked only into the programs the tests run
// (UpdateTool-testhooks, UpdateTool-R05) and the benchmarks, never into the
// UpdateTool that is packaged.
#pragma once

#include <string>

// Applies both variables where set; false with the reason when one is malformed.
bool applyTimingsFromEnvironment(std::string* error);
