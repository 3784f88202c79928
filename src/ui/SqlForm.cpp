/*
 * Builds the query window: a SQL editor above a result area that shows either a grid of rows or a
 * message memo, plus a read-only viewer for long cell values. Run takes the selected or whole
 * text, applies parser substitution and macro values, and treats it as a query or a script by its
 * first keyword. The database work goes to RunOnWorker, which runs it on a thread while a nested
 * event loop keeps the window responsive, and Cancel stops it through the server session or the
 * engine. Queries are counted with a wrapping count(*), may read rowid so edits find their row,
 * and go to the model. Scripts report affected rows, and running_ and closePending_ keep Cancel,
 * close and Run in step.
 */
#include "ui/SqlForm.h"

#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextStream>
#include <QToolBar>
#include <QVBoxLayout>

#include <cstring>
#include <thread>

#include "dbtarget/DBObjectFactory.h"
#include "dbtarget/sqlite/SqlEngine.h"
#include "dbtarget/sqlite/SqlStatement.h"
#include "dbtarget/UniConnection.h"
#include "dbtarget/UniQuery.h"
#include "dbtarget/UniScript.h"
#include "log/Log.h"
#include "platform/Utf8.h"
#include "ui/Dialogs.h"
#include "ui/PanDBGrid.h"
#include "ui/QueryModel.h"

namespace tabulon {

namespace {

constexpr int kInterrupted = 9;  // SQLite's result code of an interrupted statement

// Lowercases ASCII letters only; every other byte, including UTF-8 sequences, passes unchanged,
// which is enough for the English keywords the checks below look for.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// True when lower begins with word and the next character is not a letter, digit or underscore:
// "select*" and "select" match "select", "selection" does not. The compare is exact, so word must
// be lower case.
bool StartsWithWord(const std::string& lower, const char* word) {
  size_t n = std::strlen(word);
  if (lower.compare(0, n, word) != 0) return false;
  return lower.size() == n || !(std::isalnum(static_cast<unsigned char>(lower[n])) || lower[n] == '_');
}

// The script runner skips DEFINE lines; a query must not see them either.
std::string WithoutDefineLines(const std::string& text) {
  // Each kept line carries its own newline, so the remaining lines join back unchanged. A line is
  // dropped when its trimmed text starts with DEFINE in any case and ends there or continues with
  // a blank or control character; "DEFINEX" stays.
  std::string out;
  size_t pos = 0;
  // The loop also runs for an empty text or a final empty line; that pass appends nothing and
  // stops at the npos check.
  while (pos <= text.size()) {
    size_t eol = text.find('\n', pos);
    std::string line = text.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos + 1);
    std::string t = Trim(line);
    bool define = t.size() >= 6 && SameText(t.substr(0, 6), "DEFINE") &&
                  (t.size() == 6 || static_cast<unsigned char>(t[6]) <= 32);
    if (!define) out += line;
    if (eol == std::string::npos) break;
    pos = eol + 1;
  }
  return out;
}

// The text from its first token on: blanks and comments before it do not decide
// whether it is a query.
std::string FromFirstToken(const std::string& s) {
  size_t pos = 0;
  for (;;) {
    while (pos < s.size() && static_cast<unsigned char>(s[pos]) <= 32) ++pos;
    if (s.compare(pos, 2, "--") == 0) {
      size_t eol = s.find('\n', pos);
      pos = eol == std::string::npos ? s.size() : eol + 1;
    } else if (s.compare(pos, 2, "/*") == 0) {
      size_t end = s.find("*/", pos + 2);
      pos = end == std::string::npos ? s.size() : end + 2;
    } else {
      return s.substr(pos);
    }
  }
}

// Semicolons between blanks and comments are skipped too: "; -- end\n;" is true, "; select 2" is
// false. Run uses this to see whether anything follows the first statement.
bool OnlyBlanksAndComments(std::string s) {
  for (;;) {
    s = FromFirstToken(s);
    if (s.empty() || s[0] != ';') return s.empty();
    s.erase(0, 1);
  }
}

// "select 1 ;; \n" becomes "select 1". The text is later wrapped in "select count(*) from (…)",
// where a semicolon would break the statement.
std::string WithoutTrailingSemicolons(std::string s) {
  s = Trim(s);
  while (!s.empty() && (s.back() == ';' || static_cast<unsigned char>(s.back()) <= 32)) s.pop_back();
  return s;
}

// 1500 ms gives "1.5"; QString::number prints up to six significant digits.
QString Seconds(qint64 ms) { return QString::number(static_cast<double>(ms) / 1000.0); }

// A result row can be found again by rowid only for a plain select of one table.
bool MayReadRowid(const std::string& lower) {
  // The words are found anywhere in the lowercased text, even inside a literal, and any match
  // turns rowid reading off. A wrong true is caught in Run, where rowid is kept only when its
  // column has a table name.
  if (!StartsWithWord(lower, "select")) return false;
  for (const char* word : {"distinct", " all ", "group by", " union ", " intersect ", " except ", " join ", "window"})
    if (lower.find(word) != std::string::npos) return false;
  return true;
}

}  // namespace

