// For the window's tests: pictures of the windows as the owner sees them
// (drawn screens, controls and status bar together), written as BMP files
// into the folder UPDATETOOL_WINDOW_SNAPSHOTS names. Only the programs that
// carry the test waits take the variable; the packaged program never writes one.
#pragma once

#include <string>

#include "winui/win32.h"

namespace winui {

// Before `window` paints what is named `name` (the view's step, a dialog): a
// picture of its top-level window's client area is taken a moment later,
// once its controls have painted too, and written as "<name>.bmp" unless it
// is the same as the last one of that name (the folder keeps the latest
// picture of each name). A screen that is gone before that moment is still
// taken once: when the next name comes, and when a dialog ends. Does nothing
// outside the tests.
void scheduleSnapshot(HWND window, const std::string& name);
// The picture still due for `window`'s top-level window, taken now (a dialog
// that ends).
void takeSnapshotNow(HWND window);

}  // namespace winui
