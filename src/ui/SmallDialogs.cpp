/*
 * Provides several small dialogs. TDBInfoDlg shows source and target database details, fetched
 * again on every show. TTabRenameDlg asks for a tab name, and TLogViewerForm shows the debug log
 * as it stood when the form was built. TLoadOptionDlg edits import, code page, download, read and
 * pass-phrase settings, checks the code page and stores everything only on OK; TAboutDlg shows
 * version and library information. ReadOnlyMemo gives the text views a shared fixed-width,
 * read-only memo, and settings are reached through static settings classes and the config ini
 * file.
 */
#include "ui/SmallDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

#include "Version.h"
#include "app/DBConvertApp.h"
#include "dbtarget/CryptUtil.h"
#include "dbtarget/DBObjectFactory.h"
#include "dbtarget/DBLogon.h"
#include "dbtarget/TableCreator.h"
#include "dbtarget/UniConnection.h"
#include "log/DebugHelper.h"
#include "platform/AnsiCodePage.h"
#include "platform/MyIniFile.h"
#include "platform/UserStore.h"
#include "platform/Utf8.h"
#include "settings/DBImportSettings.h"
#include "settings/DBReadSettings.h"
#include "settings/DownloadSettings.h"
#include "settings/PlatformSettings.h"
#include "settings/RegistryUtil.h"
#include "ui/Dialogs.h"

namespace tabulon {

namespace {

QPlainTextEdit* ReadOnlyMemo(QWidget* parent, const char* name) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName(name);
  memo->setReadOnly(true);
  memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  return memo;
}

std::string AppInfo(bool source) {
  // Without an application object there is nothing to ask. An exception from the getter also gives
  // an empty string, which Fill treats as having no section.
  if (!TApp::Exists()) return std::string();
  try {
    TDBConvertApp& app = TDBConvertApp::Instance();
    return source ? app.GetSourceDBInfo() : app.GetDestDBInfo();
  } catch (const std::exception&) {
    return std::string();
  }
}

}  // namespace

// ---------------------------------------------------------------------------

TDBInfoDlg::TDBInfoDlg(QWidget* parent, TInfoSource source, TInfoSource dest)
    : QDialog(parent), source_(std::move(source)), dest_(std::move(dest)) {
  setObjectName("DBInfoDlg");
  setWindowTitle(tr("Database Information"));
  // When a caller passes no source, the running application's source and target information is
  // used instead.
  if (!source_) source_ = [] { return AppInfo(true); };
  if (!dest_) dest_ = [] { return AppInfo(false); };
  auto* bar = new QToolBar(this);
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  QAction* close = bar->addAction(tr("Close"), this, &QDialog::reject);
  close->setObjectName("actClose");
  // Copy takes the memo's text through Text, so it copies exactly what is shown.
  QAction* copy = bar->addAction(tr("Copy"), this, [this] { QApplication::clipboard()->setText(Text()); });
  copy->setObjectName("actCopy");
  memo_ = ReadOnlyMemo(this, "memInfo");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(bar);
  layout->addWidget(memo_);
  resize(560, 360);
}

void TDBInfoDlg::Fill() {
  std::string text;
  std::string source = source_(), dest = dest_();
  // Each non-empty part becomes a bracketed section followed by a blank line. An empty part is
  // left out, so with neither part the memo stays empty.
  if (!source.empty()) text += "[Source DB]\r\n" + source + "\r\n\r\n";
  if (!dest.empty()) text += "[Target DB]\r\n" + dest + "\r\n\r\n";
  // The memo shows line feeds; the copy keeps the system's line ends.
  QString shown = QString::fromStdString(text);
  shown.replace("\r\n", "\n");
  memo_->setPlainText(shown);
}

QString TDBInfoDlg::Text() const { return memo_->toPlainText(); }

void TDBInfoDlg::showEvent(QShowEvent* event) {
  // The memo is filled on every show rather than once in the constructor, so reopening the dialog
  // shows the current connections.
  Fill();
  QDialog::showEvent(event);
}

// ---------------------------------------------------------------------------

