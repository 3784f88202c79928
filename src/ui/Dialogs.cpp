/*
 * Each dialog function first checks the process-wide hook table and returns the hook's answer when
 * that hook is set; only otherwise does it run the Qt modal dialog. The table is a function-local
 * static, built on first use and shared by every caller. SetDialogHooks merges the set members of
 * its argument into the table, and ResetDialogHooks empties it so every real dialog comes back.
 */
#include "ui/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace tabulon {

namespace {

// Built on the first call, so hooks may be set before any dialog has been shown.
TDialogHooks& Hooks() {
  static TDialogHooks hooks;
  return hooks;
}

// An empty display name falls back to a fixed title, so the box never has a blank caption.
QString AppTitle() {
  QString t = QApplication::applicationDisplayName();
  return t.isEmpty() ? QStringLiteral("Tabulon") : t;
}

}  // namespace

TDialogHooks SetDialogHooks(const TDialogHooks& hooks) {
  // A copy of the whole table from before the merge. Passing it back restores earlier hooks, but
  // cannot unset a hook that was empty before; ResetDialogHooks does that.
  TDialogHooks old = Hooks();
  if (hooks.Message) Hooks().Message = hooks.Message;
  if (hooks.Question) Hooks().Question = hooks.Question;
  if (hooks.InputQuery) Hooks().InputQuery = hooks.InputQuery;
  if (hooks.OpenFileName) Hooks().OpenFileName = hooks.OpenFileName;
  if (hooks.SaveFileName) Hooks().SaveFileName = hooks.SaveFileName;
  if (hooks.FolderName) Hooks().FolderName = hooks.FolderName;
  return old;
}

void ResetDialogHooks() { Hooks() = TDialogHooks(); }

void ShowMessage(QWidget* parent, const QString& text) {
  if (Hooks().Message) return Hooks().Message(parent, text);
  QMessageBox box(QMessageBox::Information, AppTitle(), text, QMessageBox::Ok, parent);
  box.setObjectName("MessageBox");
  box.exec();
}

bool AskQuestion(QWidget* parent, const QString& title, const QString& text) {
  if (Hooks().Question) return Hooks().Question(parent, title, text);
  // Yes is the default button; any other way of closing the box counts as No.
  return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
         QMessageBox::Yes;
}

bool InputQuery(QWidget* parent, const QString& title, const QString& prompt, QString& value) {
  if (Hooks().InputQuery) return Hooks().InputQuery(parent, title, prompt, value);
  bool ok = false;
  QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, value, &ok);
  // The caller's initial text is overwritten only on OK, so a cancel leaves `value` as it was.
  if (ok) value = text;
  return ok;
}

QString AskOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) {
  if (Hooks().OpenFileName) return Hooks().OpenFileName(parent, caption, dir, filter);
  return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                        const QString& defaultSuffix) {
  if (Hooks().SaveFileName) return Hooks().SaveFileName(parent, caption, dir, filter, defaultSuffix);
  QFileDialog dialog(parent, caption, dir, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(defaultSuffix);
  // Cancel, or an accept with no file selected, answers an empty string, the same answer a hook
  // gives for cancel.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().first();
}

QString AskFolderName(QWidget* parent, const QString& caption, const QString& dir) {
  if (Hooks().FolderName) return Hooks().FolderName(parent, caption, dir);
  return QFileDialog::getExistingDirectory(parent, caption, dir);
}

}  // namespace tabulon
