/*
 * Makes the view as a child of the frame: a painted client whose screen model draws the screen and
 * answers input, together with a standard progress control painted by a subclass and a drop-down
 * list kept in step with the model. The model works the window through Link (timers, focus,
 * cursor, dialogs, closing), and the window works the model through handle() and preTranslate().
 * procedure() forwards messages only once create() has stored the view in GWLP_USERDATA.
 * applyControls() copies the model's control state into the Win32 controls whenever the model
 * reports a change.
 */
#include "winui/view_window.h"

#include <algorithm>

#include "screens/pictures.h"
#include "winui/agreement_dialog.h"

namespace winui {

using screens::Key;

namespace {

constexpr wchar_t kViewClass[] = L"UpdateToolView";
// This is the view's only timer; WM_TIMER messages with any other id are ignored in handle().
constexpr UINT_PTR kTimerId = 1;
constexpr int kProgressId = 1000;
constexpr int kListId = 1001;

// The view's class; its procedure hands the messages to the view object once
// the window knows it (the few of its creation get the default handling).
void registerViewClass(WNDPROC procedure) {
  // The static lambda runs once per process, so only the first create() registers the class; a
  // failed registration is not tried again and shows up as CreateWindowExW failing.
  static const bool registered = [procedure] {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    // Double clicks: the press of a double click is a press of its own to the screens.
    type.style = CS_DBLCLKS;
    type.hInstance = ::GetModuleHandleW(nullptr);
    type.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    type.lpszClassName = kViewClass;
    type.lpfnWndProc = procedure;
    return ::RegisterClassExW(&type) != 0;
  }();
  (void)registered;
}

// The progress control draws itself in the variant's colours, a frame of
// dark grey around it: a visual style would draw its own colours instead.
// It stays the standard control, whose value a screen reader reads.
LRESULT CALLBACK paintProgress(HWND bar, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
  // Returning 1 reports the background as erased, so nothing is painted under the bar before
  // WM_PAINT fills it completely.
  if (message == WM_ERASEBKGND) return 1;
  if (message != WM_PAINT) return ::DefSubclassProc(bar, message, wParam, lParam);
  // `data` is the model's ProgressBar that create() handed to SetWindowSubclass; only its
  // background colour is read here.
  const auto* look = reinterpret_cast<const screens::ProgressBar*>(data);
  PAINTSTRUCT paint{};
  HDC dc = ::BeginPaint(bar, &paint);
  RECT whole{};
  ::GetClientRect(bar, &whole);
  // The position is clamped to 0..100, the same range create() set on the control.
  const int value = std::clamp(static_cast<int>(::SendMessageW(bar, PBM_GETPOS, 0, 0)), 0, 100);
  ::SetDCBrushColor(dc, toColorRef(screens::kDarkGrey));
  ::FrameRect(dc, &whole, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
  RECT inside = whole;
  ::InflateRect(&inside, -1, -1);
  RECT filled = inside;
  // For example, an inside width of 200 at value 35 fills 70 pixels in the button colour and
  // paints the remaining 130 in the bar's background.
  filled.right = inside.left + (inside.right - inside.left) * value / 100;
  RECT empty = inside;
  empty.left = filled.right;
  ::SetDCBrushColor(dc, toColorRef(screens::buttonColour()));
  ::FillRect(dc, &filled, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
  ::SetDCBrushColor(dc, toColorRef(look->background));
  ::FillRect(dc, &empty, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
  ::EndPaint(bar, &paint);
  return 0;
}

}  // namespace

// What the model asks of the view, carried out with Win32.
class CR05View::Link : public PaintedLink<screens::ViewWindow> {
 public:
  explicit Link(CR05View& view) : PaintedLink(view), view_(view) {}

  InstalledScriptFonts installedScriptFonts() override { return winui::installedScriptFonts(); }
  std::string selectedFontFace(const screens::Font& font) override { return winui::selectedFontFace(font); }

  void controlsChanged() override { view_.applyControls(); }
  // With no callback, ticks arrive as WM_TIMER to the view; starting again with the same id
  // replaces the earlier period.
  void startTimer(int periodMs) override { ::SetTimer(view_.window_, kTimerId, static_cast<UINT>(periodMs), nullptr); }
  void stopTimer() override { ::KillTimer(view_.window_, kTimerId); }

  // The dialog runs its own nested modal loop over the frame, so this call returns only after the
  // owner has answered.
  screens::AgreementAnswer runAgreement() override {
    CAgreementDlg dialog(view_.frame_);
    return dialog.run();
  }

  // Posted, not sent: the frame handles the close after the model's current handler has returned.
  void postClose() override { ::PostMessageW(view_.frame_, WM_CLOSE, 0, 0); }
  void endProgram(int status) override {
    // If the frame supplied no endProgram, this does nothing.
    if (view_.frameLink_.endProgram) view_.frameLink_.endProgram(status);
  }
  void startHostThread(screens::HostThreadBody body) override { view_.hostThread_.start(body, view_.relay_); }

  // handShown_ is kept for later WM_SETCURSOR messages; the cursor changes right away only when
  // the pointer is over the view itself, not over one of its controls.
  void setHandCursor(bool hand) override {
    view_.handShown_ = hand;
    POINT pointer{};
    ::GetCursorPos(&pointer);
    if (::WindowFromPoint(pointer) == view_.window_) {
      ::SetCursor(hand && view_.hand_ != nullptr ? view_.hand_ : ::LoadCursorW(nullptr, IDC_ARROW));
    }
  }
  bool hasKeyboardFocus() const override { return ::GetFocus() == view_.window_; }
  bool listHasKeyboardFocus() const override { return within(::GetFocus(), view_.list_); }
  void focusView() override {
    // focusByKey_ is true only while SetFocus runs, and SetFocus delivers WM_SETFOCUS during that
    // call, so the model's onFocusIn learns that the focus came by key.
    view_.focusByKey_ = true;
    ::SetFocus(view_.window_);
    view_.focusByKey_ = false;
  }
  void focusList() override { ::SetFocus(view_.list_); }

 private:
  CR05View& view_;
};

// The drop-down list's prompt is drawn: the view names the list by it.
DrawnAccessible::Owner CR05View::namedList(DrawnAccessible::Owner reader) {
  // The accessible object asks for names of child controls; only the list gets one, taken from the
  // model's current prompt.
  reader.controlName = [this](HWND control) -> std::optional<std::string> {
    if (control == list_) return model_.choiceList().readerName;
    return std::nullopt;
  };
  return reader;
}

// The model is built on *link_, so the Link has to exist by then; the reader callbacks capture
// model_ only by reference.
CR05View::CR05View(screens::ViewOptions options)
    : PaintedWindow(namedList(drawnItemsOf(model_))),
      link_(std::make_unique<Link>(*this)),
      model_(*link_, std::move(options)) {}

CR05View::~CR05View() {
  // The relay and the accessible object are cut loose before the view goes, and clearing
  // GWLP_USERDATA makes procedure() hand any later message to DefWindowProcW.
  if (relay_) relay_->detach();
  accessible_.detach();
  if (window_ != nullptr) ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
}

bool CR05View::create(HWND frame, const RECT& place, FrameLink link) {
  registerViewClass(&CR05View::procedure);
  frame_ = frame;
  frameLink_ = std::move(link);
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  // Messages sent during CreateWindowExW arrive before GWLP_USERDATA is set, so they get default
  // handling.
  window_ = ::CreateWindowExW(0, kViewClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_TABSTOP, place.left,
                              place.top, place.right - place.left, place.bottom - place.top, frame, nullptr, instance,
                              nullptr);
  if (window_ == nullptr) return false;
  ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // The relay holds the window handle; notifications from the host thread return as WM_HOSTNOTIFY
  // and are handled in handle().
  relay_ = std::make_shared<WindowRelay>(window_);
  accessible_.attach(window_, ROLE_SYSTEM_CLIENT);
  hand_ = ::LoadCursorW(instance, MAKEINTRESOURCEW(screens::kHandCursor));

  // The progress control: range 0..100, the bar in the button colour on white.
  const screens::ProgressBar& bar = model_.progressBar();
  // The bar is created without WS_VISIBLE; applyControls() shows it when the model says to.
  progress_ = ::CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | PBS_SMOOTH, bar.place.x, bar.place.y,
                                bar.place.width, bar.place.height, window_,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kProgressId)), instance, nullptr);
  ::SendMessageW(progress_, PBM_SETRANGE32, 0, 100);
  ::SetWindowSubclass(progress_, paintProgress, 0, reinterpret_cast<DWORD_PTR>(&model_.progressBar()));

