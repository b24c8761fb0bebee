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
//   desktop_helper.exe reader TITLE-PART CLASS [PRESS]
//       What a screen reader gets of the window of class CLASS in the
//       top-level window whose title holds TITLE-PART (the window itself when
//       it is of that class): one line per child of its accessible client
//       object, "role: name", followed by " (unavailable)" for a disabled
//       one. With PRESS, the child of that name is pressed
//       (its default action) afterwards.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <objbase.h>
#include <oleacc.h>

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

std::string narrow(const wchar_t* text) {
  if (text == nullptr) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size > 0 ? size - 1 : 0), '\0');
  if (size > 1) ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}

int reader(const wchar_t* titlePart, const wchar_t* className, const wchar_t* press) {
  Search search{titlePart, {}};
  ::EnumWindows(collect, reinterpret_cast<LPARAM>(&search));
  if (search.found.empty()) return 3;
  HWND window = search.found.front();
  wchar_t type[128] = {};
  ::GetClassNameW(window, type, 127);
  if (std::wcscmp(type, className) != 0) window = ::FindWindowExW(window, nullptr, className, nullptr);
  if (window == nullptr) return 3;
  ::CoInitialize(nullptr);
  IAccessible* client = nullptr;
  if (FAILED(::AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                          reinterpret_cast<void**>(&client))) ||
      client == nullptr) {
    std::puts("no accessible object");
    return 4;
  }
  long count = 0;
  client->get_accChildCount(&count);
  int pressed = press == nullptr ? 0 : -1;
  for (long id = 1; id <= count; ++id) {
    VARIANT child;
    ::VariantInit(&child);
    child.vt = VT_I4;
    child.lVal = id;
    VARIANT role;
    ::VariantInit(&role);
    BSTR name = nullptr;
    std::string roleText = "?";
    if (SUCCEEDED(client->get_accRole(child, &role)) && role.vt == VT_I4) {
      wchar_t text[64] = {};
      ::GetRoleTextW(static_cast<DWORD>(role.lVal), text, 63);
      roleText = narrow(text);
    }
    if (client->get_accName(child, &name) != S_OK) name = nullptr;
    VARIANT state;
    ::VariantInit(&state);
    const bool unavailable = SUCCEEDED(client->get_accState(child, &state)) && state.vt == VT_I4 &&
                             (state.lVal & STATE_SYSTEM_UNAVAILABLE) != 0;
    std::printf("%s: %s%s\n", roleText.c_str(), narrow(name).c_str(), unavailable ? " (unavailable)" : "");
    if (press != nullptr && pressed < 0 && name != nullptr && std::wcscmp(name, press) == 0) {
      pressed = SUCCEEDED(client->accDoDefaultAction(child)) ? 1 : 0;
    }
    if (name != nullptr) ::SysFreeString(name);
  }
  std::fflush(stdout);
  client->Release();
  ::CoUninitialize();
  return pressed == 1 || press == nullptr ? 0 : 5;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring command = argc > 1 ? argv[1] : L"";
  if (command == L"end-session" && argc == 3) return endSession(argv[2]);
  if (command == L"other-window" && argc == 4) return otherWindow(argv[2], _wtoi(argv[3]));
  if (command == L"foreground" && argc == 2) return foreground();
  if (command == L"reader" && (argc == 4 || argc == 5)) return reader(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
  std::fputs("usage: desktop_helper.exe end-session TITLE-PART | other-window TITLE SECONDS | foreground | reader TITLE-PART CLASS [PRESS]\n", stderr);
  return 2;
}
