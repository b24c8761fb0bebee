/*
 * The agreement dialog's model draws the heading, the agreement lines, the two choice labels and a
 * drawn Continue, and turns clicks, keys and the radios' notifications into the checked pair and
 * continueEnabled_. chooseAgree and chooseDisagree set that pair, have the window sync its radios,
 * and tell the reader what changed by comparing readerItems() before and after. The constructor
 * arms the shared ignoreFirstAgree; onShown or the first chooseAgree clears it, and that first
 * chooseAgree leaves Continue disabled. pressContinue copies agreeChecked_ into agreementAccepted
 * and ends the dialog; end() records whether a key press was being handled.
 */
#include "screens/agreement_model.h"

#include "host/product_variant.h"
#include "texts/language_state.h"

namespace screens {

// Written only by pressContinue, from agreeChecked_, so Continue after Disagree leaves it false.
bool agreementAccepted = false;
// While true, chooseAgree only clears it and leaves continueEnabled_ as it was.
bool ignoreFirstAgree = false;

namespace {

// The span of kAgreementContinue: 173 + 75 = 248 across, 340 + 23 = 363 down.
bool onContinue(Point p) { return inRange(p.x, 173, 248) && inRange(p.y, 340, 363); }

bool isArrow(Key key) { return key == Key::Left || key == Key::Right || key == Key::Up || key == Key::Down; }

// The agreement's lines: from its heading to the table's last line.
int lastAgreementLine() { return productVariant().tableLineCount; }
// Lines sit 18 pixels apart from y 37, so the line two after kAgreementFirstLine is at 37 + 36 =
// 73.
int agreementLineY(int n) { return 37 + 18 * (n - kAgreementFirstLine); }

}  // namespace

// Each construction re-arms the flag, whatever an earlier dialog left in it.
AgreementDlgModel::AgreementDlgModel(AgreementWindow& window) : window_(window) { ignoreFirstAgree = true; }

void AgreementDlgModel::onShown() {
  agreeChecked_ = false;
  disagreeChecked_ = false;
  window_.choicesChanged();
  window_.moveFocus(AgreementStop::Agree, false);
  // Cleared after the initial focus move, so every chooseAgree from here on enables Continue.
  ignoreFirstAgree = false;
}

AgreementChoice AgreementDlgModel::agree() const {
  // In a right-to-left layout the Agree radio moves to x 405; Disagree stays at 210 in both
  // layouts.
  return {rightToLeftLayout() ? Rect{405, 313, 15, 15} : Rect{10, 313, 15, 15}, agreeChecked_, lineText(4)};
}

AgreementChoice AgreementDlgModel::disagree() const { return {Rect{210, 313, 15, 15}, disagreeChecked_, lineText(5)}; }

void AgreementDlgModel::chooseAgree() {
  // Snapshot taken before any state changes, so readerChanges can report only what this choice
  // altered.
  const std::vector<ReaderItem> before = readerItems();
  agreeChecked_ = true;
  disagreeChecked_ = false;
  window_.choicesChanged();
  // The armed first Agree is spent here and leaves Continue greyed.
  if (ignoreFirstAgree) {
    ignoreFirstAgree = false;
  } else {
    continueEnabled_ = true;
  }
  // Only the button area is repainted, since Continue's greying is what may have changed.
  window_.repaint(kAgreementButtonRepaint);
  window_.tellReader(readerChanges(before, readerItems()));
}

void AgreementDlgModel::chooseDisagree() {
  const std::vector<ReaderItem> before = readerItems();
  disagreeChecked_ = true;
  agreeChecked_ = false;
  window_.choicesChanged();
  continueEnabled_ = true;
  window_.repaint(kAgreementButtonRepaint);
  window_.tellReader(readerChanges(before, readerItems()));
}

Drawing AgreementDlgModel::drawing() const {
  const bool rtl = rightToLeftLayout();
  Drawing drawing;
  Painter painter(window_, drawing);
  const Font body = bodyFont();
  painter.text(lineText(3), body, kBlack, {215, 10}, Align::Centre);
  painter.fill(kAgreementTextBox, kWhite);
  if (rtl) {
    painter.text(lineText(4), body, kBlack, {400, 312}, Align::Right);
    painter.text(lineText(5), body, kBlack, {205, 312}, Align::Right);
  } else {
    painter.text(lineText(4), body, kBlack, {30, 312}, Align::Left);
    painter.text(lineText(5), body, kBlack, {230, 312}, Align::Left);
  }
  // Continue's label is light grey until a choice enables it.
  painter.text(lineText(11), body, continueEnabled_ ? kBlack : kLightGrey, {210, 343}, Align::Centre);
  painter.buttonFrames(kAgreementContinue, continuePressed_);

  const Font small = agreementFont();
  for (int n = kAgreementFirstLine; n <= lastAgreementLine(); ++n) {
    // Right-to-left lines are right-aligned to x 418, the mirror of x 12.
    painter.text(lineText(n), small, kBlack, {rtl ? 418 : 12, agreementLineY(n)}, rtl ? Align::Right : Align::Left);
  }
  // The text box's sunken frame.
  painter.frame({9, 35, 412, 267}, kDarkGrey, kWhite);
  // One pixel inside the outer frame, which together gives the two-tone sunken edge.
  painter.frame({10, 36, 410, 265}, kBlack, kLightGrey);

  // Focus frames appear only after a key press; a click clears keyboardInUse_.
  if (keyboardInUse_) {
    const AgreementStop stop = window_.focusedStop();
    if (stop == AgreementStop::Continue) painter.focusFrame(kAgreementContinue.grown(3));
    if (stop == AgreementStop::Agree || stop == AgreementStop::Disagree) painter.focusFrame(choiceOutline(stop));
  }
  return drawing;
}

Rect AgreementDlgModel::choiceOutline(AgreementStop choice) const {
  // Around the radio and its label, as far as a click on them reaches.
  const bool rtl = rightToLeftLayout();
  // For Agree left to right, left is 5, giving an outline at x 2 that is 106 by 27 from y 308 and
  // encloses the label hit box 5..105 by 311..331.
  const int left = choice == AgreementStop::Agree ? (rtl ? 325 : 5) : (rtl ? 130 : 205);
  return {left - 3, 308, 106, 27};
}

std::vector<ReaderItem> AgreementDlgModel::readerItems() const {
  const bool rtl = rightToLeftLayout();
  std::vector<ReaderItem> items;
  auto add = [&](ReaderItem::Kind kind, int id, const std::string& name, const Rect& rect) {
    items.push_back(ReaderItem{kind, id, name, rect, true, rtl});
  };
  add(ReaderItem::Kind::Text, 0, lineText(3), textRect(window_, bodyFont(), {215, 10}, lineText(3), Align::Centre));
  const Font small = agreementFont();
  for (int n = kAgreementFirstLine; n <= lastAgreementLine(); ++n) {
    const std::string line = lineText(n);
    // Empty or all-whitespace lines are left out of the reader's items, though they still take
    // their 18-pixel slot.
    if (line.find_first_not_of(" \t\r\n\v\f") == std::string::npos) continue;
    add(ReaderItem::Kind::Text, n, line,
        textRect(window_, small, {rtl ? 418 : 12, agreementLineY(n)}, line, rtl ? Align::Right : Align::Left));
  }
  // Continue stays listed while greyed; the enabled flag tells the reader it cannot be pressed.
  add(ReaderItem::Kind::Button, kReaderButtonId, lineText(11), kAgreementContinue);
  items.back().enabled = continueEnabled_;
  return items;
}

int AgreementDlgModel::focusedReaderItem() const {
  // Only Continue has a reader id here; the choices are the toolkit's radios.
  return window_.focusedStop() == AgreementStop::Continue ? kReaderButtonId : -1;
}

void AgreementDlgModel::pressReaderItem(int id) {
  if (id == kReaderButtonId) pressContinue();
}

bool AgreementDlgModel::onAgreeLabel(Point p) const {
  if (!inRange(p.y, 311, 331)) return false;
  return rightToLeftLayout() ? inRange(p.x, 325, 425) : inRange(p.x, 5, 105);
}

bool AgreementDlgModel::onDisagreeLabel(Point p) const {
  if (!inRange(p.y, 311, 331)) return false;
  return rightToLeftLayout() ? inRange(p.x, 130, 230) : inRange(p.x, 205, 305);
}

void AgreementDlgModel::onMouseDown(Point p) {
  // Any click hides the keyboard focus frames.
  keyboardInUse_ = false;
  if (onAgreeLabel(p)) {
    agreeLabelPressed_ = true;
    chooseAgree();
  } else if (onDisagreeLabel(p)) {
    disagreeLabelPressed_ = true;
    chooseDisagree();
  }
  // A press on a greyed Continue is ignored.
  if (onContinue(p) && continueEnabled_) {
    continuePressed_ = true;
    window_.repaint(kAgreementButtonRepaint);
  }
}

void AgreementDlgModel::onMouseUp(Point p) {
  // The choice is made again on release only when the press also started on that label.
  if (onAgreeLabel(p) && agreeLabelPressed_) chooseAgree();
  if (onDisagreeLabel(p) && disagreeLabelPressed_) chooseDisagree();
  // Continue fires only when both press and release land on it.
  if (onContinue(p) && continuePressed_) pressContinue();
  continuePressed_ = false;
  agreeLabelPressed_ = false;
  disagreeLabelPressed_ = false;
  // The pressed flags are cleared on every release, wherever the mouse was.
  window_.repaint(kAgreementButtonRepaint);
}

void AgreementDlgModel::onMouseDownOnChoice() {
  keyboardInUse_ = false;
  window_.repaintAll();
}

void AgreementDlgModel::pressContinue() {
  if (!continueEnabled_) return;
  // The dialog always ends as accepted here; whether Agree was chosen travels in
  // agreementAccepted.
  agreementAccepted = agreeChecked_;
  end(true);
}

void AgreementDlgModel::end(bool accepted) {
  // handlingKey_ is true only inside onKey, so this tells whether a key press closed the dialog.
  endedByKey_ = handlingKey_;
  window_.end(accepted);
}

bool AgreementDlgModel::onKey(Key key, bool autoRepeat) {
  keyboardInUse_ = true;
  // Any key, used or not, brings up the focus frames.
  window_.repaintAll();
  handlingKey_ = true;
  const AgreementStop stop = window_.focusedStop();
  const bool onChoice = stop == AgreementStop::Agree || stop == AgreementStop::Disagree;
  bool used = true;
  if (key == Key::Tab || key == Key::Backtab) {
    moveTab(key == Key::Tab);
  } else if (isArrow(key) && onChoice) {
    moveWithinChoices(stop);
  } else if (key == Key::Space) {
    // Space chooses the focused choice, or presses the focused Continue.
    if (autoRepeat) {
      // A held Space is not used, so it neither chooses nor presses again.
      used = false;
    } else if (stop == AgreementStop::Continue) {
      pressContinue();
    } else if (stop == AgreementStop::Agree) {
      chooseAgree();
    } else if (stop == AgreementStop::Disagree) {
      chooseDisagree();
    }
  } else if (key == Key::Return) {
    // Enter ends the dialog without an answer, as Escape and the close box
    // do; not the Enter held down since it opened the dialog.
    if (!autoRepeat) end(false);
  } else if (key == Key::Escape) {
    // Escape ends the dialog even when it auto-repeats.
    end(false);
  } else {
    used = false;
  }
  handlingKey_ = false;
  return used;
}

void AgreementDlgModel::moveTab(bool) {
  // Two stops, as in any dialog with a group of radios: the choice (the one
  // made, else Agree) and Continue. Tab and Shift-Tab both go to the other one.
  if (window_.focusedStop() == AgreementStop::Continue) {
    // Back from Continue lands on Disagree only when it is checked, otherwise on Agree, even if
    // nothing is checked.
    window_.moveFocus(disagreeChecked_ ? AgreementStop::Disagree : AgreementStop::Agree, true);
  } else {
    window_.moveFocus(AgreementStop::Continue, true);
  }
  window_.repaintAll();
  // Only Continue's focus is announced; the radios report their own focus.
  if (window_.focusedStop() == AgreementStop::Continue) window_.tellReader({{ReaderEvent::Type::Focus, kReaderButtonId}});
}

void AgreementDlgModel::moveWithinChoices(AgreementStop from) {
  // Two choices: any arrow goes to the other one and chooses it, as the
  // arrows do in a group of radios.
  if (from == AgreementStop::Agree) {
    window_.moveFocus(AgreementStop::Disagree, true);
    // Moving also chooses, so an arrow enables Continue except when it lands on the armed first
    // Agree.
    chooseDisagree();
  } else {
    window_.moveFocus(AgreementStop::Agree, true);
    chooseAgree();
  }
  window_.repaintAll();
}

void AgreementDlgModel::onFocusChanged() { window_.repaintAll(); }

}  // namespace screens
