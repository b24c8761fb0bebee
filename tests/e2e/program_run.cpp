/*
 * Starts a program with posix_spawn and gathers its standard output, and its standard error unless
 * that goes to a file, on a reader thread into one string guarded by a mutex. A condition variable
 * wakes WaitForOutput on each new piece. Standard input is /dev/null or the slave of a
 * pseudo-terminal whose master Type writes to. Wait polls waitpid, then tells the reader through
 * an eventfd to drain the pipe without blocking and stop. The destructor kills a run nobody waited
 * for, and TempDir, ReadFile, WriteFile and WaitUntil are the file helpers the tests use beside
 * it.
 */
#include "program_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "spawn_attributes.h"

extern char** environ;

namespace e2e {

ProgramRun::ProgramRun(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& directory, const std::vector<std::string>& environment, Input input,
                       const std::string& stderrPath) {
  int pipeFds[2];
  // When the pipe can't be made the constructor returns with pid_ at -1 and no reader thread, so
  // Wait returns -1, Output is empty and the destructor has nothing to join.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
  // The program's texts follow the locale; these runs read the English ones.
  std::vector<std::string> env{"LC_ALL=C"};
  // A variable the run is given replaces the test's own.
  auto givenToTheRun = [&](std::string_view variable) {
    for (const std::string& given : environment) {
      // The name keeps its '=', so a given "PATH=x" yields "PATH=" and drops the inherited PATH
      // but not a longer name that merely begins with PATH.
      const std::string_view name = std::string_view(given).substr(0, given.find('=') + 1);
      if (variable.starts_with(name)) return true;
    }
    return false;
  };
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view variable(*e);
    // Inherited locale variables are dropped so that the LC_ALL=C placed first is the one in
    // force; a locale variable in the given environment still comes after it.
    if (!variable.starts_with("LC_ALL=") && !variable.starts_with("LC_MESSAGES=") && !variable.starts_with("LANG=") &&
        !givenToTheRun(variable)) {
      env.emplace_back(*e);
    }
  }
  env.insert(env.end(), environment.begin(), environment.end());
  std::vector<char*> envp;
  // argv and envp point into the strings of args and env, which must stay alive and unchanged
  // until posix_spawn has returned.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args{program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int terminalSlave = -1;
  // If openpty fails the run falls back to /dev/null and terminalFd_ stays -1, so Type writes
  // nothing.
  if (input == Input::kTerminal && openpty(&terminalFd_, &terminalSlave, nullptr, nullptr, nullptr) == 0) {
    // Close-on-exec keeps both terminal descriptors out of the program; the dup2 action still
    // hands it the slave as standard input, since dup2 clears the flag on the copy.
    fcntl(terminalFd_, F_SETFD, FD_CLOEXEC);
    fcntl(terminalSlave, F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_adddup2(&actions, terminalSlave, STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  if (stderrPath.empty()) {
    // With no stderrPath both streams share one pipe, so output_ holds them in the order the
    // program wrote them.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  // The child changes to directory before the exec, so relative paths the program opens resolve
  // there.
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  const UnblockedSignalsAttributes attributes;
  // On failure pid_ becomes -1: Wait returns -1 and Signal does nothing, while the reader still
  // starts and ends at end of file once the write end is closed below.
  if (posix_spawn(&pid_, program.c_str(), &actions, attributes.get(), argv.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must close here, or the reader would never see end of file after the
  // program closes its own.
  close(pipeFds[1]);
  if (terminalSlave >= 0) close(terminalSlave);
  outputFd_ = pipeFds[0];
  stopFd_ = eventfd(0, EFD_CLOEXEC);
  reader_ = std::thread([this] {
    char buffer[4096];
    // The reader waits on the pipe for output and on the eventfd for a stop.
    pollfd fds[2] = {{outputFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    for (;;) {
      if (poll(fds, 2, -1) < 0) break;
      // The stop is checked before the pipe, so once it is signalled the reader never blocks in
      // read again.
      if (fds[1].revents != 0) {
        // The program has ended: what it wrote is in the pipe. Whatever else
        // still holds the pipe's other end (a Wine server keeps the standard
        // handles of the programs it ran) is not waited for.
        if (drainOnStop_.load()) {
          // Non-blocking, so the drain ends when the pipe is empty instead of waiting for another
          // holder of the write end to close it.
          fcntl(outputFd_, F_SETFL, fcntl(outputFd_, F_GETFL) | O_NONBLOCK);
          for (ssize_t n; (n = read(outputFd_, buffer, sizeof buffer)) > 0;) {
            std::lock_guard lock(mutex_);
            output_.append(buffer, static_cast<size_t>(n));
          }
        }
        // From StopReading drainOnStop_ is false and nothing more is read; the pipe is then closed
        // under the program.
        break;
      }
      const ssize_t n = read(outputFd_, buffer, sizeof buffer);
      // End of file, after every writer has closed, or a read error ends the reader.
      if (n <= 0) break;
      std::lock_guard lock(mutex_);
      output_.append(buffer, static_cast<size_t>(n));
      // Every waiter wakes and tests its text again; the drain above does not notify, as only Wait
      // and Output read after it.
      changed_.notify_all();
    }
  });
}

void ProgramRun::Type(const std::string& text) {
  if (terminalFd_ < 0) return;
  // A short or failed write fails the test but does not stop it.
  EXPECT_EQ(write(terminalFd_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

// With the default line settings openpty leaves, Ctrl-D at the start of a line makes the program's
// read return end of input.
void ProgramRun::EndInput() { Type("\x04"); }

void ProgramRun::StopReading() {
  const uint64_t one = 1;
  // On failure ASSERT returns from here, leaving the reader and outputFd_ for the destructor.
  ASSERT_EQ(write(stopFd_, &one, sizeof one), static_cast<ssize_t>(sizeof one));
  if (reader_.joinable()) reader_.join();
  // Closing the read end after the join makes the program's next write to the pipe fail, as at a
  // closed `| head`.
  close(outputFd_);
  outputFd_ = -1;
}

ProgramRun::~ProgramRun() {
  // The kill and reap come before the join, since the program's end closes the pipe and lets a
  // still-running reader finish.
  if (pid_ > 0 && !ended_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (reader_.joinable()) reader_.join();
  if (outputFd_ >= 0) close(outputFd_);
  if (terminalFd_ >= 0) close(terminalFd_);
  if (stopFd_ >= 0) close(stopFd_);
}

bool ProgramRun::WaitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // The text is looked for before any wait, so output already there returns true at once.
  return changed_.wait_for(lock, timeout, [&] { return output_.find(text) != std::string::npos; });
}

void ProgramRun::Signal(int signal) {
  // Once reaped the pid may be reused by another process, so no signal is sent after ended_.
  if (pid_ > 0 && !ended_) kill(pid_, signal);
}

int ProgramRun::Wait(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return -1;
  if (ended_) return status_;  // reaped already: waitpid would fail
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  // waitpid with WNOHANG returns 0 while the child runs; with a 100 ms timeout that is about five
  // looks 20 ms apart before the kill.
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      // Past the deadline the program is killed and reaped, and -1 is returned while status_ stays
      // -1.
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      ended_ = true;
      StopReaderAfterTheEnd();
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ended_ = true;
  StopReaderAfterTheEnd();
  // A run ended by a signal, such as a SIGTERM left at its default, gives -1 like a timeout.
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return status_;
}

void ProgramRun::StopReaderAfterTheEnd() {
  // After StopReading or an earlier Wait the reader is already joined and nothing more is drained.
  if (!reader_.joinable()) return;
  // Set before the eventfd write, so the reader sees it as soon as poll reports the stop.
  drainOnStop_.store(true);
  const uint64_t one = 1;
  if (write(stopFd_, &one, sizeof one) != static_cast<ssize_t>(sizeof one)) ADD_FAILURE() << "cannot stop the reader";
  reader_.join();
}

std::string ProgramRun::Output() {
  std::lock_guard lock(mutex_);
  return output_;
}

TempDir::TempDir() {
  char name[] = "/tmp/updatetool-e2e-XXXXXX";
  // mkdtemp fills in the X's in place; on failure path_ stays empty, which SetUp asserts against
  // and the destructor skips.
  if (mkdtemp(name) != nullptr) path_ = name;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps remove_all from throwing out of a destructor.
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& path) {
  // A file that can't be opened reads as empty, which the waits below take as not yet.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    // done is asked at least once even with a zero timeout, and once more after each 50 ms sleep.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

bool WaitForFileText(const std::string& path, const std::string& text, std::chrono::milliseconds timeout) {
  // The file is read anew on every look, so text the program appends later is found.
  return WaitUntil([&] { return ReadFile(path).find(text) != std::string::npos; }, timeout);
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace e2e
