/*
 * Starts and drives the helper processes of the end-to-end tests: an Xvfb server, optionally an
 * openbox window manager, and one xdotool run for each mouse or keyboard action. Every process
 * goes through Spawn. Spawn copies this process's environment with DISPLAY replaced and sends
 * stdin and stderr to /dev/null. It then either hands back the child's pid or waits for the child
 * and returns its exit code. The constructor learns the display name from Xvfb over a pipe, and
 * the destructor stops the server and window manager pids it keeps. Queries and waits rerun
 * xdotool until a deadline.
 */
#include "virtual_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "spawn_attributes.h"

extern char** environ;

namespace e2e {
namespace {

// Runs `program` with `arguments` (and DISPLAY set), collecting its output.
int Spawn(const std::vector<std::string>& command, const std::string& display, std::string* output,
          pid_t* started = nullptr, int outputFd = -1) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    // Each inherited DISPLAY entry is dropped, so the child sees at most the one added below. An
    // empty display leaves the child with no DISPLAY at all.
    if (std::string(*e).rfind("DISPLAY=", 0) != 0) env.emplace_back(*e);
  }
  if (!display.empty()) env.push_back("DISPLAY=" + display);
  std::vector<char*> envp;
  // argv and envp point into env and args, so those vectors must stay alive until posix_spawnp has
  // run; they live until the function returns.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = command;
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int pipeFds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // When output is wanted, the child's stdout becomes the pipe's write end. O_CLOEXEC keeps the
  // pipe ends themselves out of the child, which gets only the duplicated stdout.
  if (output != nullptr && pipe2(pipeFds, O_CLOEXEC) == 0) {
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  } else if (output == nullptr) {
    // The servers' chatter stays out of the test's output.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // Duplicating the descriptor onto itself keeps it open in the child, so Xvfb can write its
  // display number to that inherited descriptor.
  if (outputFd >= 0) posix_spawn_file_actions_adddup2(&actions, outputFd, outputFd);
  const UnblockedSignalsAttributes attributes;
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, attributes.get(), argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end is closed at once, so the read loop below sees end-of-file
  // when the child exits.
  if (pipeFds[1] >= 0) close(pipeFds[1]);
  if (spawned != 0) {
    if (pipeFds[0] >= 0) close(pipeFds[0]);
    return -1;
  }
  // With started given, the child keeps running unwaited; the caller holds the pid and must end
  // and reap it, as the destructor does.
  if (started != nullptr) {
    *started = pid;
    return 0;
  }
  if (output != nullptr) {
    char buffer[256];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) output->append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal gives -1, so callers that test for 0 treat it as a failure.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool VirtualDisplaysAvailable() {
  std::string ignored;
  // The shell's && gives exit status 0 only when both tools are found. Their printed paths go into
  // the ignored string and not into the test's output.
  return Spawn({"sh", "-c", "command -v Xvfb && command -v xdotool"}, "", &ignored) == 0;
}

bool WindowManagerAvailable() {
  std::string ignored;
  return Spawn({"sh", "-c", "command -v openbox"}, "", &ignored) == 0;
}

VirtualDisplay::VirtualDisplay() {
  int fds[2];
  // On this or any later failure, name_ stays empty and ok() reports false.
  if (pipe(fds) != 0) return;
  // Xvfb picks a free display and writes its number to the descriptor.
  if (Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, "",
            nullptr, &server_, fds[1]) != 0) {
    close(fds[0]);
    close(fds[1]);
    return;
  }
  // Only Xvfb holds the write end now, so the reads below stop at end-of-file if it exits before
  // writing.
  close(fds[1]);
  pollfd p{fds[0], POLLIN, 0};
  std::string number;
  char c;
  while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  // An empty number leaves ok() false even though server_ may be running; the destructor still
  // stops it.
  if (!number.empty()) name_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
  // The window manager is stopped before the server it is connected to. A pid of -1 means that
  // process was never started.
  for (const pid_t pid : {windowManager_, server_}) {
    if (pid <= 0) continue;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
}

bool VirtualDisplay::StartWindowManager(const std::string& readyMarker, std::chrono::milliseconds timeout) {
  // Allows one window manager per display, and only after Xvfb has reported a name.
  if (!ok() || windowManager_ > 0) return false;
  // Openbox runs its start-up command once it manages the screen.
  if (Spawn({"openbox", "--sm-disable", "--startup", "touch " + readyMarker}, name_, nullptr, &windowManager_) != 0) {
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The marker file appears once openbox runs its start-up command, so the file's existence is the
  // readiness signal. It is checked every 50 ms.
  while (access(readyMarker.c_str(), F_OK) != 0) {
    // waitpid with WNOHANG returns non-zero once openbox has exited or cannot be waited for, so a
    // dead window manager ends the wait early.
    if (std::chrono::steady_clock::now() >= deadline || waitpid(windowManager_, nullptr, WNOHANG) != 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

bool VirtualDisplay::Xdotool(const std::vector<std::string>& arguments, std::string* output) const {
  std::vector<std::string> command{"xdotool"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::string ignored;
  // xdotool's output is captured even when the caller does not want it, which keeps it out of the
  // test's output. Success means exit status 0.
  return Spawn(command, name_, output != nullptr ? output : &ignored) == 0;
}

std::vector<std::string> VirtualDisplay::VisibleWindows(const std::string& title) const {
  std::string found;
  std::vector<std::string> windows;
  // xdotool search prints one window id per line.
  if (!Xdotool({"search", "--onlyvisible", "--name", title}, &found)) return windows;
  // Splits on newlines and skips empty lines: for example "12\n34\n" gives {"12", "34"}. A last
  // line without a newline is kept too.
  for (size_t start = 0; start < found.size();) {
    const size_t end = found.find('\n', start);
    const std::string line = found.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty()) windows.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return windows;
}

bool VirtualDisplay::Minimize(const std::string& window) const { return Xdotool({"windowminimize", window}); }

std::string VirtualDisplay::WaitForWindow(const std::string& title, std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    std::string found;
    if (Xdotool({"search", "--onlyvisible", "--name", title}, &found) && !found.empty()) {
      // Only the first id is returned, without its newline.
      return found.substr(0, found.find('\n'));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return {};
}

bool VirtualDisplay::Click(const std::string& window, int x, int y) const {
  return Xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
}

bool VirtualDisplay::Key(const std::string& window, const std::string& key) const {
  // Typed as a keyboard does (XTEST) into the focused window: the toolkit
  // may take no notice of keys sent to a window directly.
  return Xdotool({"windowfocus", "--sync", window}) && Xdotool({"key", key});
}

bool VirtualDisplay::Type(const std::vector<std::string>& keys) const {
  std::vector<std::string> arguments{"key"};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  // All keys go into a single xdotool run, in the given order.
  return Xdotool(arguments);
}

std::string VirtualDisplay::FocusedWindow() const {
  std::string focused;
  if (!Xdotool({"getwindowfocus"}, &focused)) return {};
  // Strips the trailing newline so the id compares equal to ids returned by WaitForWindow and
  // VisibleWindows.
  return focused.substr(0, focused.find('\n'));
}

bool VirtualDisplay::WaitForFocus(const std::string& window, std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (FocusedWindow() != window) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

bool VirtualDisplay::WaitForNoWindow(const std::string& title, std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string found;
  // A failed search and an empty result both count as "no window", and either ends the wait with
  // true.
  while (Xdotool({"search", "--onlyvisible", "--name", title}, &found) && !found.empty()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Spawn appends to its output, so the previous search's result must be cleared first.
    found.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace e2e
