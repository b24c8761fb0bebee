// Runs the real UpdateTool program file as an owner's terminal would, with
// standard input not a terminal, and collects what it prints.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace e2e {

// The host's waits, shortened, for the program built with the test hooks; the
// library's and the phone's stay as they are. The program as shipped reads no
// such variable.
constexpr const char* kShortWaits =
    "UPDATETOOL_HOST_TIMINGS=initNotifyDelayMs=0,probeAnswerWaitMs=300,probeOpenFailWaitMs=50,"
    "manualPreCheckWaitMs=100,searchResultWaitMs=50,updatePollMs=50,finalStepWaitMs=50";

// Standard input of the run: nothing (/dev/null), or a terminal the test types into.
enum class Input { kNone, kTerminal };

class ProgramRun {
 public:
  // Starts `program` with `arguments` in `directory`, the environment of the
  // test plus `environment` ("NAME=value"). Standard error joins the output,
  // unless `stderrPath` names a file for it (to read standard output alone).
  ProgramRun(const std::string& program, const std::vector<std::string>& arguments,
             const std::string& directory, const std::vector<std::string>& environment,
             Input input = Input::kNone, const std::string& stderrPath = {});
  ~ProgramRun();  // kills a program still running
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  // Waits until the output holds `text`; false after `timeout`.
  bool WaitForOutput(const std::string& text, std::chrono::milliseconds timeout);
  void Signal(int signal);
  // With Input::kTerminal: types `text` at the terminal; ends its input (Ctrl-D).
  void Type(const std::string& text);
  void EndInput();
  // Goes away as the reader of a pipe does (`| head`): the program's further
  // output meets a closed pipe.
  void StopReading();
  // Waits for the end and returns the exit status (-1 when it was killed
  // after `timeout` or ended by a signal).
  int Wait(std::chrono::milliseconds timeout);
  std::string Output();
  pid_t pid() const { return pid_; }

 private:
  // Reads what the ended program left in the pipe and stops the reader.
  void StopReaderAfterTheEnd();

  pid_t pid_ = -1;
  int outputFd_ = -1;
  int terminalFd_ = -1;  // the master side of the terminal on standard input
  int stopFd_ = -1;      // an eventfd that ends the reader
  std::atomic<bool> drainOnStop_{false};  // the reader reads what is left before it ends
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string output_;
  bool ended_ = false;
  int status_ = -1;
};

// A temporary directory, removed with its contents at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
// Waits until the file at `path` holds `text`; false after `timeout`.
bool WaitForFileText(const std::string& path, const std::string& text, std::chrono::milliseconds timeout);
// Waits until `done` says so, looking every 50 ms; false after `timeout`.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
void WriteFile(const std::string& path, const std::string& text);

}  // namespace e2e
