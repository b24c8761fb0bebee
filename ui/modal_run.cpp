/*
 * Runs dialogs modally, then hands keyboard activation back to the owning window.
 */
#include "ui/modal_run.h"

#include <QDialog>
#include <QWidget>

void takeKeyboard(QWidget* window) {
  if (window == nullptr || !window->isVisible()) return;
  window->activateWindow();
}

int runModal(QDialog& dialog, QWidget* window) {
  const int result = dialog.exec();
  takeKeyboard(window);
  return result;
}
