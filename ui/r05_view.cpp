#include "ui/r05_view.h"

#include <QAccessible>
#include <QComboBox>
#include <QFontMetrics>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QShortcut>

#include <algorithm>
#include <cmath>

#include "doralex/doralex.h"
#include "host/composed_lines.h"
#include "host/front_end_steps.h"
#include "host/host_threads.h"
#include "host/phone_change.h"
#include "host/platform_trace.h"
#include "host/port_discovery.h"
#include "host/product_variant.h"
#include "host/program_path.h"
#include "host/run_status.h"
#include "host/screen_progress.h"
#include "host/shared_state.h"
#include "host/trace.h"
#include "ui/agreement_dialog.h"
#include "ui/bitmap_resources.h"
#include "texts/language_state.h"
#include "ui/language_list.h"
#include "ui/modal_run.h"
#include "ui/screen_lines.h"
#include "ui/screen_painting.h"
#include "ui/view_accessibility.h"

using screen::Align;

namespace {

constexpr int kInitialisationTickMs = 100;
constexpr int kSearchTickMs = 750;
constexpr int kBodyHeight = 16;
constexpr int kTitleHeight = 20;
constexpr QRect kBlinkBand{0, 395, 440, 30};
constexpr QRect kCheckingRow{0, 360, 440, 20};
const QPoint kListAtStart{35, 350};
const QPoint kListForPorts{35, 390};
constexpr int kListWidth = 150;
// The screens are 440 pixels wide: texts stay within them.
constexpr int kScreenWidth = 440;

void attachPicture(CDib& dib, int resource) {
  const PackedBitmap packed = bitmapResource(resource);
  dib.AttachMemory(packed.header, packed.size);
}

QRect drawText(QPainter& painter, int x, int y, const QString& text) {
  return screen::drawTextAt(painter, x, y, text, Align::Centre, nullptr, kScreenWidth);
}

bool inRange(int value, int low, int high) { return value >= low && value <= high; }

// The drawn buttons each step shows.
enum class Buttons { None, Single, Pair };

Buttons buttonsOf(int step) {
  switch (step) {
    case StepLanguage:
    case StepConnect:
    case StepReady: return Buttons::Single;
    case StepNoMobileFound:
    case StepManualStart: return Buttons::Pair;
    default: return Buttons::None;
  }
}

using ButtonSlot = CR05View::ButtonSlot;

// The buttons of a step in Tab order.
std::vector<ButtonSlot> slotsOf(int step) {
  switch (buttonsOf(step)) {
    case Buttons::Single: return {ButtonSlot::Single};
    case Buttons::Pair: return {ButtonSlot::Left, ButtonSlot::Right};
    case Buttons::None: break;
  }
  return {};
}

bool shows(int step, ButtonSlot slot) {
  const std::vector<ButtonSlot> buttonSlots = slotsOf(step);
  return std::find(buttonSlots.begin(), buttonSlots.end(), slot) != buttonSlots.end();
}

QRect fillOf(ButtonSlot slot) {
  switch (slot) {
    case ButtonSlot::Left: return CR05View::kLeftFill;
    case ButtonSlot::Right: return CR05View::kRightFill;
    case ButtonSlot::Single: break;
  }
  return CR05View::kSingleFill;
}

// The text line of a button's label.
int labelOf(int step, ButtonSlot slot) {
  if (slot == ButtonSlot::Right) return 12;
  return step == StepLanguage ? 10 : 11;
}

// The percentage sits between the bar's end and the logo; "100%" in the body
// font runs against the logo in some faces, so the font is made as much
// smaller as it takes for it to stand clear of both.
QFont percentFont() {
  const int room = CR05View::kPercentRoom.width();
  for (int height = kBodyHeight; height > 8; --height) {
    const QFont font = screenFont(height, 400);
    if (QFontMetrics(font).horizontalAdvance(QStringLiteral("100%")) <= room) return font;
  }
  return screenFont(8, 400);
}

bool showsPercent(int step) {
  return step == StepLookingForMobile || step == StepEraseFlash || step == StepTransferSW || step == StepTestSW;
}

int barPosition(float percent) {
  if (!(percent > 0.0f)) return 0;
  return std::min(100, static_cast<int>(std::trunc(percent)));
}

}  // namespace

