// The accessibility tree of the windows that draw their own controls (the
// main view and its dialogs): the widget as a panel or dialog, its drawn text
// lines as static texts, its drawn buttons as push buttons with a press
// action, an error as an alert, and its real child widgets as Qt gives them.
#pragma once

#include <vector>

#include "screens/reader_items.h"
#include "ui/drawn_items.h"

class QWidget;

// Registers the interfaces with Qt once; later calls do nothing.
void installDrawnAccessibility();

// Tells a screen reader what the model says changed in `owner`: items shown,
// names and enabled states changed, an alert, a reorder, the focus moved.
void tellDrawnReader(QWidget* owner, const std::vector<screens::ReaderEvent>& events);