// --- TTextViewerForm ---------------------------------------------------------

TTextViewerForm::TTextViewerForm(QWidget* parent) : QDialog(parent) {
  // No wrapping, both scroll bars always shown and a fixed-pitch font, so long values keep their
  // line layout.
  setObjectName("TextViewerForm");
  setWindowTitle(tr("Text"));
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName("memText");
  memo_->setReadOnly(true);
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(memo_);
  resize(560, 380);
}

void TTextViewerForm::SetText(const QString& title, const QString& text) {
  // With a title the caption reads "Text - <title>".
  setWindowTitle(title.isEmpty() ? tr("Text") : tr("Text") + " - " + title);
  memo_->setPlainText(text);
}

// --- TSqlForm ----------------------------------------------------------------

TSqlForm::TSqlForm(QWidget* parent) : QWidget(parent), viewer_(new TTextViewerForm(this)) {
  setObjectName("SqlForm");
  setWindowTitle(tr("Query"));
  // Actions first: BuildLayout puts them on the tool bars and in the grid's menu.
  BuildActions();
  BuildLayout();
}

TSqlForm::~TSqlForm() {
  // A statement still running is interrupted, and the model is emptied while the form is still
  // whole.
  if (running_) Cancel();
  if (model_) model_->Clear();
}

void TSqlForm::BuildActions() {
  actRunSql_ = new QAction(QIcon::fromTheme("media-playback-start"), tr("Run"), this);
  actRunSql_->setObjectName("actRunSql");
  actRunSql_->setToolTip(tr("Execute"));
  // Both F8 and F5 run; the context limits them to the form that holds the focus.
  actRunSql_->setShortcuts({QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_F5)});
  actRunSql_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(actRunSql_, &QAction::triggered, this, &TSqlForm::Run);

  actCancel_ = new QAction(QIcon::fromTheme("process-stop"), tr("Cancel"), this);
  actCancel_->setObjectName("actCancel");
  actCancel_->setToolTip(tr("Stop the running statement (Esc)"));
  // Only RunOnWorker enables Cancel, and only while work runs.
  actCancel_->setEnabled(false);
  connect(actCancel_, &QAction::triggered, this, &TSqlForm::Cancel);

  actClear_ = new QAction(QIcon::fromTheme("edit-clear"), tr("Clear"), this);
  actClear_->setObjectName("actClear");
  actClear_->setToolTip(tr("Clear Text"));
  // editor_ is made in BuildLayout; the action must not trigger before that.
  connect(actClear_, &QAction::triggered, this, [this] { editor_->clear(); });

  actCopyGrid_ = new QAction(tr("Copy"), this);
  actCopyGrid_->setObjectName("actCopyGrid");
  actCopyGrid_->setToolTip(tr("Copy From Grid"));
  connect(actCopyGrid_, &QAction::triggered, this, [this] { grid_->CopySelection(); });

  actPasteGrid_ = new QAction(tr("Paste"), this);
  actPasteGrid_->setObjectName("actPasteGrid");
  actPasteGrid_->setToolTip(tr("Paste To Grid"));
  connect(actPasteGrid_, &QAction::triggered, this, [this] { grid_->PasteToSelection(); });

  actLoad_ = new QAction(QIcon::fromTheme("document-open"), tr("Open"), this);
  actLoad_->setObjectName("tbLoad");
  actLoad_->setToolTip(tr("Open Sql File"));
  connect(actLoad_, &QAction::triggered, this, &TSqlForm::OpenSqlFile);

  actSave_ = new QAction(QIcon::fromTheme("document-save"), tr("Save"), this);
  actSave_->setObjectName("tbSave");
  actSave_->setToolTip(tr("Save Sql"));
  connect(actSave_, &QAction::triggered, this, &TSqlForm::SaveSqlFile);

  actWrap_ = new QAction(QIcon::fromTheme("format-justify-left"), tr("Wrap"), this);
  actWrap_->setObjectName("btnWrap");
  actWrap_->setToolTip(tr("Word Wrap"));
  actWrap_->setCheckable(true);
  connect(actWrap_, &QAction::toggled, this, [this](bool on) {
    editor_->setWrapMode(on ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
  });
}

