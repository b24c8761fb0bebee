// Test support: another process of this test program, playing a part the test
// names ("another run holds the port"). The program's main() runs a helper
// instead of the tests when started with --helper NAME [ARGS...]; the test
// and its helper meet through named events.
#pragma once

#include "platform/windows/wide_text.h"  // <windows.h> as the layer includes it

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// A helper's body: its arguments; the result is the process's exit code.
using HelperBody = std::function<int(const std::vector<std::string>&)>;

// Makes a helper known under `name` (at static initialisation).
bool RegisterHelper(const std::string& name, HelperBody body);

#define UPDATETOOL_HELPER(name) \
  static int helper_##name(const std::vector<std::string>& args); \
  static const bool registered_##name = ::testsupport::RegisterHelper(#name, helper_##name); \
  static int helper_##name([[maybe_unused]] const std::vector<std::string>& args)

// A named event of this session, made by the test and waited for by either side.
class NamedEvent {
 public:
  explicit NamedEvent(const std::string& name);
  ~NamedEvent();
  NamedEvent(const NamedEvent&) = delete;
  NamedEvent& operator=(const NamedEvent&) = delete;

  void set();
  bool wait(unsigned timeoutMs);
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  HANDLE event_;
};

// A name no other test process uses at the same time.
std::string UniqueName(const std::string& purpose);

class HelperProcess {
 public:
  // Starts this program as helper `name`; standard input from `input` when
  // given (the helper reads it to its end).
  HelperProcess(const std::string& name, const std::vector<std::string>& args, const std::string* input = nullptr);
  ~HelperProcess();
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;

  bool started() const { return process_ != nullptr; }
  // The exit code, or -1 when the helper did not end within the time.
  int wait(unsigned timeoutMs);

 private:
  HANDLE process_ = nullptr;
};

}  // namespace testsupport
