// The refusal painted with Qt: the dialog draws what the model
// (screens::CloseDlgModel) describes and hands presses and keys to it.
#pragma once

#include <QDialog>

#include <memory>

#include "screens/close_model.h"
#include "ui/drawn_items.h"
#include "ui/screen_painting.h"

class CCloseDlg : public QDialog, public DrawnItemSource {
  Q_OBJECT

 public:
  explicit CCloseDlg(QWidget* parent = nullptr);
  ~CCloseDlg() override;

  bool pressed() const { return model_.pressed(); }

  // The drawn button and the rectangle repainted when it changes.
  static constexpr QRect kButton = screen::toQt(screens::kCloseButton);
  static constexpr QRect kRepaint = screen::toQt(screens::kCloseRepaint);

  // Its three lines and Cancel, for a screen reader.
  std::vector<DrawnItem> drawnItems() const override { return model_.readerItems(); }
  void pressDrawnItem(int id) override { model_.pressReaderItem(id); }
  int focusedDrawnItem() const override { return model_.focusedReaderItem(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  class Link;
  friend class Link;
  screen::QtTextMetrics metrics_;
  screen::PictureShelf pictures_;
  std::unique_ptr<Link> link_;
  screens::CloseDlgModel model_;
};
