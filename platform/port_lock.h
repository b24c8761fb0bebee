// The per-port run lock: one run (of this program or of another that follows
// the system's convention) at a time on one serial port. On Linux the
// serial-port lock-file convention (a file "LCK..<device>" holding the
// holder's process id, in /run/lock or the user's private lock folder), so
// that UpdateTool runs and the terminal programs that follow the same
// convention never share a line; on Windows a named kernel mutex per port, so
// that one port has one user even where the system does not make ports
// exclusive.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// Why this system's run locks cannot be trusted here (Linux: their folder is
// another user's, or open to others), as a line for the user; empty when they
// can.
std::string PortLockRefusal();

// Who holds a port, as far as the lock tells.
struct PortHolder {
  int64_t processId = 0;     // 0 when the lock names none
  std::string processName;   // the process's own name, printable; empty when unknown
  bool ourProgram = false;   // the lock is one only this program takes (Windows' named object)
};

class PortLock {
 public:
  // The device's lock, or nullptr when a live process holds it (`holder`
  // says which, when it can be told). Where no lock can be made the lock holds
  // nothing and the port is used unguarded, as without locks.
  static std::unique_ptr<PortLock> tryAcquire(const std::string& devicePath, PortHolder* holder);

  // What the system holds for it (the implementation's business).
  struct Held;
  explicit PortLock(std::unique_ptr<Held> held);
  ~PortLock();
  PortLock(const PortLock&) = delete;
  PortLock& operator=(const PortLock&) = delete;

  // The lock file (Linux) or the mutex's name (Windows); empty for a lock
  // that holds nothing.
  const std::string& systemName() const { return systemName_; }

 private:
  std::unique_ptr<Held> held_;
  std::string systemName_;
};

}  // namespace platform
