// The import wizards. TConvertWizard builds the pages of one conversion type,
// the session, the convert UI package and the view configuration, binds each
// part package to the page that shows its controls, moves the user from page to
// page past each page's checks, runs the conversion on the last page, and saves,
// loads and closes sessions. T1To1Wizard imports one file (or a downloaded one)
// into a table; TNTo1Wizard every matching file of a folder.
#pragma once

#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "platform/NameValueList.h"
#include "ui/WizardDlg.h"

class QEventLoop;

namespace tabulon {

class TConvertSession;
class TConvertTypeOptions;
class TConvertUIPackage;
class TConvertSessionUIFactory;
class TConvertSessionViewConfiguration;
class TSessionManager;
class TSummaryDlg;
class TConvertDlg;
class TOpenUrlDlg;

class TConvertWizard {
 public:
  virtual ~TConvertWizard();
  TConvertWizard(const TConvertWizard&) = delete;
  TConvertWizard& operator=(const TConvertWizard&) = delete;

  // Shows the first page and returns once the wizard's pages are closed.
  void ShowWizard();
  // Shows the first page without waiting.
  void Start();
  // Waits until the pages are closed.
  void Exec();
  // Reads the session file into every page and shows it (ShowLoadedSession);
  // a file that does not load raises, and no page is shown.
  void LoadSession(const std::string& fileName);

  TConvertSession& Session() { return *session_; }
  TConvertUIPackage& Package() { return *package_; }
  TConvertSessionViewConfiguration& Config() { return *config_; }
  const TNameValueList& Steps() const { return steps_; }
  const std::vector<TWizardDlg*>& Pages() const { return nav_.Pages(); }
  TWizardDlg* DestPage() const { return destPage_; }
  TSummaryDlg* SummaryPage() const { return summaryPage_; }
  TConvertDlg* RunPage() const { return runPage_; }
  // The visible page, or none.
  TWizardDlg* CurrentPage() const;
  bool Closed() const { return closed_; }

 protected:
  // The wizard owns the conversion type; the session gets a copy.
  TConvertWizard(std::unique_ptr<TConvertTypeOptions> convertType, TConvertSessionUIFactory& factory,
                 TSessionManager* manager);
  // The construction steps (derived constructors call it once).
  void Build();

  virtual void CreateSourcePages() = 0;
  virtual void CreateMiddlePages() {}
  virtual void FillSteps() = 0;
  virtual void BindUIPackages() = 0;
  virtual void AfterSessionCreated() {}
  virtual void AfterUIPackageCreated() {}
  virtual void DestNext(TWizardDlg* page);
  virtual void ShowLoadedSession();

  TWizardDlg* AddPage(const std::string& itemType, const std::string& pageKind);
  void AddPage(std::unique_ptr<TWizardDlg> page);
  // Moves from `page` to the one after it when `gate` holds.
  bool GoNext(TWizardDlg* page, const std::function<bool()>& gate);
  void ShowPage(TWizardDlg* page);
  // Runs the session; `resume`: from where its stopped run ended.
  void SummaryNext(TWizardDlg* page, bool resume = false);
  // Runs the session on the run page; with `resume`, from where its stopped run ended.
  void RunOnRunPage(bool resume);

  std::unique_ptr<TConvertTypeOptions> convertType_;
  TConvertSessionUIFactory& factory_;
  TSessionManager* manager_;
  std::unique_ptr<TConvertSession> session_;
  std::unique_ptr<TConvertUIPackage> package_;
  std::unique_ptr<TConvertSessionViewConfiguration> config_;
  TNameValueList steps_;
  TWizardDlg* destPage_ = nullptr;
  TSummaryDlg* summaryPage_ = nullptr;
  TConvertDlg* runPage_ = nullptr;
  std::vector<std::unique_ptr<TWizardDlg>> owned_;
  TWizardPages nav_;
  bool closed_ = false;
  QEventLoop* loop_ = nullptr;
};

class T1To1Wizard : public TConvertWizard {
 public:
  T1To1Wizard(std::unique_ptr<TConvertTypeOptions> convertType, TConvertSessionUIFactory& factory,
              TSessionManager* manager = nullptr);
  TWizardDlg* SourcePage() const { return sourcePage_; }
  TOpenUrlDlg* UrlPage() const { return urlPage_; }

 protected:
  void CreateSourcePages() override;
  void FillSteps() override;
  void BindUIPackages() override;
  void ShowLoadedSession() override;

 private:
  void UrlNext(TWizardDlg* page);
  void SourceNext(TWizardDlg* page);
  bool IsUrl() const;
  TOpenUrlDlg* urlPage_ = nullptr;
  TWizardDlg* sourcePage_ = nullptr;
};

class TNTo1Wizard : public TConvertWizard {
 public:
  TNTo1Wizard(std::unique_ptr<TConvertTypeOptions> convertType, TConvertSessionUIFactory& factory,
              TSessionManager* manager = nullptr);
  bool HasSourceConfig() const { return hasSourceConfig_; }
  TWizardDlg* SourceSetPage() const { return sourceSetPage_; }
  TWizardDlg* SourceConfigPage() const { return sourceConfigPage_; }

 protected:
  void CreateSourcePages() override;
  void FillSteps() override;
  void BindUIPackages() override;
  void AfterSessionCreated() override;

 private:
  void SourceSetNext(TWizardDlg* page);
  void SourceConfigNext(TWizardDlg* page);
  bool hasSourceConfig_ = false;
  TWizardDlg* sourceSetPage_ = nullptr;
  TWizardDlg* sourceConfigPage_ = nullptr;
};

// The entry points of the main window: a new import from a file or a URL (after
// the "Select Convert Type" question), from a folder, or from a saved session
// file (".ldr" one file, ".ldm" a folder). Each returns once the wizard closed;
// a failure before any page shows is reported in a message box.
void ImportFromFile(QWidget* parent);
void ImportFromFolder(QWidget* parent);
void ImportFromSessionFile(QWidget* parent, const std::string& fileName);
// A new one-file import with the text file already chosen (a file dropped on the
// main window, or opened with the program).
void ImportFromTextFile(QWidget* parent, const std::string& fileName);

}  // namespace tabulon
