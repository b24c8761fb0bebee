// The main frame, CMainFrame, without its toolkit: its title, size, place and
// status panes, and whether the program may end when a close, log-off or
// suspend request comes.
#pragma once

#include <cstdint>
#include <string>

#include "screens/geometry.h"

namespace screens {

constexpr int kFrameWidth = 450;  // with its borders
constexpr int kViewHeight = 433;  // the view's part of the client area, above the status bar
// The status panes (61204, 61205, 61206): their widths are those of placeholders of so many blanks.
constexpr int kPaneIds[3] = {61204, 61205, 61206};
constexpr int kPaneBlanks[3] = {40, 19, 70};

// The single-instance name, and what every instance's title begins with (a
// second start finds the first one's window by it).
constexpr const char* kInstanceName = "R05";
constexpr const char* kTitlePrefix = "R10/R11/R12/R12X UpdateTool V.";

// The answer that denies a suspend query.
constexpr uint32_t kSuspendDenied = 0x424D5144;

// The frame's title: the variant's, with " (development keys)" in such a build.
std::string frameTitle();

// Where the frame stands on a screen of `screen` pixels: 450 wide, centred,
// its view's 433 rows and the status bar around the middle. `nonClientHeight`
// is the frame's height beyond its client area, `statusBarHeight` the bar's.
Rect framePlacement(Size screen, int nonClientHeight, int statusBarHeight);

// The critical steps refuse to end, and so does the span in which the phone
// is being changed, which a manual start enters before its step is a critical one.
bool mayNotEnd(int step);

// What the rules ask of the frame window.
class FrameWindow {
 public:
  virtual ~FrameWindow() = default;
  // Shows CCloseDlg modally.
  virtual void runRefusal() = 0;
  // The program ends: the single-instance name is given up before the window goes.
  virtual void giveUpInstance() = 0;
};

// A close request (the close box, or the one the view posted): traced with
// the step's text; refused with the refusal dialog while the program may not
// end. True when the frame closes now.
bool onCloseRequest(FrameWindow& frame);

// The desktop asks whether the session may end (log-off, shut-down). While
// the program may not end: the refusal dialog (when the desktop lets the
// program interact), the trace line, and no.
bool onSessionEndQuery(FrameWindow& frame, bool mayInteract);

// A query to suspend: true when it is denied (answer kSuspendDenied), traced.
bool deniesSuspend();

}  // namespace screens
