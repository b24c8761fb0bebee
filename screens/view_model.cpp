#include "screens/view_model.h"

#include <algorithm>
#include <cmath>

#include "doralex/doralex.h"
#include "host/front_end_steps.h"
#include "host/host_threads.h"
#include "host/phone_change.h"
#include "host/platform_trace.h"
#include "host/port_discovery.h"
#include "host/product_variant.h"
#include "host/program_path.h"
#include "host/run_status.h"
#include "host/screen_progress.h"
#include "host/trace.h"
#include "screens/pictures.h"
#include "screens/screen_lines.h"
#include "texts/language_state.h"

namespace screens {

namespace {

// The drawn buttons each step shows, in Tab order.
std::vector<ButtonSlot> slotsOf(int step) {
  switch (step) {
    case StepLanguage:
    case StepConnect:
    case StepReady: return {ButtonSlot::Single};
    case StepNoMobileFound:
    case StepManualStart: return {ButtonSlot::Left, ButtonSlot::Right};
    default: return {};
  }
}

bool shows(int step, ButtonSlot slot) {
  const std::vector<ButtonSlot> buttonSlots = slotsOf(step);
  return std::find(buttonSlots.begin(), buttonSlots.end(), slot) != buttonSlots.end();
}

Rect fillOf(ButtonSlot slot) {
  switch (slot) {
    case ButtonSlot::Left: return kLeftFill;
    case ButtonSlot::Right: return kRightFill;
    case ButtonSlot::Single: break;
  }
  return kSingleFill;
}

// The text line of a button's label.
int labelOf(int step, ButtonSlot slot) {
  if (slot == ButtonSlot::Right) return 12;
  return step == StepLanguage ? 10 : 11;
}

bool showsPercent(int step) {
  return step == StepLookingForMobile || step == StepEraseFlash || step == StepTransferSW || step == StepTestSW;
}

int barPosition(float percent) {
  if (!(percent > 0.0f)) return 0;
  return std::min(100, static_cast<int>(std::trunc(percent)));
}

int currentStep() { return UpdateStep.load(std::memory_order_relaxed); }

// The percentage sits between the bar's end and the logo; "100%" in the body
// font runs against the logo in some faces, so the font is made as much
// smaller as it takes for it to stand clear of both.
Font percentFont(const TextMetrics& metrics) {
  for (int height = 16; height > 8; --height) {
    const Font font = screenFont(height, 400);
    if (metrics.textWidth(font, "100%") <= kPercentRoom.width) return font;
  }
  return screenFont(8, 400);
}

std::string percentText(int number) { return std::to_string(number) + "%"; }

bool blank(const std::string& text) { return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos; }

}  // namespace

int modelPictureOf(const std::string& productType) {
  if (productType.find("R11") != std::string::npos) return kModelR11Bitmap;
  if (productType.find("R12") != std::string::npos) return kModelR12Bitmap;
  return kModelR10Bitmap;
}

R05ViewModel::R05ViewModel(ViewWindow& window, ViewOptions options) : window_(window), options_(std::move(options)) {
  UpdateStep.store(firstStep(), std::memory_order_relaxed);
  softwareInfoKnown.store(false, std::memory_order_relaxed);
  manualMode.store(false, std::memory_order_relaxed);
  eraseRunFinished.store(false, std::memory_order_relaxed);
  setErrorLine1({});
  setErrorLine2({});
  bar_.bar = buttonColour();
}

// ---------------------------------------------------------------------------
// First show and painting

void R05ViewModel::onFirstShow() {
  if (shown_) return;
  shown_ = true;
  startTrace();
  setProgramPath(options_.programFile.empty() ? ownProgramFile() : options_.programFile);
  if (traceEnabled()) {
    traceLine(programPath().c_str());
    tracePlatformVersion();
  }
  startLanguageAndFont(window_);
  progressPercent.store(0.0f, std::memory_order_relaxed);
  session_.follow(currentStep());
  if (!productVariant().initialisationAfterAgreement) startInitialisation();

  // The initial update: the bar in the variant's colour, the list of
  // languages, the screen of the step.
  bar_.bar = buttonColour();
  list_.at = kListForLanguages;
  list_.shown = true;
  fillChoiceList();
  repaintView();
}

void R05ViewModel::startInitialisation() {
  progressPercent.store(0.0f, std::memory_order_relaxed);
  window_.startTimer(kInitialisationTickMs);
  if (options_.runInitialisation) window_.startHostThread(initialisationThread);
}

void R05ViewModel::repaintView() {
  const int step = currentStep();
  switch (step) {
    case StepLookingForMobile:
    case StepEraseFlash:
    case StepTransferSW: bar_.shown = true; break;
    case StepTestSW: break;
    default: bar_.shown = false; break;
  }
  list_.shown = step == StepLanguage || step == StepManualStart;
  switch (step) {
    case StepLookingForMobile:
      shownPercent_ = barPosition(progressPercent.load(std::memory_order_relaxed));
      bar_.value = shownPercent_;
      break;
    case StepEraseFlash:
    case StepTransferSW:
      shownPercent_ = std::max(0, tickProgressPercent(step));
      bar_.value = shownPercent_;
      break;
    case StepTestSW:
      progressPercent.store(98.0f, std::memory_order_relaxed);
      shownPercent_ = 98;
      bar_.value = 98;
      break;
    default: break;
  }
  readyPercentShown_ = false;
  if (showsPercent(step)) {
    percentRect_ = textRect(window_, percentFont(window_), kPercentPoint, percentText(shownPercent_), Align::Centre);
  }
  if (focusStep_ != step) {
    // A new screen: the focus starts on its first button.
    const std::vector<ButtonSlot> buttonSlots = slotsOf(step);
    if (!buttonSlots.empty()) focusSlot_ = buttonSlots.front();
    focusStep_ = step;
    if (!buttonSlots.empty() && window_.hasKeyboardFocus()) {
      window_.tellReader({{ReaderEvent::Type::Focus, focusedReaderItem()}});
    }
  }
  // The list reads as what it offers.
  list_.readerName = lineText(step == StepManualStart ? 60 : 2);
  window_.controlsChanged();
  session_.follow(step);
  window_.repaintAll();
  announceScreen();
}

Drawing R05ViewModel::paint() {
  repaintRequested.store(false, std::memory_order_relaxed);
  return drawing();
}

Drawing R05ViewModel::drawing() const {
  const int step = currentStep();
  const ProductVariant& variant = productVariant();
  Drawing drawing;
  drawing.background = kWhite;
  Painter painter(window_, drawing);
  painter.picture(variant.backgroundPicture, {0, 0});
  if (variant.logoAndModelPictures) painter.picture(kLogoBitmap, {350, 399});
  if (modelPicture_ != 0) painter.picture(modelPicture_, {220, 0});
  painter.fill(rectBetween({0, 284}, {439, 398}), kWhite);
  painter.fill(rectBetween({0, 399}, {349, 428}), kWhite);

  painter.text(lineText(1), titleFont(), kBlack, {variant.titleX, variant.titleY}, Align::Centre, kScreenWidth);
  if (showsPercent(step) || (step == StepReady && readyPercentShown_)) {
    painter.text(percentText(shownPercent_), percentFont(window_), kBlack, kPercentPoint, Align::Centre);
  }
  const Font body = bodyFont();
  for (const ScreenLine& line : screenLines(step)) {
    painter.text(line.text, body, kBlack, {line.x, line.y}, Align::Centre, kScreenWidth);
  }
  paintButtons(painter, step);
  if ((step == StepMobileFound || step == StepManualPreCheck) && blinkOn_) {
    painter.text(lineText(14), body, kBlack, {220, 400}, Align::Centre, kScreenWidth);
  }
  return drawing;
}

void R05ViewModel::paintButtons(Painter& painter, int step) const {
  const Font body = bodyFont();
  for (const ButtonSlot slot : slotsOf(step)) {
    const Rect fill = fillOf(slot);
    const bool pressed = slot == ButtonSlot::Right    ? exitPressed_
                         : step == StepLanguage       ? startPressed_
                                                      : continuePressed_;
    painter.fill(fill, buttonColour());
    painter.buttonFrames(fill.grown(2, 2, 2, 2), pressed);
    painter.text(lineText(labelOf(step, slot)), body, kWhite, {fill.x + 38, kButtonLabelY}, Align::Centre);
  }
  const std::optional<ButtonSlot> focused = focusedButton();
  if (focused && keyboardInUse_) {
    // Two pixels wide, a pixel clear of the button's outer frame.
    painter.focusFrame(fillOf(*focused).grown(5));
  }
}

StatusPanes R05ViewModel::statusPanes() const {
  StatusPanes panes;
  if (!softwareInfoKnown.load(std::memory_order_acquire)) return panes;
  panes.known = true;
  // Named first: GCC 12 misreads " " + std::string&& as an overlapping copy (-Wrestrict).
  const std::string type = productType();
  const std::string version = productVersion();
  const std::string date = compileDate();
  const std::string time = compileTime();
  panes.software = " Software for: " + type + " ";
  panes.version = " " + version + " ";
  panes.date = " Date / Time:  " + date + " / " + time;
  return panes;
}

// ---------------------------------------------------------------------------
// The screen reader

std::vector<ReaderItem> R05ViewModel::readerItems() const {
  const int step = currentStep();
  const bool rtl = rightToLeftLayout();
  std::vector<ReaderItem> items;
  const Font body = bodyFont();
  auto textItem = [&](const std::string& text, Point at, const Font& font) {
    ReaderItem item;
    item.id = static_cast<int>(items.size());
    item.name = text;
    item.rect = textRect(window_, font, at, text, Align::Centre, kScreenWidth);
    item.rightToLeft = rtl;
    items.push_back(item);
  };
  textItem(lineText(1), {productVariant().titleX, productVariant().titleY}, titleFont());
  bool error = false;
  const std::vector<ScreenLine> lines = screenLines(step, &error);
  if (error) {
    // The failure is read out as one alert when it appears.
    ReaderItem alert;
    alert.kind = ReaderItem::Kind::Alert;
    alert.id = kReaderAlertId;
    for (const ScreenLine& line : lines) {
      if (line.text.empty()) continue;
      if (!alert.name.empty()) alert.name += ' ';
      alert.name += line.text;
      alert.rect = alert.rect.united(textRect(window_, body, {line.x, line.y}, line.text, Align::Centre, kScreenWidth));
    }
    alert.rightToLeft = rtl;
    items.push_back(alert);
  } else {
    for (const ScreenLine& line : lines) {
      if (!blank(line.text)) textItem(line.text, {line.x, line.y}, body);
    }
  }
  for (const ButtonSlot slot : slotsOf(step)) {
    ReaderItem button;
    button.kind = ReaderItem::Kind::Button;
    button.id = kReaderButtonId + static_cast<int>(slot);
    button.name = lineText(labelOf(step, slot));
    button.rect = fillOf(slot);
    button.rightToLeft = rtl;
    items.push_back(button);
  }
  return items;
}

int R05ViewModel::focusedReaderItem() const {
  const std::optional<ButtonSlot> focused = focusedButton();
  return focused ? kReaderButtonId + static_cast<int>(*focused) : -1;
}

void R05ViewModel::pressReaderItem(int id) {
  const int slot = id - kReaderButtonId;
  if (slot < 0 || slot > static_cast<int>(ButtonSlot::Right)) return;
  pressButton(static_cast<ButtonSlot>(slot));
}

void R05ViewModel::announceScreen() {
  std::vector<ReaderItem> items = readerItems();
  if (readsTheSame(announced_, items)) return;
  window_.tellReader(readerChanges(announced_, items));
  announced_ = std::move(items);
}

// ---------------------------------------------------------------------------
// Mouse

void R05ViewModel::onMouseDown(Point p) {
  // The focus frame is for the keyboard: a click puts it away, as it was.
  if (keyboardInUse_) {
    keyboardInUse_ = false;
    window_.repaint(kFocusArea);
  }
  if (!inRange(p.y, 324, 366)) return;
  const int step = currentStep();
  pressStep_ = step;
  bool set = false;
  if (step == StepLanguage && inRange(p.x, 300, 380)) set = startPressed_ = true;
  if ((step == StepConnect || step == StepReady) && inRange(p.x, 300, 380)) set = continuePressed_ = true;
  if (step == StepNoMobileFound || step == StepManualStart) {
    if (inRange(p.x, 251, 331)) set = continuePressed_ = true;
    if (inRange(p.x, 346, 426)) set = exitPressed_ = true;
  }
  if (set) window_.repaint(kButtonArea);
}

std::optional<ButtonSlot> R05ViewModel::pressedButtonAt(Point p) const {
  if (!inRange(p.y, 324, 366)) return std::nullopt;
  const int step = currentStep();
  if (shows(step, ButtonSlot::Single)) {
    if (inRange(p.x, 300, 380) && (step == StepLanguage ? startPressed_ : continuePressed_)) return ButtonSlot::Single;
  } else if (shows(step, ButtonSlot::Left)) {
    if (inRange(p.x, 251, 331) && continuePressed_) return ButtonSlot::Left;
    if (inRange(p.x, 346, 426) && exitPressed_) return ButtonSlot::Right;
  }
  return std::nullopt;
}

void R05ViewModel::onMouseUp(Point p) {
  if (const std::optional<ButtonSlot> slot = pressedButtonAt(p)) pressButton(*slot);
  if (startPressed_ || continuePressed_ || exitPressed_) {
    startPressed_ = continuePressed_ = exitPressed_ = false;
    window_.repaint(kButtonArea);
  }
}

void R05ViewModel::onDoubleClick(Point p) {
  // The second press of a double click counts as a press only on the screen
  // its first click was made on: a double click on the no-phone screen's
  // Continue must not go on to start a manual update from the port choice its
  // first click opened.
  if (currentStep() != pressStep_) return;
  onMouseDown(p);
}

void R05ViewModel::onMouseMove(Point p) {
  const int step = currentStep();
  const bool inside = p.y > 326 && p.y < 364;
  bool active = false;
  if (step == StepLanguage || step == StepConnect || step == StepReady) active = inside && p.x > 302 && p.x < 378;
  if (step == StepNoMobileFound || step == StepManualStart) {
    active = inside && ((p.x > 253 && p.x < 329) || (p.x > 348 && p.x < 424));
  }
  window_.setHandCursor(active);
}

// ---------------------------------------------------------------------------
// The owner's actions

void R05ViewModel::pressButton(ButtonSlot slot) {
  const int step = currentStep();
  // A press from the keyboard or a screen reader may come for a button the
  // screen no longer shows.
  if (!shows(step, slot)) return;
  switch (step) {
    case StepLanguage:
      if (!switchLanguage() && traceEnabled()) traceLine("Error on Combo Box select");
      // The screen behind the agreement, and the one it falls back to when
      // the agreement is not given, speak the language just chosen.
      repaintView();
      if (window_.runAgreement().accepted) onAgreementAccepted();
      break;
    case StepConnect: startSearch(); break;
    case StepReady: window_.postClose(); break;
    case StepManualStart:
    case StepNoMobileFound:
      if (slot == ButtonSlot::Right) {
        dlx::ReleaseXbiContainer();
        window_.postClose();
      } else if (step == StepManualStart) {
        startManualStart();
      } else {
        offerManualStart();
      }
      break;
    default: break;
  }
}

void R05ViewModel::onAgreementAccepted() {
  if (acceptAgreement() == StepInitialisation) startInitialisation();
  repaintView();
}

void R05ViewModel::startSearch() {
  beginSearch();
  repaintView();
  window_.startTimer(kSearchTickMs);
  window_.startHostThread(workerThread);
}

void R05ViewModel::offerManualStart() {
  list_.at = kListForPorts;
  list_.shown = true;
  ::offerManualStart();
  // Adapters plugged in since the search are offered too.
  refreshComPorts();
  fillChoiceList();
  repaintView();
}

void R05ViewModel::startManualStart() {
  const std::optional<std::string> entry = list_.selectedEntry();
  if (!beginManualStart(entry ? &*entry : nullptr)) return;
  repaintView();
  window_.startTimer(kSearchTickMs);
  window_.startHostThread(workerThread);
}

void R05ViewModel::fillChoiceList() {
  screens::fillChoiceList(list_);
  window_.controlsChanged();
}

bool R05ViewModel::switchLanguage() { return screens::switchLanguage(list_.selectedEntry(), window_); }

void R05ViewModel::onListSelection(int index) {
  list_.selected = index >= 0 && index < static_cast<int>(list_.entries.size()) ? index : -1;
}

void R05ViewModel::onListChosen(int index) {
  onListSelection(index);
  if (currentStep() != StepLanguage) return;
  if (!switchLanguage() && traceEnabled()) traceLine("Error on Combo Box select! (Language)");
  repaintView();
}

// ---------------------------------------------------------------------------
// Keyboard

bool R05ViewModel::onKey(Key key, bool autoRepeat) {
  switch (key) {
    case Key::Return:
      // A held key is one press: its repeats would act on the next screen.
      if (!autoRepeat) onEnterKey();
      return true;
    case Key::Escape:
      showKeyboardFocus();
      if (!autoRepeat) onEscapeKey();
      return true;
    case Key::Tab:
    case Key::Backtab: moveFocus(key == Key::Tab); return true;
    default: break;
  }
  showKeyboardFocus();
  const std::optional<ButtonSlot> focused = focusedButton();
  if (key == Key::Space && !autoRepeat && focused) {
    pressButton(*focused);
    return true;
  }
  return false;
}

void R05ViewModel::onEnterKey() {
  showKeyboardFocus();
  if (currentStep() == StepLanguage) {
    const AgreementAnswer answer = window_.runAgreement();
    if (answer.accepted) onAgreementAccepted();
    // A key that ended the agreement was the owner's last press: the screen
    // behind it waits for the next one (with the mouse, the Enter that
    // opened it goes on to start the search).
    if (answer.endedByKey) return;
  }
  if (currentStep() == StepConnect) startSearch();
  const int step = currentStep();
  if (step == StepNoMobileFound || step == StepManualStart) {
    // Enter is Exit here: the container goes as with the drawn button.
    dlx::ReleaseXbiContainer();
    window_.postClose();
  } else if (step == StepReady) {
    window_.postClose();
  }
}

void R05ViewModel::onEscapeKey() {
  // Exit, by the same path as its button, where the screen has one.
  if (shows(currentStep(), ButtonSlot::Right)) pressButton(ButtonSlot::Right);
}

std::optional<ButtonSlot> R05ViewModel::focusedButton() const {
  const int step = currentStep();
  if (!window_.hasKeyboardFocus() || focusStep_ != step || !shows(step, focusSlot_)) return std::nullopt;
  return focusSlot_;
}

void R05ViewModel::focusButton(ButtonSlot slot) {
  focusSlot_ = slot;
  focusStep_ = currentStep();
  window_.focusView();
  window_.repaint(kFocusArea);
  if (const int id = focusedReaderItem(); id >= 0) window_.tellReader({{ReaderEvent::Type::Focus, id}});
}

void R05ViewModel::moveFocus(bool forward) {
  // The screen's stops: the list where it is shown, then its buttons.
  std::vector<std::optional<ButtonSlot>> stops;
  if (list_.shown) stops.push_back(std::nullopt);
  for (const ButtonSlot slot : slotsOf(currentStep())) stops.push_back(slot);
  showKeyboardFocus();
  if (stops.empty()) return;
  int current = -1;
  for (int i = 0; i < static_cast<int>(stops.size()); ++i) {
    const bool here = stops[i] ? focusedButton() == stops[i] : window_.listHasKeyboardFocus();
    if (here) current = i;
  }
  const int count = static_cast<int>(stops.size());
  const int target = current < 0 ? (forward ? 0 : count - 1) : (current + (forward ? 1 : count - 1)) % count;
  if (stops[target]) {
    focusButton(*stops[target]);
  } else {
    window_.focusList();
  }
}

void R05ViewModel::showKeyboardFocus() {
  if (keyboardInUse_) return;
  keyboardInUse_ = true;
  window_.repaint(kFocusArea);
}

void R05ViewModel::onFocusIn(bool byTab) {
  if (byTab) showKeyboardFocus();
  window_.repaint(kFocusArea);
  if (const int id = focusedReaderItem(); id >= 0) window_.tellReader({{ReaderEvent::Type::Focus, id}});
}

void R05ViewModel::onFocusOut() { window_.repaint(kFocusArea); }

// ---------------------------------------------------------------------------
// The host's notifications and the timer

void R05ViewModel::onHostNotify(uintptr_t wParam, intptr_t lParam) {
  window_.stopTimer();
  if (wParam == 1 && productVariant().logoAndModelPictures) modelPicture_ = modelPictureOf(productType());
  applyHostNotification(wParam, lParam);
  const bool initialisationFailed = wParam == productVariant().initialisationFailedCode;
  if (initialisationFailed || wParam >= 3) runStatus_ = runExitStatus(wParam, lParam);
  repaintView();
  // The reset of the bar: after the repaint, which would set it again from
  // the percentage it resets.
  if (wParam == 2) {
    bar_.value = 0;
    window_.controlsChanged();
  }
  // A signal that came while the phone was being changed: the outcome is
  // shown, and the program ends without waiting for Continue.
  if (endingSignalDue()) window_.endProgram(runStatus_);
}

void R05ViewModel::showPercent(int number) {
  const Rect before = percentRect_;
  shownPercent_ = number;
  percentRect_ = textRect(window_, percentFont(window_), kPercentPoint, percentText(number), Align::Centre);
  window_.repaint(before.united(percentRect_));
}

void R05ViewModel::onTimerTick() {
  if (repaintRequested.load(std::memory_order_relaxed)) repaintView();
  const int step = currentStep();
  session_.follow(step);
  switch (step) {
    case StepLookingForMobile:
      showPercent(tickProgressPercent(step));
      window_.repaint(kCheckingRow);
      bar_.value = barPosition(progressPercent.load(std::memory_order_relaxed));
      window_.controlsChanged();
      break;
    case StepMobileFound:
    case StepManualPreCheck:
      if (step == StepMobileFound) {
        tickProgressPercent(step);
        bar_.value = 0;
        window_.controlsChanged();
      }
      blinkOn_ = !blinkOn_;
      window_.repaint(kBlinkBand);
      break;
    case StepEraseFlash:
    case StepTransferSW:
    case StepTestSW:
    case StepReady: {
      const int number = tickProgressPercent(step);
      if (step == StepReady) readyPercentShown_ = true;
      showPercent(number);
      bar_.value = number;
      window_.controlsChanged();
      break;
    }
    default: break;
  }
}

}  // namespace screens
