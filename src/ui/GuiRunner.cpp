#include "ui/GuiRunner.h"

#include <QApplication>
#include <QMessageBox>

#include <clocale>
#include <cstdio>
#include <vector>

#include "app/Granary.h"
#include "core/AppGlobals.h"
#include "dbtarget/DBLogon.h"
#include "dbtarget/DBObjectFactory.h"
#include "engine/MessagePump.h"
#include "platform/Display.h"
#include "platform/Errors.h"
#include "session/SessionManager.h"
#include "ui/CreateTableDlg.h"
#include "ui/LogonBatchFileCreateDlg.h"
#include "ui/MainForm.h"
#include "ui/SqliteLogonForm.h"
#include "ui/SessionSaveDlg.h"

namespace tabulon {

namespace {

// Exceptions escaping an event handler reach the application's handler instead of
// ending the process.
class TTabulonApplication : public QApplication {
 public:
  TTabulonApplication(int& argc, char** argv, TGranary& app) : QApplication(argc, argv), app_(app) {}

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
      app_.HandleException(e.what());
    } catch (...) {
      app_.HandleException("Unknown error");
    }
    return false;
  }

 private:
  TGranary& app_;
};

void ShowErrorWindow(TGranary& app, const std::string& text) {
  QMessageBox box(QMessageBox::Critical, QObject::tr("Error"), QString::fromStdString(text), QMessageBox::Ok,
                  QApplication::activeWindow());
  box.setObjectName("ErrorReport");
  box.setDetailedText(QString::fromStdString(app.GetSystemInfo()));
  box.exec();
}

std::string& OpenFileSlot() {
  static std::string file;
  return file;
}

}  // namespace

void SetDesktopOpenFile(const std::string& file) { OpenFileSlot() = file; }

int RunDesktop(TGranary& app) {
  // The window system's own start-up aborts the process when it finds no display.
  if (!DisplayAvailable()) {
    std::fputs("tabulon: no display to open the desktop window; run 'tabulon --help' for the command line\n", stderr);
    return 2;
  }
  // The window system keeps pointers to argc and argv for its whole life.
  static std::vector<std::string> args;
  static std::vector<char*> argv;
  static int argc = 0;
  args.assign(1, TApp::ProgramPath().empty() ? std::string("tabulon") : TApp::ProgramPath());
  argv.clear();
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  argc = static_cast<int>(args.size());

  TTabulonApplication qapp(argc, argv.data(), app);
  // The window system sets the C locale from the environment; numbers written and
  // read by the C library must keep the point as decimal separator.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName("Tabulon");
  // Empty on purpose: the window system adds the display name to every window
  // title, and the captions name the program already ("Tabulon", "Logon -
  // Tabulon"); a stopping run sets it for the time it winds down.
  QApplication::setApplicationDisplayName(QString(""));
  TApp::SetErrorReporter([&app](const std::string& text) { ShowErrorWindow(app, text); });
  // Long runs (imports, scripts) let the window repaint and take Stop clicks.
  SetMessagePump([] { QCoreApplication::processEvents(); });
  InstallCreateTableDialog();
  InstallLogonDialog();
  RegisterBatchFileDialog();
  if (TSessionManager* manager = AppSessionManager()) InstallSessionDialogs(*manager);

  TMainForm form;
  form.SetOpenOnShow(QString::fromStdString(OpenFileSlot()));
  form.show();
  int code = QApplication::exec();
  // The application objects outlive this function; widgets they own must go while
  // the window system still exists.
  for (TDBObjectFactory* f : {SourceDBObjectFactory(), DestDBObjectFactory()})
    if (f) f->Logon().ReleaseLogonForm();
  SetMessagePump(nullptr);
  TApp::SetErrorReporter(nullptr);
  return code;
}

void InstallDesktop() { TGranary::SetGuiRunner(RunDesktop); }

}  // namespace tabulon
