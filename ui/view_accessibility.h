// The accessibility tree of the windows that draw their own controls (the
// main view and its dialogs): the widget as a panel or dialog, its drawn text
// lines as static texts, its drawn buttons as push buttons with a press
// action, an error as an alert, and its real child widgets as Qt gives them.
#pragma once

#include <vector>

#include "ui/drawn_items.h"

class QWidget;

// Registers the interfaces with Qt once; later calls do nothing.
void installDrawnAccessibility();

// Tells a screen reader what changed between two looks of `owner`: shown
// lines and buttons, changed names and enabled states, a new alert.
void announceDrawnChanges(QWidget* owner, const std::vector<DrawnItem>& before, const std::vector<DrawnItem>& after);

// Tells a screen reader that the keyboard focus is now on drawn item `id` of `owner`.
void announceDrawnFocus(QWidget* owner, int id);
