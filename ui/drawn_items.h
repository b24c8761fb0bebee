// What a window that paints its own controls shows, as a list a screen
// reader and the keyboard can work with: its text lines in reading order,
// its drawn buttons and an alert. Each item keeps its id while it is shown,
// so that a reader can follow it across repaints.
#pragma once

#include <QRect>
#include <QString>

#include <vector>

struct DrawnItem {
  enum class Kind { Text, Button, Alert };
  Kind kind = Kind::Text;
  int id = 0;
  QString name;
  QRect rect;
  bool enabled = true;
  bool rightToLeft = false;
};

// Implemented by the widgets that draw their own controls.
class DrawnItemSource {
 public:
  virtual ~DrawnItemSource() = default;
  virtual std::vector<DrawnItem> drawnItems() const = 0;
  // The press of a drawn button (by its id), as a click on it would.
  virtual void pressDrawnItem(int id) = 0;
  // The id of the drawn button that has the keyboard focus, or -1.
  virtual int focusedDrawnItem() const = 0;
};

// Ids: text lines count from 0; buttons and the alert sit apart from them.
constexpr int kDrawnButtonId = 100;
constexpr int kDrawnAlertId = 200;
