// The Linux side of the COM port tests under Wine. Wine takes COM1 and COM2
// from fixed paths (the prefix's Ports key); this program makes those paths
// links to two pseudo-terminals of its own, plays the far end of both, runs
// the Windows test program under Wine as its child and ends with its status:
//
//   pty_peer_host --ports DIR -- WINE PROGRAM.exe [ARGS...]
//
// COM1 is the data line: it echoes what it receives, or keeps silent. COM2
// is the control line, on which the test asks, one line each:
//   echo | silent   the data line's behaviour from now on      -> "ok"
//   line            the data line's settings as the peer sees them
//                   -> "speed=115200 csize=8 cstopb=0 parenb=0 crtscts=0 ixon=0 ixoff=0"
//   received        bytes received on the data line so far     -> "1234"
//   hangup          the data line hangs up (a cable pulled)     -> "ok"
//   sigint          SIGINT to the test program (a terminal's Ctrl-C) -> "ok"
// COM3 to COM12 are left without a device.
//
// Only one peer at a time can own the fixed paths: a second one waits for the
// first (a lock on DIR/.peer-lock).
//
// The Wine server runs in a session of its own and opens the devices without
// giving up the right to a controlling terminal: a pseudo-terminal of no
// session would become its terminal, and the hang-up at the end would reach
// it as SIGHUP (and a dump of its state on its standard error). So each
// pseudo-terminal is first made the terminal of a small keeper process of
// its own session, which the hang-up ends instead.
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kPollMs = 20;
constexpr int kPortCount = 12;

struct Options {
  std::string ports;
  std::vector<char*> command;
};

bool parse(int argc, char** argv, Options* options) {
  int i = 1;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (i + 1 >= argc) return false;
    if (arg == "--ports") {
      options->ports = argv[++i];
    } else {
      return false;
    }
  }
  for (; i < argc; ++i) options->command.push_back(argv[i]);
  options->command.push_back(nullptr);
  return !options->ports.empty() && options->command.size() > 1;
}

// One end of a pseudo-terminal with what is still to be written to it.
struct Line {
  int master = -1;
  int slave = -1;  // held open here, so that the line never hangs up by itself
  pid_t keeper = -1;
  std::string slavePath;
  std::string pending;

  // A process whose own session has the pseudo-terminal as its terminal,
  // until the line hangs up.
  bool keep() {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return false;
    keeper = ::fork();
    if (keeper == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      for (int fd = 3; fd < 1024; ++fd) {
        if (fd != ready[1]) ::close(fd);  // a copy of a master would keep the line from hanging up
      }
      ::signal(SIGHUP, SIG_DFL);
      const bool made = ::setsid() >= 0 && ::open(slavePath.c_str(), O_RDWR) >= 0;
      const char state = made ? '1' : '0';
      (void)!::write(ready[1], &state, 1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char state = '0';
    const bool made = keeper > 0 && ::read(ready[0], &state, 1) == 1 && state == '1';
    ::close(ready[0]);
    return made;
  }

  bool open() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return false;
    const char* name = ::ptsname(master);
    if (name == nullptr) return false;
    slavePath = name;
    slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) return false;
    // Raw until Wine sets the line up: no echo, no line editing.
    termios2 settings{};
    if (::ioctl(slave, TCGETS2, &settings) != 0) return false;
    settings.c_iflag = 0;
    settings.c_oflag = 0;
    settings.c_lflag = 0;
    settings.c_cflag = (settings.c_cflag & ~CSIZE) | CS8 | CREAD | CLOCAL;
    if (::ioctl(slave, TCSETS2, &settings) != 0) return false;
    return ::fcntl(master, F_SETFL, O_NONBLOCK) == 0 && keep();
  }

  // Hangs up: the keeper ends with it.
  void close() {
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
    master = slave = -1;
    if (keeper > 0) {
      ::kill(keeper, SIGKILL);
      ::waitpid(keeper, nullptr, 0);
      keeper = -1;
    }
  }

  void flush() {
    while (!pending.empty() && master >= 0) {
      const ssize_t n = ::write(master, pending.data(), pending.size());
      if (n <= 0) return;  // full for now: the rest goes when the line drains
      pending.erase(0, static_cast<std::size_t>(n));
    }
  }
};

