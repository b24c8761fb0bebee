// The main frame, CMainFrame, as a Win32 window: caption and system menu only,
// the view above a status bar with its three panes, placed by the frame's
// rules; it refuses to close, log off or suspend while the phone must not be
// left.
#pragma once

#include <functional>
#include <optional>

#include "winui/view_window.h"

namespace winui {

// The frame's window class: a second instance finds the first one's frame by
// it and by the title.
constexpr wchar_t kFrameClass[] = L"UpdateToolFrame";

class CMainFrame {
 public:
  explicit CMainFrame(screens::ViewOptions options);
  ~CMainFrame();
  CMainFrame(const CMainFrame&) = delete;
  CMainFrame& operator=(const CMainFrame&) = delete;

  // Creates the frame (hidden), its status bar and the view, and places it.
  bool create();
  // Shows it, takes the keyboard and starts the view.
  void show();
  HWND window() const { return window_; }
  CR05View& view() { return view_; }

  // Called once, as the program ends: the single-instance name is given up.
  std::function<void()> onEnding;
  // The program ends now with `status` (a signal's, or the one the view asked
  // for): the frame goes without asking the close rules.
  void end(int status);
  std::optional<int> endedWith() const { return endedWith_; }

  // The window message that carries an ending signal (its number) to the frame.
  static constexpr UINT kSignalMessage = WM_APP + 1;
  std::function<void(int signal)> onSignal;

 private:
  class Link;
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  bool createChildren();
  void place();
  void giveUpInstance();

  HWND window_ = nullptr;
  HWND statusBar_ = nullptr;
  HWND lastFocus_ = nullptr;
  bool blockReasonSet_ = false;
  bool instanceGivenUp_ = false;
  std::optional<int> endedWith_;
  CR05View view_;
};

}  // namespace winui
