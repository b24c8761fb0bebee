// The system header of the Win32 window, with the settings every file of this
// folder wants, and UTF-8 <-> UTF-16 for the texts the screens hand over.
#pragma once

#include "platform/windows/wide_text.h"

#include <commctrl.h>
#include <objbase.h>
#include <oleacc.h>
#include <uxtheme.h>

#include "screens/geometry.h"

namespace winui {

using platform::Utf8;
using platform::Wide;

inline COLORREF toColorRef(screens::Colour colour) { return RGB(colour.red, colour.green, colour.blue); }
inline RECT toRect(const screens::Rect& r) { return RECT{r.x, r.y, r.x + r.width, r.y + r.height}; }
inline screens::Rect fromRect(const RECT& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }
// The client position of a mouse message.
inline screens::Point pointOf(LPARAM lParam) {
  return {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

}  // namespace winui
