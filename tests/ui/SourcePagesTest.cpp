// The source pages driven through their widgets inside the wizard framework: a
// session, its convert UI package bound to the real pages, and the view
// configuration's controllers in between. Files are real files in a temporary
// folder; sessions are saved to and loaded from real session files.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QAbstractItemModelTester>
#include <QtTest/QtTest>

#include "app/GranarySessionObjectFactory.h"
#include "session/ConvertSession.h"
#include "session/SessionManager.h"
#include "support/UiTest.h"
#include "textsource/FolderChoiceOptions.h"
#include "textsource/TxtSourceOptions.h"
#include "ui/ConvertSessionUIFactory.h"
#include "ui/FolderChoiceUI.h"
#include "ui/OpenTxtDlg.h"
#include "ui/PathEdit.h"
#include "ui/PreviewGrid.h"
#include "ui/TxtSourceUI.h"
#include "common/Compressors.h"
#include "common/ProposalFixtures.h"
#include "textsource/FieldTypeSampling.h"
#include "values/TableStruct.h"

using namespace tabulon;
using tabulon::uitest::Click;
using tabulon::uitest::Retype;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// One wizard's worth of framework for a conversion type, its source pages bound.
struct TRig {
  explicit TRig(const std::string& convertType) {
    factory.BuildRegistries();
    session = factory.NewSession(TConvertTypeOptions::CreateFromConvertType(convertType));
    package = ui.NewConvertUIPackage(session->ConvertTypeOptions());
    if (session->ConvertTypeOptions().Is1To1()) {
      textPage = std::unique_ptr<TOpenTxtDlg>(static_cast<TOpenTxtDlg*>(ui.CreatePage("Txt", "Source").release()));
      package->SourceArea().Bind(textPage.get());
    } else {
      folderPage = std::unique_ptr<TOpenFolderDlg>(
          static_cast<TOpenFolderDlg*>(ui.CreatePage("TxtSet", "SourceSet").release()));
      textPage =
          std::unique_ptr<TOpenTxtDlg>(static_cast<TOpenTxtDlg*>(ui.CreatePage("TxtSet", "SourceFirst").release()));
      auto& area = static_cast<TNItemSourceSetUIPackage&>(package->SourceArea());
      area.ChoicePackage().Bind(folderPage.get());
      area.SourcePackage().Bind(textPage.get());
    }
    config = std::make_unique<TConvertSessionViewConfiguration>(*session, *package, ui, &manager);
    // Count what reaches the areas that depend on the source, keeping the wiring.
    auto wired = config->SourceSetController().OnChange;
    config->SourceSetController().OnChange = [this, wired](TObject* sender) {
      ++sourceChanges;
      wired(sender);
    };
  }

  template <class T>
  T* Text(const char* name) {
    return textPage->findChild<T*>(name);
  }
  template <class T>
  T* Folder(const char* name) {
    return folderPage->findChild<T*>(name);
  }
  TTxtSourceOptions& Txt() { return static_cast<TTxtSourceOptions&>(session->SourceSetOptions().SourceOptions()); }
  TPreviewGridModel* Grid() {
    return static_cast<TPreviewGridModel*>(Text<QTableView>("grdPreview")->model());
  }
  QString Problem() {
    auto* l = Text<QLabel>("lblProblem");
    return l->isHidden() ? QString() : l->text();
  }

  TGranarySessionObjectFactory factory;
  TConvertSessionUIFactory ui{factory};
  TSessionManager manager{nullptr};
  std::unique_ptr<TConvertSession> session;
  std::unique_ptr<TConvertUIPackage> package;
  std::unique_ptr<TOpenTxtDlg> textPage;
  std::unique_ptr<TOpenFolderDlg> folderPage;
  std::unique_ptr<TConvertSessionViewConfiguration> config;
  int sourceChanges = 0;
};

}  // namespace

class SourcePagesTest : public QObject {
  Q_OBJECT

 private slots:
  void semicolonFileIsProposedAndSplit();
  void valuesRoundTripThroughSessionFile();
  void loadingFiresNoHandlersAndUserChangeSavesUpwards();
  void customDelimiterAndTabText();
  void startRowMovesPreviewAndGrid();
  void droppedFileIsChosen();
  void bigFileIsCountedInBackground();
  void folderScanByFilterAndRecursion();
  void folderChecksBeforeNext();
  void folderValuesRoundTrip();
  void badFileSaysWhyAndRefusesNext_data();
  void badFileSaysWhyAndRefusesNext();
  void textPageKeyboardOrderAndMnemonics();
  void folderPageKeyboardOrderAndMnemonics();
  void anyTeardownOrderIsSafe();
  void nextButtonRunsThePageCheck();
  void encodingChangeRereadsPreview();
  void previewGridModelIsSound();
  void headerAndTypesAreProposedInTheBackground();
  void compressedFileIsPreviewedAndAnalysed();
};

