/*
 * Runs this same test program again as a child playing a named helper, and lets the test and that
 * child meet through named events in the Local namespace. UPDATETOOL_HELPER registers each helper
 * body at static initialisation. Given "--helper NAME ARGS", main() looks NAME up and returns the
 * body's result as the exit code instead of running the tests. HelperProcess builds that command
 * line from the program's own path and can feed a string on standard input through a pipe. Its
 * destructor terminates a child still running.
 */
#include "helper_process.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "platform/windows/wide_text.h"

namespace testsupport {
namespace {

// A function-local static is built on first use. Registrations made by other files' static
// initialisers therefore find the map ready, whatever order the files are initialised in.
std::map<std::string, HelperBody>& helpers() {
  static std::map<std::string, HelperBody> theHelpers;
  return theHelpers;
}

std::wstring quoted(const std::wstring& argument) {
  // Our arguments hold no quotes or trailing backslashes: quoting is enough.
  return L"\"" + argument + L"\"";
}

std::wstring ownFile() {
  wchar_t path[MAX_PATH * 4];
  // The length returned is the count of characters copied, so the string excludes the terminator.
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
  return std::wstring(path, length);
}

}  // namespace

bool RegisterHelper(const std::string& name, HelperBody body) {
  helpers()[name] = std::move(body);
  return true;
}

NamedEvent::NamedEvent(const std::string& name)
    : name_(name), event_(::CreateEventW(nullptr, TRUE, FALSE, platform::Wide("Local\\" + name).c_str())) {}

NamedEvent::~NamedEvent() {
  if (event_ != nullptr) ::CloseHandle(event_);
}

void NamedEvent::set() { ::SetEvent(event_); }

bool NamedEvent::wait(unsigned timeoutMs) { return ::WaitForSingleObject(event_, timeoutMs) == WAIT_OBJECT_0; }

// The process id and a counter shared by every purpose keep names apart across processes and
// calls. For example, the second call in process 1234 with "mutex" gives
// "UpdateToolTest.mutex.1234.2". InterlockedIncrement keeps concurrent calls from getting the same
// number.
std::string UniqueName(const std::string& purpose) {
  static LONG counter = 0;
  return "UpdateToolTest." + purpose + "." + std::to_string(::GetCurrentProcessId()) + "." +
         std::to_string(::InterlockedIncrement(&counter));
}

HelperProcess::HelperProcess(const std::string& name, const std::vector<std::string>& args, const std::string* input) {
  std::wstring line = quoted(ownFile()) + L" --helper " + quoted(platform::Wide(name));
  for (const std::string& arg : args) line += L" " + quoted(platform::Wide(arg));

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  BOOL inherit = FALSE;
  if (input != nullptr) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    if (!::CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) return;
    ::SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = readEnd;
    startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    inherit = TRUE;
  }
  PROCESS_INFORMATION process{};
  // Handles are inherited only when a pipe was made. CreateProcessW needs a writable command-line
  // buffer, hence line.data().
  if (::CreateProcessW(nullptr, line.data(), nullptr, nullptr, inherit, 0, nullptr, nullptr, &startup, &process)) {
    process_ = process.hProcess;
    ::CloseHandle(process.hThread);
  }
  // The child has its own copy of the read end, so ours is closed whether or not the start
  // succeeded.
  if (readEnd != nullptr) ::CloseHandle(readEnd);
  if (writeEnd != nullptr) {
    DWORD written = 0;
    if (process_ != nullptr && !input->empty()) {
      ::WriteFile(writeEnd, input->data(), static_cast<DWORD>(input->size()), &written, nullptr);
    }
    ::CloseHandle(writeEnd);  // the helper's input ends here
  }
}

HelperProcess::~HelperProcess() {
  if (process_ == nullptr) return;
  // A wait of zero time tells whether the child is still running.
  if (::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
    ::TerminateProcess(process_, 99);
    ::WaitForSingleObject(process_, 10000);  // its handles go only when it has ended
  }
  ::CloseHandle(process_);
}

int HelperProcess::wait(unsigned timeoutMs) {
  // Returns -1 both for a child never started and for one that has not ended within the time.
  if (process_ == nullptr || ::WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  ::GetExitCodeProcess(process_, &code);
  return static_cast<int>(code);
}

}  // namespace testsupport

// The tests, or one helper when asked for.
int main(int argc, char** argv) {
  // argv[2] is the helper's name and the remaining arguments go to its body. An unknown name ends
  // the process with 98.
  if (argc >= 3 && std::strcmp(argv[1], "--helper") == 0) {
    const auto found = testsupport::helpers().find(argv[2]);
    if (found == testsupport::helpers().end()) return 98;
    return found->second(std::vector<std::string>(argv + 3, argv + argc));
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
