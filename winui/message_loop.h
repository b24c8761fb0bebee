// The window's message loops: the program's own, and the nested one of a
// modal dialog. Keys that mean something to the whole window (Return,
// Escape, Tab) are handed to the screen model before the focused control
// sees them, as a dialog manager would.
#pragma once

#include "screens/view_model.h"
#include "winui/win32.h"

namespace winui {

// Sees each message before it is dispatched; true when it was used.
class InputFilter {
 public:
  virtual ~InputFilter() = default;
  virtual bool preTranslate(const MSG& message) = 0;
};

// Runs until WM_QUIT; returns its exit code.
int runMessageLoop(InputFilter& filter);

// Shows `dialog` over `owner` (disabled meanwhile) and runs its messages
// until `ended` turns true; the dialog is destroyed before it returns and the
// owner takes the keyboard back. False when the program is quitting (WM_QUIT
// came, and is posted again for the outer loop).
bool runModal(HWND dialog, HWND owner, InputFilter& filter, const bool& ended);

// The screens' key for a virtual key (Shift-Tab: Backtab), and whether a key
// message is a held key's repeat.
screens::Key screenKey(WPARAM virtualKey);
inline bool isAutoRepeat(LPARAM lParam) { return (lParam & (1L << 30)) != 0; }

// `window` is `root` or one of its descendants.
bool within(HWND window, HWND root);

// Where a popup of client size `client` with these styles stands centred over
// `owner` (the screen without one), its frame included. A popup is made there
// at once: a move after its creation can reach a window manager after the
// first size, which it may then keep.
RECT centredOver(HWND owner, DWORD style, DWORD exStyle, screens::Size client);

}  // namespace winui