void SourcePagesTest::semicolonFileIsProposedAndSplit() {
  test::TTempDir dir;
  std::string csv = uitest::WriteSalesCsv(dir);
  TRig rig("TxtToTable");
  uitest::TDialogScript dialogs;
  dialogs.Files << Q(csv);
  rig.textPage->show();
  Click(rig.Text<TPathEdit>("edtDataFile")->BrowseButton());

  QCOMPARE(rig.Text<TPathEdit>("edtDataFile")->text(), Q(csv));
  QCOMPARE(rig.Text<QComboBox>("cbbDelimiter")->currentText(), QString(";"));
  QCOMPARE(rig.Text<QComboBox>("cbbQuote")->currentText(), QString("\""));
  QVERIFY(rig.Text<QCheckBox>("chkHeader")->isChecked());
  QCOMPARE(rig.Text<QComboBox>("cbbEncoding")->currentText(), QString("Auto Detect"));
  QCOMPARE(rig.Text<QLabel>("lblEncodingFound")->text(), QString("Read as UTF-8"));
  QVERIFY(rig.Text<QLabel>("lblFileSize")->text().startsWith("File Size: "));
  QVERIFY(rig.Text<QLabel>("lblFileSize")->text().endsWith(" Bytes"));
  QCOMPARE(rig.Text<QLabel>("lblLineCount")->text(), QString("9 lines"));
  QCOMPARE(rig.Text<QPlainTextEdit>("edtFileData")->document()->blockCount(), 9);
  QVERIFY(rig.Problem().isEmpty());

  TPreviewGridModel* grid = rig.Grid();
  QCOMPARE(grid->ColumnNames(),
           QStringList({"OrderID", "CustomerName", "City", "OrderDate", "Amount", "Product"}));
  QCOMPARE(grid->rowCount(), 8);
  QCOMPARE(grid->Cell(0, 1), QString("Café Rößli"));
  QCOMPARE(grid->Cell(0, 5), QString("Espresso-Maschine \"Milano\""));
  QCOMPARE(grid->Cell(7, 4), QString("64,80"));

  // The record took the file, its item name and the settings; the source read its columns.
  QCOMPARE(rig.Txt().FileChoice.FileName, csv);
  QCOMPARE(rig.Txt().ItemName, std::string("sales-2024"));
  QCOMPARE(rig.Txt().ParseOptions.Delimiter, U';');
  QVERIFY(rig.Txt().ParseOptions.Header);
  QCOMPARE(rig.Txt().SourceColumnNames.size(), size_t{6});
  QVERIFY(rig.sourceChanges > 0);

  // The user types "," over the delimiter: the grid splits anew at once.
  Retype(rig.Text<QComboBox>("cbbDelimiter")->lineEdit(), ",");
  QCOMPARE(rig.Text<QComboBox>("cbbDelimiter")->currentText(), QString(","));
  QCOMPARE(grid->ColumnNames().value(0), QString("OrderID;CustomerName;City;OrderDate;Amount;Product"));
  QCOMPARE(grid->Cell(0, 0), QString("1001;Café Rößli;Zürich;2024-01-15;1 250"));
  QCOMPARE(rig.Txt().ParseOptions.Delimiter, U',');
  QVERIFY(rig.config->FormMapper().IsInputValid());
  QVERIFY(dialogs.Messages.isEmpty());
}

void SourcePagesTest::valuesRoundTripThroughSessionFile() {
  test::TTempDir dir;
  std::string csv = dir.Write("people.txt", uitest::SalesCsvText('\t'));
  std::string sessionFile = dir.File("people.ldr");
  uitest::TDialogScript dialogs;
  {
    TRig rig("TxtToTable");
    rig.textPage->show();
    uitest::Type(rig.Text<TPathEdit>("edtDataFile")->LineEdit(), Q(csv));
    QCOMPARE(rig.Text<QComboBox>("cbbDelimiter")->currentText(), QString("TAB"));
    // The user's own choices: encoding, start row 2 (the header is skipped), no header.
    auto* encoding = rig.Text<QComboBox>("cbbEncoding");
    encoding->setFocus();
    QTest::keyClick(encoding, Qt::Key_Down);  // Ansi
    QTest::keyClick(encoding, Qt::Key_Down);  // UTF-8
    QCOMPARE(encoding->currentText(), QString("UTF-8"));
    Retype(rig.Text<QSpinBox>("edtStartRow"), "2");
    auto* header = rig.Text<QCheckBox>("chkHeader");
    if (header->isChecked()) Click(header);
    QVERIFY(!header->isChecked());
    Retype(rig.Text<QComboBox>("cbbQuote")->lineEdit(), "'");
    rig.config->SaveAllOptions();
    rig.session->SaveToFile(sessionFile);
  }
  std::string text = test::ReadAll(sessionFile);
  QVERIFY2(text.find("SourceDelimiter=TAB") != std::string::npos, text.c_str());

  TRig again("TxtToTable");
  again.config->LoadSession(sessionFile);
  QCOMPARE(again.sourceChanges, 0);
  QCOMPARE(again.Text<TPathEdit>("edtDataFile")->text(), Q(csv));
  QCOMPARE(again.Text<QComboBox>("cbbDelimiter")->currentText(), QString("TAB"));
  QCOMPARE(again.Text<QComboBox>("cbbEncoding")->currentText(), QString("UTF-8"));
  QCOMPARE(again.Text<QSpinBox>("edtStartRow")->value(), 2);
  QVERIFY(!again.Text<QCheckBox>("chkHeader")->isChecked());
  QCOMPARE(again.Text<QComboBox>("cbbQuote")->currentText(), QString("'"));
  // The grid shows the loaded settings: from line 2, no header, tab-split.
  QCOMPARE(again.Grid()->rowCount(), 8);
  QCOMPARE(again.Grid()->ColumnNames().value(0), QString("Column1"));
  QCOMPARE(again.Grid()->Cell(0, 2), QString("Zürich"));
  // Saving again writes what was loaded.
  again.config->SaveAllOptions();
  QCOMPARE(again.Txt().ParseOptions.StartRow, int64_t{2});
  QCOMPARE(again.Txt().ParseOptions.QuotedBy, U'\'');
  QCOMPARE(again.Txt().ParseOptions.Delimiter, U'\t');
}

