/*
 * Gives both modal dialogs a shared window class whose procedure hands every message to the
 * DrawnDialog stored in the window's user data. runModally creates and shows the window, binds the
 * object, attaches the reader interface, lets subclasses add controls and then runs the modal loop
 * until ended_ is set. Messages go through the shared handling first, then the subclass's
 * handleOwn, then the defaults here.
 */
#include "winui/dialog_window.h"

namespace winui {

namespace {

constexpr wchar_t kDialogClass[] = L"UpdateToolDialog";

// The dialog object takes the window's messages once it knows its window;
// the few before that (its creation) get the default handling.
LRESULT CALLBACK dialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* dialog = reinterpret_cast<DrawnDialog*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  // The user data is set only after CreateWindowExW returns, so creation messages get default
  // handling; the window check rejects a pointer whose dialog has moved on to another window.
  if (dialog == nullptr || dialog->window() != window) return ::DefWindowProcW(window, message, wParam, lParam);
  // Cleared on the last message so nothing reaches the object after the window is gone.
  if (message == WM_NCDESTROY) ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  return dialog->handle(message, wParam, lParam);
}

void registerDialogClass() {
  // Registered once per process; a failed registration is not retried.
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
}

}  // namespace

DrawnDialog::~DrawnDialog() {
  // The reader interface is detached before the window it describes is destroyed.
  accessible_.detach();
  if (window_ != nullptr && ::IsWindow(window_)) ::DestroyWindow(window_);
}

void DrawnDialog::runModally(const char* caption, screens::Size client) {
  registerDialogClass();
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  const DWORD exStyle = WS_EX_DLGMODALFRAME;
  const RECT place = centredOver(owner_, style, exStyle, client);
  // The window is known before its first message is handled.
  window_ = ::CreateWindowExW(exStyle, kDialogClass, Wide(caption).c_str(), style, place.left, place.top,
                              place.right - place.left, place.bottom - place.top, owner_, nullptr,
                              ::GetModuleHandleW(nullptr), nullptr);
  // Creation failed: the dialog returns without running, leaving ended_ as it was.
  if (window_ == nullptr) return;
  ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  accessible_.attach(window_, ROLE_SYSTEM_DIALOG);
  createControls();
  ::ShowWindow(window_, SW_SHOW);
  onShown();
  const HWND window = window_;
  // Runs until end() sets ended_; afterwards window_ is cleared, so preTranslate ignores further
  // keys.
  runModal(window, owner_, *this, ended_);
  window_ = nullptr;
}

bool DrawnDialog::preTranslate(const MSG& message) {
  // Only key-downs aimed at the dialog or one of its child controls reach the model.
  if (window_ == nullptr || message.message != WM_KEYDOWN || !within(message.hwnd, window_)) return false;
  return onKey(screenKey(message.wParam), isAutoRepeat(message.lParam));
}

LRESULT DrawnDialog::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (handleCommon(message, wParam, lParam, &result)) return result;
  if (const std::optional<LRESULT> own = handleOwn(message, wParam, lParam)) return *own;
  switch (message) {
    case WM_PAINT: paint(drawing(), snapshotName()); return 0;
    case WM_LBUTTONDOWN:
      ::SetCapture(window_);
      onMouseDown(pointOf(lParam));
      return 0;
    case WM_LBUTTONUP:
      if (::GetCapture() == window_) ::ReleaseCapture();
      onMouseUp(pointOf(lParam));
      return 0;
    case WM_CLOSE:
      // The close box ends it as a refusal, never as an agreement.
      end();
      return 0;
    default: break;
  }
  return ::DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace winui