TTabRenameDlg::TTabRenameDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("TabRenameDlg");
  setWindowTitle(tr("Rename Tab Name"));
  current_ = new QLabel(this);
  current_->setObjectName("lblCurrentName");
  newName_ = new QLineEdit(this);
  newName_->setObjectName("edtNewName");
  auto* newLabel = new QLabel(tr("&New Tab name: "), this);
  newLabel->setBuddy(newName_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("btnOK");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("btnCancel");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* form = new QFormLayout;
  form->addRow(tr("Current Tab name: "), current_);
  form->addRow(newLabel, newName_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  setMinimumWidth(360);
}

QString TTabRenameDlg::Execute(const QString& currentName) {
  current_->setText(currentName);
  newName_->setText(currentName);
  // The old name is preselected so that typing replaces it at once.
  newName_->selectAll();
  newName_->setFocus();
  // Cancel returns an empty string, and so does a name made only of spaces after trimming, so a
  // caller sees both the same way.
  if (exec() != QDialog::Accepted) return QString();
  return newName_->text().trimmed();
}

// ---------------------------------------------------------------------------

TLogViewerForm::TLogViewerForm(QWidget* parent) : QDialog(parent) {
  setObjectName("LogViewerForm");
  setWindowTitle(tr("Log"));
  memo_ = ReadOnlyMemo(this, "memLog");
  // The log is read once here and is not updated while the form is open; CR LF pairs become single
  // line feeds for the memo.
  QString text = QString::fromStdString(TDebugHelper::GetLog());
  text.replace("\r\n", "\n");
  memo_->setPlainText(text);
  // The cursor is moved to the end so the newest entries are in view.
  memo_->moveCursor(QTextCursor::End);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(memo_);
  resize(800, 500);
}

QString TLogViewerForm::Text() const { return memo_->toPlainText(); }

// ---------------------------------------------------------------------------

TLoadOptionDlg::TLoadOptionDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("LoadOptionDlg");
  setWindowTitle(tr("Options"));

  fieldType_ = new QComboBox(this);
  fieldType_->setObjectName("cbbDefaultFieldType");
  // The choices are the field type modes of the Sqlite table creator. When no default is stored,
  // that creator's default data type is preselected.
  std::unique_ptr<TTableCreator> creator = TDBObjectFactory::CreateTableCreator("Sqlite");
  for (const std::string& mode : creator->FieldTypeModes) fieldType_->addItem(QString::fromStdString(mode));
  std::string current = TDBImportSettings::DefaultFieldType.empty() ? creator->DefaultDataType
                                                                     : TDBImportSettings::DefaultFieldType;
  // Matching ignores case. With no match the first item stays current; with several matches the
  // last one wins.
  for (int i = 0; i < fieldType_->count(); ++i)
    if (SameText(fieldType_->itemText(i).toStdString(), current)) fieldType_->setCurrentIndex(i);

  commitCount_ = new QSpinBox(this);
  commitCount_->setObjectName("spnCommitCount");
  // The minimum, -1, shows the special text instead of a number, and any stored negative count is
  // shown as -1.
  commitCount_->setRange(-1, 100000000);
  commitCount_->setSpecialValueText(tr("the database's own (1000 rows)"));
  commitCount_->setValue(TDBImportSettings::CommitCount < 0 ? -1 : TDBImportSettings::CommitCount);
  commitCount_->setToolTip(tr("Rows between two commits; 0 writes the whole run in one transaction"));

  codePage_ = new QComboBox(this);
  codePage_->setObjectName("cbbAnsiCodePage");
  codePage_->setEditable(true);
  for (const char* page : {"windows-1252", "windows-1250", "windows-1251", "windows-1253", "windows-1254",
                           "windows-1257", "ISO-8859-1", "ISO-8859-15", "CP437", "CP850", "GBK", "Big5",
                           "Shift_JIS", "EUC-KR"})
    codePage_->addItem(page);
  // The combo is editable, so a page that is not listed can be typed, and the current page name is
  // shown even when it is missing from the list.
  codePage_->setCurrentText(QString::fromStdString(AnsiCodePage().Name()));
  codePage_->setToolTip(tr("The code page of files and lines read as \"Ansi\""));

  stallTimeout_ = new QSpinBox(this);
  stallTimeout_->setObjectName("spnStallTimeout");
  stallTimeout_->setRange(1, 86400);
  stallTimeout_->setSuffix(tr(" s"));
  stallTimeout_->setValue(static_cast<int>(TDownloadSettings::StallSeconds));
  stallTimeout_->setToolTip(tr("A download that receives nothing for this long is given up"));

  readBuffer_ = new QSpinBox(this);
  readBuffer_->setObjectName("spnReadBuffer");
  readBuffer_->setRange(1, 1000000);
  readBuffer_->setValue(TDBReadSettings::ReadBuffer);
  readBuffer_->setToolTip(tr("Rows fetched per request when reading from a database"));

  passPhrase_ = new QLineEdit(this);
  passPhrase_->setObjectName("edtPassPhrase");
  passPhrase_->setEchoMode(QLineEdit::Password);
  passPhrase_->setPlaceholderText(tr("unchanged"));
  passPhrase_->setToolTip(tr("The key that enciphers the passwords Tabulon saves. A new one enciphers the "
                             "saved logon passwords again; session files and batch scripts saved before "
                             "must be saved again."));

  auto* form = new QFormLayout;
  auto add = [&](const QString& label, QWidget* w) {
    auto* l = new QLabel(label, this);
    l->setBuddy(w);
    form->addRow(l, w);
  };
  add(tr("Default &Field Type"), fieldType_);
  add(tr("&Commit every (rows)"), commitCount_);
  add(tr("&ANSI code page"), codePage_);
  add(tr("Download &stall timeout"), stallTimeout_);
  add(tr("Database &read buffer (rows)"), readBuffer_);
  add(tr("Password pass &phrase"), passPhrase_);
  auto* where = new QLabel(tr("Stored in %1").arg(QString::fromStdString(ConfigIniFileName())), this);
  where->setObjectName("lblConfigFile");
  where->setWordWrap(true);
  where->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("btnOK");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("btnCancel");
  connect(buttons, &QDialogButtonBox::accepted, this, &TLoadOptionDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(where);
  layout->addStretch(1);
  layout->addWidget(buttons);
  setMinimumWidth(480);
}

void TLoadOptionDlg::accept() {
  std::string page = Trim(codePage_->currentText().toStdString());
  try {
    // Building a TAnsiCodePage is only a test here. If it throws, the message is shown, the field
    // gets focus and the dialog stays open with nothing stored.
    TAnsiCodePage check(page);  // an unknown page is refused before anything is stored
  } catch (const std::exception& e) {
    ShowMessage(this, QString::fromStdString(e.what()));
    codePage_->setFocus();
    return;
  }
  // The field type goes through TDBImportSettings::SaveSettings. The other values are set in
  // memory and written to the ini file one by one, so they apply both in this run and in the next.
  TMyIniFile ini(ConfigIniFileName());
  TDBImportSettings::DefaultFieldType = fieldType_->currentText().toStdString();
  TDBImportSettings::SaveSettings();
  TDBImportSettings::CommitCount = commitCount_->value();
  ini.WriteInteger("DBImport", "CommitCount", commitCount_->value());
  ini.WriteString("Platform", "AnsiCodePage", page);
  // The chosen code page is also made the active one right away, not only stored.
  SelectAnsiCodePage(page);
  TDownloadSettings::StallSeconds = stallTimeout_->value();
  ini.WriteInteger("Download", "StallTimeout", stallTimeout_->value());
  TDBReadSettings::ReadBuffer = readBuffer_->value();
  ini.WriteInteger("DBRead", "ReadBuffer", readBuffer_->value());
  std::string phrase = passPhrase_->text().toStdString();
  std::string old = PasswordPassPhrase();
  // An empty field leaves the phrase as it is, as its placeholder says, and a phrase equal to the
  // current one does nothing.
  if (!phrase.empty() && phrase != old) {
    // The setting first: should it fail, the saved passwords still match it.
    ini.WriteString(kPassPhraseSection, kPassPhraseKey, phrase);
    // Saved connections live beside the product's key ("...\\SqliteList"), under the maker's.
    std::string root = kProductRegistryKey;
    // Everything from the last backslash on is cut, so a key "A\\B" gives "A"; the key therefore
    // has to contain a backslash.
    root.erase(root.rfind('\\'));
    // n, the number of stored passwords enciphered again with the new phrase, picks the plural
    // form of the message.
    int n = ReencipherStoredPasswords(TUserStore::Default(), root, old, phrase);
    ShowMessage(this, tr("The pass phrase is changed; %n saved password(s) were enciphered again. Session files "
                         "and batch scripts saved before keep the old enciphering: save them again.",
                         nullptr, n));
  }
  // The dialog closes only here; the early return above keeps it open.
  QDialog::accept();
}

// ---------------------------------------------------------------------------

TAboutDlg::TAboutDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutDlg");
  setWindowTitle(tr("About Tabulon"));
  std::string sqlite;
  try {
    // An in-memory SQLite connection is opened only to ask for its version. Any exception leaves
    // the version empty, and the text then shows "?".
    auto c = TDBLogon::CreateConnection("Sqlite");
    c->Database = ":memory:";
    c->Connect();
    sqlite = c->ServerVersion();
  } catch (const std::exception&) {
  }
  // CipherVersion is called without a connection; an empty answer also shows "?".
  std::string cipher = TUniConnection::CipherVersion();
  QString html =
      tr("<h2>Tabulon %1</h2>"
         "<p>Loads delimited text (CSV, TSV, any separator; ANSI, UTF-8, UTF-16) into SQLite databases.</p>"
         "<p>Built %2 with Qt %3; running on Qt %4.<br>"
         "SQLite %5 for plain databases, SQLCipher %6 for encrypted ones.</p>"
         "<p><b>Libraries and their licences</b><br>"
         "Qt 6 &mdash; LGPL 3<br>QScintilla &mdash; GPL 3<br>SQLite &mdash; public domain<br>"
         "SQLCipher &mdash; BSD-style<br>PCRE2 &mdash; BSD<br>libcurl &mdash; curl licence (MIT-style)<br>"
         "OpenSSL 3 &mdash; Apache 2.0<br>Nettle &mdash; LGPL 3 / GPL 2</p>")
          .arg(kTabulonVersion, QStringLiteral(__DATE__), QStringLiteral(QT_VERSION_STR), qVersion(),
               QString::fromStdString(sqlite.empty() ? "?" : sqlite),
               QString::fromStdString(cipher.empty() ? "?" : cipher));
  // The text is selectable by mouse so that version details can be copied. Text returns the
  // label's HTML source, not the rendered words.
  text_ = new QLabel(html, this);
  text_->setObjectName("lblAbout");
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  text_->setWordWrap(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_);
  layout->addWidget(buttons);
  setMinimumWidth(460);
}

QString TAboutDlg::Text() const { return text_->text(); }

}  // namespace tabulon
