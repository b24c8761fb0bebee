// The widgets that draw their own controls give Qt's accessibility what they
// show as the screens' reader items (screens/reader_items.h).
#pragma once

#include <vector>

#include "screens/reader_items.h"

using DrawnItem = screens::ReaderItem;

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

constexpr int kDrawnButtonId = screens::kReaderButtonId;
constexpr int kDrawnAlertId = screens::kReaderAlertId;
