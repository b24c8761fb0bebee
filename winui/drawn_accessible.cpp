/*
 * Serves one window's IAccessible object to screen readers. DrawnAccessible creates a
 * reference-counted Object, hands it out through answer() for WM_GETOBJECT, and cuts it off in
 * detach() by clearing its owner pointer; readers may keep references after that, but the queries
 * then reply kDisconnected. Each query fetches the item list afresh from the Owner callbacks, so
 * child ids are worked out per call: 1..n for the items, then the visible child windows. Controls
 * are answered by the system's own object for them. A reader's press is posted back and carried
 * out by pressMessage on the window's thread, and tell() turns model events into win events with
 * the same numbering.
 */
#include "winui/drawn_accessible.h"

#include <oleacc.h>

#include <algorithm>

namespace winui {

namespace {

constexpr HRESULT kDisconnected = static_cast<HRESULT>(0x80010108L);  // RPC_E_DISCONNECTED

// Text, and any value outside the listed kinds, falls out of the switch to the static-text role.
long roleOf(screens::ReaderItem::Kind kind) {
  switch (kind) {
    case screens::ReaderItem::Kind::Button: return ROLE_SYSTEM_PUSHBUTTON;
    case screens::ReaderItem::Kind::Alert: return ROLE_SYSTEM_ALERT;
    case screens::ReaderItem::Kind::Text: break;
  }
  return ROLE_SYSTEM_STATICTEXT;
}

// Allocates with the explicit length so the whole converted string is kept; the BSTR goes out
// through a reader's out parameter, and under COM rules the reader frees it.
BSTR bstrOf(const std::string& utf8) {
  const std::wstring wide = Wide(utf8);
  return ::SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

// Only visible children count, in the order GetWindow walks them; this set and order fix the
// controls' child ids, so a control shown or hidden between two queries moves the ids of those
// after it.
std::vector<HWND> childWindows(HWND window) {
  std::vector<HWND> children;
  for (HWND child = ::GetWindow(window, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (::IsWindowVisible(child)) children.push_back(child);
  }
  return children;
}

}  // namespace

// Child ids: 1..n the drawn items in the model's order, then the visible
// child windows. A COM object: it deletes itself in its last Release, never
// through the interface, whose destructor is not virtual by design.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class DrawnAccessible::Object final : public IAccessible {
 public:
  Object(DrawnAccessible* owner, HWND window, long role) : owner_(owner), window_(window), role_(role) {}

  // Called by detach(): from then on the queries that check owner_ reply kDisconnected instead of
  // reaching an owner that may be gone.
  void disconnect() { owner_ = nullptr; }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
    if (out == nullptr) return E_POINTER;
    // All three interfaces are the same object, so one pointer answers each; the AddRef is the
    // reference the caller now owns.
    if (id == IID_IUnknown || id == IID_IDispatch || id == IID_IAccessible) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&references_)); }
  // The last reference may be a reader's, released long after detach(); the private destructor
  // keeps any other code from deleting the object.
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = ::InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  // IDispatch: readers use the IAccessible methods directly.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  // A child control answers for itself, through the system's object for its client area.
  template <typename Ask>
  HRESULT askControl(long childId, Ask ask) const {
    HWND control = controlOf(childId);
    if (control == nullptr) return E_INVALIDARG;
    IAccessible* object = nullptr;
    if (FAILED(::AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                            reinterpret_cast<void**>(&object))) ||
        object == nullptr) {
      return E_FAIL;
    }
    VARIANT self;
    ::VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    const HRESULT result = ask(*object, self);
    object->Release();
    return result;
  }

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    // The parent is the system's object for the window itself (OBJID_WINDOW), of which this
    // client-area object is a part.
    if (owner_ == nullptr) return kDisconnected;
    return ::AccessibleObjectFromWindow(window_, static_cast<DWORD>(OBJID_WINDOW), IID_IDispatch,
                                        reinterpret_cast<void**>(parent));
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
    if (owner_ == nullptr) return kDisconnected;
    *count = static_cast<long>(items().size() + childWindows(window_).size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
    if (owner_ == nullptr) return kDisconnected;
    *out = nullptr;
    if (child.vt != VT_I4) return E_INVALIDARG;
    // A control is a full object of its own, given as the system's window object; an item gives
    // S_FALSE with a null out, which tells the reader to address it by child id through this
    // object.
    if (HWND control = controlOf(child.lVal)) {
      return ::AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_WINDOW), IID_IDispatch,
                                          reinterpret_cast<void**>(out));
    }
    // The drawn items are simple elements of this object.
    return itemOf(child.lVal) ? S_FALSE : E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (owner_ == nullptr) return kDisconnected;
    *name = nullptr;
    if (isSelf(child)) {
      std::wstring title(256, L'\0');
      // GetWindowTextW returns the length it copied, 0 on failure, so the resize trims the buffer
      // to the real title of the top-level window; longer titles are cut at 255 characters.
      title.resize(static_cast<size_t>(::GetWindowTextW(::GetAncestor(window_, GA_ROOT), title.data(), 256)));
      *name = ::SysAllocString(title.c_str());
      return S_OK;
    }
    const std::optional<screens::ReaderItem> item = itemOf(child.lVal);
    if (!item) {
      HWND control = controlOf(child.lVal);
      // The owner's name, when its callback is set and gives one, goes before the name the system
      // would give the control.
      if (control != nullptr && owner_->owner_.controlName) {
        if (const std::optional<std::string> given = owner_->owner_.controlName(control)) {
          *name = bstrOf(*given);
          return S_OK;
        }
      }
      return askControl(child.lVal, [name](IAccessible& object, VARIANT self) { return object.get_accName(self, name); });
    }
    *name = bstrOf(screens::readerName(*item));
    return S_OK;
  }
  // Value, description, help and shortcut exist for nothing: S_FALSE with an empty out tells a
  // reader there is none.
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT, BSTR* value) override {
    *value = nullptr;
    return owner_ == nullptr ? kDisconnected : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT, BSTR* description) override {
    *description = nullptr;
    return owner_ == nullptr ? kDisconnected : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    if (owner_ == nullptr) return kDisconnected;
    role->vt = VT_I4;
    // The window's own role is the one passed to attach().
    if (isSelf(child)) {
      role->lVal = role_;
      return S_OK;
    }
    const std::optional<screens::ReaderItem> item = itemOf(child.lVal);
    if (!item) return askControl(child.lVal, [role](IAccessible& object, VARIANT self) {
      return object.get_accRole(self, role);
    });
    role->lVal = roleOf(item->kind);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    if (owner_ == nullptr) return kDisconnected;
    state->vt = VT_I4;
    state->lVal = 0;
    if (isSelf(child)) {
      // The window itself is always focusable, and focused only while it holds the keyboard.
      if (::GetFocus() == window_) state->lVal |= STATE_SYSTEM_FOCUSED;
      state->lVal |= STATE_SYSTEM_FOCUSABLE;
      return S_OK;
    }
    const std::optional<screens::ReaderItem> item = itemOf(child.lVal);
    if (!item) return askControl(child.lVal, [state](IAccessible& object, VARIANT self) {
      return object.get_accState(self, state);
    });
    if (item->kind == screens::ReaderItem::Kind::Button) {
      state->lVal |= STATE_SYSTEM_FOCUSABLE;
      if (!item->enabled) state->lVal |= STATE_SYSTEM_UNAVAILABLE;
      // Both conditions are needed: while a child control or another window has the keyboard, the
      // model's focused button is not reported as focused.
      if (item->id == owner_->owner_.focusedItem() && ::GetFocus() == window_) state->lVal |= STATE_SYSTEM_FOCUSED;
    } else {
      state->lVal |= STATE_SYSTEM_READONLY;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* help) override {
    *help = nullptr;
    return owner_ == nullptr ? kDisconnected : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, long* topic) override {
    *file = nullptr;
    *topic = 0;
    return owner_ == nullptr ? kDisconnected : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT, BSTR* shortcut) override {
    *shortcut = nullptr;
    return owner_ == nullptr ? kDisconnected : S_FALSE;
  }
  // Reports the focused item as its position plus one, or the window itself when the focused id
  // (-1 for none) is not among the items. Example: item ids 7, 3, 9 with focused id 3 give child
  // 2.
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
    if (owner_ == nullptr) return kDisconnected;
    focus->vt = VT_EMPTY;
    if (::GetFocus() != window_) return S_FALSE;
    const int focused = owner_->owner_.focusedItem();
    const std::vector<screens::ReaderItem> shown = items();
    for (size_t i = 0; i < shown.size(); ++i) {
      if (shown[i].id == focused) {
        focus->vt = VT_I4;
        focus->lVal = static_cast<long>(i + 1);
        return S_OK;
      }
    }
    focus->vt = VT_I4;
    focus->lVal = CHILDID_SELF;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    selection->vt = VT_EMPTY;
    return owner_ == nullptr ? kDisconnected : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    if (owner_ == nullptr) return kDisconnected;
    *action = nullptr;
    // Only buttons have a default action; the window itself, texts, alerts and controls report
    // none.
    const std::optional<screens::ReaderItem> item = isSelf(child) ? std::nullopt : itemOf(child.lVal);
    if (!item || item->kind != screens::ReaderItem::Kind::Button) return S_FALSE;
    *action = ::SysAllocString(L"Press");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accSelect(long, VARIANT) override { return owner_ == nullptr ? kDisconnected : E_NOTIMPL; }
  // Item and client rects are in client coordinates and are turned into the screen coordinates
  // readers expect; controls report their own location.
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override {
    if (owner_ == nullptr) return kDisconnected;
    screens::Rect rect;
    if (isSelf(child)) {
      RECT client{};
      ::GetClientRect(window_, &client);
      rect = fromRect(client);
    } else {
      const std::optional<screens::ReaderItem> item = itemOf(child.lVal);
      if (!item) {
        return askControl(child.lVal, [=](IAccessible& object, VARIANT self) {
          return object.accLocation(left, top, width, height, self);
        });
      }
      rect = item->rect;
    }
    POINT corner{rect.x, rect.y};
    ::ClientToScreen(window_, &corner);
    *left = corner.x;
    *top = corner.y;
    *width = rect.width;
    *height = rect.height;
    return S_OK;
  }
  // Navigation is flat over all child ids: first and last child only from the window itself, and
  // every direction steps through list order. Example with 3 items and 1 control (count 4): NEXT
  // from 2 gives 3, NEXT from 4 gives nothing, PREVIOUS from 1 gives nothing.
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
    if (owner_ == nullptr) return kDisconnected;
    end->vt = VT_EMPTY;
    const long count = static_cast<long>(items().size() + childWindows(window_).size());
    // The window itself counts as 0, so NEXT or PREVIOUS from it finds no sibling.
    long from = isSelf(start) ? 0 : start.lVal;
    long to = 0;
    switch (direction) {
      case NAVDIR_FIRSTCHILD: to = isSelf(start) && count > 0 ? 1 : 0; break;
      case NAVDIR_LASTCHILD: to = isSelf(start) ? count : 0; break;
      case NAVDIR_NEXT:
      case NAVDIR_DOWN:
      case NAVDIR_RIGHT: to = from > 0 && from < count ? from + 1 : 0; break;
      case NAVDIR_PREVIOUS:
      case NAVDIR_UP:
      case NAVDIR_LEFT: to = from > 1 ? from - 1 : 0; break;
      default: return E_INVALIDARG;
    }
    if (to == 0) return S_FALSE;
    end->vt = VT_I4;
    end->lVal = to;
    return S_OK;
  }
  // Only drawn items are hit-tested, first match in model order when rects overlap; any other
  // point inside the client area reports the window itself, and a point outside reports nothing.
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* hit) override {
    if (owner_ == nullptr) return kDisconnected;
    POINT point{x, y};
    ::ScreenToClient(window_, &point);
    hit->vt = VT_EMPTY;
    RECT client{};
    ::GetClientRect(window_, &client);
    if (!::PtInRect(&client, point)) return S_FALSE;
    const std::vector<screens::ReaderItem> shown = items();
    for (size_t i = 0; i < shown.size(); ++i) {
      if (shown[i].rect.contains({point.x, point.y})) {
        hit->vt = VT_I4;
        hit->lVal = static_cast<long>(i + 1);
        return S_OK;
      }
    }
    hit->vt = VT_I4;
    hit->lVal = CHILDID_SELF;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    if (owner_ == nullptr) return kDisconnected;
    const std::optional<screens::ReaderItem> item = isSelf(child) ? std::nullopt : itemOf(child.lVal);
    if (!item || item->kind != screens::ReaderItem::Kind::Button) return DISP_E_MEMBERNOTFOUND;
    // Pressed on the window's own thread, where the model lives.
    ::PostMessageW(window_, kPressMessage, static_cast<WPARAM>(item->id), 0);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

  // pressMessage() takes this message only when it arrives at the attached window.
  static constexpr UINT kPressMessage = WM_APP + 40;

 private:
  static bool isSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }
  std::vector<screens::ReaderItem> items() const { return owner_->owner_.items(); }
  // Child id n is the n-th item, counted from 1; ids below 1 or past the last item give nothing,
  // and callers then try the controls.
  std::optional<screens::ReaderItem> itemOf(long childId) const {
    const std::vector<screens::ReaderItem> shown = items();
    if (childId < 1 || childId > static_cast<long>(shown.size())) return std::nullopt;
    return shown[static_cast<size_t>(childId - 1)];
  }
  // Controls follow the items: with 3 items the first visible control is id 4, the next id 5.
  HWND controlOf(long childId) const {
    const long first = static_cast<long>(items().size()) + 1;
    const std::vector<HWND> controls = childWindows(window_);
    if (childId < first || childId >= first + static_cast<long>(controls.size())) return nullptr;
    return controls[static_cast<size_t>(childId - first)];
  }

  ~Object() = default;

  // The reference taken at creation belongs to DrawnAccessible and is dropped in detach().
  LONG references_ = 1;
  DrawnAccessible* owner_;
  HWND window_;
  long role_;
};
#pragma GCC diagnostic pop