  // The drop-down list; its height is that of the list dropped down.
  listAt_ = model_.choiceList().at;
  // listAt_ records where the list was placed, so applyControls() moves it only when the model's
  // position changes.
  list_ = ::CreateWindowExW(0, WC_COMBOBOXW, L"", WS_CHILD | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, listAt_.x,
                            listAt_.y, screens::kListWidth, screens::kListHeightOpen, window_,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), instance, nullptr);
  // If either control fails, the whole create fails.
  return progress_ != nullptr && list_ != nullptr;
}

void CR05View::firstShow() {
  // shown_ guards onFirstShow so it runs once, however often firstShow is called.
  if (shown_) return;
  shown_ = true;
  model_.onFirstShow();
}

void CR05View::takeKeyboard() {
  // Focus already on the view or on one of its controls, such as the list, is left where it is.
  if (!within(::GetFocus(), window_)) ::SetFocus(window_);
}

void CR05View::applyControls() {
  const screens::ProgressBar& bar = model_.progressBar();
  const bool barShown = ::IsWindowVisible(progress_) != FALSE;
  // Visibility changes only when it differs from the model; SW_SHOWNA shows the control without
  // activating it.
  if (barShown != bar.shown) ::ShowWindow(progress_, bar.shown ? SW_SHOWNA : SW_HIDE);
  ::SendMessageW(progress_, PBM_SETPOS, static_cast<WPARAM>(bar.value), 0);

  const screens::ChoiceList& list = model_.choiceList();
  // syncingList_ is set while the view changes the list itself, so onListCommand does not report
  // any selection change this causes back to the model as the owner's choice.
  syncingList_ = true;
  // The entries and the font are rebuilt only when the model's fillings differ from the last ones
  // applied.
  if (list.fillings != listFillings_) {
    listFillings_ = list.fillings;
    ::SendMessageW(list_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.font(list.font)), FALSE);
    ::SendMessageW(list_, CB_RESETCONTENT, 0, 0);
    for (const std::string& entry : list.entries) {
      const std::wstring wide = Wide(entry);
      ::SendMessageW(list_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    }
  }
  // The selection is sent only when it differs from the list's current one.
  if (static_cast<int>(::SendMessageW(list_, CB_GETCURSEL, 0, 0)) != list.selected) {
    ::SendMessageW(list_, CB_SETCURSEL, static_cast<WPARAM>(list.selected), 0);
  }
  syncingList_ = false;
  if (list.at != listAt_) {
    listAt_ = list.at;
    ::SetWindowPos(list_, nullptr, list.at.x, list.at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  const bool listShown = ::IsWindowVisible(list_) != FALSE;
  if (listShown != list.shown) ::ShowWindow(list_, list.shown ? SW_SHOWNA : SW_HIDE);
  // The list's name for a reader is the screen's prompt (drawn, so the view's
  // accessible object names it); a new name is announced once.
  if (list.readerName != listName_) {
    listName_ = list.readerName;
    ::NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, list_, OBJID_CLIENT, CHILDID_SELF);
  }

  const screens::StatusPanes panes = model_.statusPanes();
  // The three panes are filled in order (software, version, date), and only once the model knows
  // them and the frame has given a status bar.
  if (panes.known && frameLink_.statusBar != nullptr) {
    const std::string* texts[3] = {&panes.software, &panes.version, &panes.date};
    for (int i = 0; i < 3; ++i) {
      const std::wstring text = Wide(*texts[i]);
      ::SendMessageW(frameLink_.statusBar, SB_SETTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.c_str()));
    }
  }
}

