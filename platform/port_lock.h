// One run per serial port, after the convention other serial programs honour:
// a run that works on a port holds the file LCK..<device> in /run/lock, which
// carries its process id ("%10d\n"), for as long as it runs. A second run —
// of any user — or a terminal program is kept off the port. A file whose
// process has ended is stale and replaced. Where /run/lock cannot be written
// the user's private lock folder takes its place (then only the user's own
// runs are kept apart). The file goes when the lock does, also when the
// program ends through quick_exit.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "platform/runtime_lock_dir.h"

namespace platform {

// Where run locks are kept: /run/lock when this user may write there, else the
// private folder (with its refusal when that cannot be trusted).
LockFolder PortLockFolder();

// The lock file's name for a device: LCK.. and the device's path below /dev
// ('/' and odd characters made '-').
std::string PortLockFileName(const std::string& devicePath);

class PortLock {
 public:
  ~PortLock();
  PortLock(const PortLock&) = delete;
  PortLock& operator=(const PortLock&) = delete;

  // Takes the lock for `devicePath` in PortLockFolder() without waiting.
  // Nothing when another live process holds it; `holder` then names that
  // process ("process 4711"). When the folder cannot be used (see
  // PortLockFolder's refusal) the port is not guarded and a lock that holds
  // nothing is returned: the front ends refuse to run before that.
  static std::unique_ptr<PortLock> tryAcquire(const std::string& devicePath, std::string* holder);
  // The same in a folder of the caller's choice.
  static std::unique_ptr<PortLock> tryAcquireIn(const std::string& folder, const std::string& devicePath,
                                                std::string* holder);

  const std::string& lockFile() const { return lockFile_; }

 private:
  PortLock(std::string lockFile, dev_t device, ino_t inode);
  std::string lockFile_;  // empty for a lock that holds nothing
  dev_t device_ = 0;      // the file this run made, so that only it is removed
  ino_t inode_ = 0;
};

}  // namespace platform
