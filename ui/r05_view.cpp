/*
 * A thin Qt shell around screens::R05ViewModel. Link carries out the model's requests on this
 * widget: measuring, repainting, timers, dialogs, focus, cursor and host threads. The widget's
 * event handlers pass mouse, key, focus and timer input to the model. The controls are created
 * hidden and styled on the first show. After that, applyControls copies the model's progress bar,
 * list and pane state into them, touching only what changed.
 */
#include "ui/r05_view.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QProgressBar>
#include <QShortcut>

#include "ui/agreement_dialog.h"
#include "ui/bitmap_resources.h"
#include "ui/language_list.h"
#include "ui/modal_run.h"
#include "ui/view_accessibility.h"

using screens::Key;

// What the model asks of the view, carried out with Qt.
class CR05View::Link : public screens::ViewWindow {
 public:
  // Link only holds a reference; it lives in link_, which the view owns.
  explicit Link(CR05View& view) : view_(view) {}

  int textWidth(const screens::Font& font, std::string_view utf8) const override {
    return view_.metrics_.textWidth(font, utf8);
  }
  int lineHeight(const screens::Font& font) const override { return view_.metrics_.lineHeight(font); }
  InstalledScriptFonts installedScriptFonts() override { return ::installedScriptFonts(); }
  std::string selectedFontFace(const screens::Font& font) override { return ::selectedFontFace(font); }

  // update only schedules a paint of the area; paintEvent then asks the model for the drawing.
  void repaint(const screens::Rect& area) override { view_.update(screen::toQt(area)); }
  void repaintAll() override { view_.update(); }
  void controlsChanged() override { view_.applyControls(); }
  void startTimer(int periodMs) override { view_.timer_.start(periodMs); }
  void stopTimer() override { view_.timer_.stop(); }

  screens::AgreementAnswer runAgreement() override {
    CAgreementDlg dialog(&view_);
    runModal(dialog, view_.window());
    // Acceptance is read from screens::agreementAccepted once the dialog has ended, together with
    // whether a key ended it.
    return {screens::agreementAccepted, dialog.endedByKey()};
  }

  void postClose() override {
    emit view_.closeRequested();
    // The close is queued, so it runs after the model's current handler has returned;
    // closeRequested is emitted before it.
    if (QWidget* frame = view_.window()) QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection);
  }
  void endProgram(int status) override { emit view_.endRequested(status); }
  // The thread reports back through relay_, which hands each notification to model_.onHostNotify.
  void startHostThread(screens::HostThreadBody body) override { view_.hostThread_.start(body, view_.relay_); }

  void setHandCursor(bool hand) override {
    if (hand) {
      view_.setCursor(handCursor());
    } else {
      view_.unsetCursor();
    }
  }
  bool hasKeyboardFocus() const override { return view_.hasFocus(); }
  bool listHasKeyboardFocus() const override { return view_.choiceList_->hasFocus(); }
  // TabFocusReason makes focusInEvent tell the model that the focus came by keyboard.
  void focusView() override { view_.setFocus(Qt::TabFocusReason); }
  void focusList() override { view_.choiceList_->setFocus(Qt::TabFocusReason); }
  void tellReader(const std::vector<screens::ReaderEvent>& events) override { tellDrawnReader(&view_, events); }

 private:
  CR05View& view_;
};

// Members are built in declaration order, so link_ exists before model_ is constructed with
// *link_.
CR05View::CR05View(const ViewOptions& options, QWidget* parent)
    : QWidget(parent),
      relay_(std::make_shared<NotificationRelay>(
          this, [this](uintptr_t wParam, intptr_t lParam) { model_.onHostNotify(wParam, lParam); })),
      progressBar_(new QProgressBar(this)),
      choiceList_(new QComboBox(this)),
      link_(std::make_unique<Link>(*this)),
      model_(*link_, options) {
  setObjectName("CR05View");
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);

  progressBar_->setObjectName("progress1000");
  progressBar_->hide();
  choiceList_->setObjectName("choiceList");
  choiceList_->hide();
  connect(choiceList_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // syncingList_ keeps applyControls' own index changes from echoing back to the model as
    // selections.
    if (!syncingList_) model_.onListSelection(index);
  });
  // activated fires on the user's choice even when the index stays the same.
  connect(choiceList_, &QComboBox::activated, this, [this](int index) { model_.onListChosen(index); });

  // The form's hidden default button: Enter anywhere in the window; and Escape.
  for (const int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    auto* shortcut = new QShortcut(QKeySequence(key), this);
    // Window context lets Enter and Escape reach the model even while the combo box has the focus;
    // Return and Enter both map to Key::Return.
    shortcut->setContext(Qt::WindowShortcut);
    // A held key is one press: its repeats would act on the next screen.
    shortcut->setAutoRepeat(false);
    connect(shortcut, &QShortcut::activated, this, [this, key] { model_.onKey(screen::screenKey(key)); });
  }
  installDrawnAccessibility();
  connect(&timer_, &QTimer::timeout, this, [this] { model_.onTimerTick(); });
}

