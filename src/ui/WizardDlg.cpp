/*
 * Builds the wizard page frame and the moves between pages. Each TWizardDlg puts a TStepPanel on
 * the left and, on the right, a work area above a Back/Next/Cancel row. The buttons call the
 * page's OnBack and OnNext callbacks or close() it, and closeEvent calls OnClose. TWizardPages
 * keeps pages in step order, and Wire sets OnBack and OnClose so that Back shows the previous page
 * and closing one page closes the rest; OnNext is left to the caller, which can route it through
 * GoNext with its own check. The step panel repaints from its step list and current index whenever
 * either changes.
 */
#include "ui/WizardDlg.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tabulon {

namespace {
const QColor kPanelTop(0x24, 0x48, 0x70);
const QColor kPanelBottom(0x16, 0x2e, 0x4a);
// Minimum width of the step panel; sizeHint grows past it only for long captions or comments.
constexpr int kPanelWidth = 137;
constexpr int kPad = 12;
}  // namespace

// ---- TStepPanel ----

TStepPanel::TStepPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("wimg1");
  setFocusPolicy(Qt::NoFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void TStepPanel::Clear() {
  steps_.clear();
  // -1 marks no step as current, so paintEvent draws none in bold and none as done.
  current_ = -1;
  update();
}

void TStepPanel::AddStep(const QString& caption, const QString& comment) {
  steps_.emplace_back(caption, comment);
  // Captions and comments set the width that sizeHint reports, so the layout has to query it again
  // after each added step.
  updateGeometry();
  update();
}

void TStepPanel::SetCurrent(int index) {
  current_ = index;
  update();
}

QSize TStepPanel::sizeHint() const {
  // Wide enough for the longest caption in bold, never narrower than the frame's 137 pixels.
  QFont bold = font();
  bold.setBold(true);
  QFontMetrics fm(bold);
  QFont small = font();
  // Comments are measured at 85% of the widget font's point size, the same size paintEvent draws
  // them at.
  small.setPointSizeF(small.pointSizeF() * 0.85);
  QFontMetrics fs(small);
  int w = kPanelWidth;
  const int x = kPad + 10;  // where paintEvent starts the captions
  // Each step needs room for its caption after a number prefix measured as two digits, and for its
  // comment indented by a one-digit prefix. For example, a caption 100 pixels wide in bold asks
  // for 22 + the advance of "00. " + 100 + 12, and 137 wins if that is smaller.
  for (const auto& [caption, comment] : steps_)
    w = std::max({w, x + fm.horizontalAdvance("00. " + caption) + kPad,
                  x + fm.horizontalAdvance("0. ") + fs.horizontalAdvance(comment) + kPad});
  // Only the width is derived; the height is a fixed figure because the vertical size policy is
  // Expanding.
  return {w, 200};
}

void TStepPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QLinearGradient g(0, 0, 0, height());
  g.setColorAt(0, kPanelTop);
  g.setColorAt(1, kPanelBottom);
  p.fillRect(rect(), g);
  QFont normal = font();
  QFont bold = font();
  bold.setBold(true);
  QFont small = font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  // Steps start two paddings down, and each takes one caption line, one comment line and one
  // padding.
  int y = kPad * 2;
  const int x = kPad + 10;
  for (int i = 0; i < Count(); ++i) {
    const bool current = i == current_;
    // Steps before the current one are drawn as done; with current_ at -1, no step is.
    const bool done = current_ >= 0 && i < current_;
    QFontMetrics fm(current ? bold : normal);
    QFontMetrics fs(small);
    if (current) {
      // A bar beside the current step.
      p.fillRect(QRect(kPad - 4, y - 2, 4, fm.height() + fs.height() + 4), QColor(0xf0, 0xb4, 0x29));
    }
    p.setPen(current ? Qt::white : (done ? QColor(0xd8, 0xe4, 0xf0) : QColor(0xb0, 0xc4, 0xd8)));
    p.setFont(current ? bold : normal);
    p.drawText(QRect(x, y, width() - x - 4, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               QString("%1. %2").arg(i + 1).arg(steps_[static_cast<size_t>(i)].first));
    y += fm.height();
    p.setFont(small);
    p.setPen(current ? QColor(0xe8, 0xee, 0xf4) : QColor(0x90, 0xa8, 0xc0));
    // The comment is indented by the width of "0. " in the caption's font, so it lines up under
    // the caption text rather than under its number.
    p.drawText(QRect(x + fm.horizontalAdvance("0. "), y, width() - x - 4, fs.height()),
               Qt::AlignLeft | Qt::AlignVCenter, steps_[static_cast<size_t>(i)].second);
    y += fs.height() + kPad;
  }
}

// ---- TWizardDlg ----

TWizardDlg::TWizardDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("WizardDlg");
  setWindowTitle(tr("Wizard Dlg"));
  setSizeGripEnabled(true);
  wimg1_ = new TStepPanel(this);

  auto* pnlRight = new QWidget(this);
  pnlRight->setObjectName("pnlRight");
  pnlWork_ = new QWidget(pnlRight);
  pnlWork_->setObjectName("pnlWork");
  work_ = new QGridLayout(pnlWork_);
  work_->setContentsMargins(0, 0, 0, 0);

  auto* pnlBottom = new QWidget(pnlRight);
  pnlBottom->setObjectName("pnlBottom");
  btnBack_ = new QPushButton(tr("&Back"), pnlBottom);
  btnBack_->setObjectName("btnBack");
  btnNext_ = new QPushButton(tr("&Next"), pnlBottom);
  btnNext_->setObjectName("btnNext");
  // As the default button, Next is the one Enter presses.
  btnNext_->setDefault(true);
  btnCancel_ = new QPushButton(tr("Cancel"), pnlBottom);
  btnCancel_->setObjectName("btnCancel");
  auto* buttons = new QHBoxLayout(pnlBottom);
  buttons->setContentsMargins(0, 6, 0, 0);
  buttons->addStretch();
  buttons->addWidget(btnBack_);
  buttons->addWidget(btnNext_);
  buttons->addSpacing(12);
  buttons->addWidget(btnCancel_);

  auto* right = new QVBoxLayout(pnlRight);
  right->setContentsMargins(12, 12, 12, 10);
  right->addWidget(pnlWork_, 1);
  right->addWidget(pnlBottom);

  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->addWidget(wimg1_);
  outer->addWidget(pnlRight, 1);

  // Without an OnNext callback the Next button does nothing; the page's owner decides whether to
  // advance.
  connect(btnNext_, &QPushButton::clicked, this, [this] {
    if (OnNext) OnNext(this);
  });
  connect(btnBack_, &QPushButton::clicked, this, [this] {
    if (OnBack) OnBack(this);
  });
  // Cancel goes through close(), so it reaches closeEvent and OnClose just as Esc and the window's
  // close button do.
  connect(btnCancel_, &QPushButton::clicked, this, &QWidget::close);
  resize(624, 442);
}

