#include "winui/agreement_dialog.h"

#include "winui/window_snapshots.h"

namespace winui {

using screens::AgreementStop;

namespace {

constexpr int kAgreeId = 1002;
constexpr int kDisagreeId = 1003;

}  // namespace

// What the model asks of the dialog, carried out with Win32.
class CAgreementDlg::Link : public screens::AgreementWindow {
 public:
  explicit Link(CAgreementDlg& dialog) : dialog_(dialog) {}

  int textWidth(const screens::Font& font, std::string_view utf8) const override {
    return dialog_.fonts_.textWidth(font, utf8);
  }
  int lineHeight(const screens::Font& font) const override { return dialog_.fonts_.lineHeight(font); }
  void repaint(const screens::Rect& area) override {
    const RECT rect = toRect(area);
    ::InvalidateRect(dialog_.window_, &rect, FALSE);
  }
  void repaintAll() override { ::InvalidateRect(dialog_.window_, nullptr, FALSE); }
  void choicesChanged() override { dialog_.applyChoices(); }

  AgreementStop focusedStop() const override {
    HWND focus = ::GetFocus();
    if (focus == nullptr) return AgreementStop::None;
    if (focus == dialog_.agree_) return AgreementStop::Agree;
    if (focus == dialog_.disagree_) return AgreementStop::Disagree;
    return focus == dialog_.window_ ? AgreementStop::Continue : AgreementStop::None;
  }

  void moveFocus(AgreementStop stop, bool byKey) override {
    if (byKey) {
      // A key moved it: the radios show their focus marks from now on.
      ::SendMessageW(dialog_.window_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    }
    dialog_.focusByKey_ = byKey;
    switch (stop) {
      case AgreementStop::Agree: ::SetFocus(dialog_.agree_); break;
      case AgreementStop::Disagree: ::SetFocus(dialog_.disagree_); break;
      case AgreementStop::Continue: ::SetFocus(dialog_.window_); break;
      case AgreementStop::None: break;
    }
    dialog_.focusByKey_ = false;
  }

  void end(bool accepted) override {
    (void)accepted;  // the model has written its answer
    dialog_.ended_ = true;
  }
  void tellReader(const std::vector<screens::ReaderEvent>& events) override { dialog_.accessible_.tell(events); }

 private:
  CAgreementDlg& dialog_;
};

CAgreementDlg::CAgreementDlg(HWND owner)
    : owner_(owner),
      link_(std::make_unique<Link>(*this)),
      model_(*link_),
      accessible_(DrawnAccessible::Owner{
          [this] { return model_.readerItems(); },
          [this] { return model_.focusedReaderItem(); },
          [this](int id) { model_.pressReaderItem(id); },
          {},
      }) {}

CAgreementDlg::~CAgreementDlg() {
  accessible_.detach();
  if (window_ != nullptr && ::IsWindow(window_)) ::DestroyWindow(window_);
}

screens::AgreementAnswer CAgreementDlg::run() {
  window_ = createDialogWindow(*this, owner_, Wide(screens::kAgreementCaption).c_str(), screens::kAgreementSize);
  if (window_ == nullptr) return {};
  accessible_.attach(window_, ROLE_SYSTEM_DIALOG);
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  for (auto [radio, id] : {std::pair{&agree_, kAgreeId}, std::pair{&disagree_, kDisagreeId}}) {
    // Plain radios: checked only by the dialog's own handling. BS_NOTIFY
    // reports their focus, which the model follows.
    *radio = ::CreateWindowExW(0, WC_BUTTONW, L"", WS_CHILD | WS_VISIBLE | BS_RADIOBUTTON | BS_NOTIFY, 0, 0, 15, 15,
                               window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
  }
  // Focus marks only once a key is used, as everywhere on the desktop.
  ::SendMessageW(window_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
  ::ShowWindow(window_, SW_SHOW);
  model_.onShown();
  const HWND window = window_;
  runModal(window, owner_, *this, ended_);
  window_ = nullptr;
  return {screens::agreementAccepted, model_.endedByKey()};
}

void CAgreementDlg::applyChoices() {
  for (auto [radio, choice] : {std::pair{agree_, model_.agree()}, std::pair{disagree_, model_.disagree()}}) {
    ::SetWindowPos(radio, nullptr, choice.rect.x, choice.rect.y, choice.rect.width, choice.rect.height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessageW(radio, BM_SETCHECK, choice.checked ? BST_CHECKED : BST_UNCHECKED, 0);
    // The radio's text is its name for a reader; 15 pixels wide, it shows no text.
    const std::wstring name = Wide(choice.readerName);
    std::wstring shown(256, L'\0');
    shown.resize(static_cast<size_t>(::GetWindowTextW(radio, shown.data(), static_cast<int>(shown.size()))));
    if (shown != name) ::SetWindowTextW(radio, name.c_str());
  }
}

bool CAgreementDlg::preTranslate(const MSG& message) {
  if (window_ == nullptr || !within(message.hwnd, window_)) return false;
  switch (message.message) {
    case WM_KEYDOWN:
      // The radios' keys are the dialog's: the model knows which choice has the focus.
      return model_.onKey(screenKey(message.wParam), isAutoRepeat(message.lParam));
    case WM_LBUTTONDOWN:
      if (message.hwnd == agree_ || message.hwnd == disagree_) model_.onMouseDownOnChoice();
      return false;
    default: return false;
  }
}

LRESULT CAgreementDlg::handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (accessible_.pressMessage(window, message, wParam)) return 0;
  switch (message) {
    case WM_PAINT:
      scheduleSnapshot(window, "agreement");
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
    case WM_SETFOCUS:
    case WM_KILLFOCUS: model_.onFocusChanged(); return 0;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      switch (HIWORD(wParam)) {
        case BN_CLICKED:
          // A click, space on the radio, or a reader's press of it.
          if (id == kAgreeId) model_.chooseAgree();
          if (id == kDisagreeId) model_.chooseDisagree();
          break;
        case BN_SETFOCUS:
        case BN_KILLFOCUS: model_.onFocusChanged(); break;
        default: break;
      }
      return 0;
    }
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC: {
      // The radios stand on the dialog's face.
      HDC dc = reinterpret_cast<HDC>(wParam);
      ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_CLOSE:
      // The close box: no agreement.
      ended_ = true;
      return 0;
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