void CR05View::onListCommand(WORD code) {
  const int index = static_cast<int>(::SendMessageW(list_, CB_GETCURSEL, 0, 0));
  switch (code) {
    case CBN_SELCHANGE:
      // A change caused by applyControls() is not the owner's own and is ignored.
      if (syncingList_) return;
      model_.onListSelection(index);
      // A change with the list closed (the arrow keys) is the owner's choice
      // at once; with it dropped down, the choice comes when it closes.
      if (::SendMessageW(list_, CB_GETDROPPEDSTATE, 0, 0) == FALSE) model_.onListChosen(index);
      break;
    // CBN_SELENDOK arrives when a dropped-down list closes on a pick.
    case CBN_SELENDOK: model_.onListChosen(index); break;
    default: break;
  }
}

bool CR05View::preTranslate(const MSG& message) {
  // Only key presses in the frame or its descendants are filtered; keys in a separate popup, such
  // as a modal dialog, pass through untouched.
  if (message.message != WM_KEYDOWN || !within(message.hwnd, frame_)) return false;
  const Key key = screenKey(message.wParam);
  switch (key) {
    case Key::Return:
    case Key::Escape:
      // The open list takes them itself (pick or close); elsewhere in the
      // window they are the screen's Enter and Exit.
      if (within(message.hwnd, list_) && ::SendMessageW(list_, CB_GETDROPPEDSTATE, 0, 0) != FALSE) return false;
      // Returning true keeps the focused control from ever seeing the key.
      model_.onKey(key, isAutoRepeat(message.lParam));
      return true;
    case Key::Tab:
    // Tab and Shift-Tab always go to the model, which moves the focus among its own items, so the
    // system never moves it.
    case Key::Backtab: model_.onKey(key); return true;
    default: return false;
  }
}

