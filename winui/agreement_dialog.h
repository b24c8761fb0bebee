// The agreement dialog, CAgreementDlg, as a Win32 popup: it paints the
// AgreementDlgModel, with the two choices as real radio controls (plain ones
// the dialog checks itself) and Continue drawn.
#pragma once

#include <memory>

#include "screens/agreement_model.h"
#include "winui/dialog_window.h"

namespace winui {

class CAgreementDlg : public DrawnDialog {
 public:
  explicit CAgreementDlg(HWND owner);
  ~CAgreementDlg() override;

  // Runs it modally: the agreement given, and whether a key ended it.
  screens::AgreementAnswer run();
  bool preTranslate(const MSG& message) override;

 private:
  class Link;
  void applyChoices();

  void createControls() override;
  void onShown() override { model_.onShown(); }
  screens::Drawing drawing() const override { return model_.drawing(); }
  std::string snapshotName() const override { return "agreement"; }
  void onMouseDown(screens::Point at) override { model_.onMouseDown(at); }
  void onMouseUp(screens::Point at) override { model_.onMouseUp(at); }
  bool onKey(screens::Key key, bool autoRepeat) override { return model_.onKey(key, autoRepeat); }
  std::optional<LRESULT> handleOwn(UINT message, WPARAM wParam, LPARAM lParam) override;

  HWND agree_ = nullptr;
  HWND disagree_ = nullptr;
  std::unique_ptr<Link> link_;
  screens::AgreementDlgModel model_;
};

}  // namespace winui