// The shared relay, which the host thread was also given, is cut from this view before the model
// is destroyed.
CR05View::~CR05View() { relay_->detach(); }

// The panes stay null until set; applyControls checks panes_[0] before writing any of them.
void CR05View::setStatusPanes(QLabel* software, QLabel* version, QLabel* date) {
  panes_[0] = software;
  panes_[1] = version;
  panes_[2] = date;
}

void CR05View::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // shown_ makes this setup run once; later shows only reach QWidget.
  if (shown_) return;
  shown_ = true;
  // The controls' look, before the model first shows them.
  progressBar_->setTextVisible(false);
  progressBar_->setRange(0, 100);
  progressBar_->setStyleSheet(QString("QProgressBar { background: %1; border: 1px solid #808080; }"
                                      "QProgressBar::chunk { background: %2; }")
                                  .arg(screen::toQt(model_.progressBar().background).name(),
                                       screen::buttonColour().name()));
  progressBar_->setGeometry(screen::toQt(model_.progressBar().place));
  // lower() keeps the bar beneath sibling widgets such as the list.
  progressBar_->lower();
  listAt_ = model_.choiceList().at;
  choiceList_->setGeometry(QRect(screen::toQt(listAt_), QSize(screens::kListWidth, choiceList_->sizeHint().height())));
  // This runs after the controls are placed, so the model's first update finds them in position.
  model_.onFirstShow();
}

void CR05View::applyControls() {
  const screens::ProgressBar& bar = model_.progressBar();
  // isHidden() equal to shown means a mismatch: for example, hidden with shown true calls
  // setVisible(true); when they already agree, nothing is called.
  if (progressBar_->isHidden() == bar.shown) progressBar_->setVisible(bar.shown);
  progressBar_->setValue(bar.value);

  const screens::ChoiceList& list = model_.choiceList();
  syncingList_ = true;
  // fillings acts as a change counter. Items and font are rebuilt only when it differs from the
  // count seen last: for example, model 3 against view 2 means clear and refill.
  if (list.fillings != listFillings_) {
    listFillings_ = list.fillings;
    choiceList_->setFont(metrics_.font(list.font));
    choiceList_->clear();
    for (const std::string& entry : list.entries) choiceList_->addItem(QString::fromStdString(entry));
  }
  // This is still inside the syncing flag, because clear() and setCurrentIndex both emit
  // currentIndexChanged.
  if (choiceList_->currentIndex() != list.selected) choiceList_->setCurrentIndex(list.selected);
  syncingList_ = false;
  if (list.at != listAt_) {
    listAt_ = list.at;
    choiceList_->move(screen::toQt(list.at));
  }
  if (choiceList_->isHidden() == list.shown) choiceList_->setVisible(list.shown);
  // Named anew only when the name changes: each naming is announced.
  const QString listName = QString::fromStdString(list.readerName);
  if (choiceList_->accessibleName() != listName) choiceList_->setAccessibleName(listName);

  const screens::StatusPanes panes = model_.statusPanes();
  // Panes are written only once the model knows their texts and the frame has attached them.
  if (panes.known && panes_[0] != nullptr) {
    panes_[0]->setText(QString::fromStdString(panes.software));
    panes_[1]->setText(QString::fromStdString(panes.version));
    panes_[2]->setText(QString::fromStdString(panes.date));
  }
}

void CR05View::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // Every op is drawn, and Qt clips the painting to the update region.
  screen::paintDrawing(painter, model_.paint(), metrics_, pictures_, event->rect());
}

void CR05View::mousePressEvent(QMouseEvent* event) {
  // Only the left button reaches the model; other buttons are ignored.
  if (event->button() == Qt::LeftButton) model_.onMouseDown(screen::fromQt(event->position().toPoint()));
}

void CR05View::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) model_.onMouseUp(screen::fromQt(event->position().toPoint()));
}

void CR05View::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) model_.onDoubleClick(screen::fromQt(event->position().toPoint()));
}

// Mouse tracking (set in the constructor) sends moves without a button held, so the model can
// switch the hand cursor.
void CR05View::mouseMoveEvent(QMouseEvent* event) { model_.onMouseMove(screen::fromQt(event->position().toPoint())); }

void CR05View::keyPressEvent(QKeyEvent* event) {
  // Keys the model does not take go to QWidget's default handling; auto-repeat is passed on here,
  // unlike for the shortcuts.
  if (!model_.onKey(screen::screenKey(event->key()), event->isAutoRepeat())) QWidget::keyPressEvent(event);
}

void CR05View::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // True only when the focus arrived by Tab or Backtab.
  model_.onFocusIn(event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason);
}

void CR05View::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  model_.onFocusOut();
}

bool CR05View::focusNextPrevChild(bool next) {
  // Tab and Backtab go to the model instead of Qt's focus chain. The model moves the focus itself
  // through focusView and focusList, and returning true tells Qt the move is done.
  model_.onKey(next ? Key::Tab : Key::Backtab);
  return true;
}