void SourcePagesTest::loadingFiresNoHandlersAndUserChangeSavesUpwards() {
  test::TTempDir dir;
  std::string csv = uitest::WriteSalesCsv(dir);
  std::string sessionFile = dir.File("sales.ldr");
  dir.Write("sales.ldr",
                  "[Load]\r\nConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\nSourceFile=" + csv +
                      "\r\nSourceEncodingName=UTF-8\r\nSourceDelimiter=;\r\nSourceQuotedBy=\"\r\nSourceHeader=0\r\n"
                      "TxtStartRow=3\r\nDestTable=sales\r\n");
  TRig rig("TxtToTable");
  uitest::TDialogScript dialogs;
  rig.config->LoadSession(sessionFile);
  // Stored values stand, although the file's layout would propose a header.
  QCOMPARE(rig.sourceChanges, 0);
  QVERIFY(!rig.Text<QCheckBox>("chkHeader")->isChecked());
  QCOMPARE(rig.Text<QSpinBox>("edtStartRow")->value(), 3);
  QCOMPARE(rig.Text<QComboBox>("cbbDelimiter")->currentText(), QString(";"));
  QVERIFY(!rig.Txt().ParseOptions.Header);
  QCOMPARE(rig.Txt().SourceColumnNames.size(), size_t{6});
  QCOMPARE(rig.Txt().SampleRows.size(), size_t{7});  // lines 3 to 9

  // One click deep in the tree: the parse record saves it, the text source
  // re-reads its columns, and the listener at the top hears it once.
  rig.textPage->show();
  Click(rig.Text<QCheckBox>("chkHeader"));
  QCOMPARE(rig.sourceChanges, 1);
  QVERIFY(rig.Txt().ParseOptions.Header);
  QCOMPARE(rig.Txt().SampleRows.size(), size_t{6});  // line 3 names the columns now
  QCOMPARE(rig.Grid()->ColumnNames().value(1), QString("Åsa Lindqvist AB"));
}

void SourcePagesTest::customDelimiterAndTabText() {
  test::TTempDir dir;
  std::string csv = dir.Write("pipes.txt", "a~b~c\r\n1~2~3\r\n");
  TRig rig("TxtToTable");
  uitest::TDialogScript dialogs;
  rig.textPage->show();
  uitest::Type(rig.Text<TPathEdit>("edtDataFile")->LineEdit(), Q(csv));
  dialogs.Inputs << "~~";
  Click(rig.Text<QToolButton>("btnDelimiterCustom"));
  QCOMPARE(dialogs.Prompts.value(0), QString("Custom Delimiter|Delimiter"));
  QVERIFY(rig.Text<QComboBox>("cbbDelimiter")->findText("~~") >= 0);
  // Several characters: only the first counts.
  QCOMPARE(rig.Txt().ParseOptions.Delimiter, U'~');
  QCOMPARE(rig.Grid()->columnCount(), 3);
  dialogs.Inputs << "'";
  Click(rig.Text<QToolButton>("btnQuoteCustom"));
  QCOMPARE(dialogs.Prompts.value(1), QString("Custom Quote Char|Quote Char"));
  QCOMPARE(rig.Txt().ParseOptions.QuotedBy, U'\'');
  // TAB chosen from the list stores character 9.
  auto* delimiter = rig.Text<QComboBox>("cbbDelimiter");
  delimiter->setCurrentIndex(delimiter->findText("TAB"));
  QCOMPARE(rig.Txt().ParseOptions.Delimiter, U'\t');
}

void SourcePagesTest::startRowMovesPreviewAndGrid() {
  test::TTempDir dir;
  std::string csv = dir.Write("report.csv",
                              "Sales report 2024\r\nexported 2024-06-01\r\nid,name,amount\r\n1,Zoë,3.50\r\n2,Łukasz,4.25\r\n");
  TRig rig("TxtToTable");
  uitest::TDialogScript dialogs;
  rig.textPage->show();
  uitest::Type(rig.Text<TPathEdit>("edtDataFile")->LineEdit(), Q(csv));
  auto* start = rig.Text<QSpinBox>("edtStartRow");
  QCOMPARE(start->maximum(), 5);
  Retype(start, "3");
  // The preview's selection is the start line; the grid starts there.
  QCOMPARE(rig.Text<QPlainTextEdit>("edtFileData")->textCursor().selectedText(), QString("id,name,amount"));
  QVERIFY(rig.Text<QCheckBox>("chkHeader")->isChecked());
  QCOMPARE(rig.Grid()->ColumnNames(), QStringList({"id", "name", "amount"}));
  QCOMPARE(rig.Grid()->Cell(1, 1), QString("Łukasz"));
  QCOMPARE(rig.Txt().ParseOptions.StartRow, int64_t{3});
}

void SourcePagesTest::droppedFileIsChosen() {
  test::TTempDir dir;
  std::string csv = uitest::WriteSalesCsv(dir, "dropped.csv");
  TRig rig("TxtToTable");
  uitest::TDialogScript dialogs;
  rig.textPage->show();
  QVERIFY(QTest::qWaitForWindowExposed(rig.textPage.get()));
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(Q(csv))});
  QPoint at = rig.textPage->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(rig.textPage.get(), &enter);
  QVERIFY(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(rig.textPage.get(), &drop);
  QCOMPARE(rig.Text<TPathEdit>("edtDataFile")->text(), Q(csv));
  QCOMPARE(rig.Text<QComboBox>("cbbDelimiter")->currentText(), QString(";"));
  QCOMPARE(rig.Txt().ItemName, std::string("dropped"));
}

void SourcePagesTest::bigFileIsCountedInBackground() {
  test::TTempDir dir;
  std::string csv = uitest::WriteSalesCsv(dir, "big.csv");
  int64_t saved = TTxtParseView::BackgroundCountSize;
  TTxtParseView::BackgroundCountSize = 1;  // every file counts as big
  TRig rig("TxtToTable");
  uitest::TDialogScript dialogs;
  rig.textPage->show();
  uitest::Type(rig.Text<TPathEdit>("edtDataFile")->LineEdit(), Q(csv));
  auto* view = static_cast<TTxtParseView*>(
      static_cast<T1ItemSourceSetController&>(rig.config->SourceSetController()).SourceController().SubControllers()[1]->View());
  // The preview is there at once; the analysis waits for the count.
  QCOMPARE(rig.Text<QPlainTextEdit>("edtFileData")->document()->blockCount(), 9);
  if (view->Counting()) {
    QCOMPARE(rig.Text<QLabel>("lblLineCount")->text(), QString("Counting lines..."));
    // Next waits too, saying why.
    QVERIFY(!rig.config->FormMapper().IsInputValid());
    QVERIFY(dialogs.LastMessage().contains("still being counted"));
  }
  QVERIFY(uitest::WaitUntil([&] { return !view->Counting(); }));
  QCOMPARE(rig.Text<QLabel>("lblLineCount")->text(), QString("9 lines"));
  QCOMPARE(rig.Text<QComboBox>("cbbDelimiter")->currentText(), QString(";"));
  QCOMPARE(rig.Txt().ParseOptions.Delimiter, U';');
  QCOMPARE(rig.Txt().SourceColumnNames.size(), size_t{6});
  TTxtParseView::BackgroundCountSize = saved;
}

