// What a screen reader gets of a window that draws its own texts and
// buttons: an accessible object (IAccessible, answered to WM_GETOBJECT) whose
// children are the drawn items the screen model lists, texts as static
// texts, buttons as push buttons whose default action presses them, an error
// as an alert, followed by the window's real child controls as the system
// describes them. The model's change events become the system's win events.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "screens/reader_items.h"
#include "winui/win32.h"

namespace winui {

class DrawnAccessible {
 public:
  struct Owner {
    std::function<std::vector<screens::ReaderItem>()> items;
    std::function<int()> focusedItem;  // the item's id, or -1
    std::function<void(int id)> press;
    // The name of a child control that has no text of its own to be named
    // by (the drop-down list, whose prompt is drawn); nothing: its own.
    std::function<std::optional<std::string>(HWND control)> controlName;
  };

  explicit DrawnAccessible(Owner owner);
  ~DrawnAccessible();
  DrawnAccessible(const DrawnAccessible&) = delete;
  DrawnAccessible& operator=(const DrawnAccessible&) = delete;

  // The window described, and its own role (client area or dialog).
  void attach(HWND window, long role);
  // From the window's going on, readers holding the object get "disconnected".
  void detach();
  // WM_GETOBJECT: true with the answer when it asks for the client area.
  bool answer(WPARAM wParam, LPARAM lParam, LRESULT* result);
  // A reader's press (accDoDefaultAction), posted so that it is carried out
  // on the window's thread: true when `message` was one, after pressing.
  bool pressMessage(HWND window, UINT message, WPARAM wParam);
  // Tells the readers what changed.
  void tell(const std::vector<screens::ReaderEvent>& events) const;

  class Object;

 private:
  Owner owner_;
  HWND window_ = nullptr;
  Object* object_ = nullptr;  // one reference held while attached
};

}  // namespace winui
