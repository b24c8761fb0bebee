/*
 * Runs the program's outer message loop and a modal dialog's nested loop. Both loops pass each
 * message to an InputFilter before TranslateMessage and dispatch. runModal depends on a handler
 * dispatched inside its own loop setting `ended`. The file also maps virtual keys to screen keys
 * and works out where a centred popup stands.
 */
#include "winui/message_loop.h"

#include "winui/window_snapshots.h"

namespace winui {

int runMessageLoop(InputFilter& filter) {
  MSG message{};
  // GetMessageW returns 0 for WM_QUIT and -1 on error, and either one ends the loop; when the
  // filter returns true, translation and dispatch are skipped.
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (filter.preTranslate(message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  // After WM_QUIT, wParam holds the code that was given to PostQuitMessage.
  return static_cast<int>(message.wParam);
}

bool runModal(HWND dialog, HWND owner, InputFilter& filter, const bool& ended) {
  if (owner != nullptr) ::EnableWindow(owner, FALSE);
  ::ShowWindow(dialog, SW_SHOW);
  ::SetForegroundWindow(dialog);
  bool quitting = false;
  MSG message{};
  // `ended` is read through its reference on every turn, so a handler dispatched below that sets
  // it stops the loop after that message.
  while (!ended) {
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) {
      quitting = true;
      break;
    }
    if (filter.preTranslate(message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  takeSnapshotNow(dialog);
  // The owner is enabled before the dialog goes, so that the system gives it
  // the activation and the keyboard back.
  if (owner != nullptr) {
    ::EnableWindow(owner, TRUE);
    ::SetActiveWindow(owner);
  }
  ::DestroyWindow(dialog);
  // This loop used up the WM_QUIT, so posting it again with the same code lets the outer
  // runMessageLoop end as well.
  if (quitting) ::PostQuitMessage(static_cast<int>(message.wParam));
  return !quitting;
}

screens::Key screenKey(WPARAM virtualKey) {
  using screens::Key;
  switch (virtualKey) {
    case VK_RETURN: return Key::Return;
    case VK_ESCAPE: return Key::Escape;
    case VK_SPACE: return Key::Space;
    // The high bit of GetKeyState is set while Shift is held down.
    case VK_TAB: return (::GetKeyState(VK_SHIFT) & 0x8000) != 0 ? Key::Backtab : Key::Tab;
    case VK_LEFT: return Key::Left;
    case VK_RIGHT: return Key::Right;
    case VK_UP: return Key::Up;
    case VK_DOWN: return Key::Down;
    default: return Key::Other;
  }
}

bool within(HWND window, HWND root) { return window == root || (root != nullptr && ::IsChild(root, window)); }

RECT centredOver(HWND owner, DWORD style, DWORD exStyle, screens::Size client) {
  RECT frame{0, 0, client.width, client.height};
  ::AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  RECT around{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  if (owner != nullptr) ::GetWindowRect(owner, &around);
  // For example, a 400x300 frame on a 1920x1080 screen with no owner gets x = 760 and y = 390; a
  // popup larger than its owner gets a negative offset.
  const int x = around.left + (around.right - around.left - width) / 2;
  const int y = around.top + (around.bottom - around.top - height) / 2;
  return RECT{x, y, x + width, y + height};
}

}  // namespace winui
