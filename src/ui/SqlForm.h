// TSqlForm: the SQL window ("Query"): an editor for SQL text, run against the
// database of a factory; a query's rows go to the result grid (read as the grid
// scrolls, editable when they come from one table), a script's messages and
// affected-row counts to the message memo. Also: TSqlMruList (the recent SQL
// files) and TTextViewerForm (a long cell value, read-only).
//
// Design note: a run executes on a worker thread while the window keeps handling
// events in a local loop, so a long statement, or one waiting for another
// connection's lock, never freezes the window and Cancel (Esc) can interrupt it.
// Run still returns only when the statement has finished. While it runs, nothing
// else of the window touches the connection.
#pragma once

#include <QDialog>
#include <QWidget>

#include <atomic>
#include <memory>
#include <string>

#include "dbtarget/DefinedValuesParser.h"
#include "platform/MruList.h"

class QAction;
class QLabel;
class QPlainTextEdit;
class QSplitter;
class QStackedWidget;
class QStatusBar;
class QTextEdit;
class QToolBar;
class QsciScintilla;

namespace tabulon {

class TDBObjectFactory;
class TPanDBGrid;
class TQueryModel;
class TUniConnection;

// The recent SQL files, kept in the per-user store.
class TSqlMruList : public TMruList {
 public:
  TSqlMruList() : TMruList("Software\\Quillbrook\\Tabulon\\SqlFileList") {}
};

class TTextViewerForm : public QDialog {
  Q_OBJECT

 public:
  explicit TTextViewerForm(QWidget* parent = nullptr);
  void SetText(const QString& title, const QString& text);
  QPlainTextEdit* Memo() const { return memo_; }

 private:
  QPlainTextEdit* memo_;
};

class TSqlForm : public QWidget {
  Q_OBJECT

 public:
  explicit TSqlForm(QWidget* parent = nullptr);
  ~TSqlForm() override;

  // The database to run on (not owned).
  void SetDatabase(TDBObjectFactory* factory);
  // A connection of its own kind for callers without a factory (not owned).
  void SetConnection(TUniConnection* connection);
  void SetSql(const QString& text);
  QString Sql() const;
  // Runs the selection, or the whole text when nothing is selected. Returns when
  // the run has ended.
  void Run();
  // Shows the result of running the text in a modal window (a table's contents).
  void ShowResultModal();
  // Answers false (after saying why) when the file cannot be read; the text stays.
  bool LoadFile(const QString& fileName);
  // Interrupts the running statement; nothing happens when none runs.
  void Cancel();

  bool IsRunning() const { return running_; }
  qint64 AffectedRows() const { return affected_; }
  QString StatusText() const;
  QString MessageText() const;
  bool GridShown() const;
  TQueryModel* Model() const { return model_; }
  TPanDBGrid* Grid() const { return grid_; }
  QsciScintilla* Editor() const { return editor_; }
  TTextViewerForm* TextViewer() const { return viewer_; }
  TSqlMruList& MruList() { return mru_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  struct TRunResult;

  void BuildActions();
  void BuildLayout();
  void OpenSqlFile();
  void SaveSqlFile();
  void ShowInfo(const QString& text, const QColor& color);
  void AppendInfo(const QString& text, const QColor& color, bool fixedPitch = false);
  bool AskMacros(std::string& text);
  void RunOnWorker(const std::function<void()>& work);
  void ShowProgress(qint64 affected);
  void ShowWriteError(const QString& message);

  TDBObjectFactory* factory_ = nullptr;
  TUniConnection* connection_ = nullptr;
  TDefinedValuesParser parser_;
  TSqlMruList mru_;
  TTextViewerForm* viewer_;

  QToolBar* toolBar_ = nullptr;
  QsciScintilla* editor_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QStackedWidget* result_ = nullptr;
  QWidget* pnlGrid_ = nullptr;
  QWidget* pnlInfo_ = nullptr;
  QToolBar* navigator_ = nullptr;
  TPanDBGrid* grid_ = nullptr;
  QTextEdit* memInfo_ = nullptr;
  QStatusBar* statusBar_ = nullptr;
  TQueryModel* model_ = nullptr;

  QAction* actRunSql_ = nullptr;
  QAction* actClear_ = nullptr;
  QAction* actCopyGrid_ = nullptr;
  QAction* actPasteGrid_ = nullptr;
  QAction* actCancel_ = nullptr;
  QAction* actLoad_ = nullptr;
  QAction* actSave_ = nullptr;
  QAction* actWrap_ = nullptr;

  bool running_ = false;
  bool closePending_ = false;
  std::atomic<qint64> progress_{0};
  qint64 affected_ = 0;
};

}  // namespace tabulon
