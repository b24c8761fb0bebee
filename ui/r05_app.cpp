#include "ui/r05_app.h"

#include <QSessionManager>

#include "ui/modal_run.h"

CR05App::CR05App(int& argc, char** argv) : QApplication(argc, argv), anotherInstance_(!guard_.claim()) {
  setOrganizationName("Quorvex");
  setApplicationName("UpdateTool");
  // The shell finds the icon and name by the desktop entry's file name,
  // also on Wayland, where no window class names the program.
  setDesktopFileName("updatetool");
  connect(this, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
    if (!sessionMayEnd(frame_.get(), manager.allowsInteraction())) manager.cancel();
    manager.release();
  });
}

CR05App::~CR05App() { frame_.reset(); }

bool CR05App::InitInstance(const ViewOptions& options) {
  if (anotherInstance_) return false;
  frame_ = std::make_unique<CMainFrame>(options);
  connect(&guard_, &InstanceGuard::raiseRequested, frame_.get(), [this] {
    frame_->showNormal();
    frame_->raise();
    frame_->activateWindow();
  });
  connect(frame_.get(), &CMainFrame::ending, &guard_, &InstanceGuard::release);
  frame_->show();
  // The keyboard's from the start, also where no window manager gives it.
  takeKeyboard(frame_.get());
  return true;
}
