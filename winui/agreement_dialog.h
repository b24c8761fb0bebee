// The agreement dialog, CAgreementDlg, as a Win32 popup: it paints the
// AgreementDlgModel, with the two choices as real radio controls (plain ones
// the dialog checks itself) and Continue drawn.
#pragma once

#include <memory>

#include "screens/agreement_model.h"
#include "winui/dialog_window.h"
#include "winui/drawn_accessible.h"
#include "winui/gdi_fonts.h"
#include "winui/gdi_painting.h"
#include "winui/message_loop.h"

namespace winui {

class CAgreementDlg : public DialogWindow, public InputFilter {
 public:
  explicit CAgreementDlg(HWND owner);
  ~CAgreementDlg() override;

  // Runs it modally: the agreement given, and whether a key ended it.
  screens::AgreementAnswer run();

  bool preTranslate(const MSG& message) override;
  LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  class Link;
  void applyChoices();

  HWND owner_;
  HWND window_ = nullptr;
  HWND agree_ = nullptr;
  HWND disagree_ = nullptr;
  bool ended_ = false;
  bool focusByKey_ = false;
  GdiFonts fonts_;
  PictureShelf pictures_;
  std::unique_ptr<Link> link_;
  screens::AgreementDlgModel model_;
  DrawnAccessible accessible_;
};

}  // namespace winui