LRESULT CALLBACK CR05View::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* view = reinterpret_cast<CR05View*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (view == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  return view->handle(message, wParam, lParam);
}

LRESULT CR05View::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (handleCommon(message, wParam, lParam, &result)) return result;
  switch (message) {
    // The snapshot name carries the current UpdateStep value; step 3, for example, gives
    // "window-step3".
    case WM_PAINT: paint(model_.paint(), "window-step" + std::to_string(UpdateStep.load())); return 0;
    case WM_LBUTTONDOWN:
      ::SetFocus(window_);
      ::SetCapture(window_);
      model_.onMouseDown(pointOf(lParam));
      return 0;
    case WM_LBUTTONUP:
      if (::GetCapture() == window_) ::ReleaseCapture();
      model_.onMouseUp(pointOf(lParam));
      return 0;
    case WM_LBUTTONDBLCLK:
      ::SetCapture(window_);
      model_.onDoubleClick(pointOf(lParam));
      return 0;
    case WM_MOUSEMOVE: model_.onMouseMove(pointOf(lParam)); return 0;
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT && reinterpret_cast<HWND>(wParam) == window_) {
        ::SetCursor(handShown_ && hand_ != nullptr ? hand_ : ::LoadCursorW(nullptr, IDC_ARROW));
        return TRUE;
      }
      break;
    // DLGC_WANTALLKEYS lets every key reach the view as WM_KEYDOWN instead of being taken by
    // dialog navigation.
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
      // Keys the model does not use fall through to DefWindowProcW.
      if (model_.onKey(screenKey(wParam), isAutoRepeat(lParam))) return 0;
      break;
    case WM_SETFOCUS: model_.onFocusIn(focusByKey_); return 0;
    case WM_KILLFOCUS: model_.onFocusOut(); return 0;
    case WM_TIMER:
      if (wParam == kTimerId) model_.onTimerTick();
      return 0;
    case WM_HOSTNOTIFY: model_.onHostNotify(static_cast<uintptr_t>(wParam), static_cast<intptr_t>(lParam)); return 0;
    case WM_COMMAND:
      if (reinterpret_cast<HWND>(lParam) == list_) onListCommand(HIWORD(wParam));
      return 0;
    case WM_CTLCOLORSTATIC:
      // Static children of the view are painted on a white background.
      return reinterpret_cast<LRESULT>(::GetStockObject(WHITE_BRUSH));
    // The timer is killed and the relay detached as the window dies; the break lets DefWindowProcW
    // see WM_DESTROY too.
    case WM_DESTROY:
      ::KillTimer(window_, kTimerId);
      if (relay_) relay_->detach();
      break;
    default: break;
  }
  return ::DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace winui
