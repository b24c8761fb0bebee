// How each system names a named mutex between processes (its implementation
// defines it): the lock file on Linux, the kernel object on Windows.
#pragma once

#include <string>

namespace platform {

// The system name for the mutex `name`; empty when there is none to be had
// (the mutex then orders this process's threads only).
std::string NamedMutexSystemName(const std::string& name);

}  // namespace platform
