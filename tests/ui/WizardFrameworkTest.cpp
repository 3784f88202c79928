// The wizard framework on its own: silencing events, the controller tree's load,
// save, check and change walks, packages finding controls by name, the factory's
// choices and errors, and the page frame's navigation.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest/QtTest>

#include "app/GranarySessionObjectFactory.h"
#include "log/Log.h"
#include "log/MemoryLogAppender.h"
#include "session/ConvertSession.h"
#include "session/ConvertTypeOptions.h"
#include "support/UiTest.h"
#include "ui/ConvertSessionUIFactory.h"
#include "ui/FolderChoiceUI.h"
#include "ui/OpenTxtDlg.h"
#include "ui/PathEdit.h"
#include "ui/TxtSourceUI.h"
#include "ui/WizardDlg.h"

using namespace tabulon;

namespace {

// A record that counts its refreshes.
class TCountingModel : public TDataConvertModel {
 public:
  // Save and load do nothing and SameAs always reports equal, so the only behaviour the tests
  // observe is the value a controller writes and how many times Refresh is called.
  std::string Value;
  int Refreshes = 0;
  void SaveToFile(const std::string&, const std::string&) override {}
  void LoadFromFile(const std::string&, const std::string&) override {}
  bool SameAs(const TDataConvertModel&) const override { return true; }
  void Refresh() override { ++Refreshes; }
};

// Bind looks up the line edit named "edtValue" on the given form; the forms built by MakeForm name
// their edit that way.
class TEditPackage : public TPartUIPackage {
 public:
  // Bind must run before a TEditView is built over this package, because the view registers an
  // event on the edit it finds here.
  void Bind(QWidget* form) override {
    edit = FindControl<QLineEdit>(form, "edtValue");
    bound_ = true;
  }
  QLineEdit* edit = nullptr;
};

class TEditView : public TDataConvertView {
 public:
  // Registers the edit's OnChange under the key "<objectName>.OnChange" and forwards it to
  // DoChange, so a typed change reaches the view's OnChange listener.
  explicit TEditView(TEditPackage& p) {
    RegisterEvent(p.edit, "OnChange", [this](TObject* sender) { DoChange(sender); });
  }
  // Lets a test make the view refuse validation; the walk in treeWalksInOrderAndChangesGoUp shows
  // the view is asked before its controller's CheckInput.
  bool Valid = true;
  bool Validate() override { return Valid; }
};

// A leaf controller over one line edit; logs what runs, in order.
class TEditController : public TDataConvertController {
 public:
  // The log is not owned; it must outlive the controller, and every controller in a tree shares
  // one log so the order of calls across parent and children can be compared.
  explicit TEditController(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
  // The package cast only works once InitUI has been given a TEditPackage.
  void CreateView() override { SetView(std::make_unique<TEditView>(*PackageAs<TEditPackage>())); }
  void SaveOptions() override {
    log_->push_back("save " + name_);
    // When the options are not a TCountingModel, OptionsAs yields null and nothing is stored.
    if (auto* m = OptionsAs<TCountingModel>(Options())) m->Value = PackageAs<TEditPackage>()->edit->text().toStdString();
  }
  void LoadOptions() override {
    log_->push_back("load " + name_);
    // The silencer keeps setText from raising OnChange while loading; the test checks that a full
    // load is never heard by the top listener.
    TEventsSilencer silence(View());
    if (auto* m = OptionsAs<TCountingModel>(Options())) PackageAs<TEditPackage>()->edit->setText(QString::fromStdString(m->Value));
  }
  // Returns the Check flag, so a test can end the input check at this child.
  bool CheckInput() override {
    log_->push_back("check " + name_);
    return Check;
  }
  bool Check = true;

 private:
  std::vector<std::string>* log_;
  std::string name_;
};

// A parent with two children, the way the source controllers are built.
class TParentController : public TDataConvertController {
 public:
  // Each child's OnChange is pointed at the parent's change handler, so a change in a child makes
  // the parent save and refresh before the top listener hears it.
  explicit TParentController(std::vector<std::string>* log) : a(log, "a"), b(log, "b"), log_(log) {
    a.OnChange = ViewChangedHandler();
    b.OnChange = ViewChangedHandler();
    AddSubController(&a);
    AddSubController(&b);
  }
  // Child a shares the parent's package and child b takes `second`, which must be set before
  // InitUI is called.
  void InitUIForSubControllers() override {
    a.InitUI(UIPackage());
    b.InitUI(second);
  }
  void SaveOptions() override { log_->push_back("save parent"); }
  void LoadOptions() override { log_->push_back("load parent"); }
  TEditController a, b;
  TEditPackage* second = nullptr;

