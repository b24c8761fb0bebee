/*
 * Reads each variable into a copy of the timings now in force, so names it leaves out keep their
 * values, and installs a copy only once it has parsed; a malformed host set stops before the
 * library set is read.
 */
#include "app/timings_from_environment.h"

#include <cstdlib>

#include "doralex/doralex.h"
#include "host/host_timings.h"

bool applyTimingsFromEnvironment(std::string* error) {
  if (const char* text = std::getenv("UPDATETOOL_HOST_TIMINGS")) {
    HostTimings timings = hostTimings();
    if (!parseHostTimings(text, &timings, error)) return false;
    setHostTimings(timings);
  }
  if (const char* text = std::getenv("UPDATETOOL_LIBRARY_TIMINGS")) {
    dlx::LibraryTimings timings = dlx::GetLibraryTimings();
    if (!parseLibraryTimings(text, &timings, error)) return false;
    dlx::SetLibraryTimings(timings);
  }
  return true;
}
