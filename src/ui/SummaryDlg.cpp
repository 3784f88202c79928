/*
 * Builds the wizard's summary page: a read-only description box, an optional preview grid, and the
 * run options (rows to convert, rows to skip, errors to allow, log file), with a hidden Resume
 * button placed among the wizard's buttons. The constructor lays everything into the wizard's work
 * grid, sets the tab order and wires Resume to the OnResume callback. SetResumable and ShowSummary
 * find their widgets later by object name, so those names must stay as the constructor sets them.
 */
#include "ui/SummaryDlg.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <vector>

#include "session/ConvertSession.h"
#include "ui/PathEdit.h"

namespace tabulon {

namespace {

// The buddy gives the label's & mnemonic a target, so Alt plus that letter moves focus to the
// control. Without a buddy the label is plain text.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QWidget* buddy = nullptr) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  if (buddy) l->setBuddy(buddy);
  return l;
}

QSpinBox* MakeSpin(QWidget* parent, const char* name) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(name);
  // 2147483647 is the largest 32-bit int, so any non-negative count fits. Zero is a valid value,
  // and for errors to allow it means no limit.
  s->setRange(0, 2147483647);
  s->setGroupSeparatorShown(true);
  s->setMinimumWidth(110);
  return s;
}

}  // namespace

TSummaryDlg::TSummaryDlg(bool withPreview, QWidget* parent) : TWizardDlg(parent) {
  QWidget* w = Work();
  auto* memSummary = new QPlainTextEdit(w);
  memSummary->setObjectName("memSummary");
  memSummary->setReadOnly(true);
  // Long paths wrap rather than hide behind a sideways scroll.
  memSummary->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  memSummary->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  memSummary->setTabChangesFocus(true);
  // A few lines of description; the room beyond goes to the preview.
  memSummary->setMaximumHeight(memSummary->fontMetrics().lineSpacing() * 8 + 2 * memSummary->frameWidth() + 8);
  auto* lbl1 = MakeLabel(w, "lbl1", tr("&Summary"), memSummary);

  auto* cbbConvertRows = new QComboBox(w);
  cbbConvertRows->setObjectName("cbbConvertRows");
  cbbConvertRows->addItems({"All", "Part"});
  auto* lbl2 = MakeLabel(w, "lbl2", tr("&Convert Rows "), cbbConvertRows);
  auto* edtConvertRows = MakeSpin(w, "edtConvertRows");
  edtConvertRows->setToolTip(tr("Rows to convert"));
  // The row-count and skip-row fields start hidden but still take their place in the layout and
  // the tab chain below.
  edtConvertRows->hide();
  auto* edtSkipRows = MakeSpin(w, "edtSkipRows");
  auto* lblSkipRows = MakeLabel(w, "lblSkipRows", tr("S&kip Rows"), edtSkipRows);
  edtSkipRows->hide();
  lblSkipRows->hide();
  auto* edtErrorsToAllow = MakeSpin(w, "edtErrorsToAllow");
  edtErrorsToAllow->setToolTip(tr("Rows that may fail before the run stops; 0: no limit"));
  auto* lblErrorsToAllow = MakeLabel(w, "lblErrorsToAllow", tr("&Errors to allow"), edtErrorsToAllow);
  auto* edtLogFile = new TPathEdit(TPathEdit::pmFile, w);
  edtLogFile->setObjectName("edtLogFile");
  edtLogFile->SetFilter(tr("Log files (*.log);;All files (*)"));
  auto* Label1 = MakeLabel(w, "Label1", tr("&Log File"), edtLogFile->LineEdit());

  QGridLayout* g = WorkLayout();
  QTableWidget* grdPreview = nullptr;
  int row = 0;
  // row advances as widgets are placed. With a preview the rows are 0 label, 1 summary, 2 preview
  // label, 3 grid, 4 rows, 5 errors, 6 log file. Without one they are 0, 1, then 2 rows, 3 errors,
  // 4 log file.
  g->addWidget(lbl1, row++, 0, 1, 2);
  g->addWidget(memSummary, row, 0, 1, 2);
  g->setRowStretch(row++, 1);
  if (withPreview) {
    // The grid is read-only and has no row numbers. Its row height is the font height plus 6. Tab
    // leaves the grid instead of moving from cell to cell.
    grdPreview = new QTableWidget(2, 2, w);
    grdPreview->setObjectName("grdPreview");
    grdPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdPreview->verticalHeader()->hide();
    grdPreview->verticalHeader()->setDefaultSectionSize(grdPreview->fontMetrics().height() + 6);
    grdPreview->setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    grdPreview->setTabKeyNavigation(false);
    auto* Label2 = MakeLabel(w, "Label2", tr("&Preview"), grdPreview);
    g->addWidget(Label2, row++, 0, 1, 2);
    g->addWidget(grdPreview, row, 0, 1, 2);
    g->setRowStretch(row++, 2);
  } else {
    // Without a preview, the summary's row gets stretch 3 instead of 1, so that row takes the
    // spare height.
    g->setRowStretch(1, 3);
  }
  g->addWidget(lbl2, row, 0);
  auto* rows = new QHBoxLayout;
  rows->addWidget(cbbConvertRows);
  rows->addWidget(edtConvertRows);
  rows->addSpacing(16);
  rows->addWidget(lblSkipRows);
  rows->addWidget(edtSkipRows);
  rows->addStretch();
  g->addLayout(rows, row++, 1);
  g->addWidget(lblErrorsToAllow, row, 0);
  auto* errors = new QHBoxLayout;
  errors->addWidget(edtErrorsToAllow);
  errors->addStretch();
  g->addLayout(errors, row++, 1);
  g->addWidget(Label1, row, 0);
  g->addWidget(edtLogFile, row++, 1);
  g->setColumnStretch(1, 1);

  // Reading order: the summary, the preview, the options row by row, the buttons.
  std::vector<QWidget*> order{memSummary};
  if (grdPreview) order.push_back(grdPreview);
  order.insert(order.end(),
               {cbbConvertRows, edtConvertRows, edtSkipRows, edtErrorsToAllow, edtLogFile, edtLogFile->LineEdit(),
                edtLogFile->BrowseButton(), BackButton(), NextButton(), CancelButton()});
  // Chains neighbours pairwise, so n widgets take n-1 setTabOrder calls. Focus then follows the
  // visual order from top to bottom.
  for (size_t i = 0; i + 1 < order.size(); ++i) setTabOrder(order[i], order[i + 1]);

  auto* bottom = NextButton()->parentWidget();
  // qobject_cast yields null if the button row is not a QHBoxLayout. Resume is then parented but
  // never placed.
  auto* buttons = qobject_cast<QHBoxLayout*>(bottom->layout());
  auto* btnResume = new QPushButton(tr("Res&ume"), bottom);
  btnResume->setObjectName("btnResume");
  btnResume->setToolTip(
      tr("Go on where the stopped run of this session ended: the rows it stored stay, the rest of the source follows"));
  btnResume->hide();
  // Inserting at Next's index puts Resume directly before Next.
  if (buttons) buttons->insertWidget(buttons->indexOf(NextButton()), btnResume);
  // Set after the chain above, so Back leads to Resume and Resume to Next.
  setTabOrder(BackButton(), btnResume);
  setTabOrder(btnResume, NextButton());
  connect(btnResume, &QPushButton::clicked, this, [this] {
    // OnResume may be unset; the click then does nothing.
    if (OnResume) OnResume(this);
  });
}

// The constructor always creates "btnResume", so the lookup by name finds it.
void TSummaryDlg::SetResumable(bool value) { findChild<QPushButton*>("btnResume")->setVisible(value); }

void TSummaryDlg::ShowSummary(TConvertSession& session) {
  // Without a "memSummary" child nothing is shown. The description arrives as std::string and is
  // converted with fromStdString.
  if (auto* m = findChild<QPlainTextEdit*>("memSummary")) m->setPlainText(QString::fromStdString(session.Description()));
}

}  // namespace tabulon