 private:
  std::vector<std::string>* log_;
};

// Adds a sub-controller but keeps the inherited InitUIForSubControllers, so InitUI throws an error
// that names this class.
class TChildrenWithoutInit : public TDataConvertController {
 public:
  TChildrenWithoutInit() { AddSubController(&child); }
  TDataConvertController child;
};

// The edit is parented to the form and is deleted with it; the caller owns the returned form.
QWidget* MakeForm(const char* formName, const char* editName) {
  auto* form = new QWidget;
  form->setObjectName(formName);
  auto* edit = new QLineEdit(form);
  edit->setObjectName(editName);
  return form;
}

}  // namespace

class WizardFrameworkTest : public QObject {
  Q_OBJECT

 private slots:
  void eventMapKeepsFirstOfSameKey();
  void disabledEventsRaiseNothing();
  void treeWalksInOrderAndChangesGoUp();
  void changeWithoutListenerDoesNotRefresh();
  void childrenNeedTheirOwnInit();
  void packagesReportMissingOrWrongControls();
  void formMapperLogsAndRaises();
  void factoryChoosesByShapeAndReportsBadTypes();
  void frameNavigatesWithGateBackAndCloseAll();
};

// The map keeps all three entries although two share a key, and Get returns the first one added
// for that key; an unknown key yields an empty handler.
void WizardFrameworkTest::eventMapKeepsFirstOfSameKey() {
  TNotifyEventMap map;
  int which = 0;
  map.Add("edt.OnChange", [&](TObject*) { which = 1; });
  map.Add("edt.OnChange", [&](TObject*) { which = 2; });
  map.Add("chk.OnClick", [&](TObject*) { which = 3; });
  QCOMPARE(map.Count(), size_t{3});
  map.Get("edt.OnChange")(nullptr);
  QCOMPARE(which, 1);
  map.Get("chk.OnClick")(nullptr);
  QCOMPARE(which, 3);
  QVERIFY(!map.Get("missing"));
}

void WizardFrameworkTest::disabledEventsRaiseNothing() {
  std::unique_ptr<QWidget> form(MakeForm("Form", "edtValue"));
  auto* check = new QCheckBox(form.get());
  check->setObjectName("chkFlag");
  TEditPackage p;
  p.Bind(form.get());
  TEditView view(p);
  int clicks = 0, changes = 0;
  view.OnChange = [&](TObject*) { ++changes; };
  view.RegisterEvent(check, "OnClick", [&](TObject*) { ++clicks; });
  // Keys take the form "<objectName>.<event>", listed in the order they were registered.
  QCOMPARE(view.RegisteredEvents(), (std::vector<std::string>{"edtValue.OnChange", "chkFlag.OnClick"}));

  view.DisableEvents();
  view.DisableEvents();  // nested: the inner pair must not restore early
  QVERIFY(view.EventsDisabled());
  // While events are off, the event map holds both registrations; once the last disable has been
  // matched by an enable, it is empty again.
  QCOMPARE(view.EventMap().Count(), size_t{2});
  p.edit->setText("loaded");
  check->setChecked(true);
  view.EnableEvents();
  // After one EnableEvents of two, events stay off, so this setText is still unheard.
  p.edit->setText("still loading");
  QCOMPARE(changes, 0);
  view.EnableEvents();
  QVERIFY(!view.EventsDisabled());
  QCOMPARE(view.EventMap().Count(), size_t{0});

  // The form must be shown for the simulated typing and clicking to reach the widgets.
  form->show();
  uitest::Type(p.edit, "x");
  uitest::Click(check);
  // The earlier setText calls made while events were off count for nothing: exactly one change and
  // one click arrive.
  QCOMPARE(changes, 1);
  QCOMPARE(clicks, 1);
}

void WizardFrameworkTest::treeWalksInOrderAndChangesGoUp() {
  std::unique_ptr<QWidget> form(MakeForm("Form", "edtValue"));
  std::unique_ptr<QWidget> form2(MakeForm("Form2", "edtValue"));
  TEditPackage p1, p2;
  p1.Bind(form.get());
  p2.Bind(form2.get());
  std::vector<std::string> log;
  TCountingModel top, ma, mb;
  mb.Value = "stored";
  TParentController parent(&log);
  parent.second = &p2;
  parent.SetOptions(&top);
  parent.a.SetOptions(&ma);
  parent.b.SetOptions(&mb);
  parent.InitUI(&p1);
  int heard = 0;
  parent.OnChange = [&](TObject*) { ++heard; };

  parent.LoadSessionOptions();
  // Loading runs the parent first and then its children in the order they were added; saving runs
  // in the reverse direction, children first.
  QCOMPARE(log, (std::vector<std::string>{"load parent", "load a", "load b"}));
  QCOMPARE(p2.edit->text(), QString("stored"));
  QCOMPARE(heard, 0);  // loading raised nothing
  log.clear();
  parent.SaveSessionOptions();
  QCOMPARE(log, (std::vector<std::string>{"save a", "save b", "save parent"}));

  // The user types in the second child: it saves, its parent saves and refreshes, the top hears once.
  log.clear();
  form2->show();
  // Appending "!" to the loaded "stored" gives "stored!" in b's model through b's SaveOptions; the
  // parent then saves, and both b's model and the top model refresh once.
  uitest::Type(p2.edit, "!");
  QCOMPARE(mb.Value, std::string("stored!"));
  QCOMPARE(log, (std::vector<std::string>{"save b", "save parent"}));
  QCOMPARE(mb.Refreshes, 1);
  QCOMPARE(top.Refreshes, 1);
  QCOMPARE(heard, 1);

  // The first false ends the walk.
  log.clear();
  parent.a.Check = false;
  // Child a's check fails first, so b is never checked.
  QVERIFY(!parent.IsInputValid());
  QCOMPARE(log, (std::vector<std::string>{"check a"}));
  parent.a.Check = true;
  // With b's view refusing, b's own CheckInput is never logged, which shows the view is validated
  // before the controller's check.
  static_cast<TEditView*>(parent.b.View())->Valid = false;
  log.clear();
  QVERIFY(!parent.IsInputValid());
  QCOMPARE(log, (std::vector<std::string>{"check a"}));  // b's view refused before its own check
  static_cast<TEditView*>(parent.b.View())->Valid = true;
  QVERIFY(parent.IsInputValid());

  // SaveAndNotify: everything saved, then the listener told.
  log.clear();
  // Saving follows the same order as SaveSessionOptions, and only afterwards is the listener
  // called, taking heard from 1 to 2.
  parent.SaveAndNotify();
  QCOMPARE(log, (std::vector<std::string>{"save a", "save b", "save parent"}));
  QCOMPARE(heard, 2);
}

void WizardFrameworkTest::changeWithoutListenerDoesNotRefresh() {
  TCountingModel m;
  TDataConvertController c;
  c.SetOptions(&m);
  // Without an OnChange listener, DoChange leaves the model unrefreshed; once a listener is set,
  // one call refreshes once and notifies once.
  c.DoChange(nullptr);
  QCOMPARE(m.Refreshes, 0);
  int heard = 0;
  c.OnChange = [&](TObject*) { ++heard; };
  c.DoChange(nullptr);
  QCOMPARE(m.Refreshes, 1);
  QCOMPARE(heard, 1);
}

void WizardFrameworkTest::childrenNeedTheirOwnInit() {
  TChildrenWithoutInit c;
  TPartUIPackage p;
  try {
    c.InitUI(&p);
    QFAIL("no error");
  } catch (const std::exception& e) {
    QCOMPARE(QString(e.what()), QString("Should inherited InitUIForSubControllers for TChildrenWithoutInit"));
  }
  // A package of the wrong class.
  TTxtParseController parse;
  try {
    // TTxtParseController requires a TTxtParseUIPackage; the error names both the expected class
    // and the actual one.
    parse.InitUI(&p);
    QFAIL("no error");
  } catch (const std::exception& e) {
    QCOMPARE(QString(e.what()), QString("Cast Error: TUIPackage to TTxtParseUIPackage, Real type: TPartUIPackage"));
  }
}

void WizardFrameworkTest::packagesReportMissingOrWrongControls() {
  TOpenTxtDlg page;
  // With one control removed, a strict Bind fails and names the control and the form's object
  // name.
  delete page.findChild<QWidget*>("cbbQuote");
  TTxtParseUIPackage parse;
  try {
    parse.Bind(&page);
    QFAIL("no error");
  } catch (const std::exception& e) {
    QCOMPARE(QString(e.what()), QString("Can not find 'cbbQuote' in 'OpenTxtDlg'"));
  }
  // A control of the wrong class.
  TOpenFolderDlg folder;
  // The original label is renamed first so the search by name finds the push button and the cast
  // to QLabel fails.
  folder.findChild<QWidget*>("lblFileCount")->setObjectName("old");
  (new QPushButton(&folder))->setObjectName("lblFileCount");
  TFolderChoiceUIPackage choice;
  try {
    choice.Bind(&folder);
    QFAIL("no error");
  } catch (const std::exception& e) {
    QCOMPARE(QString(e.what()), QString("Cast Error: QWidget to QLabel, Real type: QPushButton"));
  }
  // The tolerant binding of the file choice takes what is there.
  TOpenTxtDlg first;
  delete first.findChild<QWidget*>("lblFileSize");
  TTxtFileChoiceUIPackage file;
  // Unlike Bind, BindTolerant leaves a missing control null instead of throwing, and the data file
  // edit is found disabled.
  file.BindTolerant(&first);
  QVERIFY(file.edtDataFile && !file.edtDataFile->isEnabled());
  QVERIFY(!file.lblFileSize);
  QVERIFY(file.lblDataFile);
}

void WizardFrameworkTest::formMapperLogsAndRaises() {
  class TFailing : public TDataConvertController {
   public:
    void LoadOptions() override { throw EError("disk gone"); }
  };
  // The appender lives on the stack, so it is removed from the global log before the test returns.
  TMemoryLogAppender appender;
  TLog::Global().AddAppender(&appender);
  TFailing failing;
  TConvertSessionFormMapper mapper;
  mapper.Add(&failing);
  try {
    // The mapper logs the class, the method and the original message, then raises its own general
    // error.
    mapper.LoadSessionOptions();
    QFAIL("no error");
  } catch (const std::exception& e) {
    QCOMPARE(QString(e.what()), QString("Can not load session"));
  }
  TLog::Global().RemoveAppender(&appender);
  QVERIFY(appender.GetText().find("Class: TFailing.LoadSessionOptions, disk gone") != std::string::npos);
}

void WizardFrameworkTest::factoryChoosesByShapeAndReportsBadTypes() {
  TGranarySessionObjectFactory factory;
  // Registries must be built before the UI factory can look up any classes.
  factory.BuildRegistries();
  TConvertSessionUIFactory ui(factory);
  auto one = TConvertTypeOptions::CreateFromConvertType("TxtToTable");
  auto many = TConvertTypeOptions::CreateFromConvertType("TxtSetToTable");
  // Single-item convert types get the plain packages and controllers, while "Set" types get the
  // N-item ones; the item map for a set is the null controller.
  QCOMPARE(QString::fromStdString(ui.NewSourceAreaUIPackage(*one)->ClassName()), QString("TTxtSourceUIPackage"));
  QCOMPARE(QString::fromStdString(ui.NewSourceAreaUIPackage(*many)->ClassName()), QString("TNItemSourceSetUIPackage"));
  QCOMPARE(QString::fromStdString(ui.NewSourceSetController(*one)->ClassName()), QString("T1ItemSourceSetController"));
  QCOMPARE(QString::fromStdString(ui.NewSourceSetController(*many)->ClassName()), QString("TNItemSourceSetController"));
  QCOMPARE(QString::fromStdString(ui.NewExecuteUIPackage(*one)->ClassName()), QString("TConvertExecuteUIPackage"));
  QCOMPARE(QString::fromStdString(ui.NewExecuteUIPackage(*many)->ClassName()), QString("TNItemConvertExecuteUIPackage"));
  QCOMPARE(QString::fromStdString(ui.NewExcuteController(*many)->ClassName()),
           QString("TNItemConvertSessionExecuteController"));
  QCOMPARE(QString::fromStdString(ui.NewDestSetController(*one)->ClassName()), QString("T1ItemDestSetController"));
  QCOMPARE(QString::fromStdString(ui.NewItemMapController(*many)->ClassName()), QString("TNullItemMapController"));
  QCOMPARE(QString::fromStdString(ui.NewFieldMapController(*one)->ClassName()), QString("TTableFieldMapController"));
  QCOMPARE(QString::fromStdString(ui.NewPreviewController(*one)->ClassName()), QString("TGridPreviewController"));
  // "Csv" is looked up as "Txt".
  QCOMPARE(QString::fromStdString(ui.NewSourceController("Csv")->ClassName()), QString("TTxtSourceController"));

  // No source area package exists for a Table source; the error lists the parsed convert type
  // fields, with SourceStoreType empty.
  auto odd = TConvertTypeOptions::CreateFromConvertType("TableToTxtSet");
  try {
    ui.NewSourceAreaUIPackage(*odd);
    QFAIL("no error");
  } catch (const std::exception& e) {
    QCOMPARE(QString(e.what()), QString("TConvertSessionObjectFactory.NewSourceAreaUIPackage Error ConvertTypeOptions: "
                                        "ConvertType: TableToTxtSet, SourceType: Table, DestType: TxtSet, "
                                        "SourceStoreType: "));
  }
  auto xml = TConvertTypeOptions::CreateFromConvertType("TxtToXml");
  try {
    ui.NewFieldMapController(*xml);
    QFAIL("no error");
  } catch (const std::exception& e) {
    QVERIFY(QString(e.what()).startsWith("TConvertSessionObjectFactory.NewFieldMapController Error ConvertTypeOptions: "));
  }
  try {
    ui.NewSourceController("Xml");
    QFAIL("no error");
  } catch (const std::exception& e) {
    QCOMPARE(QString(e.what()), QString("TConvertSessionObjectFactory.GetSourceTypeClass Result Empty Error "
                                        "SourceType/ClassType: Xml/SourceController"));
  }
  QVERIFY(dynamic_cast<TOpenTxtDlg*>(ui.CreatePage("TxtSet", "SourceFirst").get()));
  auto folder = ui.CreatePage("TxtSet", "SourceSet");
  // The folder page offers five file filters, with "*.txt" preselected, and hides its back button.
  auto* filter = folder->findChild<QComboBox*>("cbbFilter");
  QCOMPARE(filter->count(), 5);
  QCOMPARE(filter->currentText(), QString("*.txt"));
  QVERIFY(folder->BackButton()->isHidden());
  try {
    // A single Txt item has no SourceSet page, so the item type and page type pair is rejected.
    ui.CreatePage("Txt", "SourceSet");
    QFAIL("no error");
  } catch (const std::exception& e) {
    QCOMPARE(QString(e.what()), QString("Error ItemType/DlgType: Txt/SourceSet"));
  }
}

void WizardFrameworkTest::frameNavigatesWithGateBackAndCloseAll() {
  TWizardDlg first, second, third;
  TWizardPages pages;
  pages.Add(&first);
  pages.Add(&second);
  pages.Add(&third);
  TNameValueList steps;
  steps.AddLine("Source=Open Source");
  steps.AddLine("Target=Set Target");
  steps.AddLine("Summary=Summary");
  // Each page's title is taken from the name of its step line; every page's step image knows all
  // three captions and its own zero-based position.
  pages.Wire(steps);
  QCOMPARE(first.windowTitle(), QString("Source"));
  QCOMPARE(second.windowTitle(), QString("Target"));
  QCOMPARE(second.WizardImage()->Current(), 1);
  QCOMPARE(second.WizardImage()->Count(), 3);
  QCOMPARE(second.WizardImage()->Caption(2), QString("Summary"));
  QVERIFY(first.BackButton()->isHidden());
  QVERIFY(!second.BackButton()->isHidden());
  QVERIFY(second.NextButton()->isDefault());
  QVERIFY(second.WizardImage()->focusPolicy() == Qt::NoFocus);

  bool allowed = false;
  int asked = 0;
  // Only the first two pages get a next handler, and each passes a gate that counts how often it
  // is asked and allows the move only when `allowed` is set.
  for (TWizardDlg* p : {&first, &second})
    p->OnNext = [&](TWizardDlg* page) {
      pages.GoNext(page, [&] {
        ++asked;
        return allowed;
      });
    };
  first.show();
  uitest::Click(first.NextButton());
  QCOMPARE(asked, 1);
  // A refused gate leaves the current page shown and the next one hidden.
  QVERIFY(first.isVisible() && !second.isVisible());  // the check refused: nothing moves
  allowed = true;
  uitest::Click(first.NextButton());
  QVERIFY(!first.isVisible() && second.isVisible());
  uitest::Click(second.BackButton());
  QVERIFY(first.isVisible() && !second.isVisible());
  uitest::Click(first.NextButton());
  uitest::Click(second.NextButton());
  QVERIFY(third.isVisible());
  // Cancel on any page closes them all.
  uitest::Click(third.CancelButton());
  QVERIFY(!first.isVisible() && !second.isVisible() && !third.isVisible());
}

// Generates main, which moves HOME and XDG to a private folder, runs the slots, and removes that
// folder; the moc include is needed because the Q_OBJECT class is declared in this .cpp file.
TABULON_UI_TEST_MAIN(WizardFrameworkTest)
#include "WizardFrameworkTest.moc"