CR05View::CR05View(const ViewOptions& options, QWidget* parent)
    : QWidget(parent),
      options_(options),
      relay_(std::make_shared<NotificationRelay>(
          this, [this](uintptr_t wParam, intptr_t lParam) { onHostNotify(wParam, lParam); })),
      progressBar_(new QProgressBar(this)),
      choiceList_(new QComboBox(this)) {
  UpdateStep.store(firstStep(), std::memory_order_relaxed);
  softwareInfoKnown.store(false, std::memory_order_relaxed);
  manualMode.store(false, std::memory_order_relaxed);
  eraseRunFinished.store(false, std::memory_order_relaxed);
  setErrorLine1({});
  setErrorLine2({});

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
  connect(choiceList_, &QComboBox::activated, this, [this] {
    if (UpdateStep.load(std::memory_order_relaxed) != StepLanguage) return;
    if (!switchLanguage(choiceList_) && traceEnabled()) traceLine("Error on Combo Box select! (Language)");
    repaintView();
  });

  // The form's hidden default button: Enter anywhere in the window.
  for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
    auto* shortcut = new QShortcut(QKeySequence(key), this);
    shortcut->setContext(Qt::WindowShortcut);
    // A held key is one press: its repeats would act on the next screen.
    shortcut->setAutoRepeat(false);
    connect(shortcut, &QShortcut::activated, this, &CR05View::onEnterKey);
  }
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, this, &CR05View::onEscapeKey);
  installDrawnAccessibility();
  connect(&timer_, &QTimer::timeout, this, &CR05View::onTimerTick);
}

CR05View::~CR05View() { relay_->detach(); }

void CR05View::setStatusPanes(QLabel* software, QLabel* version, QLabel* date) {
  panes_[0] = software;
  panes_[1] = version;
  panes_[2] = date;
}

void CR05View::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_) return;
  shown_ = true;
  firstShow();
  initialUpdate();
}

void CR05View::firstShow() {
  startTrace();
  setProgramPath(options_.programFile.empty() ? ownProgramFile() : options_.programFile);
  if (traceEnabled()) {
    traceLine(programPath().c_str());
    tracePlatformVersion();
  }
  startLanguageAndFont();
  progressPercent.store(0.0f, std::memory_order_relaxed);
  session_.follow(UpdateStep.load(std::memory_order_relaxed));
  if (!productVariant().initialisationAfterAgreement) startInitialisation();
}

void CR05View::startInitialisation() {
  progressPercent.store(0.0f, std::memory_order_relaxed);
  startTimer1(kInitialisationTickMs);
  if (options_.runInitialisation) startHostThread(initialisationThread);
}

void CR05View::onAgreementAccepted() {
  if (acceptAgreement() == StepInitialisation) startInitialisation();
  repaintView();
}

void CR05View::initialUpdate() {
  const ProductVariant& variant = productVariant();
  attachPicture(background_, variant.backgroundPicture);
  if (variant.logoAndModelPictures) attachPicture(logo_, kLogoBitmap);

  progressBar_->setTextVisible(false);
  progressBar_->setRange(0, 100);
  progressBar_->setStyleSheet(QString("QProgressBar { background: white; border: 1px solid #808080; }"
                                      "QProgressBar::chunk { background: %1; }")
                                  .arg(screen::buttonColour().name()));
  progressBar_->setGeometry(15, 400, 300, 20);
  progressBar_->lower();
  progressBar_->hide();

  choiceList_->setGeometry(QRect(kListAtStart, QSize(kListWidth, choiceList_->sizeHint().height())));
  choiceList_->show();
  fillChoiceList(choiceList_);
  repaintView();
}