void TSqlForm::BuildLayout() {
  toolBar_ = new QToolBar(this);
  toolBar_->setObjectName("ToolBar2");
  toolBar_->setOrientation(Qt::Vertical);
  toolBar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  // Shortcuts of the window's own actions work wherever the focus is inside it.
  addActions({actRunSql_, actCancel_, actClear_});
  toolBar_->addAction(actLoad_);
  toolBar_->addAction(actSave_);
  toolBar_->addAction(actClear_);
  toolBar_->addAction(actRunSql_);
  toolBar_->addAction(actCancel_);
  toolBar_->addAction(actWrap_);
  toolBar_->widgetForAction(actRunSql_)->setObjectName("tbRun");
  toolBar_->widgetForAction(actClear_)->setObjectName("tbClear");

  editor_ = new QsciScintilla(this);
  editor_->setObjectName("edtSql");
  auto* lexer = new QsciLexerSQL(editor_);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  lexer->setDefaultFont(mono);
  lexer->setFont(mono);
  // Letters outside ASCII are no word characters to the lexer: plain text colour, not grey.
  lexer->setColor(editor_->palette().color(QPalette::Text), QsciLexerSQL::Default);
  editor_->setLexer(lexer);
  editor_->setFont(mono);
  editor_->setMarginsFont(mono);
  // The margin is five digits wide, so line numbers up to 99999 fit.
  editor_->setMarginWidth(0, QFontMetrics(mono).horizontalAdvance("00000"));
  editor_->setMarginLineNumbers(0, true);
  // In UTF-8 mode positions are byte offsets; Run hands the raw selection positions to text(from,
  // to).
  editor_->setUtf8(true);
  editor_->setBraceMatching(QsciScintilla::SloppyBraceMatch);
  editor_->setAutoIndent(true);
  editor_->setMinimumHeight(60);
  // The scroll width starts at one pixel and tracking widens it to the longest line shown.
  editor_->setScrollWidth(1);
  editor_->setScrollWidthTracking(true);

  // Result area: the grid with its navigator, or the message memo.
  pnlGrid_ = new QWidget(this);
  pnlGrid_->setObjectName("pnlGrid");
  navigator_ = new QToolBar(pnlGrid_);
  navigator_->setObjectName("dbnvgr1");
  navigator_->setIconSize(QSize(16, 16));
  grid_ = new TPanDBGrid(pnlGrid_);
  grid_->setObjectName("SqlGrid");
  model_ = new TQueryModel(this);
  grid_->setModel(model_);
  // A failed write from a grid edit reaches the status bar and a message box through
  // ShowWriteError.
  connect(model_, &TQueryModel::writeFailed, this, &TSqlForm::ShowWriteError);
  connect(grid_, &TPanDBGrid::longValueClicked, this, [this](const QString& title, const QString& text) {
    viewer_->SetText(title, text);
    viewer_->exec();
  });
  // how is 0 First, 1 Prior, 2 Next, 3 Last. Last fetches every row first, and Next past the
  // loaded rows fetches one more batch; the target is then clamped. Example: 100 rows, current row
  // 99, Next gives 100, fetchMore runs, and if nothing arrives the target falls back to 99. With
  // no current cell, row is -1 and col becomes 0.
  auto move = [this](int how) {
    if (model_->rowCount() == 0) return;
    int col = std::max(0, grid_->currentIndex().column());
    int row = grid_->currentIndex().row();
    if (how == 3) model_->FetchAll();
    int target = how == 0 ? 0 : how == 1 ? std::max(0, row - 1) : how == 2 ? row + 1 : model_->rowCount() - 1;
    if (how == 2 && target >= model_->rowCount() && model_->canFetchMore(QModelIndex()))
      model_->fetchMore(QModelIndex());
    target = std::min(target, model_->rowCount() - 1);
    grid_->setCurrentIndex(model_->index(target, col));
  };
  navigator_->addAction(QIcon::fromTheme("go-first"), tr("First"), this, [move] { move(0); });
  navigator_->addAction(QIcon::fromTheme("go-previous"), tr("Prior"), this, [move] { move(1); });
  navigator_->addAction(QIcon::fromTheme("go-next"), tr("Next"), this, [move] { move(2); });
  navigator_->addAction(QIcon::fromTheme("go-last"), tr("Last"), this, [move] { move(3); });
  // Refresh runs again whatever Run now reads from the editor.
  navigator_->addAction(QIcon::fromTheme("view-refresh"), tr("Refresh"), this, &TSqlForm::Run);
  auto* gridLayout = new QVBoxLayout(pnlGrid_);
  gridLayout->setContentsMargins(0, 0, 0, 0);
  gridLayout->setSpacing(0);
  gridLayout->addWidget(navigator_);
  gridLayout->addWidget(grid_);

  auto* pmGrid = new QMenu(grid_);
  pmGrid->setObjectName("pmGrid");
  pmGrid->addAction(tr("Font"), this, [this] {
    bool ok = false;
    QFont f = QFontDialog::getFont(&ok, grid_->font(), this);
    if (ok) grid_->setFont(f);
  });
  pmGrid->addAction(actCopyGrid_);
  pmGrid->addAction(actPasteGrid_);
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(grid_, &QWidget::customContextMenuRequested, this,
          [this, pmGrid](const QPoint& p) { pmGrid->popup(grid_->viewport()->mapToGlobal(p)); });
  grid_->addAction(actCopyGrid_);
  actCopyGrid_->setShortcut(QKeySequence::Copy);
  // Ctrl+C copies grid cells only while the grid itself has the focus, so the editor keeps its own
  // copy.
  actCopyGrid_->setShortcutContext(Qt::WidgetShortcut);

  pnlInfo_ = new QWidget(this);
  pnlInfo_->setObjectName("pnlInfo");
  memInfo_ = new QTextEdit(pnlInfo_);
  memInfo_->setObjectName("memInfo");
  memInfo_->setReadOnly(true);
  memInfo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* infoLayout = new QVBoxLayout(pnlInfo_);
  infoLayout->setContentsMargins(0, 0, 0, 0);
  infoLayout->addWidget(memInfo_);

  result_ = new QStackedWidget(this);
  result_->addWidget(pnlGrid_);
  result_->addWidget(pnlInfo_);
  // The message memo shows first; Run switches to the grid only for a result with columns.
  result_->setCurrentWidget(pnlInfo_);

  splitter_ = new QSplitter(Qt::Vertical, this);
  splitter_->setObjectName("Splitter2");
  splitter_->addWidget(editor_);
  splitter_->addWidget(result_);
  // The editor keeps its height when the window grows; the result area takes the rest.
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  splitter_->setSizes({150, 400});

  statusBar_ = new QStatusBar(this);
  statusBar_->setObjectName("SqlStatusBar");
  statusBar_->setSizeGripEnabled(false);
  auto* status = new QLabel(statusBar_);
  // StatusText, Run and ShowWriteError find this label by this name.
  status->setObjectName("SqlStatusText");
  statusBar_->addWidget(status, 1);

  auto* body = new QHBoxLayout;
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  body->addWidget(toolBar_);
  body->addWidget(splitter_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addLayout(body, 1);
  layout->addWidget(statusBar_);
  resize(900, 600);
}

void TSqlForm::SetDatabase(TDBObjectFactory* factory) {
  factory_ = factory;
  // A null factory clears both the factory and the connection.
  connection_ = factory ? &factory->Connection() : nullptr;
}

void TSqlForm::SetConnection(TUniConnection* connection) {
  // A bare connection has no factory, so the old one is dropped.
  factory_ = nullptr;
  connection_ = connection;
}

void TSqlForm::SetSql(const QString& text) { editor_->setText(text); }

QString TSqlForm::Sql() const { return editor_->text(); }

QString TSqlForm::StatusText() const { return statusBar_->findChild<QLabel*>("SqlStatusText")->text(); }

QString TSqlForm::MessageText() const { return memInfo_->toPlainText(); }

bool TSqlForm::GridShown() const { return result_->currentWidget() == pnlGrid_; }

bool TSqlForm::LoadFile(const QString& fileName) {
  QFile file(fileName);
  // On failure the editor is left as it was and false tells OpenSqlFile not to add the name to the
  // recent list.
  if (!file.open(QIODevice::ReadOnly)) {
    ShowMessage(this, tr("Cannot open %1: %2").arg(fileName, file.errorString()));
    return false;
  }
  QTextStream in(&file);  // UTF-8 unless the file starts with a byte-order mark
  editor_->setText(in.readAll());
  return true;
}

void TSqlForm::OpenSqlFile() {
  QString name = AskOpenFileName(this, tr("Open Sql File"), QString(), tr("Sql file (*.sql)"));
  if (name.isEmpty()) return;
  if (LoadFile(name)) mru_.Add(name.toStdString());
}

void TSqlForm::SaveSqlFile() {
  // An empty editor saves nothing.
  if (editor_->text().isEmpty()) return;
  QFileDialog dialog(this, tr("Save Sql"), QString(), tr("Sql file (*.sql)"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix("sql");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  QString name = dialog.selectedFiles().first();
  QFile file(name);
  QByteArray bytes = editor_->text().toUtf8();
  // The text is written as UTF-8 without a byte-order mark; a failed open, a short write or a
  // failed flush is reported with the file's error text, and the name goes to the recent list only
  // after success.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()) {
    ShowMessage(this, tr("Cannot save %1: %2").arg(name, file.errorString()));
    return;
  }
  file.close();
  mru_.Add(name.toStdString());
  ShowMessage(this, "Sql File \"" + name + "\" Saved");
}

void TSqlForm::ShowInfo(const QString& text, const QColor& color) {
  memInfo_->clear();
  AppendInfo(text, color);
}

void TSqlForm::AppendInfo(const QString& text, const QColor& color, bool fixedPitch) {
  QTextCharFormat format;
  format.setForeground(color);
  if (fixedPitch) format.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  QTextCursor cursor(memInfo_->document());
  cursor.movePosition(QTextCursor::End);
  // A new block only when the memo holds something, so the first line has no blank line above it.
  if (!memInfo_->document()->isEmpty()) cursor.insertBlock();
  cursor.insertText(text, format);
  // The cursor moves to the end so the memo scrolls to the newest line.
  memInfo_->setTextCursor(cursor);
  memInfo_->ensureCursorVisible();
}

void TSqlForm::ShowProgress(qint64 affected) {
  // Replaces the first line ("Executing...").
  QTextCursor cursor(memInfo_->document()->firstBlock());
  // Selects the whole first block, so insertText replaces it, e.g. with "Executing... 3000
  // Affected". The worker reaches this only through a queued call, so the memo is changed on the
  // GUI thread.
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  QTextCharFormat format;
  format.setForeground(QColor(Qt::black));
  cursor.insertText("Executing... " + QString::number(affected) + " Affected", format);
}

void TSqlForm::ShowWriteError(const QString& message) {
  statusBar_->findChild<QLabel*>("SqlStatusText")->setText(message);
  ShowMessage(this, message);
}

bool TSqlForm::AskMacros(std::string& text) {
  // One box per name, in the order ParseMacroNames gives; the text is replaced by the expanded
  // SQL. The answer is always true, and Run does not check it.
  std::vector<std::string> names = ParseMacroNames(text);
  if (names.empty()) return true;
  TUniScript script;
  script.SetSQL(text);
  for (const auto& name : names) {
    QString value;
    // A cancelled box gives the macro an empty value.
    if (!InputQuery(this, "Set Value", "Enter value for \"" + QString::fromStdString(name) + "\"", value))
      value.clear();
    script.SetMacro(name, value.toStdString());
  }
  text = script.ExpandedSQL();
  return true;
}

void TSqlForm::RunOnWorker(const std::function<void()>& work) {
  // Running blocks Run, enables Cancel and makes the editor read-only until the work ends, whether
  // or not it throws.
  running_ = true;
  actRunSql_->setEnabled(false);
  actCancel_->setEnabled(true);
  editor_->setReadOnly(true);
  struct TEscFilter : QObject {
    TSqlForm* form;
    explicit TEscFilter(TSqlForm* f) : form(f) {}
    // Esc is caught application-wide: a KeyPress cancels, and a ShortcutOverride is accepted too,
    // so no shortcut takes Esc meanwhile.
    bool eventFilter(QObject*, QEvent* e) override {
      if ((e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride) &&
          static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        if (e->type() == QEvent::KeyPress) form->Cancel();
        e->accept();
        return true;
      }
      return false;
    }
  } esc(this);
  qApp->installEventFilter(&esc);

  // The nested loop keeps painting and input alive; the worker ends it with a queued quit, so the
  // quit runs on the GUI thread.
  QEventLoop loop;
  std::exception_ptr error;
  // The thread captures loop, error and work by reference; they stay valid because join comes
  // before they leave scope.
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      error = std::current_exception();
    }
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  worker.join();

  qApp->removeEventFilter(&esc);
  editor_->setReadOnly(false);
  actCancel_->setEnabled(false);
  actRunSql_->setEnabled(true);
  running_ = false;
  // The exception is rethrown only after the controls are restored, so Run's handler reports it.
  if (error) std::rethrow_exception(error);
}

void TSqlForm::Cancel() {
  // Nothing to stop unless work runs on a connected connection.
  if (!running_ || !connection_ || !connection_->Connected()) return;
  // A server stops the statement itself; the worker then gets its "canceled" answer.
  if (TUniServerConnection* server = connection_->ServerSession()) {
    server->Cancel();
    return;
  }
  // The engine interrupt makes the running statement fail with the interrupted code, which Run's
  // handler turns into its own message.
  connection_->Engine().interrupt(connection_->Handle());
}

void TSqlForm::Run() {
  // A second Run, from F5 or Refresh, is ignored while one is in progress.
  if (running_) return;
  QElapsedTimer timer;
  timer.start();
  affected_ = 0;
  progress_ = 0;
  auto* status = statusBar_->findChild<QLabel*>("SqlStatusText");
  status->clear();
  model_->Clear();
  grid_->ClearSelectOptions();
  // "Executing..." becomes the memo's first line; ShowProgress rewrites it and the end of Run
  // removes it.
  ShowInfo("Executing...", Qt::black);
  result_->setCurrentWidget(pnlInfo_);

  // Asked of the editor itself: its selection flag follows repaints, so after
  // Ctrl+A and typing it still claims the old selection (and an empty text).
  const long from = editor_->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
  const long to = editor_->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
  // A non-empty selection runs alone; otherwise the whole text runs.
  std::string text =
      (from < to ? editor_->text(static_cast<int>(from), static_cast<int>(to)) : editor_->text()).toStdString();
  TLog::Global().Debug(text);
  if (!connection_ || !connection_->Connected()) {
    // ShowInfo replaces "Executing..." with the error, so no stale line stays.
    ShowInfo(tr("Not connected to a database."), Qt::red);
    return;
  }
  parser_.SetText(text);
  // Parser substitution comes before the macro boxes, so the boxes see the substituted text.
  text = parser_.Substitute();
  AskMacros(text);

  std::string body = FromFirstToken(WithoutDefineLines(text));
  std::string t = Lower(Trim(body));
  bool isQuery = false;
  for (const char* w : {"select", "pragma", "with", "values", "explain"}) isQuery = isQuery || StartsWithWord(t, w);
  const bool served = connection_->ServerSession() != nullptr;
  if (served) isQuery = isQuery || StartsWithWord(t, "show") || StartsWithWord(t, "table");

  // The wait cursor is removed after the try block, on the normal and the failed path alike.
  editor_->viewport()->setCursor(Qt::WaitCursor);
  TUniConnection* conn = connection_;
  std::unique_ptr<TUniQuery> query;
  int64_t count = -1;
  bool counting = false;
  bool byRowid = false;
  bool scriptInstead = false;
  try {
    auto runScript = [&] {
      TUniScript script(conn);
      script.SetSQL(text);
      script.AfterStatement = [&](const TUniScript::TStatementResult& r) {
        // Called on the worker after each statement; rows are counted only for statements that
        // return no rows and affect at least one. progress_ is updated with fetch_add.
        if (r.ReturnedRows || r.RowsAffected <= 0) return;
        qint64 before = progress_.fetch_add(r.RowsAffected);
        qint64 now = before + r.RowsAffected;
        // A report is queued each time the total crosses a thousand: 950 plus 100 gives 1050, and
        // 0 differs from 1, so "1050" shows.
        if (now / 1000 != before / 1000)
          QMetaObject::invokeMethod(this, [this, now] { ShowProgress(now); }, Qt::QueuedConnection);
      };
      script.Execute();
    };
    if (!isQuery) {
      RunOnWorker(runScript);
    } else {
      std::string sql = WithoutTrailingSemicolons(body);
      counting = !StartsWithWord(t, "pragma") && !StartsWithWord(t, "explain") && t.find(" pivot") == std::string::npos;
      bool tryRowid = MayReadRowid(t);
      query = std::make_unique<TUniQuery>(conn);
      if (served) counting = false;  // the server's whole result comes in one piece: its rows are counted then
      RunOnWorker([&] {
        if (TUniServerConnection* server = conn->ServerSession()) {
          // Several statements run as a script, split by the server's quoting.
          bool hasCode = false, more = false;
          // The second call looks at the rest after the first statement; code there means several
          // statements, which run as a script.
          size_t end = server->StatementEnd(sql, hasCode);
          server->StatementEnd(std::string_view(sql).substr(end), more);
          if (more) {
            scriptInstead = true;
            runScript();
            return;
          }
          query->SetSQL(sql);
          query->Open();
          // A negative served count means unknown, and counting is then off.
          count = query->ServedRowCount();
          counting = count >= 0;
          return;
        }
        // Several statements, or one without result columns (WITH … INSERT), run
        // as a script.
        size_t tail = 0;
        bool single = false;
        {
          // Prepares only the first statement; tail marks where it ends. The block ends the
          // prepared statement before anything else runs.
          TSqlStatement first(*conn, sql, &tail);
          single = first.ColumnCount() > 0 && OnlyBlanksAndComments(sql.substr(tail));
        }
        if (!single) {
          scriptInstead = true;
          runScript();
          return;
        }
        if (counting) {
          try {
            // The newline before ")" keeps a trailing line comment from hiding the parenthesis:
            // "select * from t -- all" becomes "select count(*) from (select * from t -- all\n)".
            TSqlStatement st(*conn, "select count(*) from (" + sql + "\n)");
            if (st.Step()) count = st.Int64(0);
          } catch (const EDatabaseError& e) {
            // An interrupt during the count stops the whole run; any other error only turns
            // counting off.
            if (e.ErrorCode() == kInterrupted) throw;
            counting = false;  // the text cannot be counted; it still may run
          }
        }
        std::string run = sql;
        if (tryRowid) {
          // Read the rowid beside the columns, so edits find their row again.
          std::string withRowid = "select rowid, " + sql.substr(6);
          try {
            TSqlStatement st(*conn, withRowid);
            const char* table = st.Api().column_table_name(st.Handle(), 0);
            // Rowid is used only when its column names a table; if not, or if preparing fails, the
            // text runs as written.
            byRowid = table && *table;
            if (byRowid) run = withRowid;
          } catch (const EDatabaseError&) {
            byRowid = false;
          }
        }
        query->SetSQL(run);
        query->Open();
      });
    }
  } catch (const std::exception& e) {
    QString m = QString::fromStdString(Trim(e.what()));
    // An interrupted statement gets a plain message in place of the engine's text.
    if (auto* db = dynamic_cast<const EDatabaseError*>(&e); db && db->ErrorCode() == kInterrupted)
      m = tr("Interrupted: the statement was stopped before it finished.");
    // A server's message points at the error with a caret under the statement's
    // line: it lines up only in a fixed-pitch font.
    AppendInfo(m, Qt::red, served);
    // The empty red line separates the error from the affected count below it.
    AppendInfo(QString(), Qt::red);
    // Without a query the result goes to the memo branch.
    query.reset();
  }
  editor_->viewport()->unsetCursor();
  // A text that ran as a script leaves its query unused, so the affected count is reported instead
  // of a grid.
  if (scriptInstead) query.reset();
  affected_ = progress_;

  // The first line was "Executing...".
  QTextCursor first(memInfo_->document()->firstBlock());
  // Selecting up to the next block removes the line with its break; with a single block only the
  // line's text goes.
  if (!first.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor))
    first.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  first.removeSelectedText();

  qint64 ms = timer.elapsed();
  // A grid needs an open query with a column beyond the rowid one; with byRowid, column 0 is the
  // rowid.
  if (query && query->Active() && query->FieldCount() > (byRowid ? 1 : 0)) {
    TQueryModel::TRowKey key = TQueryModel::FindRowKey(*conn, *query, byRowid);
    try {
      // If the model refuses the query, it is emptied, the error is shown, and Run ends there.
      model_->SetQuery(std::move(query), key);
    } catch (const std::exception& e) {
      model_->Clear();
      AppendInfo(QString::fromStdString(e.what()), Qt::red);
      return;
    }
    result_->setCurrentWidget(pnlGrid_);
    grid_->FitColumns();
    QString text2;
    // E.g. "120 record(s)  0.25 second(s)"; the count is left out when it was not taken or is
    // unknown.
    if (counting && count >= 0) text2 = QString::number(count) + " record(s)  ";
    text2 += Seconds(ms) + " second(s)";
    if (!model_->Editable()) text2 += tr("   Read-only: the rows do not come from one table with a key");
    status->setText(text2);
  } else {
    // A statement that returned no columns adds its own affected rows to the script's count.
    if (query) affected_ += query->RowsAffected();
    result_->setCurrentWidget(pnlInfo_);
    AppendInfo(QString::number(affected_) + " Affected", Qt::black);
    AppendInfo(Seconds(ms) + " seconds. ", Qt::black);
  }
  // A close asked for during the run is repeated now, queued so it comes after Run has returned.
  if (closePending_) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TSqlForm::ShowResultModal() {
  // Taken from its parent and shown as an application-modal dialog centred on the primary screen.
  setParent(nullptr);
  setWindowFlags(Qt::Dialog);
  setWindowModality(Qt::ApplicationModal);
  hide();
  if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
  // Alone on the screen it needs its own way out: a Close button, Esc and Ctrl+W.
  if (!findChild<QAction*>("actCloseWindow")) {
    auto* closeAct = new QAction(QIcon::fromTheme("window-close"), tr("Close"), this);
    closeAct->setObjectName("actCloseWindow");
    closeAct->setToolTip(tr("Close (Esc)"));
    connect(closeAct, &QAction::triggered, this, &QWidget::close);
    toolBar_->addAction(closeAct);
    toolBar_->widgetForAction(closeAct)->setObjectName("tbClose");
  }
  // Runs before show, so the window appears with the result already in place.
  Run();
  show();
  QEventLoop loop;
  struct TCloseFilter : QObject {
    QEventLoop* loop;
    TSqlForm* form;
    TCloseFilter(QEventLoop* l, TSqlForm* f) : loop(l), form(f) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
      // Hiding the form ends the local loop. While a statement runs, keys pass on, and Esc reaches
      // RunOnWorker's filter, which cancels.
      if (watched == form && e->type() == QEvent::Hide) loop->quit();
      if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride) return false;
      auto* w = qobject_cast<QWidget*>(watched);
      if (!w || w->window() != form || form->IsRunning()) return false;
      auto* key = static_cast<QKeyEvent*>(e);
      // The editor takes Esc for itself, so the keys are caught before it sees them.
      if ((key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) ||
          (key->key() == Qt::Key_W && key->modifiers() == Qt::ControlModifier)) {
        // The close is queued so it happens after the key event is done.
        if (e->type() == QEvent::KeyPress) QMetaObject::invokeMethod(form, &QWidget::close, Qt::QueuedConnection);
        e->accept();
        return true;
      }
      return false;
    }
  } filter(&loop, this);
  qApp->installEventFilter(&filter);
  loop.exec();
  // The filter lives on the stack, so it is removed before the method returns.
  qApp->removeEventFilter(&filter);
}

void TSqlForm::closeEvent(QCloseEvent* event) {
  // The worker must end before the window goes.
  if (running_) {
    // The worker must end before the window goes.
    closePending_ = true;
    Cancel();
    // The close is refused now; Run repeats it when the work has finished.
    event->ignore();
    return;
  }
  model_->Clear();
  QWidget::closeEvent(event);
}

void TSqlForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The editor takes the focus each time the form is shown, so typing or F5 works at once.
  editor_->setFocus();
}

}  // namespace tabulon
