#include "winui/dialog_window.h"

#include "winui/message_loop.h"

namespace winui {

namespace {

constexpr wchar_t kDialogClass[] = L"UpdateToolDialog";

LRESULT CALLBACK dialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
  }
  auto* dialog = reinterpret_cast<DialogWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (dialog == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  return dialog->handle(window, message, wParam, lParam);
}

}  // namespace

HWND createDialogWindow(DialogWindow& dialog, HWND owner, const wchar_t* caption, screens::Size client) {
  static const bool registered = [] {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.hInstance = ::GetModuleHandleW(nullptr);
    type.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    type.lpszClassName = kDialogClass;
    type.lpfnWndProc = dialogProcedure;
    return ::RegisterClassExW(&type) != 0;
  }();
  (void)registered;
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  HWND window = ::CreateWindowExW(WS_EX_DLGMODALFRAME, kDialogClass, caption, style, 0, 0, client.width,
                                  client.height, owner, nullptr, ::GetModuleHandleW(nullptr), &dialog);
  if (window != nullptr) centreOver(window, owner, client);
  return window;
}

}  // namespace winui
