// The screen models on windows of no toolkit: text measured at a fixed width
// per character, the keyboard focus and timer 1 kept as a toolkit keeps
// them, and what the models ask of their windows recorded.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/phone_change.h"
#include "host/product_variant.h"
#include "host/shared_state.h"
#include "screens/agreement_model.h"
#include "screens/close_model.h"
#include "screens/view_model.h"
#include "texts/language_state.h"
#include "texts/script_support.h"
#include "texts/text_lines.h"

namespace screentest {

// Each character is half the font's height wide; a line is the font's height.
inline int FixedWidth(const screens::Font& font, std::string_view utf8) {
  // Counts characters by skipping UTF-8 continuation bytes (top bits 10), so "é" (two bytes)
  // counts as one; at height 16 each character is 8 wide, and an odd height such as 15 gives 7 by
  // integer division.
  int characters = 0;
  for (const char c : utf8) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return characters * (font.height / 2);
}

// Stands in for the main view's window: it answers measurements as FixedWidth does and records
// each request from the model in public fields that tests read and reset directly.
class FakeView : public screens::ViewWindow {
 public:
  enum class Focus { None, View, List };

  int textWidth(const screens::Font& font, std::string_view utf8) const override { return FixedWidth(font, utf8); }
  int lineHeight(const screens::Font& font) const override { return font.height; }
  // Reports every script group as installed under its own face name, so a language's font choice
  // never lacks a font.
  InstalledScriptFonts installedScriptFonts() override {
    InstalledScriptFonts fonts;
    for (const ScriptGroupRecord& record : scriptGroups()) fonts[static_cast<size_t>(record.group)] = {true, record.faceName};
    return fonts;
  }
  std::string selectedFontFace(const screens::Font& font) override { return font.face; }

  void repaint(const screens::Rect& area) override { repaints.push_back(area); }
  void repaintAll() override { ++fullRepaints; }
  void controlsChanged() override {}
  // The timer is an optional: startTimer stores the period and stopTimer empties it, so tests can
  // check both the pace and whether it runs.
  void startTimer(int periodMs) override { timer = periodMs; }
  void stopTimer() override { timer.reset(); }
  // Counts each run and returns what the `agreement` callable gives; by default that is a
  // value-initialised AgreementAnswer.
  screens::AgreementAnswer runAgreement() override {
    ++agreementsRun;
    return agreement();
  }
  void postClose() override { ++closesPosted; }
  void endProgram(int status) override { endedWith = status; }
  void startHostThread(screens::HostThreadBody body) override { threads.push_back(body); }
  void setHandCursor(bool hand) override { handCursor = hand; }
  bool hasKeyboardFocus() const override { return focus == Focus::View; }
  bool listHasKeyboardFocus() const override { return focus == Focus::List; }
  // As a toolkit does: the view hears at once that it gained or lost the focus.
  void focusView() override { SetFocus(Focus::View, true); }
  void focusList() override { SetFocus(Focus::List, true); }
  void tellReader(const std::vector<screens::ReaderEvent>& events) override {
    heard.insert(heard.end(), events.begin(), events.end());
  }

  // Assigns the new focus before notifying, so a model asking hasKeyboardFocus during onFocusIn or
  // onFocusOut sees the new state. Nothing is sent without a model or when the focus is unchanged.
  // At most one of the two calls fires, because `was` and `to` differ. byTab reaches only
  // onFocusIn.
  void SetFocus(Focus to, bool byTab = false) {
    const Focus was = focus;
    focus = to;
    if (model == nullptr || was == to) return;
    if (to == Focus::View) model->onFocusIn(byTab);
    if (was == Focus::View) model->onFocusOut();
  }

  // Not owned; Show points it at the model held in view_.
  screens::R05ViewModel* model = nullptr;
  Focus focus = Focus::None;
  std::vector<screens::Rect> repaints;
  int fullRepaints = 0;
  std::optional<int> timer;  // timer 1's pace while it runs
  std::function<screens::AgreementAnswer()> agreement = [] { return screens::AgreementAnswer{}; };
  int agreementsRun = 0;
  int closesPosted = 0;
  std::optional<int> endedWith;
  std::vector<screens::HostThreadBody> threads;
  bool handCursor = false;
  std::vector<screens::ReaderEvent> heard;
};

class FakeAgreement : public screens::AgreementWindow {
 public:
  int textWidth(const screens::Font& font, std::string_view utf8) const override { return FixedWidth(font, utf8); }
  int lineHeight(const screens::Font& font) const override { return font.height; }
  void repaint(const screens::Rect&) override {}
  void repaintAll() override {}
  void choicesChanged() override { ++choiceChanges; }
  // The focused stop is whatever moveFocus last set; the bool argument of moveFocus is ignored.
  screens::AgreementStop focusedStop() const override { return focus; }
  void moveFocus(screens::AgreementStop stop, bool) override { focus = stop; }
  void end(bool accepted) override { ended = accepted; }
  void tellReader(const std::vector<screens::ReaderEvent>& events) override {
    heard.insert(heard.end(), events.begin(), events.end());
  }

