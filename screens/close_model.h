// The refusal dialog, CCloseDlg, without its toolkit: shown when the owner
// tries to end the program while the phone must not be left; three lines and a
// drawn Cancel that ends it.
#pragma once

#include <vector>

#include "screens/drawing.h"
#include "screens/reader_items.h"
#include "screens/view_model.h"

namespace screens {

constexpr Size kCloseSize{360, 150};  // client size
constexpr const char* kCloseCaption = "Close";
constexpr Rect kCloseButton{143, 90, 75, 23};
constexpr Rect kCloseRepaint{140, 85, 80, 30};

// What the model asks of the dialog window that paints it.
class CloseWindow : public TextMetrics {
 public:
  virtual void repaint(const Rect& area) = 0;
  virtual void repaintAll() = 0;
  // Whether the dialog (for its drawn Cancel) has the keyboard focus; and giving it the focus.
  virtual bool hasKeyboardFocus() const = 0;
  virtual void takeKeyboardFocus() = 0;
  // Ends the modal dialog: OK, or as Escape and the close box do.
  virtual void end(bool accepted) = 0;
  virtual void tellReader(const std::vector<ReaderEvent>& events) = 0;
};

class CloseDlgModel {
 public:
  explicit CloseDlgModel(CloseWindow& window) : window_(window) {}
  CloseDlgModel(const CloseDlgModel&) = delete;
  CloseDlgModel& operator=(const CloseDlgModel&) = delete;

  // Shown: it takes the keyboard, and the refusal is read out at once.
  void onShown();

  Drawing drawing() const;
  std::vector<ReaderItem> readerItems() const;
  int focusedReaderItem() const;
  void pressReaderItem(int id);

  void onMouseDown(Point at);
  void onMouseUp(Point at);
  // Enter, space (on the focused Cancel) and Escape end it; Tab shows where the focus is.
  bool onKey(Key key, bool autoRepeat = false);

  bool pressed() const { return pressed_; }

 private:
  CloseWindow& window_;
  bool pressed_ = false;
  bool keyboardInUse_ = false;  // the focus frame shows: Tab was pressed
};

}  // namespace screens
