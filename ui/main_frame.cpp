#include "ui/main_frame.h"

#include <QCloseEvent>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>

#include "screens/main_frame_rules.h"
#include "ui/close_dialog.h"
#include "ui/modal_run.h"

namespace {

// What the frame's rules ask of the window: the refusal over `parent`, and
// the frame's signal that the program ends.
class FrameLink : public screens::FrameWindow {
 public:
  FrameLink(QWidget* parent, CMainFrame* frame) : parent_(parent), frame_(frame) {}
  void runRefusal() override {
    CCloseDlg refusal(parent_);
    runModal(refusal, parent_ != nullptr ? parent_->window() : nullptr);
  }
  void giveUpInstance() override {
    if (frame_ != nullptr) emit frame_->ending();
  }

 private:
  QWidget* parent_;
  CMainFrame* frame_;
};

}  // namespace

CMainFrame::CMainFrame(const ViewOptions& options, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      view_(new CR05View(options, this)) {
  setObjectName("CMainFrame");
  // A build with the public development keys says so where the user looks.
  setWindowTitle(QString::fromStdString(screens::frameTitle()));
  setCentralWidget(view_);
  QStatusBar* bar = statusBar();
  bar->setSizeGripEnabled(false);
  for (int i = 0; i < 3; ++i) {
    const QString blanks(screens::kPaneBlanks[i], ' ');
    panes_[i] = new QLabel(blanks, bar);
    panes_[i]->setObjectName(QString("pane%1").arg(screens::kPaneIds[i]));
    panes_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panes_[i]->setMinimumWidth(panes_[i]->fontMetrics().horizontalAdvance(blanks));
    bar->addWidget(panes_[i], i == 2 ? 1 : 0);
  }
  view_->setStatusPanes(panes_[0], panes_[1], panes_[2]);
  setFixedSize(screens::kFrameWidth, screens::kViewHeight + bar->sizeHint().height());
  place();
}

void CMainFrame::place() {
  // Centred on the screen before the window is first shown, so that it never
  // moves under the owner's pointer (a move after the first activation made
  // the first click land on a window that was leaving). The title bar's
  // height is not known yet: the window stands that much lower than centred.
  const QScreen* display = screen();
  if (display == nullptr) return;
  const QRect area = display->geometry();
  const screens::Rect placed = screens::framePlacement({area.width(), area.height()}, 0, 0);
  move(area.x() + placed.x, area.y() + placed.y);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  FrameLink link(this, this);
  if (screens::onCloseRequest(link)) {
    event->accept();
  } else {
    event->ignore();
  }
}

bool sessionMayEnd(QWidget* parent, bool mayInteract) {
  FrameLink link(parent, nullptr);
  return screens::onSessionEndQuery(link, mayInteract);
}
