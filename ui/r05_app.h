// The application object: single instance, settings root, the main frame,
// and the answer to the desktop's end-of-session question.
#pragma once

#include <QApplication>
#include <memory>

#include "ui/instance_guard.h"
#include "ui/main_frame.h"

class CR05App : public QApplication {
  Q_OBJECT

 public:
  CR05App(int& argc, char** argv);
  ~CR05App() override;

  bool anotherInstance() const { return anotherInstance_; }
  // Creates and shows the main frame; false (no window) when another
  // instance runs; it has been asked to come to the front.
  bool InitInstance(const ViewOptions& options);
  CMainFrame* mainFrame() const { return frame_.get(); }
  InstanceGuard& instanceGuard() { return guard_; }

 private:
  InstanceGuard guard_;
  bool anotherInstance_;
  std::unique_ptr<CMainFrame> frame_;
};