namespace {

// A folder of mixed files: two CSV files at the top (one empty), one in a
// sub-folder, and files of other kinds.
void MakeMixedFolder(const test::TTempDir& dir) {
  QDir().mkpath(Q(dir.File("data/2023")));
  dir.Write("data/b-orders.csv", "\xEF\xBB\xBF" + uitest::SalesCsvText(';'));
  dir.Write("data/a-empty.csv", "");
  dir.Write("data/notes.txt", "not a table\n");
  dir.Write("data/logo.png", std::string("\x89PNG\r\n\x1a\n\0\0\0", 11));
  dir.Write("data/2023/c-orders.csv", uitest::SalesCsvText(';'));
}

}  // namespace

void SourcePagesTest::folderScanByFilterAndRecursion() {
  test::TTempDir dir;
  MakeMixedFolder(dir);
  std::string folder = dir.File("data");
  TRig rig("TxtSetToTable");
  uitest::TDialogScript dialogs;
  rig.folderPage->show();
  dialogs.Folders << Q(folder);
  Click(rig.Folder<TPathEdit>("edtDataFolder")->BrowseButton());
  QCOMPARE(rig.Folder<TPathEdit>("edtDataFolder")->text(), Q(folder));
  QCOMPARE(rig.Folder<QLabel>("lblFileCount")->text(), QString("Files :"));
  QVERIFY(rig.Folder<TBalloonHint>("hintPreview")->isVisible());
  QCOMPARE(rig.Folder<TBalloonHint>("hintPreview")->text(), QString("Click \"Preview\" button to see the chanage"));
  Retype(rig.Folder<QComboBox>("cbbFilter")->lineEdit(), "*.csv");
  Click(rig.Folder<QPushButton>("btnPreview"));
  QVERIFY(!rig.Folder<TBalloonHint>("hintPreview")->isVisible());
  QCOMPARE(rig.Folder<QLabel>("lblFileCount")->text(), QString("Files : 2"));
  // The first file that is not empty.
  std::string first = folder + "/b-orders.csv";
  QCOMPARE(rig.Folder<QLabel>("lblFirstFile")->text(), "First File : " + Q(first));
  auto* list = rig.Folder<QTreeWidget>("lstFiles");
  QCOMPARE(list->topLevelItemCount(), 2);
  QCOMPARE(list->topLevelItem(0)->text(0), QString("a-empty.csv"));

  // The text page of this wizard shows that first file, read-only.
  auto* file = rig.Text<TPathEdit>("edtDataFile");
  QCOMPARE(file->text(), Q(first));
  QVERIFY(!file->isEnabled());
  QVERIFY(rig.Text<QLabel>("lblFileSize")->isHidden());
  QCOMPARE(rig.Text<QComboBox>("cbbDelimiter")->currentText(), QString(";"));
  QCOMPARE(rig.Grid()->ColumnNames().value(1), QString("CustomerName"));
  QCOMPARE(rig.Grid()->rowCount(), 8);
  QCOMPARE(rig.Txt().SourceFile(), first);

  // Recursion takes the sub-folder's file too.
  Click(rig.Folder<QCheckBox>("chkRecursive"));
  QCOMPARE(rig.Folder<QLabel>("lblFileCount")->text(), QString("Files :"));
  Click(rig.Folder<QPushButton>("btnPreview"));
  QCOMPARE(rig.Folder<QLabel>("lblFileCount")->text(), QString("Files : 3"));
  QCOMPARE(list->topLevelItem(2)->text(0), QString("2023/c-orders.csv"));
  QVERIFY(rig.config->FormMapper().IsInputValid());
  // Next on the folder page: saved and the first item selected.
  rig.config->SourceSetController().SaveAndNotify();
  auto& choice = static_cast<TFolderChoiceOptions&>(
      static_cast<TNItemSourceSetOptions&>(rig.session->SourceSetOptions()).Choice());
  QCOMPARE(choice.Filter, std::string("*.csv"));
  QVERIFY(choice.Recursive);
  QCOMPARE(choice.ItemCount(), size_t{3});
  QVERIFY(dialogs.Messages.isEmpty());
}

