#include "winui/run_window.h"

#include <cstdio>
#include <string>

#include "host/host_timings.h"
#include "host/port_claim.h"
#include "host/run_status.h"
#include "platform/display_probe.h"
#include "platform/program_end.h"
#include "screens/host_thread.h"
#include "screens/main_frame_rules.h"
#include "winui/main_frame.h"
#include "winui/window_ending.h"

namespace winui {

namespace {

// A window started from the desktop got a console of its own (the program
// file is a console program, for --cli): it goes, so that the owner sees the
// window alone. Started from a console, the program keeps that one.
void leaveOwnConsole() {
  DWORD processes[2] = {};
  if (::GetConsoleProcessList(processes, 2) == 1) ::FreeConsole();
}

BOOL CALLBACK raiseIfFirstInstance(HWND window, LPARAM) {
  wchar_t type[128] = {};
  wchar_t title[128] = {};
  ::GetClassNameW(window, type, 127);
  ::GetWindowTextW(window, title, 127);
  const std::wstring prefix = Wide(screens::kTitlePrefix);
  // Every match, no early stop.
  if (std::wstring(type).find(kFrameClass) != std::wstring::npos &&
      std::wstring(title).find(prefix) != std::wstring::npos) {
    if (::IsIconic(window)) ::ShowWindow(window, SW_RESTORE);
    ::SetForegroundWindow(window);
  }
  return TRUE;
}

// The single-instance mutex: held from the start until the program ends or
// gives it up as its window goes.
class InstanceMutex {
 public:
  InstanceMutex() {
    handle_ = ::CreateMutexW(nullptr, TRUE, Wide(screens::kInstanceName).c_str());
    // A failed creation counts as no other instance.
    another_ = handle_ != nullptr && ::GetLastError() == ERROR_ALREADY_EXISTS;
  }
  ~InstanceMutex() { release(); }
  InstanceMutex(const InstanceMutex&) = delete;
  InstanceMutex& operator=(const InstanceMutex&) = delete;
  bool another() const { return another_; }
  void release() {
    if (handle_ == nullptr) return;
    if (!another_) ::ReleaseMutex(handle_);
    ::CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
  bool another_ = false;
};

}  // namespace

int runWindow(int, char**, int noDisplayStatus) {
  std::string why;
  if (!platform::displayReachable(&why)) {
    std::fprintf(stderr, "UpdateTool: no display for the window (%s).\nRun the update in the terminal instead: UpdateTool --cli\n",
                 why.c_str());
    return noDisplayStatus;
  }
  if (!why.empty()) std::fprintf(stderr, "UpdateTool: %s.\n", why.c_str());
  if (!applyTimingOverrides(&why)) {
    std::fprintf(stderr, "UpdateTool: %s\n", why.c_str());
    return noDisplayStatus;
  }
  const std::string refusal = portLockRefusal();
  if (!refusal.empty()) {
    std::fprintf(stderr, "UpdateTool: %s\n", refusal.c_str());
    return kExitLockFolder;
  }
  InstanceMutex instance;
  if (instance.another()) {
    ::EnumWindows(raiseIfFirstInstance, 0);
    return 0;
  }
  leaveOwnConsole();
  // Heard before any thread starts.
  WindowEndingSignals endingSignals;
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                      ICC_PROGRESS_CLASS | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&controls);
  // The accessible objects are handed to readers through COM.
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

  int status = 0;
  {
    CMainFrame frame{screens::ViewOptions{}};
    frame.onEnding = [&instance] { instance.release(); };
    if (!frame.create()) {
      std::fprintf(stderr,
                   "UpdateTool: the window could not be made (error %lu).\n"
                   "Run the update in the terminal instead: UpdateTool --cli\n",
                   static_cast<unsigned long>(::GetLastError()));
      if (SUCCEEDED(com)) ::CoUninitialize();
      return noDisplayStatus;
    }
    endingSignals.attach(&frame);
    frame.show();
    runMessageLoop(frame.view());
    endingSignals.attach(nullptr);
    // The status of the outcome shown, or the one a signal ended the run with.
    status = frame.endedWith().value_or(frame.view().model().runStatus());
    if (screens::hostThreadRunning()) {
      // Ended in a step whose host thread still works (a search): the program
      // ends without waiting for it, as the refusal rules allow.
      std::fflush(nullptr);
      platform::EndProgramNow(status);
    }
  }
  if (SUCCEEDED(com)) ::CoUninitialize();
  return status;
}

}  // namespace winui
