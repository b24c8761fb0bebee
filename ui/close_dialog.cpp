/*
 * Shows the refusal as a Qt dialog whose contents are drawn entirely from screens::CloseDlgModel.
 * Link is the model's window: it measures text with the dialog's metrics, turns repaint requests
 * into update calls, reports and takes the keyboard focus, ends the dialog and passes reader
 * events on. The dialog, in turn, forwards show, paint, left-button, key and Tab events to the
 * model.
 */
#include "ui/close_dialog.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>

#include "ui/view_accessibility.h"

// What the model asks of the dialog, carried out with Qt.
class CCloseDlg::Link : public screens::CloseWindow {
 public:
  explicit Link(CCloseDlg& dialog) : dialog_(dialog) {}

  int textWidth(const screens::Font& font, std::string_view utf8) const override {
    return dialog_.metrics_.textWidth(font, utf8);
  }
  int lineHeight(const screens::Font& font) const override { return dialog_.metrics_.lineHeight(font); }
  void repaint(const screens::Rect& area) override { dialog_.update(screen::toQt(area)); }
  void repaintAll() override { dialog_.update(); }
  bool hasKeyboardFocus() const override { return dialog_.hasFocus(); }
  void takeKeyboardFocus() override { dialog_.setFocus(Qt::OtherFocusReason); }
  void end(bool accepted) override {
    if (accepted) {
      dialog_.accept();
    } else {
      dialog_.reject();
    }
  }
  void tellReader(const std::vector<screens::ReaderEvent>& events) override { tellDrawnReader(&dialog_, events); }

 private:
  CCloseDlg& dialog_;
};

// link_ is declared before model_, so the Link already exists when the model is constructed with
// it.
CCloseDlg::CCloseDlg(QWidget* parent) : QDialog(parent), link_(std::make_unique<Link>(*this)), model_(*link_) {
  setWindowTitle(screens::kCloseCaption);
  setFixedSize(screens::kCloseSize.width, screens::kCloseSize.height);
  setAutoFillBackground(true);
  // Cancel is drawn: the dialog holds the focus for it.
  setFocusPolicy(Qt::StrongFocus);
  installDrawnAccessibility();
}

CCloseDlg::~CCloseDlg() = default;

void CCloseDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  model_.onShown();
}

// Tab and Backtab go to the model instead of Qt's focus chain, and returning true tells Qt the
// move is handled.
bool CCloseDlg::focusNextPrevChild(bool next) {
  model_.onKey(next ? screens::Key::Tab : screens::Key::Backtab);
  return true;
}

void CCloseDlg::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  screen::paintDrawing(painter, model_.drawing(), metrics_, pictures_, event->rect());
}

// Only left-button presses and releases reach the model; other buttons are ignored.
void CCloseDlg::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) model_.onMouseDown(screen::fromQt(event->position().toPoint()));
}

void CCloseDlg::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) model_.onMouseUp(screen::fromQt(event->position().toPoint()));
}

// Keys the model leaves unhandled go on to QDialog's own handling, such as Escape rejecting the
// dialog.
void CCloseDlg::keyPressEvent(QKeyEvent* event) {
  if (!model_.onKey(screen::screenKey(event->key()), event->isAutoRepeat())) QDialog::keyPressEvent(event);
}
