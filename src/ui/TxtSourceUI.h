// The text source's area of the wizard: the file choice (file edit and size) and
// the parse settings with the live preview, each as package, view and
// controller, and the text source package and controller that join them.
//
// Read this first. The parse view keeps its own layout detector (TTxtReadParser)
// and runs it after every change of a setting; its proposals go back into the
// controls with events silenced. The preview reads only the lines it shows (the
// first 100, streamed, whatever the file's size) and splits them into the grid
// with the settings in force. A big file's lines are counted on a worker thread;
// until the count is known the analysis (whose reader needs the count) waits, so
// the window never stalls on a large file.
#pragma once

#include <QPointer>
#include <QString>
#include <QTableView>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "textsource/TxtReadParser.h"
#include "ui/AreaControllers.h"
#include "ui/UIPackage.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QSpinBox;

namespace tabulon {

class TPathEdit;
class TPreviewGridModel;
class TSourceOptions;
class TTxtSourceOptions;
class TTxtFileChoiceOptions;
struct TSampleJob;
class TTxtParseOptions;

// The open-dialog filter of the data file, in Qt's form.
QString TxtFileFilter();
// "File Size: " + the size in Bytes, KB or MB.
QString FileSizeText(uint64_t size);

// Makes sure the field type proposals of a text source are known before the
// designer asks for them: a reading the text page started is waited for, or one
// is started, on a worker thread while the window keeps painting; a reading that
// takes longer shows a window-modal note over `parent` ("dlgReadingTypes"). False
// when the user cancelled it (the caller then opens no designer).
bool AwaitFieldTypeProposals(TSourceOptions& source, QWidget* parent);

// ---- packages ----

class TTxtFileChoiceUIPackage : public TPartUIPackage {
 public:
  void Bind(QWidget* form) override;
  // For a file that is not chosen here (the first file of a folder): finds the
  // controls without failing, disables the edit and hides the size.
  void BindTolerant(QWidget* form);
  TPathEdit* edtDataFile = nullptr;
  QLabel* lblFileSize = nullptr;
  QLabel* lblDataFile = nullptr;
  QLabel* lblProblem = nullptr;  // optional
};

class TTxtParseUIPackage : public TPartUIPackage {
 public:
  void Bind(QWidget* form) override;
  void HideMultiLine();
  QPlainTextEdit* edtFileData = nullptr;
  QComboBox* cbbDelimiter = nullptr;
  QComboBox* cbbQuote = nullptr;
  QComboBox* cbbEncoding = nullptr;
  QSpinBox* edtStartRow = nullptr;
  QCheckBox* chkHeader = nullptr;
  QCheckBox* chkMultiLine = nullptr;
  QLabel* lblFieldCount = nullptr;
  QSpinBox* edtFieldCount = nullptr;
  QAbstractButton* btnDelimiterCustom = nullptr;
  QAbstractButton* btnQuoteCustom = nullptr;
  // Optional: the split preview, the line count, the problem line.
  QTableView* grdPreview = nullptr;
  QLabel* lblLineCount = nullptr;
  QLabel* lblEncodingFound = nullptr;
  QLabel* lblProblem = nullptr;
};

class TTxtSourceUIPackage : public TSourceUIPackage {
 public:
  void Bind(QWidget* form) override;
  TTxtFileChoiceUIPackage& FileChoice() { return fileChoice_; }
  TTxtParseUIPackage& Parse() { return parse_; }

 private:
  TTxtFileChoiceUIPackage fileChoice_;
  TTxtParseUIPackage parse_;
};

// ---- views ----

class TTxtFileChoiceView : public TDataConvertView {
 public:
  explicit TTxtFileChoiceView(TTxtFileChoiceUIPackage& package);
  // Checks the named file and shows the outcome (size, or why it cannot be
  // used); true when it is a non-empty regular file.
  bool CheckFile();
  bool Validate() override;
  QString FileName() const;
  void SetFileName(const QString& name);
  TTxtFileChoiceUIPackage& Package() { return package_; }
  // Why the file cannot be read, in the page's words; empty when it can.
  QString FileProblem(const QString& name) const;

 private:
  TTxtFileChoiceUIPackage& package_;
};

class TTxtParseView : public TDataConvertView {
 public:
  explicit TTxtParseView(TTxtParseUIPackage& package);
  ~TTxtParseView() override;

