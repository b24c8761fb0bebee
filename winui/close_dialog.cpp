#include "winui/close_dialog.h"

namespace winui {

// What the model asks of the dialog, carried out with Win32.
class CCloseDlg::Link : public PaintedLink<screens::CloseWindow> {
 public:
  explicit Link(CCloseDlg& dialog) : PaintedLink(dialog), dialog_(dialog) {}
  bool hasKeyboardFocus() const override { return ::GetFocus() == dialog_.window_; }
  void takeKeyboardFocus() override { ::SetFocus(dialog_.window_); }
  void end(bool) override { dialog_.end(); }

 private:
  CCloseDlg& dialog_;
};

CCloseDlg::CCloseDlg(HWND owner)
    : DrawnDialog(owner, drawnItemsOf(model_)),
      link_(std::make_unique<Link>(*this)),
      model_(*link_) {}

CCloseDlg::~CCloseDlg() = default;

}  // namespace winui