  screens::AgreementStop focus = screens::AgreementStop::None;
  int choiceChanges = 0;
  // Stays empty until end is called, so a test can tell "not ended" from "declined".
  std::optional<bool> ended;  // accepted or not, once ended
  std::vector<screens::ReaderEvent> heard;
};

class FakeRefusal : public screens::CloseWindow {
 public:
  int textWidth(const screens::Font& font, std::string_view utf8) const override { return FixedWidth(font, utf8); }
  int lineHeight(const screens::Font& font) const override { return font.height; }
  void repaint(const screens::Rect&) override {}
  void repaintAll() override {}
  // Focus is only ever taken and never lost here, so hasKeyboardFocus stays true once taken.
  bool hasKeyboardFocus() const override { return focused; }
  void takeKeyboardFocus() override { focused = true; }
  void end(bool accepted) override { ended = accepted; }
  void tellReader(const std::vector<screens::ReaderEvent>& events) override {
    heard.insert(heard.end(), events.begin(), events.end());
  }

  bool focused = false;
  std::optional<bool> ended;
  std::vector<screens::ReaderEvent> heard;
};

// The texts a drawing shows, in the order drawn.
inline std::vector<screens::TextOp> Texts(const screens::Drawing& drawing) {
  // Keeps only the TextOp alternatives of the draw-op variants, in their drawing order.
  std::vector<screens::TextOp> texts;
  for (const screens::DrawOp& op : drawing.ops) {
    if (const auto* text = std::get_if<screens::TextOp>(&op)) texts.push_back(*text);
  }
  return texts;
}

inline std::vector<std::string> TextsOf(const screens::Drawing& drawing) {
  std::vector<std::string> texts;
  for (const screens::TextOp& text : Texts(drawing)) texts.push_back(text.text);
  return texts;
}

// Works like Texts for any alternative of the draw-op variant, e.g. FillOp or FrameOp.
template <typename Op>
std::vector<Op> OpsOf(const screens::Drawing& drawing) {
  std::vector<Op> ops;
  for (const screens::DrawOp& op : drawing.ops) {
    if (const auto* found = std::get_if<Op>(&op)) ops.push_back(*found);
  }
  return ops;
}

// The program's state as at its start, in English, with no port of the machine's own.
class ScreensTest : public ::testing::Test {
 protected:
  // LC_ALL is always overwritten, but the serial setting passes 0 and so keeps a value already in
  // the environment. The shared globals are reset on each test so that one test's language, code
  // page, fonts or agreement does not carry into the next.
  void SetUp() override {
    setenv("LC_ALL", "C", 1);
    setenv("UPDATETOOL_SERIALCOMM", "/dev/null", 0);
    setProductVariant(kR10Variant);
    resetSharedState();
    resetPhoneChange();
    forgetInstalledScriptFonts();
    setCodePage(1252);
    setFontCharset(0);
    setFontFace({});
    setCurrentLanguageName("English");
    screens::agreementAccepted = false;
  }

  // Tests that switch to another program variant leave it set, so the default is restored here.
  void TearDown() override { setProductVariant(kR10Variant); }

  // The view shown (the first show and the initial update), then put in `step`.
  screens::R05ViewModel& Show(int step, screens::ViewOptions options = {"", false}) {
    // Each call replaces the previous model, which the unique_ptr destroys. window_ persists, so
    // its recorded vectors and counters keep accumulating across Show calls in one test. The model
    // pointer is set before onFirstShow so focus changes during the first show reach the new
    // model.
    view_ = std::make_unique<screens::R05ViewModel>(window_, std::move(options));
    window_.model = view_.get();
    view_->onFirstShow();
    SetStep(step);
    return *view_;
  }

  // Requires a prior Show; it sets the shared step directly and repaints, with no transition
  // logic.
  void SetStep(int step) {
    UpdateStep = step;
    view_->repaintView();
  }

  // A left click at `at`: press and release.
  void Click(screens::Point at) {
    // Press and release at the same point, so the model treats it as a completed press on whatever
    // lies there.
    view_->onMouseDown(at);
    view_->onMouseUp(at);
  }

  FakeView window_;
  std::unique_ptr<screens::R05ViewModel> view_;
};

}  // namespace screentest
