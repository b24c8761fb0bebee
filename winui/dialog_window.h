// What the two modal dialogs share: a popup window class whose procedure
// forwards to the dialog object, and its creation centred over the owner.
#pragma once

#include "screens/geometry.h"
#include "winui/win32.h"

namespace winui {

class DialogWindow {
 public:
  virtual ~DialogWindow() = default;
  virtual LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

// A fixed-size dialog frame (caption and close box) of client size `client`
// over `owner`, hidden until the modal loop shows it; `dialog` gets its messages.
HWND createDialogWindow(DialogWindow& dialog, HWND owner, const wchar_t* caption, screens::Size client);

}  // namespace winui