void SourcePagesTest::folderChecksBeforeNext() {
  test::TTempDir dir;
  MakeMixedFolder(dir);
  std::string folder = dir.File("data");
  TRig rig("TxtSetToTable");
  uitest::TDialogScript dialogs;
  rig.folderPage->show();
  auto valid = [&] { return rig.config->FormMapper().IsInputValid(); };
  QVERIFY(!valid());
  QCOMPARE(dialogs.LastMessage(), QString("Please select data folder."));

  // No match: Next scans and says so, naming the filter.
  uitest::Type(rig.Folder<TPathEdit>("edtDataFolder")->LineEdit(), Q(folder));
  Retype(rig.Folder<QComboBox>("cbbFilter")->lineEdit(), "*.dat");
  QVERIFY(!valid());
  QCOMPARE(dialogs.LastMessage(), QString("No *.dat file in this folder."));
  QCOMPARE(rig.Folder<QLabel>("lblFileCount")->text(), QString("Files : 0"));
  // A folder that is not there.
  Retype(rig.Folder<TPathEdit>("edtDataFolder")->LineEdit(), Q(folder + "/missing"));
  QVERIFY(!valid());
  QCOMPARE(dialogs.LastMessage(), "Folder " + Q(folder + "/missing") + " not exists.");
  Retype(rig.Folder<TPathEdit>("edtDataFolder")->LineEdit(), Q(folder));
  Retype(rig.Folder<QComboBox>("cbbFilter")->lineEdit(), "*.csv");

  // Moving files: the folder must be given, exist and differ from the data folder.
  auto* move = rig.Folder<QCheckBox>("chkMoveFiles");
  auto* moveTo = rig.Folder<TPathEdit>("edtMoveToFolder");
  QVERIFY(!moveTo->isEnabled());
  Click(move);
  QVERIFY(moveTo->isEnabled());
  QVERIFY(!valid());
  QCOMPARE(dialogs.LastMessage(), QString("Please select Move To Folder."));
  uitest::Type(moveTo->LineEdit(), Q(folder + "/done"));
  QVERIFY(!valid());
  QCOMPARE(dialogs.LastMessage(), "The Move To Folder \"" + Q(folder + "/done") + "\" not exists.");
  Retype(moveTo->LineEdit(), Q(folder));
  QVERIFY(!valid());
  QCOMPARE(dialogs.LastMessage(), QString("The Move To Folder can not same to Data Folder."));
  Retype(moveTo->LineEdit(), Q(dir.File("data/2023")));
  int before = dialogs.Messages.size();
  QVERIFY(valid());
  QCOMPARE(dialogs.Messages.size(), before);
  // Without moving, the same folder is no problem.
  Retype(moveTo->LineEdit(), Q(folder));
  Click(move);
  QVERIFY(valid());
  // The file-name column's extension box follows its check box.
  auto* ext = rig.Folder<QCheckBox>("chkWithoutExt");
  QVERIFY(!ext->isEnabled());
  Click(rig.Folder<QCheckBox>("chkFileNameAsColumn"));
  QVERIFY(ext->isEnabled());
}

void SourcePagesTest::folderValuesRoundTrip() {
  test::TTempDir dir;
  MakeMixedFolder(dir);
  std::string folder = dir.File("data");
  std::string sessionFile = dir.File("orders.ldm");
  uitest::TDialogScript dialogs;
  {
    TRig rig("TxtSetToTable");
    rig.folderPage->show();
    uitest::Type(rig.Folder<TPathEdit>("edtDataFolder")->LineEdit(), Q(folder));
    Retype(rig.Folder<QComboBox>("cbbFilter")->lineEdit(), "*.csv");
    Click(rig.Folder<QCheckBox>("chkRecursive"));
    Click(rig.Folder<QCheckBox>("chkMoveFiles"));
    uitest::Type(rig.Folder<TPathEdit>("edtMoveToFolder")->LineEdit(), Q(dir.File("data/2023")));
    QVERIFY(rig.config->FormMapper().IsInputValid());
    rig.config->SaveAllOptions();
    rig.session->SaveToFile(sessionFile);
  }
  TRig again("TxtSetToTable");
  again.config->LoadSession(sessionFile);
  QCOMPARE(again.sourceChanges, 0);
  QCOMPARE(again.Folder<TPathEdit>("edtDataFolder")->text(), Q(folder));
  QCOMPARE(again.Folder<QComboBox>("cbbFilter")->currentText(), QString("*.csv"));
  QVERIFY(again.Folder<QCheckBox>("chkRecursive")->isChecked());
  QVERIFY(again.Folder<QCheckBox>("chkMoveFiles")->isChecked());
  QVERIFY(again.Folder<TPathEdit>("edtMoveToFolder")->isEnabled());
  QCOMPARE(again.Folder<TPathEdit>("edtMoveToFolder")->text(), Q(dir.File("data/2023")));
  QCOMPARE(again.Folder<QLabel>("lblFileCount")->text(), QString("Files : 3"));
  QCOMPARE(again.Folder<QLabel>("lblFirstFile")->text(), Q(folder + "/b-orders.csv"));
  QCOMPARE(again.Text<QComboBox>("cbbDelimiter")->currentText(), QString(";"));
  QVERIFY(dialogs.Messages.isEmpty());
}

void SourcePagesTest::badFileSaysWhyAndRefusesNext_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QByteArray>("bytes");  // empty with name "-": nothing written
  QTest::addColumn<QString>("encoding");
  QTest::addColumn<QString>("says");
  QTest::newRow("missing file") << "gone.csv" << QByteArray() << "" << "File %1 not exists.";
  QTest::newRow("a folder") << "folder" << QByteArray() << "" << "File %1 is a folder, not a file.";
  QTest::newRow("zero bytes") << "empty.csv" << QByteArray("") << "" << "File %1 is empty.";
  QTest::newRow("binary") << "photo.csv" << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0data\n", 24) << ""
                          << "holds a NUL character";
  QByteArray utf16("\xFF\xFE", 2);
  for (char c : std::string("id;name\r\n1;Zoe\r\n2;Ann\r\n")) utf16.append(c).append('\0');
  QTest::newRow("UTF-16 chosen as UTF-8") << "wide.csv" << utf16 << "UTF-8"
                                          << "starts with the byte order mark of \"Unicode\"";
  QByteArray bare;
  for (char c : std::string("id;name\r\n1;Zoe\r\n2;Ann\r\n")) bare.append(c).append('\0');
  QTest::newRow("UTF-16 without mark as UTF-8") << "bare.csv" << bare << "UTF-8" << "NUL in every other byte";
}

