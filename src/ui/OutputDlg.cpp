/*
 * Builds the run pages of the wizard. TConvertDlg hides the wizard's Next and Cancel and adds
 * Stop, Resume, Save Session, View and Close. Each of these buttons calls an optional
 * std::function callback that the caller sets, and does nothing when the callback is unset.
 * BeginConvert and EndConvert set the converting_ flag and switch the buttons between run and idle
 * states. closeEvent and reject check converting_ and refuse to close while a run goes on.
 * TOutputDlg places the item bar, percent label, messages and a read-only output pane in the work
 * area; with batch it first adds a files section with its own bar.
 */
#include "ui/OutputDlg.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

namespace tabulon {

namespace {

// Labels are made selectable so a message or a percentage can be copied. Wrapping is switched off
// only for the percent labels, which get a fixed minimum width instead.
QLabel* MakeLabel(QWidget* parent, const char* name, bool wrap) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setWordWrap(wrap);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return l;
}

// Each bar runs from 0 to 100 and shows no text of its own; the percentage appears in the label
// placed beside it in the grid.
QProgressBar* MakeBar(QWidget* parent, const char* name) {
  auto* b = new QProgressBar(parent);
  b->setObjectName(name);
  b->setRange(0, 100);
  b->setValue(0);
  b->setTextVisible(false);
  return b;
}

}  // namespace

// ---- TConvertDlg ----

TConvertDlg::TConvertDlg(QWidget* parent) : TWizardDlg(parent) {
  // Next and Cancel are hidden, not removed: the base wizard still owns them, and Next's place in
  // the layout is looked up further down.
  NextButton()->hide();
  CancelButton()->hide();
  // Relies on the base wizard naming its bottom panel pnlBottom and giving it a horizontal box
  // layout.
  auto* bottom = findChild<QWidget*>("pnlBottom");
  auto* buttons = qobject_cast<QHBoxLayout*>(bottom->layout());
  auto make = [bottom](const char* name, const QString& text) {
    auto* b = new QPushButton(text, bottom);
    b->setObjectName(name);
    return b;
  };
  auto* btnStop = make("btnStop", tr("&Stop"));
  // Stop starts disabled; only BeginConvert enables it, for the length of a run.
  btnStop->setEnabled(false);
  auto* btnResume = make("btnResume", tr("Res&ume"));
  btnResume->setToolTip(tr("Go on where the stopped run ended: the rows it stored stay, the rest of the source follows"));
  // Resume stays hidden until SetResumable(true) is called.
  btnResume->hide();
  auto* btnSaveConfig = make("btnSaveConfig", tr("Save Sess&ion"));
  auto* btnView = make("btnView", tr("&View"));
  btnView->setEnabled(false);
  auto* btnClose = make("btnClose", tr("&Close"));
  btnClose->setToolTip(tr("Close wizard and see import results"));
  // After Back (which stays first): Stop, Save Session, View, and Close last.
  int at = buttons->indexOf(BackButton()) + 1;
  buttons->insertWidget(at++, btnStop);
  buttons->insertWidget(at++, btnResume);
  buttons->insertSpacing(at++, 12);
  buttons->insertWidget(at++, btnSaveConfig);
  buttons->insertWidget(at++, btnView);
  buttons->insertSpacing(at++, 12);
  buttons->insertWidget(at++, btnClose);
  // Close becomes the Enter target. Next's default flag is cleared so a hidden button cannot take
  // Enter.
  btnClose->setDefault(true);
  NextButton()->setDefault(false);
  // The gap before the hidden Cancel would push Close off the right edge the
  // other pages' buttons end at.
  int next = buttons->indexOf(NextButton());
  // Only a spacer sitting right after Next is removed; if a widget or nothing is there, the layout
  // stays as it was. takeAt hands the item to the caller, which is why it is deleted here.
  if (QLayoutItem* gap = buttons->itemAt(next + 1); gap && gap->spacerItem()) delete buttons->takeAt(next + 1);

  // Close is enabled straight away, before the run reaches EndConvert. A click while converting_
  // is still set ends in closeEvent, which asks for a stop again instead of closing.
  connect(btnStop, &QPushButton::clicked, this, [this] {
    if (OnStop) OnStop(this);  // the run writes "Stopped" to the output itself
    findChild<QPushButton*>("btnClose")->setEnabled(true);
  });
  connect(btnResume, &QPushButton::clicked, this, [this] {
    if (OnResume) OnResume(this);
  });
  connect(btnSaveConfig, &QPushButton::clicked, this, [this] {
    if (OnSaveSession) OnSaveSession(this);
  });
  connect(btnView, &QPushButton::clicked, this, [this] {
    if (OnView) OnView(this);
  });
  // With no OnQueryClose callback the page closes; if the callback answers false, the page stays
  // open.
  connect(btnClose, &QPushButton::clicked, this, [this] {
    if (!OnQueryClose || OnQueryClose(this)) close();
  });
}

// Finds the button by object name on each call; the constructor creates it under that name.
void TConvertDlg::SetResumable(bool value) { findChild<QPushButton*>("btnResume")->setVisible(value); }