void CR05View::startTimer1(int milliseconds) { timer_.start(milliseconds); }

void CR05View::startHostThread(HostThread::Body body) { hostThread_.start(body, relay_); }

// ---------------------------------------------------------------------------
// Painting

void CR05View::repaintView() {
  const int step = UpdateStep.load(std::memory_order_relaxed);
  switch (step) {
    case StepLookingForMobile:
    case StepEraseFlash:
    case StepTransferSW: progressBar_->show(); break;
    case StepTestSW: break;
    default: progressBar_->hide(); break;
  }
  choiceList_->setVisible(step == StepLanguage || step == StepManualStart);
  switch (step) {
    case StepLookingForMobile:
      shownPercent_ = barPosition(progressPercent.load(std::memory_order_relaxed));
      progressBar_->setValue(shownPercent_);
      break;
    case StepEraseFlash:
    case StepTransferSW:
      shownPercent_ = std::max(0, tickProgressPercent(step));
      progressBar_->setValue(shownPercent_);
      break;
    case StepTestSW:
      progressPercent.store(98.0f, std::memory_order_relaxed);
      shownPercent_ = 98;
      progressBar_->setValue(98);
      break;
    default: break;
  }
  readyPercentShown_ = false;
  if (focusStep_ != step) {
    // A new screen: the focus starts on its first button.
    const std::vector<ButtonSlot> buttonSlots = slotsOf(step);
    if (!buttonSlots.empty()) focusSlot_ = buttonSlots.front();
    focusStep_ = step;
    if (!buttonSlots.empty() && hasFocus()) announceDrawnFocus(this, focusedDrawnItem());
  }
  // Named anew only when the name changes: each naming is announced.
  const QString listName = screen::text(step == StepManualStart ? 60 : 2);
  if (choiceList_->accessibleName() != listName) choiceList_->setAccessibleName(listName);
  updateStatusPanes();
  session_.follow(step);
  update();
  announceScreen();
}

void CR05View::updateStatusPanes() {
  if (!softwareInfoKnown.load(std::memory_order_acquire) || panes_[0] == nullptr) return;
  panes_[0]->setText(QString::fromLatin1(" Software for: %1 ").arg(QString::fromStdString(productType())));
  panes_[1]->setText(QString::fromLatin1(" %1 ").arg(QString::fromStdString(productVersion())));
  panes_[2]->setText(QString::fromLatin1(" Date / Time:  %1 / %2")
                         .arg(QString::fromStdString(compileDate()), QString::fromStdString(compileTime())));
}

void CR05View::paintEvent(QPaintEvent*) {
  repaintRequested.store(false, std::memory_order_relaxed);
  const int step = UpdateStep.load(std::memory_order_relaxed);
  QPainter painter(this);
  background_.drawAt(painter, 0, 0, background_.sizeInPixels().width(), background_.sizeInPixels().height());
  if (!logo_.empty()) logo_.drawAt(painter, 350, 399, logo_.sizeInPixels().width(), logo_.sizeInPixels().height());
  if (!model_.empty()) {
    model_.selectPalette(painter, false);
    model_.drawAt(painter, 220, 0, model_.sizeInPixels().width(), model_.sizeInPixels().height());
  }
  painter.fillRect(QRect(QPoint(0, 284), QPoint(439, 398)), Qt::white);
  painter.fillRect(QRect(QPoint(0, 399), QPoint(349, 428)), Qt::white);

  painter.setPen(Qt::black);
  painter.setFont(screenFont(kTitleHeight, 700));
  drawText(painter, productVariant().titleX, productVariant().titleY, screen::text(1));
  painter.setFont(screenFont(kBodyHeight, 400));
  paintStep(painter, step);
  paintButtons(painter, step);
  if ((step == StepMobileFound || step == StepManualPreCheck) && blinkOn_) {
    painter.setPen(Qt::black);
    drawText(painter, 220, 400, screen::text(14));
  }
}