void SourcePagesTest::badFileSaysWhyAndRefusesNext() {
  QFETCH(QString, name);
  QFETCH(QByteArray, bytes);
  QFETCH(QString, encoding);
  QFETCH(QString, says);
  test::TTempDir dir;
  std::string good = uitest::WriteSalesCsv(dir);
  std::string path = dir.File(name.toStdString());
  if (name == "folder") {
    QDir().mkpath(Q(path));
    dir.Write("folder/inner.csv", "a\n");
  } else if (!bytes.isNull() || name == "empty.csv")
    dir.Write(name.toStdString(), std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
  TRig rig("TxtToTable");
  uitest::TDialogScript dialogs;
  rig.textPage->show();
  if (!encoding.isEmpty()) {
    auto* e = rig.Text<QComboBox>("cbbEncoding");
    e->setCurrentIndex(e->findText(encoding));
  }
  auto* edit = rig.Text<TPathEdit>("edtDataFile")->LineEdit();
  // The name arrives whole, as from the chooser or a paste.
  edit->setText(Q(path));
  if (!encoding.isEmpty()) {
    // The file reset the encoding; the user picks the wrong one again.
    auto* e = rig.Text<QComboBox>("cbbEncoding");
    e->setCurrentIndex(e->findText(encoding));
  }
  QString expected = says.contains("%1") ? says.arg(Q(path)) : says;
  QVERIFY2(rig.Problem().contains(expected), qPrintable(rig.Problem()));
  QVERIFY(dialogs.Messages.isEmpty());  // said on the page, not in a box while choosing
  QVERIFY(!rig.config->FormMapper().IsInputValid());
  QVERIFY2(dialogs.LastMessage().contains(expected), qPrintable(dialogs.LastMessage()));

  // A good file afterwards clears the problem and Next goes on.
  edit->setText(Q(good));
  QVERIFY2(rig.Problem().isEmpty(), qPrintable(rig.Problem()));
  QVERIFY(rig.config->FormMapper().IsInputValid());
}

namespace {

void ShowActive(QWidget* window) {
  window->show();
  window->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(window));
}

}  // namespace

void SourcePagesTest::textPageKeyboardOrderAndMnemonics() {
  test::TTempDir dir;
  std::string csv = uitest::WriteSalesCsv(dir);
  TRig rig("TxtToTable");
  uitest::TDialogScript dialogs;
  rig.textPage->HideBack();
  ShowActive(rig.textPage.get());
  uitest::Type(rig.Text<TPathEdit>("edtDataFile")->LineEdit(), Q(csv));
  // Reading order; the column count is skipped while it is disabled, Back while hidden.
  QStringList expected{"edtDataFile.edit", "edtDataFile.browse", "cbbEncoding", "cbbDelimiter",
                       "btnDelimiterCustom", "chkHeader", "edtStartRow", "cbbQuote", "btnQuoteCustom",
                       "chkMultiLine", "edtFileData", "grdPreview", "btnNext", "btnCancel", "edtDataFile.edit"};
  QCOMPARE(uitest::TabWalk(rig.textPage.get(), rig.Text<TPathEdit>("edtDataFile")->LineEdit(), expected.size() - 1), expected);
  // With multi-line ticked the column count joins in after it.
  QTest::keyClick(rig.textPage.get(), Qt::Key_M, Qt::AltModifier);
  QTRY_VERIFY(rig.Text<QCheckBox>("chkMultiLine")->isChecked());  // a mnemonic clicks after a short press
  QVERIFY(rig.Text<QSpinBox>("edtFieldCount")->isEnabled());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCOMPARE(uitest::FocusName(rig.textPage.get()), QString("edtFieldCount"));

  // Each label's mnemonic focuses its control.
  const std::pair<Qt::Key, const char*> mnemonics[] = {{Qt::Key_E, "cbbEncoding"}, {Qt::Key_D, "cbbDelimiter"},
                                                       {Qt::Key_R, "edtStartRow"}, {Qt::Key_Q, "cbbQuote"},
                                                       {Qt::Key_O, "edtFieldCount"}, {Qt::Key_F, "edtDataFile.edit"}};
  for (const auto& [key, name] : mnemonics) {
    QTest::keyClick(rig.textPage.get(), key, Qt::AltModifier);
    QCOMPARE(uitest::FocusName(rig.textPage.get()), QString(name));
  }
  // Enter in the file edit is Next: the page check runs (and passes).
  QTest::keyClick(rig.Text<TPathEdit>("edtDataFile")->LineEdit(), Qt::Key_Return);
  QVERIFY(dialogs.Messages.isEmpty());
}

void SourcePagesTest::folderPageKeyboardOrderAndMnemonics() {
  test::TTempDir dir;
  MakeMixedFolder(dir);
  TRig rig("TxtSetToTable");
  uitest::TDialogScript dialogs;
  ShowActive(rig.folderPage.get());
  QWidget* page = rig.folderPage.get();
  QStringList expected{"edtDataFolder.edit", "edtDataFolder.browse", "cbbFilter", "chkRecursive", "btnPreview",
                       "lstFiles", "chkFileNameAsColumn", "chkMoveFiles", "btnNext", "btnCancel",
                       "edtDataFolder.edit"};
  QCOMPARE(uitest::TabWalk(page, rig.Folder<TPathEdit>("edtDataFolder")->LineEdit(), expected.size() - 1), expected);
  uitest::Type(rig.Folder<TPathEdit>("edtDataFolder")->LineEdit(), Q(dir.File("data")));
  QTest::keyClick(page, Qt::Key_I, Qt::AltModifier);
  QCOMPARE(uitest::FocusName(page), QString("cbbFilter"));
  QTest::keyClick(page, Qt::Key_P, Qt::AltModifier);  // Preview from the keyboard
  QTRY_COMPARE(rig.Folder<QLabel>("lblFileCount")->text(), QString("Files : 1"));  // "*.txt" comes first
  QTest::keyClick(page, Qt::Key_M, Qt::AltModifier);
  QTRY_VERIFY(rig.Folder<QCheckBox>("chkMoveFiles")->isChecked());
  QTest::keyClick(page, Qt::Key_T, Qt::AltModifier);
  QCOMPARE(uitest::FocusName(page), QString("edtMoveToFolder.edit"));
  QTest::keyClick(page, Qt::Key_L, Qt::AltModifier);
  QCOMPARE(uitest::FocusName(page), QString("lstFiles"));
  QTest::keyClick(page, Qt::Key_F, Qt::AltModifier);
  QCOMPARE(uitest::FocusName(page), QString("edtDataFolder.edit"));
}

