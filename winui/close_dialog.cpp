#include "winui/close_dialog.h"

#include "winui/window_snapshots.h"

namespace winui {

// What the model asks of the dialog, carried out with Win32.
class CCloseDlg::Link : public screens::CloseWindow {
 public:
  explicit Link(CCloseDlg& dialog) : dialog_(dialog) {}

  int textWidth(const screens::Font& font, std::string_view utf8) const override {
    return dialog_.fonts_.textWidth(font, utf8);
  }
  int lineHeight(const screens::Font& font) const override { return dialog_.fonts_.lineHeight(font); }
  void repaint(const screens::Rect& area) override {
    const RECT rect = toRect(area);
    ::InvalidateRect(dialog_.window_, &rect, FALSE);
  }
  void repaintAll() override { ::InvalidateRect(dialog_.window_, nullptr, FALSE); }
  bool hasKeyboardFocus() const override { return ::GetFocus() == dialog_.window_; }
  void takeKeyboardFocus() override { ::SetFocus(dialog_.window_); }
  void end(bool) override { dialog_.ended_ = true; }
  void tellReader(const std::vector<screens::ReaderEvent>& events) override { dialog_.accessible_.tell(events); }

 private:
  CCloseDlg& dialog_;
};

CCloseDlg::CCloseDlg(HWND owner)
    : owner_(owner),
      link_(std::make_unique<Link>(*this)),
      model_(*link_),
      accessible_(DrawnAccessible::Owner{
          [this] { return model_.readerItems(); },
          [this] { return model_.focusedReaderItem(); },
          [this](int id) { model_.pressReaderItem(id); },
          {},
      }) {}

CCloseDlg::~CCloseDlg() {
  accessible_.detach();
  if (window_ != nullptr && ::IsWindow(window_)) ::DestroyWindow(window_);
}

void CCloseDlg::run() {
  window_ = createDialogWindow(*this, owner_, Wide(screens::kCloseCaption).c_str(), screens::kCloseSize);
  if (window_ == nullptr) return;
  accessible_.attach(window_, ROLE_SYSTEM_DIALOG);
  ::ShowWindow(window_, SW_SHOW);
  model_.onShown();
  const HWND window = window_;
  runModal(window, owner_, *this, ended_);
  window_ = nullptr;
}

bool CCloseDlg::preTranslate(const MSG& message) {
  if (window_ == nullptr || message.message != WM_KEYDOWN || !within(message.hwnd, window_)) return false;
  return model_.onKey(screenKey(message.wParam), isAutoRepeat(message.lParam));
}

LRESULT CCloseDlg::handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (accessible_.pressMessage(window, message, wParam)) return 0;
  switch (message) {
    case WM_PAINT:
      scheduleSnapshot(window, "close");
      paintWindow(window, model_.drawing(), fonts_, pictures_);
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
      ::SetCapture(window);
      model_.onMouseDown(pointOf(lParam));
      return 0;
    case WM_LBUTTONUP:
      if (::GetCapture() == window) ::ReleaseCapture();
      model_.onMouseUp(pointOf(lParam));
      return 0;
    case WM_CLOSE: ended_ = true; return 0;
    case WM_GETOBJECT: {
      LRESULT answer = 0;
      if (accessible_.answer(wParam, lParam, &answer)) return answer;
      break;
    }
    case WM_DESTROY: accessible_.detach(); break;
    default: break;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace winui
