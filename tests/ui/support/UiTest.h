// What every desktop test shares. A test program is one QObject class of private
// slots (QtTest), ended by TABULON_UI_TEST_MAIN(Class): the program then runs on the
// offscreen platform with HOME and the XDG folders in a temporary root, after the
// program's own start-up actions, and the dialogs answer through a TDialogScript.
#pragma once

#include <QApplication>
#include <QString>
#include <QStringList>
#include <QtTest/QtTest>
#include <functional>
#include <string>

#include "common/TestUtil.h"
#include "ui/Dialogs.h"

class QAbstractButton;
class QWidget;

namespace tabulon::uitest {

// Prepares the environment, makes the application object, runs the test class.
int RunUiTest(int argc, char** argv, const std::function<int(int, char**)>& exec);

// Answers the modal dialogs while it lives and records what they said. Questions
// answer `QuestionAnswer`; input boxes take the next text of `Inputs` (cancelled
// when none is left); file, save and folder choosers the next of `Files` / `SaveFiles` /
// `Folders`.
class TDialogScript {
 public:
  TDialogScript();
  ~TDialogScript();
  TDialogScript(const TDialogScript&) = delete;
  TDialogScript& operator=(const TDialogScript&) = delete;

  QStringList Messages;   // every message shown, in order
  QStringList Questions;  // every question asked
  QStringList Prompts;    // "title|prompt" of every input box
  QStringList Inputs;
  QStringList Files;
  QStringList SaveFiles;  // answers of the save choosers
  QStringList Folders;
  bool QuestionAnswer = true;

  QString LastMessage() const { return Messages.isEmpty() ? QString() : Messages.last(); }
};

// Clicks a button with the mouse (as a user does: press and release inside it).
void Click(QAbstractButton* button);
// Gives the widget the focus and types the text key by key.
void Type(QWidget* widget, const QString& text);
// Selects all of a line edit's text (Ctrl+A) and types the new text over it.
void Retype(QWidget* widget, const QString& text);
// The widget that has the keyboard focus inside `window`.
QWidget* Focused(QWidget* window);
// The focused control inside `window` by its object name (the nearest named
// ancestor of an unnamed part); the parts of a path edit as "edtDataFile.edit" /
// "edtDataFile.browse"; "(none)" when the focus is elsewhere.
QString FocusName(QWidget* window);
// Focuses `start` as Tab would, then presses Tab `steps` times: the focus names
// met, `start`'s first.
QStringList TabWalk(QWidget* window, QWidget* start, int steps);
// Processes events until `done` holds or `ms` pass; answers `done()`.
bool WaitUntil(const std::function<bool()>& done, int ms = 5000);

// Writes a small, realistic sales file (accents, dates, amounts; ";" separated,
// UTF-8 with a byte order mark and a header) into `dir` and answers its path.
std::string WriteSalesCsv(const tabulon::test::TTempDir& dir, const std::string& name = "sales-2024.csv");
// The same rows as plain text of the given separator, without mark.
std::string SalesCsvText(char delimiter, bool withHeader = true);
// Orders from a German shop (";", UTF-8 with a mark, a header): accents,
// dd.mm.yyyy dates, decimal-comma amounts, a "NULL" note; of its 12 rows the 11th
// has an amount that is no number. `rows` keeps only the first ones.
std::string OrdersCsvText(int rows = 12);

}  // namespace tabulon::uitest

#define TABULON_UI_TEST_MAIN(TestClass)                                            \
  int main(int argc, char** argv) {                                                \
    return tabulon::uitest::RunUiTest(argc, argv, [](int c, char** v) {            \
      TestClass test;                                                              \
      return QTest::qExec(&test, c, v);                                            \
    });                                                                            \
  }
