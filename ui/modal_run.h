// Runs a dialog modally and gives the keyboard back to the window behind it.
#pragma once

class QDialog;
class QWidget;

// Runs `dialog` modally; when it ends, `window` (the parent's frame) takes the
// keyboard focus again, as a window manager would give it: without one the
// focus would stay with the closed dialog and the keys reach no window.
int runModal(QDialog& dialog, QWidget* window);

// Makes a shown `window` the active one: it takes the keyboard.
void takeKeyboard(QWidget* window);
