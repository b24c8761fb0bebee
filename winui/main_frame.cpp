/*
 * Builds and runs the program's fixed-size main window: registers its class once, creates a
 * three-pane status bar and the CR05View above it, places the frame by the screens' placement
 * rule, and routes messages through a static procedure to the CMainFrame kept in the window's user
 * data. Close, session-end and suspend requests are decided by the screens' rules, which call back
 * through Link for the refusal dialog or to give up the instance. end() records the exit status
 * once, gives up the instance and destroys the window, whose WM_DESTROY posts the quit with that
 * status.
 */
#include "winui/main_frame.h"

#include <string>

#include "doralex/doralex.h"
#include "screens/host_thread.h"
#include "screens/main_frame_rules.h"
#include "screens/screen_lines.h"
#include "winui/close_dialog.h"

namespace winui {

namespace {

constexpr DWORD kFrameStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;

// The reason the desktop shows for a log-off or shut-down the program holds
// up: the refusal's own lines.
std::wstring blockReason() {
  std::string reason;
  // The refusal's lines are joined with single blanks into one reason.
  for (int line : {6, 7, 8}) {
    if (!reason.empty()) reason += ' ';
    reason += screens::lineText(line);
  }
  return Wide(reason);
}

}  // namespace

// What the frame's rules ask of the window.
class CMainFrame::Link : public screens::FrameWindow {
 public:
  explicit Link(CMainFrame& frame) : frame_(frame) {}
  void runRefusal() override {
    CCloseDlg refusal(frame_.window_);
    refusal.run();
  }
  void giveUpInstance() override { frame_.giveUpInstance(); }

 private:
  CMainFrame& frame_;
};

CMainFrame::CMainFrame(screens::ViewOptions options) : view_(std::move(options)) {}

// The user data is cleared first so the messages sent during destruction reach DefWindowProc
// instead of this object being torn down.
CMainFrame::~CMainFrame() {
  if (window_ != nullptr && ::IsWindow(window_)) {
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    ::DestroyWindow(window_);
  }
}

bool CMainFrame::create() {
  // A function-local static: the class is registered once per process, and a failed registration
  // makes every later create() fail.
  static const bool registered = [] {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.hInstance = ::GetModuleHandleW(nullptr);
    type.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    type.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
    type.lpszClassName = kFrameClass;
    type.lpfnWndProc = &CMainFrame::procedure;
    return ::RegisterClassExW(&type) != 0;
  }();
  if (!registered) return false;
  const std::wstring title = Wide(screens::frameTitle());
  // The first size is provisional: place() sets the real one once the non-client and status-bar
  // heights are known.
  window_ = ::CreateWindowExW(0, kFrameClass, title.c_str(), kFrameStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                              screens::kFrameWidth, screens::kViewHeight + 80, nullptr, nullptr,
                              ::GetModuleHandleW(nullptr), this);
  if (window_ == nullptr) return false;
  if (!createChildren()) {
    ::DestroyWindow(window_);
    window_ = nullptr;
    return false;
  }
  place();
  return true;
}

bool CMainFrame::createChildren() {
  // The status bar, without a size grip: the frame has a fixed size.
  statusBar_ = ::CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window_, nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr);
  if (statusBar_ == nullptr) return false;
  // The panes' widths are those of their placeholders of blanks, in the bar's font.
  HDC dc = ::GetDC(statusBar_);
  HGDIOBJ before = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(statusBar_, WM_GETFONT, 0, 0)));
  int edges[3] = {};
  int edge = 0;
  for (int i = 0; i < 3; ++i) {
    const std::wstring blanks(static_cast<size_t>(screens::kPaneBlanks[i]), L' ');
    SIZE size{};
    ::GetTextExtentPoint32W(dc, blanks.c_str(), static_cast<int>(blanks.size()), &size);
    // Each pane's right edge adds its blanks' width plus two edge widths: blank widths 40 and 60
    // with an edge of 2 give edges 44 and 108, and the third pane's -1 reaches the bar's right
    // end.
    edge += size.cx + 2 * ::GetSystemMetrics(SM_CXEDGE);
    edges[i] = i == 2 ? -1 : edge;  // the last pane takes the rest
  }
  ::SelectObject(dc, before);
  ::ReleaseDC(statusBar_, dc);
  ::SendMessageW(statusBar_, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(edges));
  // The placeholder blanks are shown until the view writes its own texts.
  for (int i = 0; i < 3; ++i) {
    const std::wstring blanks(static_cast<size_t>(screens::kPaneBlanks[i]), L' ');
    ::SendMessageW(statusBar_, SB_SETTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(blanks.c_str()));
  }

  RECT client{};
  ::GetClientRect(window_, &client);
  const RECT place{0, 0, client.right, screens::kViewHeight};
  CR05View::FrameLink link;
  link.statusBar = statusBar_;
  link.endProgram = [this](int status) { end(status); };
  return view_.create(window_, place, std::move(link));
}