DrawnAccessible::DrawnAccessible(Owner owner) : owner_(std::move(owner)) {}

DrawnAccessible::~DrawnAccessible() { detach(); }

// A previous object is detached first, so readers holding it get the disconnected reply rather
// than the new window's items.
void DrawnAccessible::attach(HWND window, long role) {
  detach();
  window_ = window;
  object_ = new Object(this, window, role);
}

// Disconnects before releasing: an object that readers keep alive no longer reaches this owner,
// and the release deletes it at once when no reader holds it.
void DrawnAccessible::detach() {
  if (object_ == nullptr) return;
  object_->disconnect();
  object_->Release();
  object_ = nullptr;
  window_ = nullptr;
}

bool DrawnAccessible::answer(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Only the client-area request is answered; returning false leaves every other object id to the
  // window's default handling.
  if (object_ == nullptr || static_cast<long>(lParam) != static_cast<long>(OBJID_CLIENT)) return false;
  *result = ::LresultFromObject(IID_IAccessible, wParam, static_cast<IAccessible*>(object_));
  return true;
}

bool DrawnAccessible::pressMessage(HWND window, UINT message, WPARAM wParam) {
  // With no press callback the message is left unhandled.
  if (message != Object::kPressMessage || window != window_ || !owner_.press) return false;
  owner_.press(static_cast<int>(wParam));
  return true;
}

