// The fixed-size main window: title, close box, the view and three status
// panes; refuses to close while the phone is being written.
#pragma once

#include <QMainWindow>

#include "ui/r05_view.h"

class QLabel;

class CMainFrame : public QMainWindow {
  Q_OBJECT

 public:
  explicit CMainFrame(const ViewOptions& options, QWidget* parent = nullptr);

  CR05View* view() const { return view_; }
  QLabel* pane(int index) const { return panes_[index]; }


 signals:
  // The program may end now: the instance guard is to be given up.
  void ending();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // Centres the frame on its screen, once, before it is first shown.
  void place();

  CR05View* view_;
  QLabel* panes_[3];
};

// The answer to the desktop's question whether the session may end: in a
// critical step the refusal dialog is shown (when the desktop allows it) and
// the answer is no.
bool sessionMayEnd(QWidget* parent, bool mayInteract);
