// The refusal shown when the owner tries to end the program while the phone
// is being written: three lines and a drawn Cancel button.
#pragma once

#include <QDialog>

#include "ui/drawn_items.h"

class CCloseDlg : public QDialog, public DrawnItemSource {
  Q_OBJECT

 public:
  explicit CCloseDlg(QWidget* parent = nullptr);

  bool pressed() const { return pressed_; }

  // The drawn button and the rectangle repainted when it changes.
  static constexpr QRect kButton{143, 90, 75, 23};
  static constexpr QRect kRepaint{140, 85, 80, 30};

  // Its three lines and Cancel, for a screen reader.
  std::vector<DrawnItem> drawnItems() const override;
  void pressDrawnItem(int id) override;
  int focusedDrawnItem() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  static bool onButton(const QPoint& point);
  bool pressed_ = false;
  bool keyboardInUse_ = false;  // the focus frame shows: Tab was pressed
};
