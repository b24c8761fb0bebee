// The Linux run locks' files, for the tests and the tools that look at them.
#pragma once

#include <memory>
#include <string>

#include "platform/linux/runtime_lock_dir.h"
#include "platform/port_lock.h"

namespace platform {

// The folder the run locks live in: /run/lock where the user may write there,
// else the user's private lock folder.
LockFolder PortLockFolder();

// "LCK..ttyUSB0" for /dev/ttyUSB0: the convention's name, keyed on the device
// the path resolves to.
std::string PortLockFileName(const std::string& devicePath);

// PortLock::tryAcquire with its lock file in `folder`.
std::unique_ptr<PortLock> AcquirePortLockIn(const std::string& folder, const std::string& devicePath,
                                            PortHolder* holder);

}  // namespace platform