void CR05View::paintStep(QPainter& painter, int step) {
  if (showsPercent(step) || (step == StepReady && readyPercentShown_)) paintPercent(painter);
  for (const ScreenLine& line : screenLines(step)) drawText(painter, line.x, line.y, line.text);
}

void CR05View::paintPercent(QPainter& painter) {
  const QString text = QString::number(shownPercent_) + "%";
  painter.setPen(Qt::black);
  painter.setFont(percentFont());
  percentRect_ = screen::drawTextAt(painter, kPercentPoint.x(), kPercentPoint.y(), text, Align::Centre);
  painter.setFont(screenFont(kBodyHeight, 400));
}

void CR05View::paintButtons(QPainter& painter, int step) {
  const Buttons buttons = buttonsOf(step);
  if (buttons == Buttons::None) return;
  painter.setPen(Qt::white);
  auto button = [&](const QRect& fill, bool pressed, int label) {
    painter.fillRect(fill, screen::buttonColour());
    screen::drawButtonFrames(painter, fill.x() - 2, fill.y() - 2, 80, 42, pressed);
    painter.setPen(Qt::white);
    screen::drawTextAt(painter, fill.x() + 38, 337, screen::text(label), Align::Centre);
  };
  if (buttons == Buttons::Single) {
    button(kSingleFill, step == StepLanguage ? startPressed_ : continuePressed_, step == StepLanguage ? 10 : 11);
  } else {
    button(kLeftFill, continuePressed_, 11);
    button(kRightFill, exitPressed_, 12);
  }
  const std::optional<ButtonSlot> focused = focusedButton();
  if (focused && keyboardInUse_) {
    // Two pixels wide, a pixel clear of the button's outer frame.
    const QRect fill = fillOf(*focused);
    screen::drawFocusFrame(painter, fill.adjusted(-5, -5, 5, 5));
  }
}

// ---------------------------------------------------------------------------
// Mouse and keyboard

void CR05View::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The focus frame is for the keyboard: a click puts it away, as it was.
  if (keyboardInUse_) {
    keyboardInUse_ = false;
    update(kFocusArea);
  }
  const QPoint p = event->position().toPoint();
  if (!inRange(p.y(), 324, 366)) return;
  const int step = UpdateStep.load(std::memory_order_relaxed);
  pressStep_ = step;
  bool set = false;
  if (step == StepLanguage && inRange(p.x(), 300, 380)) set = startPressed_ = true;
  if ((step == StepConnect || step == StepReady) && inRange(p.x(), 300, 380)) set = continuePressed_ = true;
  if (step == StepNoMobileFound || step == StepManualStart) {
    if (inRange(p.x(), 251, 331)) set = continuePressed_ = true;
    if (inRange(p.x(), 346, 426)) set = exitPressed_ = true;
  }
  if (set) update(kButtonArea);
}

std::optional<ButtonSlot> CR05View::pressedButtonAt(const QPoint& p) const {
  if (!inRange(p.y(), 324, 366)) return std::nullopt;
  const int step = UpdateStep.load(std::memory_order_relaxed);
  switch (buttonsOf(step)) {
    case Buttons::Single:
      if (inRange(p.x(), 300, 380) && (step == StepLanguage ? startPressed_ : continuePressed_)) {
        return ButtonSlot::Single;
      }
      break;
    case Buttons::Pair:
      if (inRange(p.x(), 251, 331) && continuePressed_) return ButtonSlot::Left;
      if (inRange(p.x(), 346, 426) && exitPressed_) return ButtonSlot::Right;
      break;
    case Buttons::None: break;
  }
  return std::nullopt;
}

void CR05View::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (const std::optional<ButtonSlot> slot = pressedButtonAt(event->position().toPoint())) pressButton(*slot);
  if (startPressed_ || continuePressed_ || exitPressed_) {
    startPressed_ = continuePressed_ = exitPressed_ = false;
    update(kButtonArea);
  }
}

