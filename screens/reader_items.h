// What a window that draws its own controls shows, as a screen reader gets
// it: its text lines in reading order, its drawn buttons, an alert, each with
// the name and role a reader hears; and what to tell the reader when that
// changes. The painter hands these to its platform's accessibility (roles:
// static text, push button with a press action, alert).
#pragma once

#include <string>
#include <vector>

#include "screens/geometry.h"

namespace screens {

struct ReaderItem {
  enum class Kind { Text, Button, Alert };
  Kind kind = Kind::Text;
  int id = 0;  // kept while the item is shown, so a reader follows it across repaints
  std::string name;
  Rect rect;   // where it is drawn, in the window's client pixels
  bool enabled = true;
  bool rightToLeft = false;
  bool operator==(const ReaderItem&) const = default;
};

// Ids: text lines count from 0; buttons and the alert sit apart from them.
constexpr int kReaderButtonId = 100;
constexpr int kReaderAlertId = 200;
// The window itself, for events about the whole window.
constexpr int kReaderWindowId = -1;

// The name a reader is given: with a right-to-left mark (U+200F) in front for
// a line of a right-to-left language, so that a reader that shows or speaks
// the text knows its direction.
std::string readerName(const ReaderItem& item);

struct ReaderEvent {
  enum class Type {
    Shown,           // the item appeared
    NameChanged,     // its name changed
    Alert,           // an alert appeared or changed (id: the alert, or the window)
    EnabledChanged,  // it was enabled or disabled
    Reordered,       // the window's items came or went or changed places (id: the window)
    Focus,           // the keyboard focus is on the item now
  };
  Type type;
  int id;
  bool operator==(const ReaderEvent&) const = default;
};

// True when a reader would hear nothing new: the same items (id, kind, name,
// enabled) in the same order.
bool readsTheSame(const std::vector<ReaderItem>& before, const std::vector<ReaderItem>& after);

// What to tell a reader about the change from `before` to `after`.
std::vector<ReaderEvent> readerChanges(const std::vector<ReaderItem>& before, const std::vector<ReaderItem>& after);

}  // namespace screens