void SourcePagesTest::anyTeardownOrderIsSafe() {
  test::TTempDir dir;
  std::string csv = uitest::WriteSalesCsv(dir);
  uitest::TDialogScript dialogs;
  int64_t saved = TTxtParseView::BackgroundCountSize;
  TTxtParseView::BackgroundCountSize = 1;
  {
    // The package and the pages go first, the controllers after them, while a
    // line count is still on its way.
    TRig rig("TxtToTable");
    uitest::Type(rig.Text<TPathEdit>("edtDataFile")->LineEdit(), Q(csv));
    rig.package.reset();
    rig.textPage.reset();
    rig.config.reset();
  }
  {
    TRig rig("TxtSetToTable");
    rig.folderPage.reset();
    rig.session.reset();
    rig.config.reset();
  }
  QTest::qWait(50);  // a late count result finds no page and does nothing
  TTxtParseView::BackgroundCountSize = saved;
}

void SourcePagesTest::nextButtonRunsThePageCheck() {
  test::TTempDir dir;
  std::string csv = uitest::WriteSalesCsv(dir);
  TRig rig("TxtToTable");
  uitest::TDialogScript dialogs;
  TWizardDlg target;
  TWizardPages pages;
  pages.Add(rig.textPage.get());
  pages.Add(&target);
  TNameValueList steps;
  steps.AddLine("Source=Open Source");
  steps.AddLine("Target=Set Target");
  pages.Wire(steps);
  rig.textPage->OnNext = [&](TWizardDlg* page) {
    pages.GoNext(page, [&] { return rig.config->SourceSetController().IsInputValid(); });
  };
  rig.textPage->show();
  QCOMPARE(rig.textPage->windowTitle(), QString("Source"));
  Click(rig.textPage->NextButton());
  QCOMPARE(dialogs.LastMessage(), QString("select data file"));
  QVERIFY(rig.textPage->isVisible() && !target.isVisible());
  uitest::Type(rig.Text<TPathEdit>("edtDataFile")->LineEdit(), Q(csv + ".old"));
  Click(rig.textPage->NextButton());
  QCOMPARE(dialogs.LastMessage(), "File " + Q(csv + ".old") + " not exists.");
  QVERIFY(rig.textPage->isVisible() && !target.isVisible());
  // The user takes the extension off again: the page is sound and Next moves on.
  for (int i = 0; i < 4; ++i) QTest::keyClick(rig.Text<TPathEdit>("edtDataFile")->LineEdit(), Qt::Key_Backspace);
  QVERIFY(rig.Problem().isEmpty());
  Click(rig.textPage->NextButton());
  QVERIFY(!rig.textPage->isVisible() && target.isVisible());
  Click(target.BackButton());
  QVERIFY(rig.textPage->isVisible());
  QCOMPARE(rig.Text<QComboBox>("cbbDelimiter")->currentText(), QString(";"));  // values kept
}

void SourcePagesTest::encodingChangeRereadsPreview() {
  test::TTempDir dir;
  std::string csv = dir.Write("plain.csv", uitest::SalesCsvText(';'));  // UTF-8 without a mark
  TRig rig("TxtToTable");
  uitest::TDialogScript dialogs;
  rig.textPage->show();
  uitest::Type(rig.Text<TPathEdit>("edtDataFile")->LineEdit(), Q(csv));
  QCOMPARE(rig.Text<QLabel>("lblEncodingFound")->text(), QString("Read as UTF-8"));
  QCOMPARE(rig.Grid()->Cell(0, 1), QString("Café Rößli"));
  auto* encoding = rig.Text<QComboBox>("cbbEncoding");
  encoding->setCurrentIndex(encoding->findText("Ansi"));
  // Read again in windows-1252: the UTF-8 bytes show as two characters each.
  QCOMPARE(rig.Grid()->Cell(0, 1), QString("CafÃ© RÃ¶ÃŸli"));
  QVERIFY(rig.Text<QPlainTextEdit>("edtFileData")->toPlainText().contains("ZÃ¼rich"));
  QCOMPARE(rig.Txt().ParseOptions.EncodingName, std::string("Ansi"));
  QCOMPARE(rig.Text<QLabel>("lblEncodingFound")->text(), QString("Read as Ansi (windows-1252)"));
  QCOMPARE(rig.Text<QComboBox>("cbbDelimiter")->currentText(), QString(";"));

  // A UTF-16 file is named the way a user knows it.
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("a;b\n1;2\n")) utf16 += std::string{c, '\0'};
  std::string wide = dir.Write("wide.csv", utf16);
  encoding->setCurrentIndex(encoding->findText("Auto Detect"));
  uitest::Retype(rig.Text<TPathEdit>("edtDataFile")->LineEdit(), Q(wide));
  QCOMPARE(rig.Text<QLabel>("lblEncodingFound")->text(), QString("Read as UTF-16 LE"));
}

