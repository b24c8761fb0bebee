// Named mutexes, system-wide: every thread of every run of the same user finds
// the same mutex by its name. Inside a process an ordinary mutex orders the
// threads; between processes an flock on a lock file in the user's runtime
// directory does (released by the kernel when a run dies holding it).
#pragma once

#include <mutex>
#include <string>

namespace platform {

class NamedMutex {
 public:
  explicit NamedMutex(std::string lockFile) : lockFile_(std::move(lockFile)) {}
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // Waits without time-out. When the lock file cannot be had the mutex still
  // orders this process's threads.
  void lock();
  void unlock();
  const std::string& lockFile() const { return lockFile_; }

 private:
  std::mutex threads_;
  std::string lockFile_;
  int fd_ = -1;
};

// Creates the mutex `name` unless it exists (not owned by the caller).
// True when it exists afterwards.
bool CreateNamedMutex(const std::string& name);

// The mutex `name`, or nullptr when nobody created it in this process.
NamedMutex* OpenNamedMutex(const std::string& name);

}  // namespace platform
