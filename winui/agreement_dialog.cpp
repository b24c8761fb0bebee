#include "winui/agreement_dialog.h"

namespace winui {

using screens::AgreementStop;

namespace {

constexpr int kAgreeId = 1002;
constexpr int kDisagreeId = 1003;

}  // namespace

// What the model asks of the dialog, carried out with Win32.
class CAgreementDlg::Link : public PaintedLink<screens::AgreementWindow> {
 public:
  explicit Link(CAgreementDlg& dialog) : PaintedLink(dialog), dialog_(dialog) {}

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
    switch (stop) {
      case AgreementStop::Agree: ::SetFocus(dialog_.agree_); break;
      case AgreementStop::Disagree: ::SetFocus(dialog_.disagree_); break;
      case AgreementStop::Continue: ::SetFocus(dialog_.window_); break;
      case AgreementStop::None: break;
    }
  }

  // The model has written its answer (agreementAccepted) by now.
  void end(bool) override { dialog_.end(); }

 private:
  CAgreementDlg& dialog_;
};

CAgreementDlg::CAgreementDlg(HWND owner)
    : DrawnDialog(owner, drawnItemsOf(model_)),
      link_(std::make_unique<Link>(*this)),
      model_(*link_) {}

CAgreementDlg::~CAgreementDlg() = default;

screens::AgreementAnswer CAgreementDlg::run() {
  runModally(screens::kAgreementCaption, screens::kAgreementSize);
  return {screens::agreementAccepted, model_.endedByKey()};
}

void CAgreementDlg::createControls() {
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  for (auto [radio, id] : {std::pair{&agree_, kAgreeId}, std::pair{&disagree_, kDisagreeId}}) {
    // Plain radios: checked only by the dialog's own handling. BS_NOTIFY
    // reports their focus, which the model follows.
    *radio = ::CreateWindowExW(0, WC_BUTTONW, L"", WS_CHILD | WS_VISIBLE | BS_RADIOBUTTON | BS_NOTIFY, 0, 0, 15, 15,
                               window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
  }
  // Focus marks only once a key is used, as everywhere on the desktop.
  ::SendMessageW(window_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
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
  // The mouse pressed on a radio: the focus frame is for the keyboard.
  if (message.message == WM_LBUTTONDOWN && (message.hwnd == agree_ || message.hwnd == disagree_)) {
    model_.onMouseDownOnChoice();
  }
  // The radios' keys are the dialog's: the model knows which choice has the focus.
  return DrawnDialog::preTranslate(message);
}

std::optional<LRESULT> CAgreementDlg::handleOwn(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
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
      ::SetBkColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    default: (void)lParam; return std::nullopt;
  }
}

}  // namespace winui