void CR05View::pressButton(ButtonSlot slot) {
  const int step = UpdateStep.load(std::memory_order_relaxed);
  // A press from the keyboard or a screen reader may come for a button the
  // screen no longer shows.
  if (!shows(step, slot)) return;
  switch (step) {
    case StepLanguage:
      if (!switchLanguage(choiceList_) && traceEnabled()) traceLine("Error on Combo Box select");
      // The screen behind the agreement, and the one it falls back to when
      // the agreement is not given, speak the language just chosen.
      repaintView();
      if (runAgreement().accepted) onAgreementAccepted();
      break;
    case StepConnect: startSearch(); break;
    case StepReady: postClose(); break;
    case StepManualStart:
    case StepNoMobileFound:
      if (slot == ButtonSlot::Right) {
        dlx::ReleaseXbiContainer();
        postClose();
      } else if (step == StepManualStart) {
        startManualStart();
      } else {
        offerManualStart();
      }
      break;
    default: break;
  }
}

void CR05View::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click counts as a press only on the screen
  // its first click was made on: a double click on the no-phone screen's
  // Continue must not go on to start a manual update from the port choice its
  // first click opened.
  if (UpdateStep.load(std::memory_order_relaxed) != pressStep_) return;
  mousePressEvent(event);
}

void CR05View::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  const int step = UpdateStep.load(std::memory_order_relaxed);
  const bool inside = p.y() > 326 && p.y() < 364;
  bool active = false;
  if (step == StepLanguage || step == StepConnect || step == StepReady) active = inside && p.x() > 302 && p.x() < 378;
  if (step == StepNoMobileFound || step == StepManualStart) {
    active = inside && ((p.x() > 253 && p.x() < 329) || (p.x() > 348 && p.x() < 424));
  }
  if (active) {
    setCursor(handCursor());
  } else {
    unsetCursor();
  }
}

void CR05View::onEnterKey() {
  showKeyboardFocus();
  if (UpdateStep.load(std::memory_order_relaxed) == StepLanguage) {
    const AgreementAnswer answer = runAgreement();
    if (answer.accepted) onAgreementAccepted();
    // A key that ended the agreement was the owner's last press: the screen
    // behind it waits for the next one (with the mouse, the Enter that
    // opened it goes on to start the search).
    if (answer.endedByKey) return;
  }
  if (UpdateStep.load(std::memory_order_relaxed) == StepConnect) startSearch();
  const int step = UpdateStep.load(std::memory_order_relaxed);
  if (step == StepNoMobileFound || step == StepManualStart) {
    // Enter is Exit here: the container goes as with the drawn button.
    dlx::ReleaseXbiContainer();
    postClose();
  } else if (step == StepReady) {
    postClose();
  }
}

void CR05View::onEscapeKey() {
  // Exit, by the same path as its button, where the screen has one.
  if (shows(UpdateStep.load(std::memory_order_relaxed), ButtonSlot::Right)) pressButton(ButtonSlot::Right);
}

std::optional<ButtonSlot> CR05View::focusedButton() const {
  const int step = UpdateStep.load(std::memory_order_relaxed);
  if (!hasFocus() || focusStep_ != step || !shows(step, focusSlot_)) return std::nullopt;
  return focusSlot_;
}

void CR05View::focusButton(ButtonSlot slot) {
  focusSlot_ = slot;
  focusStep_ = UpdateStep.load(std::memory_order_relaxed);
  setFocus(Qt::TabFocusReason);
  update(kFocusArea);
  announceDrawnFocus(this, focusedDrawnItem());
}

void CR05View::keyPressEvent(QKeyEvent* event) {
  showKeyboardFocus();
  const std::optional<ButtonSlot> focused = focusedButton();
  if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && focused) {
    pressButton(*focused);
    return;
  }
  QWidget::keyPressEvent(event);
}