void CMainFrame::place() {
  RECT frame{};
  RECT client{};
  RECT bar{};
  ::GetWindowRect(window_, &frame);
  ::GetClientRect(window_, &client);
  ::GetWindowRect(statusBar_, &bar);
  // The non-client height is the caption and borders: the window's height less the client height.
  const int nonClient = (frame.bottom - frame.top) - client.bottom;
  const int statusBar = bar.bottom - bar.top;
  const screens::Rect placed = screens::framePlacement(
      {::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)}, nonClient, statusBar);
  ::SetWindowPos(window_, nullptr, placed.x, placed.y, placed.width, placed.height, SWP_NOZORDER | SWP_NOACTIVATE);
  ::GetClientRect(window_, &client);
  ::SetWindowPos(view_.window(), nullptr, 0, 0, client.right, screens::kViewHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  ::SendMessageW(statusBar_, WM_SIZE, 0, 0);
}

void CMainFrame::show() {
  ::ShowWindow(window_, SW_SHOWNORMAL);
  ::UpdateWindow(window_);
  ::SetForegroundWindow(window_);
  // The view takes the keyboard before its first show runs.
  view_.takeKeyboard();
  view_.firstShow();
}

void CMainFrame::giveUpInstance() {
  // Giving up happens at most once, so onEnding is called at most once whether it comes from end()
  // or from the rules through Link.
  if (instanceGivenUp_) return;
  instanceGivenUp_ = true;
  if (onEnding) onEnding();
}

void CMainFrame::end(int status) {
  // The first status wins; later calls, including those during the destruction below, do nothing.
  if (endedWith_) return;
  endedWith_ = status;
  giveUpInstance();
  // With no host thread at work the container can go now; otherwise the
  // program ends without waiting for it, and the container with the program.
  if (!screens::hostThreadRunning()) dlx::ReleaseXbiContainer();
  ::DestroyWindow(window_);
}

LRESULT CALLBACK CMainFrame::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_NCCREATE is the first message carrying the creation parameter; the few messages before it
  // have no frame yet and go to DefWindowProc.
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    static_cast<CMainFrame*>(creation->lpCreateParams)->window_ = window;
  }
  auto* frame = reinterpret_cast<CMainFrame*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (frame == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  return frame->handle(message, wParam, lParam);
}

LRESULT CMainFrame::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      if (statusBar_ != nullptr) ::SendMessageW(statusBar_, WM_SIZE, 0, 0);
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = ::GetFocus();
        // The focus is kept only when within() accepts it as part of this frame, so reactivation
        // does not reach for another window's control.
        lastFocus_ = within(focus, window_) ? focus : nullptr;
      } else if (lastFocus_ != nullptr && ::IsWindow(lastFocus_) && ::IsWindowVisible(lastFocus_)) {
        ::SetFocus(lastFocus_);
      } else {
        view_.takeKeyboard();
      }
      return 0;
    case WM_SETFOCUS: view_.takeKeyboard(); return 0;
    case WM_CLOSE: {
      Link link(*this);
      // The window goes only when the close rules agree.
      if (screens::onCloseRequest(link)) ::DestroyWindow(window_);
      return 0;
    }
    case WM_QUERYENDSESSION: {
      // While the phone must not be left the desktop says why it waits.
      const bool holding = screens::mayNotEnd(UpdateStep.load());
      // The reason is created once per hold, and only while the step forbids ending.
      if (holding && !blockReasonSet_) blockReasonSet_ = ::ShutdownBlockReasonCreate(window_, blockReason().c_str());
      Link link(*this);
      if (screens::onSessionEndQuery(link, true)) {
        // ShutdownBlockReasonDestroy returns nonzero on success, so the flag stays set only when
        // removing the reason failed.
        if (blockReasonSet_) blockReasonSet_ = !::ShutdownBlockReasonDestroy(window_);
        return TRUE;
      }
      // FALSE asks the session to wait.
      return FALSE;
    }
    case WM_POWERBROADCAST:
      // Only the suspend query can be refused; other power broadcasts go to the default handling.
      if (wParam == PBT_APMQUERYSUSPEND && screens::deniesSuspend()) return screens::kSuspendDenied;
      break;
    case kSignalMessage:
      if (onSignal) onSignal(static_cast<int>(wParam));
      return 0;
    case WM_DESTROY:
      if (blockReasonSet_) ::ShutdownBlockReasonDestroy(window_);
      ::PostQuitMessage(endedWith_.value_or(0));
      return 0;
    case WM_NCDESTROY: {
      // WM_NCDESTROY is the last message: the user data is cleared so nothing later reaches this
      // object, and window_ is nulled so the destructor does not destroy the window again.
      HWND window = window_;
      ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      window_ = nullptr;
      return ::DefWindowProcW(window, message, wParam, lParam);
    }
    default: break;
  }
  return ::DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace winui
