// What the window tests ask of the Windows desktop, from inside Wine.
//
//   desktop_helper.exe end-session TITLE-PART
//       Asks the top-level windows whose title holds TITLE-PART whether the
//       session may end, as Windows asks every window before a log-off, and
//       prints each answer: "allowed" or "refused". Exit status 3 when no
//       window was found.
//   desktop_helper.exe other-window TITLE SECONDS
//       Shows a window of its own titled TITLE in front for SECONDS: another
//       program the owner works in.
//   desktop_helper.exe foreground
//       Prints the title of the window in the foreground, as Windows keeps it.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

namespace {

struct Search {
  std::wstring part;
  std::vector<HWND> found;
};

BOOL CALLBACK collect(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  wchar_t title[256] = {};
  ::GetWindowTextW(window, title, 255);
  if (::IsWindowVisible(window) && std::wcsstr(title, search->part.c_str()) != nullptr) search->found.push_back(window);
  return TRUE;
}

int endSession(const wchar_t* titlePart) {
  Search search{titlePart, {}};
  ::EnumWindows(collect, reinterpret_cast<LPARAM>(&search));
  for (HWND window : search.found) {
    DWORD_PTR answer = 0;
    // The window may show its refusal first, which the owner closes.
    const LRESULT sent = ::SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 120000,
                                               &answer);
    std::printf("%s\n", sent == 0 ? "no answer" : answer != 0 ? "allowed" : "refused");
  }
  std::fflush(stdout);
  return search.found.empty() ? 3 : 0;
}

int otherWindow(const wchar_t* title, int seconds) {
  WNDCLASSW type{};
  type.lpfnWndProc = ::DefWindowProcW;
  type.hInstance = ::GetModuleHandleW(nullptr);
  type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  type.lpszClassName = L"DesktopHelperWindow";
  ::RegisterClassW(&type);
  HWND window = ::CreateWindowW(type.lpszClassName, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1024, 768, nullptr,
                                nullptr, type.hInstance, nullptr);
  if (window == nullptr) return 1;
  ::SetForegroundWindow(window);
  ::SetTimer(window, 1, static_cast<UINT>(seconds) * 1000, nullptr);
  MSG message{};
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.message == WM_TIMER && message.hwnd == window) break;
    ::DispatchMessageW(&message);
  }
  ::DestroyWindow(window);
  return 0;
}

int foreground() {
  wchar_t title[256] = {};
  if (HWND window = ::GetForegroundWindow()) ::GetWindowTextW(window, title, 255);
  std::printf("%ls\n", title);
  std::fflush(stdout);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring command = argc > 1 ? argv[1] : L"";
  if (command == L"end-session" && argc == 3) return endSession(argv[2]);
  if (command == L"other-window" && argc == 4) return otherWindow(argv[2], _wtoi(argv[3]));
  if (command == L"foreground" && argc == 2) return foreground();
  std::fputs("usage: desktop_helper.exe end-session TITLE-PART | other-window TITLE SECONDS | foreground\n", stderr);
  return 2;
}
