#include "ui/agreement_dialog.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QRadioButton>

#include "ui/view_accessibility.h"

using screens::AgreementStop;

namespace {

QRadioButton* plainRadio(QWidget* parent) {
  auto* radio = new QRadioButton(parent);
  // Checked only by the dialog's own handling, never by the button itself.
  // Reached by the Tab key, so that the agreement can be given without a mouse.
  radio->setAutoExclusive(false);
  radio->setFocusPolicy(Qt::TabFocus);
  radio->resize(15, 15);
  return radio;
}

}  // namespace

// What the model asks of the dialog, carried out with Qt.
class CAgreementDlg::Link : public screens::AgreementWindow {
 public:
  explicit Link(CAgreementDlg& dialog) : dialog_(dialog) {}

  int textWidth(const screens::Font& font, std::string_view utf8) const override {
    return dialog_.metrics_.textWidth(font, utf8);
  }
  int lineHeight(const screens::Font& font) const override { return dialog_.metrics_.lineHeight(font); }
  void repaint(const screens::Rect& area) override { dialog_.update(screen::toQt(area)); }
  void repaintAll() override { dialog_.update(); }
  void choicesChanged() override { dialog_.applyChoices(); }

  AgreementStop focusedStop() const override {
    if (dialog_.agree_->hasFocus()) return AgreementStop::Agree;
    if (dialog_.disagree_->hasFocus()) return AgreementStop::Disagree;
    return dialog_.hasFocus() ? AgreementStop::Continue : AgreementStop::None;
  }

  void moveFocus(AgreementStop stop, bool byKey) override {
    const Qt::FocusReason reason = byKey ? Qt::TabFocusReason : Qt::OtherFocusReason;
    switch (stop) {
      case AgreementStop::Agree: dialog_.agree_->setFocus(reason); break;
      case AgreementStop::Disagree: dialog_.disagree_->setFocus(reason); break;
      case AgreementStop::Continue: dialog_.setFocus(reason); break;
      case AgreementStop::None: break;
    }
  }

  void end(bool accepted) override {
    if (accepted) {
      dialog_.accept();
    } else {
      dialog_.reject();
    }
  }
  void tellReader(const std::vector<screens::ReaderEvent>& events) override { tellDrawnReader(&dialog_, events); }

 private:
  CAgreementDlg& dialog_;
};

CAgreementDlg::CAgreementDlg(QWidget* parent)
    : QDialog(parent),
      agree_(plainRadio(this)),
      disagree_(plainRadio(this)),
      link_(std::make_unique<Link>(*this)),
      model_(*link_) {
  setWindowTitle(screens::kAgreementCaption);
  setFixedSize(screens::kAgreementSize.width, screens::kAgreementSize.height);
  agree_->setObjectName("agree1002");
  disagree_->setObjectName("disagree1003");
  // The radio reports its press and its release, as the labels do, so the
  // owner's first click on it counts although the first Agree is ignored.
  connect(agree_, &QRadioButton::pressed, this, [this] { model_.chooseAgree(); });
  connect(agree_, &QRadioButton::clicked, this, [this] { model_.chooseAgree(); });
  connect(disagree_, &QRadioButton::pressed, this, [this] { model_.chooseDisagree(); });
  connect(disagree_, &QRadioButton::clicked, this, [this] { model_.chooseDisagree(); });
  // A screen reader toggles a choice instead of clicking it: a change the
  // dialog did not make itself is that choice too.
  connect(agree_, &QRadioButton::toggled, this, [this] {
    if (!choosing_) model_.chooseAgree();
  });
  connect(disagree_, &QRadioButton::toggled, this, [this] {
    if (!choosing_) model_.chooseDisagree();
  });
  // Continue is drawn: the dialog itself holds the focus for it.
  setFocusPolicy(Qt::TabFocus);
  agree_->installEventFilter(this);
  disagree_->installEventFilter(this);
  installDrawnAccessibility();
}

CAgreementDlg::~CAgreementDlg() = default;

void CAgreementDlg::applyChoices() {
  choosing_ = true;
  for (const auto& [radio, choice] : {std::pair{agree_, model_.agree()}, std::pair{disagree_, model_.disagree()}}) {
    radio->setGeometry(screen::toQt(choice.rect));
    radio->setChecked(choice.checked);
    const QString name = QString::fromStdString(choice.readerName);
    if (radio->accessibleName() != name) radio->setAccessibleName(name);
  }
  choosing_ = false;
}

void CAgreementDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  agree_->show();
  disagree_->show();
  model_.onShown();
}

void CAgreementDlg::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  screen::paintDrawing(painter, model_.drawing(), metrics_, pictures_, event->rect());
}

void CAgreementDlg::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) model_.onMouseDown(screen::fromQt(event->position().toPoint()));
}

void CAgreementDlg::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) model_.onMouseUp(screen::fromQt(event->position().toPoint()));
}

void CAgreementDlg::keyPressEvent(QKeyEvent* event) {
  if (!model_.onKey(screen::screenKey(event->key()), event->isAutoRepeat())) QDialog::keyPressEvent(event);
}

void CAgreementDlg::focusInEvent(QFocusEvent* event) {
  QDialog::focusInEvent(event);
  model_.onFocusChanged();
}

void CAgreementDlg::focusOutEvent(QFocusEvent* event) {
  QDialog::focusOutEvent(event);
  model_.onFocusChanged();
}

bool CAgreementDlg::focusNextPrevChild(bool next) {
  model_.onKey(next ? screens::Key::Tab : screens::Key::Backtab);
  return true;
}

bool CAgreementDlg::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      // The radios' keys are the dialog's: the model knows which choice has the focus.
      const auto* key = static_cast<QKeyEvent*>(event);
      if (model_.onKey(screen::screenKey(key->key()), key->isAutoRepeat())) return true;
      break;
    }
    case QEvent::MouseButtonPress: model_.onMouseDownOnChoice(); break;
    case QEvent::FocusIn:
    case QEvent::FocusOut: model_.onFocusChanged(); break;
    default: break;
  }
  return QDialog::eventFilter(watched, event);
}
