// What the two modal dialogs share: a fixed-size popup over the owner that
// paints its model, hands it the mouse and the keys, and ends modally.
#pragma once

#include <optional>
#include <string>

#include "screens/geometry.h"
#include "winui/message_loop.h"
#include "winui/painted_window.h"

namespace winui {

class DrawnDialog : public PaintedWindow, public InputFilter {
 public:
  DrawnDialog(HWND owner, DrawnAccessible::Owner reader) : PaintedWindow(std::move(reader)), owner_(owner) {}
  ~DrawnDialog() override;

  // Its messages, from the dialog class's window procedure.
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  // Every key goes to the model first.
  bool preTranslate(const MSG& message) override;

 protected:
  // Makes the dialog (caption, client size), shows it and runs it until the
  // model ends it or its close box is pressed.
  void runModally(const char* caption, screens::Size client);
  void end() { ended_ = true; }

  virtual void createControls() {}
  virtual void onShown() = 0;
  virtual screens::Drawing drawing() const = 0;
  virtual std::string snapshotName() const = 0;
  virtual void onMouseDown(screens::Point at) = 0;
  virtual void onMouseUp(screens::Point at) = 0;
  // A key, with the focus in the dialog; true when used.
  virtual bool onKey(screens::Key key, bool autoRepeat) = 0;
  // The dialog's own messages beyond the shared ones.
  virtual std::optional<LRESULT> handleOwn(UINT, WPARAM, LPARAM) { return std::nullopt; }

  HWND owner_;

 private:
  bool ended_ = false;
};

}  // namespace winui
