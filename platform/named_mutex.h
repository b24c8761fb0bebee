// Named mutexes, system-wide: every thread of every run of the same user finds
// the same mutex by its name. Inside a process an ordinary mutex orders the
// threads; between processes the system's own object does: on Linux an flock
// on a lock file in the user's runtime directory, on Windows a named kernel
// mutex (both released by the system when a run dies holding them).
#pragma once

#include <memory>
#include <mutex>
#include <string>

namespace platform {

class NamedMutex {
 public:
  // `systemName`: the lock file (Linux) or the kernel object's name
  // (Windows); empty for a mutex that orders this process's threads only.
  explicit NamedMutex(std::string systemName);
  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // Waits without time-out. When the system's object cannot be had the mutex
  // still orders this process's threads.
  void lock();
  void unlock();
  const std::string& systemName() const { return systemName_; }

  struct SystemHandle;  // what the system holds while the mutex is locked

 private:
  std::mutex threads_;
  std::string systemName_;
  std::unique_ptr<SystemHandle> held_;
};

// Creates the mutex `name` unless it exists (not owned by the caller).
// True when it exists afterwards.
bool CreateNamedMutex(const std::string& name);

// The mutex `name`, or nullptr when nobody created it in this process.
NamedMutex* OpenNamedMutex(const std::string& name);

}  // namespace platform
