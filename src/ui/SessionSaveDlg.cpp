/*
 * Builds the Save Session dialog over a task session and plugs it into a session manager. The
 * constructor fills the file field from the session's file name, and Browse offers the session's
 * filter and default extension. OK and the batch button both go through Check, which stores a
 * TSessionSaveChoice and closes the dialog only when the name passes. Ask runs the dialog modally
 * and returns that choice, and InstallSessionDialogs hands Ask and a yes/no question to the
 * manager as callbacks.
 */
#include "ui/SessionSaveDlg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "session/SessionManager.h"
#include "session/TaskSession.h"
#include "ui/Dialogs.h"

namespace tabulon {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// "Sessions (*.ldr)|*.ldr" -> "Sessions (*.ldr)", pairs joined by ";;".
QString QtFilter(const std::string& filter) {
  // Description and pattern pairs are split on '|' and only the descriptions are kept. For example
  // "Sessions (*.ldr)|*.ldr|All (*)|*" gives "Sessions (*.ldr);;All (*)", and a trailing unpaired
  // part is dropped.
  QStringList parts = Q(filter).split('|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) out << parts[i];
  // An empty or unpaired filter yields no description, so a catch-all filter is offered instead.
  if (out.isEmpty()) out << QString("All files (*)");
  return out.join(";;");
}

}  // namespace

TSessionSaveDlg::TSessionSaveDlg(TTaskSession& session, QWidget* parent) : QDialog(parent), session_(session) {
  setObjectName("SessionSaveDlg");
  setWindowTitle(kSessionSaveCaption);
  auto* lblDescription = new QLabel(Q(SessionSaveDescription(session)), this);
  lblDescription->setObjectName("lblDescription");
  lblDescription->setWordWrap(true);
  edtFile_ = new QLineEdit(Q(session.FileName), this);
  edtFile_->setObjectName("edtSessionFile");
  edtFile_->setMinimumWidth(380);
  auto* lblFile = new QLabel(tr("&Session File"), this);
  lblFile->setObjectName("lblSessionFile");
  lblFile->setBuddy(edtFile_);
  auto* browse = new QToolButton(this);
  browse->setObjectName("btnBrowse");
  browse->setText("...");
  browse->setToolTip(tr("Choose the session file"));
  auto* btnOK = new QPushButton(tr("OK"), this);
  btnOK->setObjectName("btnOK");
  btnOK->setDefault(true);
  // Qt shows "&&" as one ampersand, as the caption asks.
  auto* btnBatch = new QPushButton(Q(kSaveAndMakeBatchCaption), this);
  btnBatch->setObjectName("btnSaveAndMakeBatch");
  auto* btnCancel = new QPushButton(tr("Cancel"), this);
  btnCancel->setObjectName("btnCancel");

  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(edtFile_, 1);
  fileRow->addWidget(browse);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnBatch);
  buttons->addWidget(btnCancel);
  auto* v = new QVBoxLayout(this);
  v->addWidget(lblDescription);
  v->addSpacing(6);
  v->addWidget(lblFile);
  v->addLayout(fileRow);
  v->addStretch();
  v->addLayout(buttons);

  connect(browse, &QToolButton::clicked, this, [this] {
    QString f = AskSaveFileName(this, kSessionSaveCaption, edtFile_->text(), QtFilter(session_.Filter), Q(session_.DefaultExt));
    // An empty result means the file dialog was cancelled, so the typed name stays.
    if (!f.isEmpty()) edtFile_->setText(f);
  });
  connect(btnOK, &QPushButton::clicked, this, [this] { Check(false); });
  connect(btnBatch, &QPushButton::clicked, this, [this] { Check(true); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TSessionSaveDlg::Check(bool makeBatchFile) {
  TSessionFileCheck check = CheckSessionFileName(edtFile_->text().toStdString(), session_.DefaultExt);
  // On a bad name the message is shown and the dialog stays open with focus in the field, so
  // choice_ stays unset.
  if (!check.Ok) {
    ShowMessage(this, Q(check.Message));
    edtFile_->setFocus();
    return;
  }
  // The name returned by CheckSessionFileName is stored, not the raw text of the field.
  choice_ = TSessionSaveChoice{check.FileName, makeBatchFile};
  accept();
}

std::optional<TSessionSaveChoice> TSessionSaveDlg::Ask(TTaskSession& session, QWidget* parent) {
  // Without a parent, the active window is used, so the modal dialog sits over whatever window the
  // user is working in.
  TSessionSaveDlg dlg(session, parent ? parent : QApplication::activeWindow());
  dlg.exec();
  // choice_ is set only in Check just before accept, so Cancel, Escape or closing the window all
  // return no value.
  return dlg.Choice();
}

void InstallSessionDialogs(TSessionManager& manager) {
  manager.SetConfirm(
      [](const std::string& text) { return AskQuestion(QApplication::activeWindow(), "Tabulon", Q(text)); });
  manager.SetSaveDialog([](TTaskSession& session) { return TSessionSaveDlg::Ask(session); });
}

}  // namespace tabulon
