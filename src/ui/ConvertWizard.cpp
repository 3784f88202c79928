/*
 * Builds and runs the import wizards. Build adds the pages in navigation order (source pages
 * chosen by the subclass, target, middle pages, summary, run), then creates the convert UI package
 * and binds its parts to the pages, then the session from a copy of the type, then the view
 * configuration over both. Each page's Next goes through GoNext with a check; the summary page's
 * Next saves every option and runs the conversion on the run page. Exec waits in a local event
 * loop that a close on any page ends. The entry points create the UI factory and wizard, start it
 * or load a session, and report failures in a message box.
 */
#include "ui/ConvertWizard.h"

#include <QApplication>
#include <QEventLoop>

#include "core/AppGlobals.h"
#include "log/Log.h"
#include "session/ConvertSession.h"
#include "session/ConvertSessionObjectFactory.h"
#include "session/ConvertTypeOptions.h"
#include "textsource/SourceSetOptions.h"
#include "ui/ConvertSessionUIFactory.h"
#include "ui/ConvertUIPackage.h"
#include "ui/Dialogs.h"
#include "ui/OpenUrlDlg.h"
#include "ui/OutputDlg.h"
#include "ui/PathEdit.h"
#include "ui/SummaryDlg.h"

namespace tabulon {

// ---- TConvertWizard ----

TConvertWizard::TConvertWizard(std::unique_ptr<TConvertTypeOptions> convertType, TConvertSessionUIFactory& factory,
                               TSessionManager* manager)
    : convertType_(std::move(convertType)), factory_(factory), manager_(manager) {}

TConvertWizard::~TConvertWizard() {
  // Controllers and views go before the pages whose controls they point at.
  config_.reset();
  // The pages are destroyed after this body along with the members, and their callbacks capture
  // this wizard, so those callbacks are emptied first.
  package_.reset();
  session_.reset();
  for (auto& p : owned_) {
    p->OnBack = nullptr;
    p->OnNext = nullptr;
    p->OnClose = nullptr;
  }
}

// Order matters: pages must exist before packages are bound to them, and both package and session
// before the configuration, which hands package parts and session records to its controllers. The
// factory must return a TSummaryDlg for "Summary" and a TConvertDlg for "Convert", since both
// casts are used unchecked.
void TConvertWizard::Build() {
  const TConvertTypeOptions& type = *convertType_;
  CreateSourcePages();
  // N-to-N types use the "DestSet" page; every other type uses "Dest".
  destPage_ = AddPage(type.DestType, type.IsNToN() ? "DestSet" : "Dest");
  destPage_->OnNext = [this](TWizardDlg* page) { DestNext(page); };
  CreateMiddlePages();
  summaryPage_ = dynamic_cast<TSummaryDlg*>(AddPage(type.DestType, "Summary"));
  summaryPage_->OnNext = [this](TWizardDlg* page) { SummaryNext(page); };
  summaryPage_->OnResume = [this](TSummaryDlg* page) { SummaryNext(page, true); };
  runPage_ = dynamic_cast<TConvertDlg*>(AddPage(type.SourceType, "Convert"));
  // These callbacks reach config_, which is created later in Build, so they only work once Build
  // has finished.
  runPage_->OnStop = [this](TConvertDlg*) { config_->StopConvert(); };
  runPage_->OnSaveSession = [this](TConvertDlg*) { config_->SaveSession(); };
  runPage_->OnQueryClose = [this](TConvertDlg*) { return config_->AskSaveOnClose(); };
  runPage_->OnView = [this](TConvertDlg*) { config_->ViewResult(); };
  runPage_->OnResume = [this](TConvertDlg*) { RunOnRunPage(true); };

  package_ = factory_.NewConvertUIPackage(type);
  AfterUIPackageCreated();
  BindUIPackages();

  // The session gets its own clone of the type; convertType_ stays with the wizard.
  session_ = factory_.SessionFactory().NewSession(type.Clone());
  AfterSessionCreated();
  config_ = std::make_unique<TConvertSessionViewConfiguration>(*session_, *package_, factory_, manager_);

  FillSteps();
  nav_.Wire(steps_);
  // A close on any page closes all pages, marks the wizard closed and ends Exec's loop if one is
  // running.
  for (TWizardDlg* p : nav_.Pages()) {
    p->setWindowModality(Qt::ApplicationModal);
    p->OnClose = [this](TWizardDlg* page) {
      nav_.CloseAll(page);
      closed_ = true;
      if (loop_) loop_->quit();
    };
  }
}

// CreatePage raises for an unknown item-type/page-kind pair; the returned pointer stays valid
// because owned_ holds the page.
TWizardDlg* TConvertWizard::AddPage(const std::string& itemType, const std::string& pageKind) {
  std::unique_ptr<TWizardDlg> page = factory_.CreatePage(itemType, pageKind);
  TWizardDlg* raw = page.get();
  AddPage(std::move(page));
  return raw;
}

void TConvertWizard::AddPage(std::unique_ptr<TWizardDlg> page) {
  // Pages are navigated in the order they are added.
  nav_.Add(page.get());
  owned_.push_back(std::move(page));
}

TWizardDlg* TConvertWizard::CurrentPage() const {
  // The first visible page in navigation order, or null before Start and after closing.
  for (TWizardDlg* p : nav_.Pages())
    if (p->isVisible()) return p;
  return nullptr;
}

void TConvertWizard::ShowPage(TWizardDlg* page) {
  TWizardDlg* current = CurrentPage();
  // With no visible page the target page is shown and raised here; otherwise nav_.Move switches
  // from the current page. Example: a first page of 600x400 and a summary of 500x450 give a
  // summary of 600x450, since expandedTo takes the larger of each dimension.
  if (!current && !nav_.Pages().empty()) {
    // A loaded session opens on a later page: it gets the size the wizard has
    // from its first page, as if the user had come through the pages.
    const QSize first = nav_.Pages().front()->size();
    page->resize(page->size().expandedTo(first));
  }
  nav_.Move(current, page);
  if (!current) {
    page->show();
    page->raise();
    page->activateWindow();
  }
}

bool TConvertWizard::GoNext(TWizardDlg* page, const std::function<bool()>& gate) {
  return nav_.GoNext(page, gate);
}

void TConvertWizard::Start() {
  closed_ = false;
  // Resets closed_ so a wizard closed earlier can be shown again; with no pages nothing is shown.
  if (!nav_.Pages().empty()) ShowPage(nav_.Pages().front());
}

void TConvertWizard::Exec() {
  // Returns at once when the wizard is closed or no page is showing, since nothing could end the
  // loop otherwise.
  if (closed_ || !CurrentPage()) return;
  QEventLoop loop;
  loop_ = &loop;
  loop.exec();
  // Cleared so a close after Exec returns does not call quit on a destroyed loop.
  loop_ = nullptr;
}

void TConvertWizard::ShowWizard() {
  Start();
  Exec();
}

void TConvertWizard::LoadSession(const std::string& fileName) {
  TLog::Global().Debug("Load session file: " + fileName);
  // A load failure raises here, before ShowLoadedSession, so no page is shown.
  config_->LoadSession(fileName);
  ShowLoadedSession();
}

void TConvertWizard::ShowLoadedSession() {
  summaryPage_->ShowSummary(*session_);
  summaryPage_->SetResumable(config_->CanResume());
  closed_ = false;
  ShowPage(summaryPage_);
}

void TConvertWizard::DestNext(TWizardDlg* page) {
  // The field map is checked only if the dest set passes; on success the field map is saved and
  // the summary is refreshed before the move, so the summary shows the saved choices.
  GoNext(page, [this] {
    if (!config_->DestSetController().IsInputValid() || !config_->FieldMapController().IsInputValid()) return false;
    config_->FieldMapController().SaveAndNotify();
    summaryPage_->ShowSummary(*session_);
    summaryPage_->SetResumable(config_->CanResume());
    return true;
  });
}

void TConvertWizard::SummaryNext(TWizardDlg* page, bool resume) {
  // The move to the run page happens first, so a failed save is reported over the run page and the
  // conversion is not started.
  if (!GoNext(page, nullptr)) return;
  try {
    config_->SaveAllOptions();
  } catch (const std::exception& e) {
    ShowMessage(runPage_, QString::fromStdString(e.what()));
    return;
  }
  RunOnRunPage(resume);
}

void TConvertWizard::RunOnRunPage(bool resume) {
  // BeginConvert and EndConvert bracket the run even when RunConvert throws, because the error is
  // logged and shown here.
  runPage_->BeginConvert();
  try {
    config_->RunConvert(resume);
  } catch (const std::exception& e) {
    TLog::Global().Error(std::string("Convert: ") + e.what());
    ShowMessage(runPage_, QString::fromStdString(e.what()));
  }
  runPage_->EndConvert();
  const bool resumable = config_->CanResume();
  runPage_->SetResumable(resumable);
  summaryPage_->SetResumable(resumable);  // as Back finds it
  config_->ItemMapController().AfterConvert();
}

// ---- T1To1Wizard ----

T1To1Wizard::T1To1Wizard(std::unique_ptr<TConvertTypeOptions> convertType, TConvertSessionUIFactory& factory,
                         TSessionManager* manager)
    : TConvertWizard(std::move(convertType), factory, manager) {
  // Build is called here and not from the base constructor, because virtual calls made during base
  // construction would not reach these overrides.
  Build();
}

bool T1To1Wizard::IsUrl() const { return convertType_->SourceStoreType == "Url"; }

void T1To1Wizard::CreateSourcePages() {
  // With a URL source the URL page comes first and the source page keeps its Back button;
  // otherwise the source page is first and Back is hidden.
  if (IsUrl()) {
    auto url = std::make_unique<TOpenUrlDlg>(convertType_->SourceType);
    urlPage_ = url.get();
    urlPage_->OnNext = [this](TWizardDlg* page) { UrlNext(page); };
    AddPage(std::move(url));
  }
  sourcePage_ = AddPage(convertType_->SourceType, "Source");
  if (!IsUrl()) sourcePage_->HideBack();
  sourcePage_->OnNext = [this](TWizardDlg* page) { SourceNext(page); };
}

// One step per page: five for a URL source (URL, source, target, summary, convert), four
// otherwise.
void T1To1Wizard::FillSteps() {
  steps_ = TNameValueList();
  if (IsUrl()) {
    steps_.AddLine("Url=Open Url");
    steps_.AddLine("Source=Config Source");
  } else {
    steps_.AddLine("Source=Open Source");
  }
  steps_.AddLine("Target=Set Target");
  steps_.AddLine("Summary=Summary");
  steps_.AddLine("Convert=Convert Data");
}

void T1To1Wizard::BindUIPackages() {
  // The target page shows both the dest area and the field map; the summary page shows rows
  // select, misc and preview.
  package_->SourceArea().Bind(sourcePage_);
  package_->DestArea().Bind(destPage_);
  package_->FieldMap().Bind(destPage_);
  package_->RowsSelect().Bind(summaryPage_);
  package_->Misc().Bind(summaryPage_);
  package_->Preview().Bind(summaryPage_);
  package_->Execute().Bind(runPage_);
}

void T1To1Wizard::SourceNext(TWizardDlg* page) {
  GoNext(page, [this] { return config_->SourceSetController().IsInputValid(); });
}

void T1To1Wizard::UrlNext(TWizardDlg* page) {
  // The page stays until a download is done; the URL is kept as the source's "Url" parameter,
  // which ShowLoadedSession reads back.
  GoNext(page, [this] {
    if (!urlPage_->IsDownloaded()) return false;
    TSourceController& source = config_->SourceSetController().SourceController();
    source.SetDataFile(urlPage_->GetFileName());
    session_->SourceSetOptions().SourceOptions().SetParam("Url", urlPage_->GetUrl());
    return true;
  });
}

void T1To1Wizard::ShowLoadedSession() {
  // A loaded URL session opens on the URL page, filled from the "Url" and "DataFile" parameters,
  // instead of on the summary.
  if (!IsUrl()) {
    TConvertWizard::ShowLoadedSession();
    return;
  }
  TSourceOptions& source = session_->SourceSetOptions().SourceOptions();
  urlPage_->SetUrl(source.GetParam("Url"));
  urlPage_->SetFileName(source.GetParam("DataFile"));
  closed_ = false;
  ShowPage(urlPage_);
}

// ---- TNTo1Wizard ----

TNTo1Wizard::TNTo1Wizard(std::unique_ptr<TConvertTypeOptions> convertType, TConvertSessionUIFactory& factory,
                         TSessionManager* manager)
    : TConvertWizard(std::move(convertType), factory, manager) {
  Build();
}

void TNTo1Wizard::CreateSourcePages() {
  const std::string& source = convertType_->SourceType;
  sourceSetPage_ = AddPage(source, "SourceSet");
  sourceSetPage_->OnNext = [this](TWizardDlg* page) { SourceSetNext(page); };
  // A config page is added only for the listed file kinds. Example: kind "Csv" gives five pages
  // (SourceSet, SourceFirst, target, summary, run); an unlisted kind gives four, and
  // sourceConfigPage_ stays null.
  std::string kind = TConvertTypeOptions::ItemTypeOf(source);
  static const char* const kFileKinds[] = {"Txt", "Csv", "Tsv", "Ini", "Excel", "Xml", "Json", "Rdf"};
  hasSourceConfig_ = false;
  for (const char* k : kFileKinds) hasSourceConfig_ = hasSourceConfig_ || kind == k;
  if (hasSourceConfig_) {
    sourceConfigPage_ = AddPage(source, "SourceFirst");
    sourceConfigPage_->OnNext = [this](TWizardDlg* page) { SourceConfigNext(page); };
  }
}

void TNTo1Wizard::FillSteps() {
  steps_ = TNameValueList();
  steps_.AddLine("Open Source=Open Source Set");
  if (hasSourceConfig_) steps_.AddLine("Source Config=Config Source");
  steps_.AddLine("Target=Set Target");
  steps_.AddLine("Summary=Summary");
  steps_.AddLine("Convert=Convert Data");
}

void TNTo1Wizard::BindUIPackages() {
  // Assumes the source area of an N-to-1 type is a TNItemSourceSetUIPackage.
  auto& area = static_cast<TNItemSourceSetUIPackage&>(package_->SourceArea());
  area.ChoicePackage().Bind(sourceSetPage_);
  if (sourceConfigPage_) area.SourcePackage().Bind(sourceConfigPage_);
  package_->DestArea().Bind(destPage_);
  package_->FieldMap().Bind(destPage_);
  package_->RowsSelect().Bind(summaryPage_);
  package_->Misc().Bind(summaryPage_);
  package_->Preview().Bind(summaryPage_);
  package_->Execute().Bind(runPage_);
}

// Runs before the configuration is created, so the controllers see SharedTarget already set.
void TNTo1Wizard::AfterSessionCreated() { session_->DestSetOptions().DestOptions().SharedTarget = true; }

void TNTo1Wizard::SourceSetNext(TWizardDlg* page) {
  auto& set = static_cast<TNItemSourceSetController&>(config_->SourceSetController());
  // The choice is saved even when the check below fails and the page stays.
  set.ChoiceController().SaveAndNotify();
  GoNext(page, [this, &set] {
    if (!set.IsInputValid()) return false;
    // Selects the set's first item before saving, so the config page and later pages work on that
    // item.
    set.SourceSetOptions()->SelectItem(0);
    set.SaveAndNotify();
    return true;
  });
}

void TNTo1Wizard::SourceConfigNext(TWizardDlg* page) {
  GoNext(page, [this] { return config_->SourceSetController().IsInputValid(); });
}

// ---- entry points ----

namespace {

template <class W>
void RunWizard(QWidget* parent, std::unique_ptr<TConvertTypeOptions> type, const std::string& sessionFile,
               const std::function<void(W&)>& prepare = nullptr) {
  try {
    // The UI factory and wizard are locals, so they live only until Exec returns; any failure in
    // building, starting or loading is logged with "Wizard: " and shown, and the parent is raised
    // again in every case.
    TConvertSessionObjectFactory* sessions = SessionObjectFactory();
    if (!sessions) throw EError("The application is not ready: no session factory.");
    TConvertSessionUIFactory ui(*sessions);
    W wizard(std::move(type), ui, AppSessionManager());
    if (sessionFile.empty())
      wizard.Start();
    else
      wizard.LoadSession(sessionFile);
    if (prepare) prepare(wizard);
    wizard.Exec();
  } catch (const std::exception& e) {
    TLog::Global().Error(std::string("Wizard: ") + e.what());
    ShowMessage(parent, QString::fromStdString(e.what()));
  }
  if (parent) {
    parent->raise();
    parent->activateWindow();
  }
}

}  // namespace

void ImportFromFile(QWidget* parent) {
  TSelectSourceFileTypeDlg ask(parent);
  ask.exec();
  // Nothing is created when the question is cancelled; the chosen store type decides whether the
  // wizard adds the URL page.
  if (!ask.Accepted()) return;
  auto type = TConvertTypeOptions::CreateFromConvertType("TxtToTable");
  type->SourceStoreType = ask.SourceFrom().toStdString();
  RunWizard<T1To1Wizard>(parent, std::move(type), std::string());
}

void ImportFromFolder(QWidget* parent) {
  RunWizard<TNTo1Wizard>(parent, TConvertTypeOptions::CreateFromConvertType("TxtSetToTable"), std::string());
}

void ImportFromSessionFile(QWidget* parent, const std::string& fileName) {
  std::unique_ptr<TConvertTypeOptions> type;
  try {
    // A type that fails to load is shown but not logged, and no wizard is created.
    type = TConvertTypeOptions::LoadFromSessionFile(fileName);
  } catch (const std::exception& e) {
    ShowMessage(parent, QString::fromStdString(e.what()));
    return;
  }
  // Types that are not N-to-1 all open in the one-file wizard.
  if (type->IsNTo1())
    RunWizard<TNTo1Wizard>(parent, std::move(type), fileName);
  else
    RunWizard<T1To1Wizard>(parent, std::move(type), fileName);
}

void ImportFromTextFile(QWidget* parent, const std::string& fileName) {
  auto type = TConvertTypeOptions::CreateFromConvertType("TxtToTable");
  // "File" keeps the URL page out, so after Start the current page is the source page holding the
  // "edtDataFile" edit.
  type->SourceStoreType = "File";
  RunWizard<T1To1Wizard>(parent, std::move(type), std::string(), std::function<void(T1To1Wizard&)>([&](T1To1Wizard& w) {
    // Chosen as if typed into the page, so the page checks and analyses it.
    if (TWizardDlg* page = w.CurrentPage())
      if (auto* edit = page->findChild<TPathEdit*>("edtDataFile")) edit->setText(QString::fromStdString(fileName));
  }));
}

}  // namespace tabulon