void TWizardDlg::SetSteps(const TNameValueList& steps, int index) {
  // The panel is rebuilt from scratch, so calling SetSteps again replaces the earlier list rather
  // than appending to it.
  wimg1_->Clear();
  for (size_t i = 0; i < steps.Count(); ++i)
    wimg1_->AddStep(QString::fromStdString(steps.Name(i)), QString::fromStdString(steps.ValueFromIndex(i)));
  wimg1_->SetCurrent(index);
  // An index outside the list still goes to the panel, which then shows no current step, but the
  // window title stays as it was.
  if (index >= 0 && static_cast<size_t>(index) < steps.Count())
    setWindowTitle(QString::fromStdString(steps.Name(static_cast<size_t>(index))));
}

void TWizardDlg::HideBack() { btnBack_->hide(); }

void TWizardDlg::closeEvent(QCloseEvent* event) {
  // OnClose runs before the close is accepted, so in a wired wizard the other pages are closed
  // first.
  if (OnClose) OnClose(this);
  // Not QDialog's own handler, which would turn the close into reject() again.
  event->accept();
}

// ---- TWizardPages ----

int TWizardPages::IndexOf(const TWizardDlg* page) const {
  // Linear search by pointer; a page that was never added answers -1.
  for (size_t i = 0; i < pages_.size(); ++i)
    if (pages_[i] == page) return static_cast<int>(i);
  return -1;
}

void TWizardPages::Move(TWizardDlg* from, TWizardDlg* to) {
  if (!to || from == to) return;
  // Geometry is copied only from a visible page, so the window stays in place as the user moves; a
  // hidden `from` leaves `to` where it was.
  if (from && from->isVisible()) to->setGeometry(from->geometry());
  to->show();
  to->raise();
  to->activateWindow();
  // Hiding comes after showing, so some page stays on screen throughout the move.
  if (from) from->hide();
}

void TWizardPages::GoBack(TWizardDlg* page) {
  int i = IndexOf(page);
  // The first page and unknown pages have no predecessor, so nothing happens for them.
  if (i > 0) Move(page, pages_[static_cast<size_t>(i - 1)]);
}

bool TWizardPages::GoNext(TWizardDlg* page, const std::function<bool()>& gate) {
  int i = IndexOf(page);
  // The position check comes before the gate, so the gate never runs on the last page or on an
  // unknown page.
  if (i < 0 || static_cast<size_t>(i + 1) >= pages_.size()) return false;
  if (gate && !gate()) return false;
  Move(page, pages_[static_cast<size_t>(i + 1)]);
  return true;
}

void TWizardPages::CloseAll(TWizardDlg* page) {
  // Closing another page fires its closeEvent and so its OnClose, which re-enters here. The flag
  // makes those nested calls return at once, so each page is closed a single time.
  if (closing_) return;
  closing_ = true;
  for (TWizardDlg* p : pages_)
    if (p != page) p->close();
  closing_ = false;
}

void TWizardPages::Wire(const TNameValueList& steps) {
  for (size_t i = 0; i < pages_.size(); ++i) {
    TWizardDlg* p = pages_[i];
    p->SetSteps(steps, static_cast<int>(i));
    p->OnBack = [this](TWizardDlg* page) { GoBack(page); };
    p->OnClose = [this](TWizardDlg* page) { CloseAll(page); };
  }
  // The first page has no page to go back to.
  if (!pages_.empty()) pages_.front()->HideBack();
}

}  // namespace tabulon
