// What the view and the two dialogs share: a window that paints a screen
// model's drawing with GDI, its fonts and pictures, and the accessible object
// of its drawn items; and the part of every model's window interface they all
// carry out alike.
#pragma once

#include <string>
#include <vector>

#include "screens/drawing.h"
#include "screens/reader_items.h"
#include "winui/drawn_accessible.h"
#include "winui/gdi_fonts.h"
#include "winui/gdi_painting.h"

namespace winui {

class PaintedWindow {
 public:
  explicit PaintedWindow(DrawnAccessible::Owner reader) : accessible_(std::move(reader)) {}
  virtual ~PaintedWindow() = default;
  PaintedWindow(const PaintedWindow&) = delete;
  PaintedWindow& operator=(const PaintedWindow&) = delete;

  HWND window() const { return window_; }
  const GdiFonts& fonts() const { return fonts_; }
  void repaint(const screens::Rect& area) const;
  void repaintAll() const;
  void tellReader(const std::vector<screens::ReaderEvent>& events) const { accessible_.tell(events); }

 protected:
  // WM_PAINT: `drawing`, with the tests' picture of it named `snapshotName`.
  void paint(const screens::Drawing& drawing, const std::string& snapshotName);
  // What every painted window answers alike (the background it paints over,
  // a reader's questions and presses); true with the answer when handled.
  bool handleCommon(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

  HWND window_ = nullptr;
  GdiFonts fonts_;
  PictureShelf pictures_;
  DrawnAccessible accessible_;
};

// What a reader gets of a screen model's drawn items: its readerItems(),
// focusedReaderItem() and pressReaderItem(). `model` may still be under
// construction: it is only asked once the window exists.
template <typename Model>
DrawnAccessible::Owner drawnItemsOf(Model& model) {
  return {[&model] { return model.readerItems(); }, [&model] { return model.focusedReaderItem(); },
          [&model](int id) { model.pressReaderItem(id); }, {}};
}

// The model's window interface (ViewWindow, AgreementWindow, CloseWindow):
// the measuring, repainting and telling a reader that every painted window
// does alike. The rest is the window's own.
template <typename Interface>
class PaintedLink : public Interface {
 public:
  explicit PaintedLink(PaintedWindow& painted) : painted_(painted) {}
  int textWidth(const screens::Font& font, std::string_view utf8) const override {
    return painted_.fonts().textWidth(font, utf8);
  }
  int lineHeight(const screens::Font& font) const override { return painted_.fonts().lineHeight(font); }
  void repaint(const screens::Rect& area) override { painted_.repaint(area); }
  void repaintAll() override { painted_.repaintAll(); }
  void tellReader(const std::vector<screens::ReaderEvent>& events) override { painted_.tellReader(events); }

 private:
  PaintedWindow& painted_;
};

}  // namespace winui