  // Resets the controls and, when the file exists, analyses and previews it.
  void SetFile(const std::string& name);
  const std::string& FileName() const { return fileName_; }
  bool Validate() override;
  // Runs `action` now, or when the background line count of the file is done.
  void WhenReady(std::function<void()> action);
  bool Counting() const { return counting_; }
  // The lines shown in the preview.
  const std::vector<std::string>& PreviewLines() const { return lines_; }
  // Why the file cannot be read with these settings, or empty.
  const QString& Problem() const { return problem_; }
  TPreviewGridModel* GridModel() const { return grid_.get(); }
  TTxtReadParser& Parser() { return parser_; }
  // The field type proposals of the settings shown are being read in the background.
  bool Sampling() const { return sampling_; }
  // Files at least this big have their lines counted on a worker thread.
  static int64_t BackgroundCountSize;

  TTxtParseParams CollectParams() const;
  void LoadPreview();
  void Analyze();
  void ParseChanged();
  void StartRowChanged();
  void RefreshGrid();
  void AskCustom(QComboBox* combo, const QString& title, const QString& prompt);
  // Makes the detector take the controls' values as the user's own (after a
  // session was loaded into them), so a later change does not re-detect them.
  void AdoptSettings();
  // AdoptSettings now, or once the line count is known (instead of an analysis).
  void AdoptAfterLoad();

 private:
  void ResetControls();
  void StartLineCount();
  void LineCountDone(const std::string& file, int64_t count, const QString& error);
  void SelectPreviewLine(int row);
  void SetProblem(const QString& text);
  void StartTypeSampling();
  void SamplingDone();

  TTxtParseUIPackage& package_;
  std::string fileName_;
  QString initialDelimiter_;
  TTxtReadParser parser_;
  std::vector<std::string> lines_;
  QString problem_;
  QString readProblem_;
  std::unique_ptr<TPreviewGridModel> grid_;
  QPointer<QTableView> gridView_;  // the page may go before the view
  struct TCountGuard {
    TTxtParseView* View;
  };
  std::shared_ptr<TCountGuard> countGuard_;
  bool counting_ = false;
  bool analyzeAfterCount_ = false;
  bool adoptAfterCount_ = false;
  bool changeAfterCount_ = false;
  std::vector<std::function<void()>> afterCount_;
  std::shared_ptr<TCountGuard> sampleGuard_;
  std::shared_ptr<TSampleJob> sampleJob_;
  bool sampling_ = false;
};

// ---- controllers ----

class TTxtFileChoiceController : public TDataConvertController {
 public:
  void CreateView() override;
  void SaveOptions() override;
  void LoadOptions() override;
  void SetOptions(TDataConvertModel* options) override;
  void SetFileName(const std::string& name);
  TTxtFileChoiceView* FileView() const { return static_cast<TTxtFileChoiceView*>(View()); }

 private:
  TTxtFileChoiceOptions* choice_ = nullptr;
};

class TTxtParseController : public TDataConvertController {
 public:
  void CreateView() override;
  void SaveOptions() override;
  void LoadOptions() override;
  void SetOptions(TDataConvertModel* options) override;
  // The view takes the file, then the settings are saved and passed on.
  void SetFile(const std::string& name);
  TTxtParseView* ParseView() const { return static_cast<TTxtParseView*>(View()); }

 private:
  TTxtParseOptions* parse_ = nullptr;
};

class TTxtSourceController : public TSourceController {
 public:
  TTxtSourceController();
  void SetOptions(TDataConvertModel* options) override;
  void InitUIForSubControllers() override;
  // No longer loads, saves or checks the file choice (it stays bound).
  void SetSetType(const std::string& setType) override;
  void SetDataFile(const std::string& fileName) override;
  // The file choice changed: the item takes the file's name, the parse page the file.
  void FileChosen(TObject* sender);
  TTxtFileChoiceController& FileChoiceController() { return fileChoice_; }
  TTxtParseController& ParseController() { return parse_; }
  TTxtSourceOptions* TxtOptions() const { return txt_; }

 private:
  TTxtSourceOptions* txt_ = nullptr;
  TTxtFileChoiceController fileChoice_;
  TTxtParseController parse_;
};

}  // namespace tabulon
