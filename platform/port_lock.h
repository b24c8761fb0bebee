// The per-port run lock: the serial-port lock-file convention of the system
// (a file "LCK..<device>" holding the holder's process id, in /run/lock or the
// user's private lock folder), so that UpdateTool runs, and the terminal
// programs that follow the same convention, never share a line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/runtime_lock_dir.h"

namespace platform {

// The folder the run locks live in: /run/lock where the user may write there,
// else the user's private lock folder.
LockFolder PortLockFolder();

// "LCK..ttyUSB0" for /dev/ttyUSB0: the convention's name, keyed on the device
// the path resolves to.
std::string PortLockFileName(const std::string& devicePath);

// Who holds a port, as far as the lock tells.
struct PortHolder {
  int64_t processId = 0;    // 0 when the lock names none
  std::string processName;  // the process's own name, printable; empty when unknown
};

class PortLock {
 public:
  ~PortLock();
  PortLock(const PortLock&) = delete;
  PortLock& operator=(const PortLock&) = delete;

  // The device's lock, or nullptr when a live process holds it (`holder`
  // says which, when it can be told). Where no lock file can be made the
  // lock holds nothing and the port is used unguarded, as without locks.
  static std::unique_ptr<PortLock> tryAcquire(const std::string& devicePath, PortHolder* holder);
  static std::unique_ptr<PortLock> tryAcquireIn(const std::string& folder, const std::string& devicePath,
                                                PortHolder* holder);

  const std::string& lockFile() const { return lockFile_; }

 private:
  struct Held;
  explicit PortLock(std::unique_ptr<Held> held);
  std::unique_ptr<Held> held_;
  std::string lockFile_;  // empty for a lock that holds nothing
};

}  // namespace platform
