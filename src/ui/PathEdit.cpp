/*
 * Builds TPathEdit, a line edit with a browse button; its mode picks the icon, the tooltip, and
 * whether a file or a folder chooser opens. Also builds TBalloonHint, a tooltip-styled label that
 * a single-shot timer hides.
 */
#include "ui/PathEdit.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include "ui/Dialogs.h"

namespace tabulon {

TPathEdit::TPathEdit(TMode mode, QWidget* parent) : QWidget(parent), mode_(mode) {
  edit_ = new QLineEdit(this);
  edit_->setObjectName("edit");
  edit_->setClearButtonEnabled(false);
  browse_ = new QToolButton(this);
  browse_->setObjectName("browse");
  browse_->setText("...");
  // The icon and the tooltip follow the mode: an open-file icon for files, a folder icon for
  // folders.
  browse_->setIcon(style()->standardIcon(mode == pmFile ? QStyle::SP_DialogOpenButton : QStyle::SP_DirOpenIcon));
  browse_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  browse_->setToolTip(mode == pmFile ? tr("Choose a file") : tr("Choose a folder"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(edit_, 1);
  layout->addWidget(browse_);
  // The edit takes the focus for the whole control (a label's buddy, Tab).
  setFocusProxy(edit_);
  setFocusPolicy(Qt::StrongFocus);
  // Re-emits the inner edit's textChanged, so callers can connect to the control itself.
  connect(edit_, &QLineEdit::textChanged, this, &TPathEdit::textChanged);
  connect(browse_, &QToolButton::clicked, this, &TPathEdit::Browse);
}

void TPathEdit::Browse() {
  // The chooser starts at the current text and uses the stored title and filter. An empty answer,
  // as on cancel, leaves the text unchanged.
  QString chosen = mode_ == pmFile ? AskOpenFileName(this, title_, edit_->text(), filter_)
                                   : AskFolderName(this, title_, edit_->text());
  if (!chosen.isEmpty()) edit_->setText(chosen);
}

TBalloonHint::TBalloonHint(QWidget* parent) : QLabel(parent) {
  // The Qt::ToolTip window flag makes the label a frameless top-level window that floats over
  // other widgets.
  setWindowFlags(Qt::ToolTip);
  setForegroundRole(QPalette::ToolTipText);
  setBackgroundRole(QPalette::ToolTipBase);
  setAutoFillBackground(true);
  setFrameShape(QFrame::Box);
  setMargin(6);
  hide();
  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, &QWidget::hide);
}

void TBalloonHint::ActivateHint(QWidget* anchor, const QString& text, int ms) {
  setText(text);
  adjustSize();
  // The hint's top-left corner goes to the anchor's horizontal centre at its bottom edge. With no
  // anchor, the hint keeps its last position.
  if (anchor) move(anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height())));
  show();
  raise();
  // A new call restarts the timer, so the hint stays for ms counted from the latest call.
  timer_->start(ms);
}

void TBalloonHint::CancelHint() {
  timer_->stop();
  hide();
}

}  // namespace tabulon
