// Test support: work done in a child process, either as an unprivileged user
// (so that file permissions apply even when the tests run as root) or as
// another program holding a device.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace testsupport {

constexpr uid_t kNobodyUid = 65534;
constexpr gid_t kNobodyGid = 65534;

// Runs `work` in a forked child that has dropped to nobody:nogroup without
// supplementary groups, and returns the text the child produced. The caller
// must be root (skip otherwise).
inline std::string runAsNobody(const std::function<std::string()>& work) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    std::string text;
    if (setgroups(0, nullptr) != 0 || setgid(kNobodyGid) != 0 || setuid(kNobodyUid) != 0) {
      text = "could not drop privileges";
    } else {
      text = work();
    }
    (void)!write(pipeFds[1], text.data(), text.size());
    _exit(0);
  }
  close(pipeFds[1]);
  std::string text;
  char buffer[512];
  ssize_t n;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return text;
}

// Another program with the device open and locked (as a terminal program
// holds a serial port), named `name` in /proc, until this object ends.
class DeviceHolder {
 public:
  DeviceHolder(const std::string& path, const char* name) {
    int ready[2];
    int release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release[1]);
      prctl(PR_SET_NAME, name);
      const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
      const char state = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? '1' : '0';
      (void)!write(ready[1], &state, 1);
      char ignored;
      (void)!read(release[0], &ignored, 1);  // returns when the test closes its end
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    releaseFd_ = release[1];
    char state = '0';
    locked_ = read(ready[0], &state, 1) == 1 && state == '1';
    close(ready[0]);
  }
  ~DeviceHolder() {
    if (releaseFd_ >= 0) close(releaseFd_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  DeviceHolder(const DeviceHolder&) = delete;
  DeviceHolder& operator=(const DeviceHolder&) = delete;

  bool locked() const { return locked_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int releaseFd_ = -1;
  bool locked_ = false;
};

}  // namespace testsupport
