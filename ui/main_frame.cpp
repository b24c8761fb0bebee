#include "ui/main_frame.h"

#include <QCloseEvent>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>

#include "host/front_end_steps.h"
#include "host/payload_keys.h"
#include "host/phone_change.h"
#include "host/product_variant.h"
#include "host/shared_state.h"
#include "host/trace.h"
#include "ui/close_dialog.h"
#include "ui/modal_run.h"

namespace {

// The status panes' placeholders: their widths in blanks.
constexpr int kPaneBlanks[3] = {40, 19, 70};
// The view's part of the client area below the title: 433 pixels high; the
// frame is 450 pixels wide with its borders.
constexpr int kViewHeight = 433;
constexpr int kFrameWidth = 450;

}  // namespace

CMainFrame::CMainFrame(const ViewOptions& options, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      view_(new CR05View(options, this)) {
  setObjectName("CMainFrame");
  // A build with the public development keys says so where the user looks.
  setWindowTitle(QString::fromLatin1(productVariant().windowTitle) + QString::fromLatin1(developmentKeysNote()));
  setCentralWidget(view_);
  QStatusBar* bar = statusBar();
  bar->setSizeGripEnabled(false);
  const char* names[3] = {"pane61204", "pane61205", "pane61206"};
  for (int i = 0; i < 3; ++i) {
    panes_[i] = new QLabel(QString(kPaneBlanks[i], ' '), bar);
    panes_[i]->setObjectName(names[i]);
    panes_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panes_[i]->setMinimumWidth(panes_[i]->fontMetrics().horizontalAdvance(QString(kPaneBlanks[i], ' ')));
    bar->addWidget(panes_[i], i == 2 ? 1 : 0);
  }
  view_->setStatusPanes(panes_[0], panes_[1], panes_[2]);
  setFixedSize(kFrameWidth, kViewHeight + bar->sizeHint().height());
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
  move(area.x() + area.width() / 2 - 225, area.y() + area.height() / 2 - 216);
}

namespace {

// The critical steps refuse, and so does the span in which the phone is being
// changed, which a manual start enters before its step is a critical one.
bool mayNotEnd(int step) { return isCriticalStep(step) || phoneBeingChanged(); }

}  // namespace

void CMainFrame::closeEvent(QCloseEvent* event) {
  const int step = UpdateStep.load(std::memory_order_relaxed);
  if (mayNotEnd(step)) {
    if (traceEnabled()) traceTimedLine(closeTraceText(step));
    CCloseDlg refusal(this);
    runModal(refusal, this);
    event->ignore();
    return;
  }
  emit ending();
  if (traceEnabled()) traceTimedLine(closeTraceText(step));
  event->accept();
}

bool sessionMayEnd(QWidget* parent, bool mayInteract) {
  if (!mayNotEnd(UpdateStep.load(std::memory_order_relaxed))) return true;
  if (mayInteract) {
    CCloseDlg refusal(parent);
    runModal(refusal, parent != nullptr ? parent->window() : nullptr);
  }
  if (traceEnabled()) traceTimedLine("Exit Windows Query Deny");
  return false;
}