std::string describeSettings(int master) {
  // On a pseudo-terminal's master the settings calls reach the slave's settings.
  termios2 settings{};
  if (::ioctl(master, TCGETS2, &settings) != 0) return "error " + std::string(std::strerror(errno));
  const int csize = (settings.c_cflag & CSIZE) == CS8 ? 8 : (settings.c_cflag & CSIZE) == CS7 ? 7 : 6;
  char text[160];
  std::snprintf(text, sizeof text, "speed=%u csize=%d cstopb=%d parenb=%d crtscts=%d ixon=%d ixoff=%d",
                settings.c_ospeed, csize, (settings.c_cflag & CSTOPB) != 0, (settings.c_cflag & PARENB) != 0,
                (settings.c_cflag & CRTSCTS) != 0, (settings.c_iflag & IXON) != 0, (settings.c_iflag & IXOFF) != 0);
  return text;
}

bool link(const std::string& target, const std::string& path) {
  ::unlink(path.c_str());
  return ::symlink(target.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, &options)) {
    std::fprintf(stderr, "usage: %s --ports DIR -- COMMAND [ARGS...]\n", argv[0]);
    return 2;
  }
  ::mkdir(options.ports.c_str(), 0755);
  const std::string lockPath = options.ports + "/.peer-lock";
  const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
    std::perror("pty_peer_host: lock");
    return 2;
  }
  Line data;
  Line control;
  if (!data.open() || !control.open() || !link(data.slavePath, options.ports + "/COM1") ||
      !link(control.slavePath, options.ports + "/COM2")) {
    std::perror("pty_peer_host: pseudo-terminals");
    return 2;
  }
  for (int port = 3; port <= kPortCount; ++port) ::unlink((options.ports + "/COM" + std::to_string(port)).c_str());

  const pid_t child = ::fork();
  if (child == 0) {
    ::execvp(options.command[0], options.command.data());
    std::perror("pty_peer_host: exec");
    ::_exit(127);
  }
  if (child < 0) return 2;

  bool echo = true;
  unsigned long long received = 0;
  std::string request;
  int status = 0;
  for (;;) {
    if (::waitpid(child, &status, WNOHANG) == child) break;
    pollfd fds[2] = {{data.master, static_cast<short>(POLLIN | (data.pending.empty() ? 0 : POLLOUT)), 0},
                     {control.master, static_cast<short>(POLLIN | (control.pending.empty() ? 0 : POLLOUT)), 0}};
    if (::poll(fds, 2, kPollMs) < 0 && errno != EINTR) break;
    char buffer[4096];
    if (data.master >= 0 && (fds[0].revents & POLLIN)) {
      const ssize_t n = ::read(data.master, buffer, sizeof buffer);
      if (n > 0) {
        received += static_cast<unsigned long long>(n);
        if (echo) data.pending.append(buffer, static_cast<std::size_t>(n));
      }
    }
    data.flush();
    if (fds[1].revents & POLLIN) {
      const ssize_t n = ::read(control.master, buffer, sizeof buffer);
      if (n > 0) request.append(buffer, static_cast<std::size_t>(n));
    }
    for (std::size_t end; (end = request.find('\n')) != std::string::npos;) {
      std::string command = request.substr(0, end);
      request.erase(0, end + 1);
      if (!command.empty() && command.back() == '\r') command.pop_back();
      std::string answer = "ok";
      bool interrupt = false;
      if (command == "echo" || command == "silent") {
        echo = command == "echo";
      } else if (command == "line") {
        answer = data.master >= 0 ? describeSettings(data.master) : "hung up";
      } else if (command == "received") {
        answer = std::to_string(received);
      } else if (command == "hangup") {
        data.close();
      } else if (command == "sigint") {
        interrupt = true;
      } else {
        answer = "unknown request: " + command;
      }
      control.pending += answer + "\n";
      control.flush();
      if (interrupt) ::kill(child, SIGINT);
    }
    control.flush();
  }

  data.close();
  control.close();
  for (const char* name : {"/COM1", "/COM2"}) ::unlink((options.ports + name).c_str());
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 1;
}
