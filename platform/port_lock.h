// One run per serial port: a run that works on a port holds an flock on a lock
// file for the port's device in the user's runtime directory for as long as it
// runs, so that a second run on the same port is refused before it touches the
// phone. The kernel drops the lock when the run ends, however it ends.
#pragma once

#include <memory>
#include <string>

namespace platform {

class PortLock {
 public:
  ~PortLock();
  PortLock(const PortLock&) = delete;
  PortLock& operator=(const PortLock&) = delete;

  // Takes the lock for `devicePath` without waiting. Nothing when another run
  // holds it; `holder` then names that run ("process 4711") where the lock
  // file tells, and is empty otherwise. When the lock folder cannot be used
  // the port is not guarded and a lock that holds nothing is returned.
  static std::unique_ptr<PortLock> tryAcquire(const std::string& devicePath, std::string* holder);

  const std::string& lockFile() const { return lockFile_; }

 private:
  PortLock(int fd, std::string lockFile) : fd_(fd), lockFile_(std::move(lockFile)) {}
  int fd_;
  std::string lockFile_;
};

}  // namespace platform