void SourcePagesTest::previewGridModelIsSound() {
  TPreviewGridModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
  // Blank lines, as the import reads them, are no records; inside a quoted value
  // they are part of it.
  std::vector<std::string> lines{"", "id;name;note", "1;Zoë;\"multi", "", "line\"", "2;Ann;", "", "3"};
  TPreviewSettings s;
  s.Delimiter = ';';
  s.Header = true;
  model.SetLines(lines, s);
  QCOMPARE(model.ColumnNames(), QStringList({"id", "name", "note"}));
  QCOMPARE(model.rowCount(), 4);
  s.MultiLine = true;  // the quoted value goes on over the next line
  model.SetLines(lines, s);
  QCOMPARE(model.rowCount(), 3);
  QCOMPARE(model.Cell(0, 2), QString("multi\n\nline"));
  QCOMPARE(model.headerData(1, Qt::Vertical, Qt::DisplayRole).toInt(), 6);  // file line of the record
  s.Header = false;
  s.StartRow = 6;
  model.SetLines(lines, s);
  QCOMPARE(model.ColumnNames(), QStringList({"Column1", "Column2", "Column3"}));
  QCOMPARE(model.rowCount(), 2);
  QCOMPARE(model.Cell(1, 0), QString("3"));
  model.Clear();
  QCOMPARE(model.rowCount(), 0);
  model.SetLines({}, s);
  QCOMPARE(model.columnCount(), 0);
}

TABULON_UI_TEST_MAIN(SourcePagesTest)
#include "SourcePagesTest.moc"

// A file whose header holds no "ID"-like name: the header is proposed from what
// lies below it; the types are read on a worker while the page stays usable, and
// the designer's proposal then takes them without reading again.
void SourcePagesTest::headerAndTypesAreProposedInTheBackground() {
  test::TTempDir dir;
  const auto& payments = test::ProposalFixtures()[1];
  std::string content = payments.Content;
  // Enough rows that the reading is still going on when the page shows the file.
  for (int i = 0; i < 200000; ++i) content += "19.03.2024;Kunde " + std::to_string(i) + ";" + std::to_string(i % 97) + ",50\n";
  std::string csv = dir.Write(payments.Name, content);
  TRig rig("TxtToTable");
  rig.textPage->show();
  uitest::Type(rig.Text<TPathEdit>("edtDataFile")->LineEdit(), Q(csv));
  auto* view = static_cast<TTxtParseView*>(
      static_cast<T1ItemSourceSetController&>(rig.config->SourceSetController()).SourceController().SubControllers()[1]->View());
  QVERIFY(uitest::WaitUntil([&] { return !view->Counting(); }));
  QCOMPARE(rig.Text<QComboBox>("cbbDelimiter")->currentText(), QString(";"));
  QVERIFY(rig.Text<QCheckBox>("chkHeader")->isChecked());
  // The result comes back through the event loop: until then the page says it is reading.
  QVERIFY(view->Sampling());
  QVERIFY(uitest::WaitUntil([&] { return !view->Sampling(); }, 60000));
  rig.Txt().ConfigReader();
  auto kept = KeptFieldTypeProposals(rig.Txt().SampleKey());
  QVERIFY(kept.has_value());
  QCOMPARE(kept->size(), size_t{3});
  QCOMPARE((*kept)[0].Type, ftDateTime);
  QCOMPARE((*kept)[1].Type, ftString);
  QCOMPARE((*kept)[2].Type, ftFloat);
  // The user unticks the header: the choice stands and new proposals follow it.
  Click(rig.Text<QCheckBox>("chkHeader"));
  QVERIFY(!rig.Text<QCheckBox>("chkHeader")->isChecked());
  QVERIFY(!rig.Txt().ParseOptions.Header);
  QVERIFY(uitest::WaitUntil([&] { return !view->Sampling(); }, 60000));
  rig.Txt().ConfigReader();
  kept = KeptFieldTypeProposals(rig.Txt().SampleKey());
  QVERIFY(kept.has_value());
  QCOMPARE((*kept)[0].Type, ftString);  // "Datum" is now a value of the first column
  // A session saved so keeps its choice when loaded, whatever is proposed.
  std::string sessionFile = dir.File("payments.ldr");
  rig.config->SaveAllOptions();
  rig.session->SaveToFile(sessionFile);
  TRig again("TxtToTable");
  again.config->LoadSession(sessionFile);
  QVERIFY(!again.Text<QCheckBox>("chkHeader")->isChecked());
  QVERIFY(!again.Txt().ParseOptions.Header);
}

// A .csv.gz on the text page: the preview, the layout and the grid come from its
// decompressed text; its lines are not counted beforehand (that would read the
// whole file), and nothing waits for a count.
void SourcePagesTest::compressedFileIsPreviewedAndAnalysed() {
  test::TTempDir dir;
  std::string gz = dir.Write("sales-2024.csv.gz", test::Gzip(uitest::SalesCsvText(';')));
  TRig rig("TxtToTable");
  uitest::TDialogScript dialogs;
  rig.textPage->show();
  uitest::Type(rig.Text<TPathEdit>("edtDataFile")->LineEdit(), Q(gz));
  QCOMPARE(rig.Text<QLabel>("lblLineCount")->text(), QString("gzip compressed: lines counted during the import"));
  QCOMPARE(rig.Text<QPlainTextEdit>("edtFileData")->document()->blockCount(), 9);
  QVERIFY(rig.Text<QPlainTextEdit>("edtFileData")->toPlainText().startsWith("OrderID;CustomerName"));
  QCOMPARE(rig.Text<QComboBox>("cbbDelimiter")->currentText(), QString(";"));
  QVERIFY(rig.Text<QCheckBox>("chkHeader")->isChecked());
  QCOMPARE(rig.Text<QLabel>("lblEncodingFound")->text(), QString("Read as UTF-8"));
  TPreviewGridModel* grid = rig.Grid();
  QCOMPARE(grid->ColumnNames(), QStringList({"OrderID", "CustomerName", "City", "OrderDate", "Amount", "Product"}));
  QCOMPARE(grid->rowCount(), 8);
  QCOMPARE(grid->Cell(0, 1), QString("Café Rößli"));
  QCOMPARE(rig.Txt().FileChoice.FileName, gz);
  QCOMPARE(rig.Txt().SourceColumnNames.size(), size_t{6});
  QVERIFY(rig.Problem().isEmpty());
  QVERIFY(rig.config->FormMapper().IsInputValid());
  QVERIFY(dialogs.Messages.isEmpty());
}
