// Shared by the desktop tests: a private HOME and XDG folders, the program's
// start-up actions, database files, and answering the next modal window.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

#include "app/Startup.h"
#include "dbtarget/UniConnection.h"

namespace tabulon::uitest {

// Moves HOME and the XDG folders into a fresh temporary folder (so the recent
// lists and settings of the user stay untouched) and runs the start-up actions.
inline std::string SetUpEnvironment() {
  char tmpl[] = "/tmp/tabulon-uitest-XXXXXX";
  std::string root = ::mkdtemp(tmpl) ? tmpl : "/tmp";
  ::setenv("HOME", (root + "/home").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (root + "/home/.local/share").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (root + "/home/.config").c_str(), 1);
  ::setenv("XDG_DOCUMENTS_DIR", (root + "/home/Documents").c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  tabulon::RunStartupActions();
  return root;
}

inline void RemoveTree(const std::string& root) {
  if (root.rfind("/tmp/tabulon-uitest-", 0) == 0) std::system(("rm -rf '" + root + "'").c_str());
}

// A connection to a database file, created when missing.
inline std::unique_ptr<TUniConnection> OpenDb(const std::string& file, const std::string& password = "",
                                              bool readOnly = false) {
  auto c = std::make_unique<TUniConnection>();
  c->ProviderName = "SQLite";
  c->Database = file;
  c->Password = password;
  if (readOnly)
    c->SpecificOptions.SetValue("ReadOnly", "True");
  else
    c->SpecificOptions.SetValue("ForceCreateDatabase", "True");
  c->Connect();
  return c;
}

// Calls `act` with the next modal window that is not `except`, as soon as it shows.
inline void OnNextModal(std::function<void(QWidget*)> act, QWidget* except = nullptr) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, act, except] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || w == except || !w->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    act(w);
  });
  timer->start();
}

}  // namespace tabulon::uitest

// A test main with the private environment.
#define TABULON_UI_TEST_MAIN(TestClass)                               \
  int main(int argc, char** argv) {                                   \
    std::string root = tabulon::uitest::SetUpEnvironment();           \
    QApplication app(argc, argv);                                     \
    TestClass test;                                                   \
    int rc = QTest::qExec(&test, argc, argv);                         \
    tabulon::uitest::RemoveTree(root);                                \
    return rc;                                                        \
  }
