#include "winui/painted_window.h"

#include "winui/window_snapshots.h"

namespace winui {

void PaintedWindow::repaint(const screens::Rect& area) const {
  const RECT rect = toRect(area);
  ::InvalidateRect(window_, &rect, FALSE);
}

void PaintedWindow::repaintAll() const { ::InvalidateRect(window_, nullptr, FALSE); }

void PaintedWindow::paint(const screens::Drawing& drawing, const std::string& snapshotName) {
  // Named before it paints: a picture still due shows the screen before this one.
  scheduleSnapshot(window_, snapshotName);
  paintWindow(window_, drawing, fonts_, pictures_);
}

bool PaintedWindow::handleCommon(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  *result = 0;
  if (accessible_.pressMessage(window_, message, wParam)) return true;
  switch (message) {
    case WM_ERASEBKGND: *result = 1; return true;  // the painting covers it
    case WM_GETOBJECT: return accessible_.answer(wParam, lParam, result);
    case WM_DESTROY: accessible_.detach(); return false;
    default: return false;
  }
}

}  // namespace winui
