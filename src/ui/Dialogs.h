// The desktop's small modal dialogs: message, yes/no question, text input, and the
// file and folder choosers. Each goes through a replaceable hook, so tests and the
// screenshot program answer them without a modal loop; by default the real dialog
// is shown.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace tabulon {

struct TDialogHooks {
  // An information message with an OK button.
  std::function<void(QWidget* parent, const QString& text)> Message;
  // Yes (true) or No.
  std::function<bool(QWidget* parent, const QString& title, const QString& text)> Question;
  // A one-line text; false when cancelled. `value` holds the initial text.
  std::function<bool(QWidget* parent, const QString& title, const QString& prompt, QString& value)> InputQuery;
  // An existing file; empty when cancelled. The filter is in Qt's form.
  std::function<QString(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)>
      OpenFileName;
  // A file name to write (the file may exist); empty when cancelled. A name
  // without extension gets `defaultSuffix`.
  std::function<QString(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                        const QString& defaultSuffix)>
      SaveFileName;
  // An existing folder; empty when cancelled.
  std::function<QString(QWidget* parent, const QString& caption, const QString& dir)> FolderName;
};

// Replaces the hooks that are set in `hooks` (unset ones keep the real dialog);
// answers the hooks in force before.
TDialogHooks SetDialogHooks(const TDialogHooks& hooks);
// Puts back every real dialog.
void ResetDialogHooks();

void ShowMessage(QWidget* parent, const QString& text);
bool AskQuestion(QWidget* parent, const QString& title, const QString& text);
bool InputQuery(QWidget* parent, const QString& title, const QString& prompt, QString& value);
QString AskOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                        const QString& defaultSuffix);
QString AskFolderName(QWidget* parent, const QString& caption, const QString& dir);

}  // namespace tabulon
