// The main view, CR05View, as a Win32 child window of the frame: it paints
// the screen model, hands it the owner's input, the timer and the host's
// notifications, and keeps its two standard controls (the progress bar and
// the drop-down list) and the frame's status panes in the model's state.
#pragma once

#include <functional>
#include <memory>

#include "screens/host_thread.h"
#include "screens/view_model.h"
#include "winui/host_relay.h"
#include "winui/message_loop.h"
#include "winui/painted_window.h"

namespace winui {

class CR05View : public PaintedWindow, public InputFilter {
 public:
  // What the view asks of its frame.
  struct FrameLink {
    std::function<void(int status)> endProgram;  // a signal came while the phone was changed
    HWND statusBar = nullptr;
  };

  explicit CR05View(screens::ViewOptions options);
  ~CR05View() override;
  CR05View(const CR05View&) = delete;
  CR05View& operator=(const CR05View&) = delete;

  // Creates the window as a child of `frame` in `place`.
  bool create(HWND frame, const RECT& place, FrameLink link);
  // The frame has been shown: the model's first show.
  void firstShow();
  screens::R05ViewModel& model() { return model_; }

  bool preTranslate(const MSG& message) override;
  // The frame was activated: the keyboard goes back where it was.
  void takeKeyboard();

 private:
  class Link;
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  DrawnAccessible::Owner namedList(DrawnAccessible::Owner reader);
  void applyControls();
  void onListCommand(WORD code);

  HWND frame_ = nullptr;
  HWND progress_ = nullptr;
  HWND list_ = nullptr;
  FrameLink frameLink_;
  HCURSOR hand_ = nullptr;
  bool handShown_ = false;
  bool focusByKey_ = false;
  bool syncingList_ = false;
  bool shown_ = false;
  unsigned listFillings_ = 0;
  std::string listName_;
  screens::Point listAt_;
  std::shared_ptr<WindowRelay> relay_;
  screens::HostThread hostThread_;
  std::unique_ptr<Link> link_;
  screens::R05ViewModel model_;
};

}  // namespace winui
