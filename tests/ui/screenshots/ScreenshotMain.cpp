// Renders every registered window to PNG files (see Screenshots.h).
//   tabulon_screenshots [--out DIR] [NAME...]
// Without names every window is rendered; the default folder is ./screenshots.
//   tabulon_screenshots --check-esc [NAME...]
// checks instead that each window that is a dialog closes with Esc.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPixmap>
#include <QtTest/QtTest>
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "screenshots/Screenshots.h"
#include "support/UiTest.h"

namespace tabulon::shots {

namespace {

std::map<std::string, TShotFactory>& Registry() {
  static std::map<std::string, TShotFactory> registry;
  return registry;
}

void Settle(QWidget& w) {
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::processEvents();
    QTest::qWait(20);
  }
  w.repaint();
}

bool Save(QWidget& w, const QString& path) {
  Settle(w);
  QPixmap pixmap = w.grab();
  if (pixmap.isNull() || !pixmap.save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s (%dx%d)\n", qPrintable(path), pixmap.width(), pixmap.height());
  return true;
}

}  // namespace

TShotRegistrar::TShotRegistrar(const char* name, TShotFactory factory) { Registry()[name] = std::move(factory); }

// Every dialog leaves with Esc, wherever its focus starts: shown as a user
// meets it, Esc goes to the widget that has the focus.
int CheckEscCloses(const std::vector<std::string>& names) {
  int failures = 0, checked = 0;
  for (auto& [name, factory] : Registry()) {
    if (!names.empty() && std::find(names.begin(), names.end(), name) == names.end()) continue;
    tabulon::test::TTempDir work;
    TShotContext ctx{work, uitest::WriteSalesCsv(work)};
    uitest::TDialogScript dialogs;
    dialogs.QuestionAnswer = true;
    std::unique_ptr<QWidget> w = factory(ctx);
    auto* dialog = qobject_cast<QDialog*>(w.get());  // none: not a dialog, or skipped
    if (!dialog) continue;
    dialog->show();
    dialog->activateWindow();
    if (!QTest::qWaitForWindowActive(dialog)) {
      std::fprintf(stderr, "%s: window not active\n", name.c_str());
      ++failures;
      continue;
    }
    Settle(*dialog);
    QWidget* focus = dialog->focusWidget() ? dialog->focusWidget() : dialog;
    QTest::keyClick(focus, Qt::Key_Escape);
    for (int i = 0; i < 5 && dialog->isVisible(); ++i) QTest::qWait(20);
    ++checked;
    if (dialog->isVisible()) {
      std::fprintf(stderr, "%s: Esc (focus on %s) did not close it\n", name.c_str(),
                   qPrintable(focus->objectName().isEmpty() ? QString(focus->metaObject()->className())
                                                            : focus->objectName()));
      ++failures;
    }
  }
  std::printf("%d dialogs checked, %d stayed open\n", checked, failures);
  return failures == 0 && checked > 0 ? 0 : 1;
}

int RenderAll(int argc, char** argv) {
  QString out = "screenshots";
  std::vector<std::string> names;
  bool checkEsc = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--out" && i + 1 < argc)
      out = QString::fromLocal8Bit(argv[++i]);
    else if (a == "--check-esc")
      checkEsc = true;
    else
      names.push_back(a);
  }
  if (checkEsc) return CheckEscCloses(names);
  QDir().mkpath(out);
  int failures = 0;
  for (auto& [name, factory] : Registry()) {
    if (!names.empty() && std::find(names.begin(), names.end(), name) == names.end()) continue;
    tabulon::test::TTempDir work;
    TShotContext ctx{work, uitest::WriteSalesCsv(work)};
    uitest::TDialogScript dialogs;  // a window that asks something must not block the run
    std::unique_ptr<QWidget> w;
    try {
      w = factory(ctx);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: %s\n", name.c_str(), e.what());
      ++failures;
      continue;
    }
    if (!w) {
      // A window that needs what this run lacks (the PostgreSQL test server).
      std::printf("%s: skipped\n", name.c_str());
      continue;
    }
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get())) {
      std::fprintf(stderr, "%s: window not exposed\n", name.c_str());
      ++failures;
      continue;
    }
    QString base = out + "/" + QString::fromStdString(name);
    if (!Save(*w, base + ".png")) ++failures;
    for (QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
      w->resize(size);
      if (!Save(*w, base + QString("@%1x%2.png").arg(size.width()).arg(size.height()))) ++failures;
    }
    for (const QString& m : dialogs.Messages) std::printf("  %s said: %s\n", name.c_str(), qPrintable(m));
  }
  return failures == 0 ? 0 : 1;
}

}  // namespace tabulon::shots

int main(int argc, char** argv) { return tabulon::uitest::RunUiTest(argc, argv, tabulon::shots::RenderAll); }