// Events are numbered against the current item list, so an event for an item no longer listed is
// dropped; the window's own id goes to the window itself.
void DrawnAccessible::tell(const std::vector<screens::ReaderEvent>& events) const {
  if (window_ == nullptr) return;
  const std::vector<screens::ReaderItem> shown = owner_.items();
  for (const screens::ReaderEvent& event : events) {
    long child = CHILDID_SELF;
    if (event.id != screens::kReaderWindowId) {
      const auto found = std::find_if(shown.begin(), shown.end(),
                                      [&event](const screens::ReaderItem& item) { return item.id == event.id; });
      if (found == shown.end()) continue;
      child = static_cast<long>(found - shown.begin()) + 1;
    }
    // The starting value stays the type for an event type outside the listed cases.
    DWORD type = EVENT_OBJECT_SHOW;
    switch (event.type) {
      case screens::ReaderEvent::Type::Shown: type = EVENT_OBJECT_SHOW; break;
      case screens::ReaderEvent::Type::NameChanged: type = EVENT_OBJECT_NAMECHANGE; break;
      case screens::ReaderEvent::Type::Alert: type = EVENT_SYSTEM_ALERT; break;
      case screens::ReaderEvent::Type::EnabledChanged: type = EVENT_OBJECT_STATECHANGE; break;
      // A reordering renumbers the children, so it is reported on the window itself.
      case screens::ReaderEvent::Type::Reordered: type = EVENT_OBJECT_REORDER; child = CHILDID_SELF; break;
      case screens::ReaderEvent::Type::Focus:
        // Told only while the window has the keyboard: a reader follows the focus.
        if (::GetFocus() != window_) continue;
        type = EVENT_OBJECT_FOCUS;
        break;
    }
    ::NotifyWinEvent(type, window_, OBJID_CLIENT, child);
  }
}

}  // namespace winui