void CR05View::showKeyboardFocus() {
  if (keyboardInUse_) return;
  keyboardInUse_ = true;
  update(kFocusArea);
}

void CR05View::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) showKeyboardFocus();
  update(kFocusArea);
  announceDrawnFocus(this, focusedDrawnItem());
}

void CR05View::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update(kFocusArea);
}

bool CR05View::focusNextPrevChild(bool next) {
  // The screen's stops: the list where it is shown, then its buttons.
  const int step = UpdateStep.load(std::memory_order_relaxed);
  std::vector<std::optional<ButtonSlot>> stops;
  if (choiceList_->isVisible()) stops.push_back(std::nullopt);
  for (const ButtonSlot slot : slotsOf(step)) stops.push_back(slot);
  showKeyboardFocus();
  if (stops.empty()) return true;
  int current = -1;
  for (int i = 0; i < static_cast<int>(stops.size()); ++i) {
    const bool here = stops[i] ? focusedButton() == stops[i] : choiceList_->hasFocus();
    if (here) current = i;
  }
  const int count = static_cast<int>(stops.size());
  const int target = current < 0 ? (next ? 0 : count - 1) : (current + (next ? 1 : count - 1)) % count;
  if (stops[target]) {
    focusButton(*stops[target]);
  } else {
    choiceList_->setFocus(Qt::TabFocusReason);
  }
  return true;
}

std::vector<DrawnItem> CR05View::drawnItems() const {
  const int step = UpdateStep.load(std::memory_order_relaxed);
  const bool rtl = rightToLeftLayout();
  std::vector<DrawnItem> items;
  const QFont body = screenFont(kBodyHeight, 400);
  auto textItem = [&](const QString& text, int x, int y, const QFont& font) {
    DrawnItem item;
    item.id = static_cast<int>(items.size());
    item.name = text;
    item.rect = screen::textRect(font, x, y, text, Align::Centre, kScreenWidth);
    item.rightToLeft = rtl;
    items.push_back(item);
  };
  textItem(screen::text(1), productVariant().titleX, productVariant().titleY, screenFont(kTitleHeight, 700));
  bool error = false;
  const std::vector<ScreenLine> lines = screenLines(step, &error);
  if (error) {
    // The failure is read out as one alert when it appears.
    DrawnItem alert;
    alert.kind = DrawnItem::Kind::Alert;
    alert.id = kDrawnAlertId;
    for (const ScreenLine& line : lines) {
      if (line.text.isEmpty()) continue;
      if (!alert.name.isEmpty()) alert.name += ' ';
      alert.name += line.text;
      alert.rect = alert.rect.united(screen::textRect(body, line.x, line.y, line.text, Align::Centre, kScreenWidth));
    }
    alert.rightToLeft = rtl;
    items.push_back(alert);
  } else {
    for (const ScreenLine& line : lines) {
      if (!line.text.trimmed().isEmpty()) textItem(line.text, line.x, line.y, body);
    }
  }
  for (const ButtonSlot slot : slotsOf(step)) {
    DrawnItem button;
    button.kind = DrawnItem::Kind::Button;
    button.id = kDrawnButtonId + static_cast<int>(slot);
    button.name = screen::text(labelOf(step, slot));
    button.rect = fillOf(slot);
    button.rightToLeft = rtl;
    items.push_back(button);
  }
  return items;
}

void CR05View::pressDrawnItem(int id) {
  const int slot = id - kDrawnButtonId;
  if (slot < 0 || slot > static_cast<int>(ButtonSlot::Right)) return;
  pressButton(static_cast<ButtonSlot>(slot));
}

int CR05View::focusedDrawnItem() const {
  const std::optional<ButtonSlot> focused = focusedButton();
  return focused ? kDrawnButtonId + static_cast<int>(*focused) : -1;
}

