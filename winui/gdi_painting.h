// Carries out a screens::Drawing with GDI: what a window's WM_PAINT draws.
#pragma once

#include <map>
#include <memory>

#include "screens/drawing.h"
#include "winui/dib.h"
#include "winui/gdi_fonts.h"

namespace winui {

// The pictures a window draws, attached from the program's resources on first use.
class PictureShelf {
 public:
  CDib& picture(int resource);

 private:
  std::map<int, std::unique_ptr<CDib>> pictures_;
};

// Paints `drawing` into `dc` (its background over `area`, then every operation in order).
void paintDrawing(HDC dc, const screens::Drawing& drawing, const GdiFonts& fonts, PictureShelf& pictures,
                  const RECT& area);

// Paints a window's drawing off screen and copies it in at once (no flicker):
// the body of WM_PAINT.
void paintWindow(HWND window, const screens::Drawing& drawing, const GdiFonts& fonts, PictureShelf& pictures);

}  // namespace winui
