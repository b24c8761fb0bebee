/*
 * Carries out a screens::Drawing on a GDI device context: the background first, then each picture,
 * fill, frame and text run in list order, so later operations paint over earlier ones. Pictures
 * come from a PictureShelf, which looks up each bitmap resource once and keeps it; fonts come from
 * the shared GdiFonts. paintWindow wraps this in BeginPaint and EndPaint and draws off screen
 * where it can.
 */
#include "winui/gdi_painting.h"

#include <variant>

namespace winui {

// A resource not found still leaves an empty CDib in the map, so the lookup happens once and the
// painting skips it afterwards.
CDib& PictureShelf::picture(int resource) {
  std::unique_ptr<CDib>& dib = pictures_[resource];
  if (!dib) {
    dib = std::make_unique<CDib>();
    const PackedResource packed = bitmapResource(resource);
    if (packed.header != nullptr) dib->AttachMemory(packed.header, packed.size);
  }
  return *dib;
}

namespace {

// The DC brush takes the colour per call, so no brush is created or deleted for each fill.
void fill(HDC dc, const RECT& rect, screens::Colour colour) {
  ::SetDCBrushColor(dc, toColorRef(colour));
  ::FillRect(dc, &rect, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
}

void fill(HDC dc, int x, int y, int width, int height, screens::Colour colour) {
  fill(dc, RECT{x, y, x + width, y + height}, colour);
}

// The top and left edges stop one pixel short, leaving the top-right and bottom-left corners to
// the bottom-right colour. Example: a 5 by 4 rect at 10,10 has its top row over x 10..13 and its
// right column at x 14 over y 10..13.
void draw3dRect(HDC dc, const screens::Rect& r, screens::Colour topLeft, screens::Colour bottomRight) {
  fill(dc, r.x, r.y, r.width - 1, 1, topLeft);
  fill(dc, r.x, r.y, 1, r.height - 1, topLeft);
  fill(dc, r.x + r.width - 1, r.y, 1, r.height, bottomRight);
  fill(dc, r.x, r.y + r.height - 1, r.width, 1, bottomRight);
}

}  // namespace

void paintDrawing(HDC dc, const screens::Drawing& drawing, const GdiFonts& fonts, PictureShelf& pictures,
                  const RECT& area) {
  if (drawing.background) {
    fill(dc, area, *drawing.background);
  } else {
    ::FillRect(dc, &area, ::GetSysColorBrush(COLOR_BTNFACE));
  }
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
  for (const screens::DrawOp& op : drawing.ops) {
    if (const auto* picture = std::get_if<screens::PictureOp>(&op)) {
      CDib& dib = pictures.picture(picture->resource);
      if (dib.empty()) continue;
      // The palette is realised before drawing so that palette-based displays show the bitmap's
      // colours.
      dib.selectPalette(dc, false);
      const SIZE size = dib.sizeInPixels();
      // Drawn at its own size: equal sizes leave drawAt nothing to stretch.
      dib.drawAt(dc, picture->at.x, picture->at.y, size.cx, size.cy);
    } else if (const auto* rect = std::get_if<screens::FillOp>(&op)) {
      fill(dc, toRect(rect->rect), rect->colour);
    } else if (const auto* frame = std::get_if<screens::FrameOp>(&op)) {
      draw3dRect(dc, frame->rect, frame->topLeft, frame->bottomRight);
    } else if (const auto* run = std::get_if<screens::TextOp>(&op)) {
      const std::wstring text = Wide(run->text);
      HGDIOBJ before = ::SelectObject(dc, fonts.font(run->font));
      ::SetTextColor(dc, toColorRef(run->colour));
      ::ExtTextOutW(dc, run->cell.x, run->cell.y, run->rightToLeft ? ETO_RTLREADING : 0, nullptr, text.c_str(),
                    static_cast<UINT>(text.size()), nullptr);
      ::SelectObject(dc, before);
    }
  }
}

void paintWindow(HWND window, const screens::Drawing& drawing, const GdiFonts& fonts, PictureShelf& pictures) {
  PAINTSTRUCT paint{};
  HDC dc = ::BeginPaint(window, &paint);
  RECT client{};
  ::GetClientRect(window, &client);
  const SIZE size{client.right, client.bottom};
  HDC buffer = ::CreateCompatibleDC(dc);
  HBITMAP bitmap = ::CreateCompatibleBitmap(dc, size.cx, size.cy);
  if (buffer == nullptr || bitmap == nullptr) {
    // No memory for the picture off screen: drawn straight into the window.
    paintDrawing(dc, drawing, fonts, pictures, client);
  } else {
    HGDIOBJ before = ::SelectObject(buffer, bitmap);
    // Only the background fill is limited to the invalid rectangle; every operation is carried
    // out, and only that rectangle is copied to the window, so the uncleared rest of the bitmap
    // never shows.
    paintDrawing(buffer, drawing, fonts, pictures, paint.rcPaint);
    ::BitBlt(dc, paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right - paint.rcPaint.left,
             paint.rcPaint.bottom - paint.rcPaint.top, buffer, paint.rcPaint.left, paint.rcPaint.top, SRCCOPY);
    ::SelectObject(buffer, before);
  }
  // Either object may be null when the off-screen path failed, so each is freed on its own.
  if (bitmap != nullptr) ::DeleteObject(bitmap);
  if (buffer != nullptr) ::DeleteDC(buffer);
  ::EndPaint(window, &paint);
}

}  // namespace winui