// Close, Save Session, View and Back are disabled and Resume is hidden, so Stop is the one usable
// button. Focus moves to Stop so Space presses it.
void TConvertDlg::BeginConvert() {
  converting_ = true;
  SetResumable(false);
  for (const char* name : {"btnClose", "btnSaveConfig", "btnView"}) findChild<QPushButton*>(name)->setEnabled(false);
  BackButton()->setEnabled(false);
  auto* stop = findChild<QPushButton*>("btnStop");
  stop->setEnabled(true);
  stop->setFocus();
}

// Undoes BeginConvert, except for Resume: it stays hidden until the caller shows it through
// SetResumable. Focus moves to Close.
void TConvertDlg::EndConvert() {
  converting_ = false;
  for (const char* name : {"btnClose", "btnSaveConfig", "btnView"}) findChild<QPushButton*>(name)->setEnabled(true);
  BackButton()->setEnabled(true);
  findChild<QPushButton*>("btnStop")->setEnabled(false);
  findChild<QPushButton*>("btnClose")->setFocus();
}

void TConvertDlg::closeEvent(QCloseEvent* event) {
  // The run works inside this window's event handling: closing now would free
  // what the run is using. Closing asks it to stop instead; the window closes
  // once the run has ended.
  if (converting_) {
    event->ignore();
    if (OnStop) OnStop(this);
    return;
  }
  TWizardDlg::closeEvent(event);
}

// Escape and other paths through reject are ignored during a run. Unlike closeEvent, this does not
// ask the run to stop.
void TConvertDlg::reject() {
  if (converting_) return;
  TWizardDlg::reject();
}

// ---- TOutputDlg ----

TOutputDlg::TOutputDlg(bool withBatch, QWidget* parent) : TConvertDlg(parent) {
  // The object name tells the single-item layout from the batch layout.
  setObjectName(withBatch ? "OutputAllDlg" : "OutputDlg");
  QWidget* w = Work();
  auto* lblNotify = MakeLabel(w, "lblNotify", true);
  auto* pbConvert = MakeBar(w, "pbConvert");
  auto* lblPercent = MakeLabel(w, "lblPercent", false);
  // The reserved width fits "100 %" plus 8 pixels, so the bar's width stays the same as the
  // percent text grows.
  lblPercent->setMinimumWidth(lblPercent->fontMetrics().horizontalAdvance("100 %") + 8);
  lblPercent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* lblMessage = MakeLabel(w, "lblMessage", true);
  auto* memOutput = new QPlainTextEdit(w);
  memOutput->setObjectName("memOutput");
  memOutput->setReadOnly(true);
  memOutput->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  memOutput->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* lbl1 = new QLabel(tr("&Output"), w);
  lbl1->setObjectName("lbl1");
  lbl1->setBuddy(memOutput);

  QGridLayout* g = WorkLayout();
  int row = 0;
  // With batch, the files caption, batch notice, batch bar with its percent, batch message and the
  // "Current file" caption take rows 0 to 4. The item widgets then start at row 5 instead of row
  // 0.
  if (withBatch) {
    auto* pbBatch = MakeBar(w, "pbBatch");
    auto* lblBatchPercent = MakeLabel(w, "lblBatchPercent", false);
    // The batch percent label copies the item label's width so the two bars end at the same
    // column.
    lblBatchPercent->setMinimumWidth(lblPercent->minimumWidth());
    lblBatchPercent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* lblBatchMessage = MakeLabel(w, "lblBatchMessage", true);
    auto* lblBatchNotify = MakeLabel(w, "lblBatchNotify", true);
    auto* caption = new QLabel(tr("Files"), w);
    caption->setObjectName("lblBatchCaption");
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    g->addWidget(caption, row++, 0, 1, 2);
    g->addWidget(lblBatchNotify, row++, 0, 1, 2);
    g->addWidget(pbBatch, row, 0);
    g->addWidget(lblBatchPercent, row++, 1);
    g->addWidget(lblBatchMessage, row++, 0, 1, 2);
    auto* rowsCaption = new QLabel(tr("Current file"), w);
    rowsCaption->setObjectName("lblRowsCaption");
    rowsCaption->setFont(bold);
    g->addWidget(rowsCaption, row++, 0, 1, 2);
  }
  g->addWidget(lblNotify, row++, 0, 1, 2);
  g->addWidget(pbConvert, row, 0);
  g->addWidget(lblPercent, row++, 1);
  g->addWidget(lblMessage, row++, 0, 1, 2);
  g->addWidget(lbl1, row++, 0, 1, 2);
  // The output pane's row takes all spare height. Column 0 takes the spare width, which leaves
  // column 1 just wide enough for the percent labels.
  g->addWidget(memOutput, row, 0, 1, 2);
  g->setRowStretch(row, 1);
  g->setColumnStretch(0, 1);
}

// The same page, built with the batch rows.
TOutputAllDlg::TOutputAllDlg(QWidget* parent) : TOutputDlg(true, parent) {}

}  // namespace tabulon
