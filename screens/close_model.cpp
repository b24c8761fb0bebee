/*
 * A modal dialog with three centred text lines and one drawn button. Clicking the button, Return,
 * Space or a reader's press ends it as accepted; Escape ends it otherwise. Tab and Backtab only
 * bring up the focus frame, since the button is the one stop.
 */
#include "screens/close_model.h"

#include <utility>

#include "texts/language_state.h"

namespace screens {

namespace {

// A 75 by 23 area from 143, 90.
bool onButton(Point p) { return inRange(p.x, 143, 218) && inRange(p.y, 90, 113); }

constexpr std::pair<int, int> kLines[] = {{6, 10}, {7, 30}, {8, 50}};  // text line, y

}  // namespace

void CloseDlgModel::onShown() {
  window_.takeKeyboardFocus();
  // The reader announces the window as an alert once it is shown.
  window_.tellReader({{ReaderEvent::Type::Alert, kReaderWindowId}});
}

Drawing CloseDlgModel::drawing() const {
  Drawing drawing;
  Painter painter(window_, drawing);
  const Font body = bodyFont();
  for (const auto& [n, y] : kLines) painter.text(lineText(n), body, kBlack, {180, y}, Align::Centre);
  painter.buttonFrames(kCloseButton, pressed_);
  painter.text(lineText(13), body, kBlack, {180, 93}, Align::Centre);
  // The frame needs both a Tab press and the window holding the keyboard focus.
  if (keyboardInUse_ && window_.hasKeyboardFocus()) painter.focusFrame(kCloseButton.grown(3));
  return drawing;
}

std::vector<ReaderItem> CloseDlgModel::readerItems() const {
  const bool rtl = rightToLeftLayout();
  std::vector<ReaderItem> items;
  for (const auto& [n, y] : kLines) {
    const std::string line = lineText(n);
    items.push_back({ReaderItem::Kind::Text, n, line, textRect(window_, bodyFont(), {180, y}, line, Align::Centre),
                     true, rtl});
  }
  items.push_back({ReaderItem::Kind::Button, kReaderButtonId, lineText(13), kCloseButton, true, rtl});
  return items;
}

int CloseDlgModel::focusedReaderItem() const { return window_.hasKeyboardFocus() ? kReaderButtonId : -1; }

void CloseDlgModel::pressReaderItem(int id) {
  if (id == kReaderButtonId) window_.end(true);
}

void CloseDlgModel::onMouseDown(Point p) {
  if (!onButton(p)) return;
  pressed_ = true;
  window_.repaint(kCloseRepaint);
}

void CloseDlgModel::onMouseUp(Point p) {
  // Cleared first, so the button is drawn released whether or not the dialog ends.
  pressed_ = false;
  if (onButton(p)) window_.end(true);
  window_.repaint(kCloseRepaint);
}

bool CloseDlgModel::onKey(Key key, bool) {
  switch (key) {
    case Key::Return:
    // Return and Space both end as accepted; unlike the agreement dialog, an auto-repeat is not
    // checked.
    case Key::Space: window_.end(true); return true;
    case Key::Escape: window_.end(false); return true;
    case Key::Tab:
    case Key::Backtab:
      // Cancel is the only stop: Tab shows where the focus is.
      keyboardInUse_ = true;
      window_.repaintAll();
      return true;
    default: return false;
  }
}

}  // namespace screens