void CR05View::announceScreen() {
  std::vector<DrawnItem> items = drawnItems();
  if (items.size() == announced_.size() &&
      std::equal(items.begin(), items.end(), announced_.begin(), [](const DrawnItem& a, const DrawnItem& b) {
        return a.id == b.id && a.name == b.name && a.kind == b.kind && a.enabled == b.enabled;
      })) {
    return;
  }
  announceDrawnChanges(this, announced_, items);
  announced_ = std::move(items);
}

CR05View::AgreementAnswer CR05View::runAgreement() {
  CAgreementDlg dialog(this);
  runModal(dialog, window());
  return {agreementAccepted, dialog.endedByKey()};
}

void CR05View::startSearch() {
  beginSearch();
  repaintView();
  startTimer1(kSearchTickMs);
  startHostThread(workerThread);
}

void CR05View::offerManualStart() {
  choiceList_->move(kListForPorts);
  choiceList_->show();
  ::offerManualStart();
  // Adapters plugged in since the search are offered too.
  refreshComPorts();
  fillChoiceList(choiceList_);
  repaintView();
}

void CR05View::startManualStart() {
  std::string entry;
  if (choiceList_->currentIndex() >= 0) entry = choiceList_->currentText().toStdString();
  if (!beginManualStart(choiceList_->currentIndex() >= 0 ? &entry : nullptr)) return;
  repaintView();
  startTimer1(kSearchTickMs);
  startHostThread(workerThread);
}

void CR05View::postClose() {
  emit closeRequested();
  if (QWidget* frame = window()) QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// The host's notifications and the timer

void CR05View::onHostNotify(uintptr_t wParam, intptr_t lParam) {
  progressBar_->setRange(0, 100);
  timer_.stop();
  if (wParam == 1 && productVariant().logoAndModelPictures) {
    const std::string type = productType();
    modelPicture_ = type.find("R11") != std::string::npos   ? kModelR11Bitmap
                    : type.find("R12") != std::string::npos ? kModelR12Bitmap
                                                            : kModelR10Bitmap;
    attachPicture(model_, modelPicture_);
  }
  applyHostNotification(wParam, lParam);
  const bool initialisationFailed = wParam == productVariant().initialisationFailedCode;
  if (initialisationFailed || wParam >= 3) runStatus_ = runExitStatus(wParam, lParam);
  repaintView();
  // The reset of the bar: after the repaint, which would set it again from
  // the percentage it resets.
  if (wParam == 2) progressBar_->setValue(0);
  // A signal that came while the phone was being changed: the outcome is
  // shown, and the program ends without waiting for Continue.
  if (endingSignalDue()) emit endRequested(runStatus_);
}

void CR05View::onTimerTick() {
  progressBar_->setRange(0, 100);
  if (repaintRequested.load(std::memory_order_relaxed)) repaintView();
  const int step = UpdateStep.load(std::memory_order_relaxed);
  session_.follow(step);
  auto showPercent = [&](int number) {
    const QRect before = percentRect_;
    shownPercent_ = number;
    const QString text = QString::number(number) + "%";
    const QRect after = screen::textRect(percentFont(), kPercentPoint.x(), kPercentPoint.y(), text,
                                         Align::Centre);
    update(before.united(after));
  };
  switch (step) {
    case StepLookingForMobile:
      showPercent(tickProgressPercent(step));
      update(kCheckingRow);
      progressBar_->setValue(barPosition(progressPercent.load(std::memory_order_relaxed)));
      break;
    case StepMobileFound:
    case StepManualPreCheck:
      if (step == StepMobileFound) {
        tickProgressPercent(step);
        progressBar_->setValue(0);
      }
      blinkOn_ = !blinkOn_;
      update(kBlinkBand);
      break;
    case StepEraseFlash:
    case StepTransferSW:
    case StepTestSW:
    case StepReady: {
      const int number = tickProgressPercent(step);
      if (step == StepReady) readyPercentShown_ = true;
      showPercent(number);
      progressBar_->setValue(number);
      break;
    }
    default: break;
  }
}
