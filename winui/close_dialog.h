// The refusal dialog, CCloseDlg, as a Win32 popup painting the CloseDlgModel:
// three lines and a drawn Cancel.
#pragma once

#include <memory>

#include "screens/close_model.h"
#include "winui/dialog_window.h"
#include "winui/drawn_accessible.h"
#include "winui/gdi_fonts.h"
#include "winui/gdi_painting.h"
#include "winui/message_loop.h"

namespace winui {

class CCloseDlg : public DialogWindow, public InputFilter {
 public:
  explicit CCloseDlg(HWND owner);
  ~CCloseDlg() override;

  // Runs it modally until Cancel, Enter, Escape or its close box ends it.
  void run();

  bool preTranslate(const MSG& message) override;
  LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  class Link;

  HWND owner_;
  HWND window_ = nullptr;
  bool ended_ = false;
  GdiFonts fonts_;
  PictureShelf pictures_;
  std::unique_ptr<Link> link_;
  screens::CloseDlgModel model_;
  DrawnAccessible accessible_;
};

}  // namespace winui
