// The refusal dialog, CCloseDlg, as a Win32 popup painting the CloseDlgModel:
// three lines and a drawn Cancel.
#pragma once

#include <memory>

#include "screens/close_model.h"
#include "winui/dialog_window.h"

namespace winui {

class CCloseDlg : public DrawnDialog {
 public:
  explicit CCloseDlg(HWND owner);
  ~CCloseDlg() override;

  // Runs it modally until Cancel, Enter, Escape or its close box ends it.
  void run() { runModally(screens::kCloseCaption, screens::kCloseSize); }

 private:
  class Link;

  void onShown() override { model_.onShown(); }
  screens::Drawing drawing() const override { return model_.drawing(); }
  std::string snapshotName() const override { return "close"; }
  void onMouseDown(screens::Point at) override { model_.onMouseDown(at); }
  void onMouseUp(screens::Point at) override { model_.onMouseUp(at); }
  bool onKey(screens::Key key, bool autoRepeat) override { return model_.onKey(key, autoRepeat); }

  std::unique_ptr<Link> link_;
  screens::CloseDlgModel model_;
};

}  // namespace winui
