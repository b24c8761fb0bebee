#include "ui/r05_view.h"

#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QShortcut>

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
#include "ui/screen_painting.h"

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
    connect(shortcut, &QShortcut::activated, this, &CR05View::onEnterKey);
  }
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
  updateStatusPanes();
  session_.follow(step);
  update();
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
  auto lines = [&](int x, std::initializer_list<std::pair<int, int>> rows) {
    for (const auto& [n, y] : rows) drawText(painter, x, y, screen::text(n));
  };
  const std::string error1 = errorLine1();
  const bool error = !error1.empty();
  auto errorLines = [&] {
    drawText(painter, 220, 300, screen::fromCodePage(error1));
    drawText(painter, 220, 320, screen::fromCodePage(errorLine2()));
  };
  const bool rtl = rightToLeftLayout();
  if (showsPercent(step) || (step == StepReady && readyPercentShown_)) paintPercent(painter);
  if (step == StepLookingForMobile) {
    lines(220, {{23, 320}});
    drawText(painter, 220, 340, screen::fromCodePage(portCountLine(rtl)));
    drawText(painter, 220, 360, screen::fromCodePage(checkingPortLine(rtl)));
    return;
  }
  if (error) {
    errorLines();
    return;
  }
  switch (step) {
    case StepInitialisation:
    case StepManualPreCheck: lines(220, {{15, 320}, {16, 340}, {17, 360}}); break;
    case StepLanguage: lines(110, {{2, 320}}); break;
    case StepConnect: lines(130, {{18, 300}, {19, 320}, {20, 340}, {21, 360}, {22, 380}}); break;
    case StepMobileFound:
      drawText(painter, 220, 320, screen::fromCodePage(phoneFoundLine(rtl)));
      lines(220, {{27, 340}, {28, 360}});
      break;
    case StepEraseFlash: lines(220, {{29, 320}, {30, 340}, {31, 360}}); break;
    case StepTransferSW: lines(220, {{32, 320}, {33, 340}, {34, 360}}); break;
    case StepTestSW: lines(220, {{35, 320}, {36, 340}, {37, 360}}); break;
    case StepReady: lines(110, {{38, 320}, {39, 340}, {40, 360}}); break;
    case StepNoMobileFound: lines(110, {{56, 300}, {57, 320}, {58, 340}, {59, 360}}); break;
    case StepManualStart: lines(110, {{60, 300}, {61, 320}, {62, 340}, {63, 360}}); break;
    case StepManualOnOff: lines(220, {{64, 340}, {65, 360}}); break;
    default: break;
  }
}

void CR05View::paintPercent(QPainter& painter) {
  const QString text = QString::number(shownPercent_) + "%";
  painter.setPen(Qt::black);
  percentRect_ = screen::drawTextAt(painter, kPercentPoint.x(), kPercentPoint.y(), text, Align::Centre);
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
}

// ---------------------------------------------------------------------------
// Mouse and keyboard

void CR05View::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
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

void CR05View::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  auto step = [] { return UpdateStep.load(std::memory_order_relaxed); };
  const bool single = inRange(p.x(), 300, 380);
  const bool left = inRange(p.x(), 251, 331);
  const bool right = inRange(p.x(), 346, 426);
  if (inRange(p.y(), 324, 366)) {
    if (step() == StepLanguage && single && startPressed_) {
      if (!switchLanguage(choiceList_) && traceEnabled()) traceLine("Error on Combo Box select");
      if (runAgreement()) onAgreementAccepted();
    }
    if (step() == StepConnect && single && continuePressed_) startSearch();
    if (step() == StepReady && single && continuePressed_) postClose();
    if (step() == StepManualStart) {
      if (left && continuePressed_) {
        startManualStart();
      } else if (right && exitPressed_) {
        dlx::ReleaseXbiContainer();
        postClose();
      }
    }
    if (step() == StepNoMobileFound) {
      if (left && continuePressed_) {
        offerManualStart();
      } else if (right && exitPressed_) {
        dlx::ReleaseXbiContainer();
        postClose();
      }
    }
  }
  if (startPressed_ || continuePressed_ || exitPressed_) {
    startPressed_ = continuePressed_ = exitPressed_ = false;
    update(kButtonArea);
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
  if (UpdateStep.load(std::memory_order_relaxed) == StepLanguage && runAgreement()) onAgreementAccepted();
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

bool CR05View::runAgreement() {
  CAgreementDlg dialog(this);
  dialog.exec();
  return agreementAccepted;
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
    const QRect after = screen::textRect(screenFont(kBodyHeight, 400), kPercentPoint.x(), kPercentPoint.y(), text,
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
