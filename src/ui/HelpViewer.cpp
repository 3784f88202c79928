/*
 * Finds the README to use as help and shows it, rendered from Markdown, in one top-level window
 * shared by the whole process. HelpFileName tries a path relative to the running program's
 * directory first, then a source-tree path fixed at build time, and answers the canonical path of
 * the first one that is a regular file. ShowHelp builds the window on first use or reuses the open
 * one, reloads the file on every call, and scrolls to the requested heading.
 */
#include "ui/HelpViewer.h"

#include <QAbstractTextDocumentLayout>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "core/AppGlobals.h"
#include "ui/Dialogs.h"

namespace tabulon {

QString HelpFileName() {
  QStringList candidates;
  // The program path from the command line comes first; the stored program path is used only when
  // that one is empty.
  const std::string& program = CommandLineProgram().empty() ? AppProgramPath() : CommandLineProgram();
  if (!program.empty()) {
    QDir bin = QFileInfo(QString::fromStdString(program)).absoluteDir();
    candidates << bin.filePath("../share/doc/tabulon/README.md");
  }
#ifdef TABULON_SOURCE_DIR
  candidates << QStringLiteral(TABULON_SOURCE_DIR "/README.md");
#endif
  for (const QString& c : candidates)
    if (QFileInfo(c).isFile()) return QFileInfo(c).canonicalFilePath();
  return QString();
}

void ShowHelp(QWidget* parent, const QString& heading) {
  QString file = HelpFileName();
  if (file.isEmpty()) {
    ShowMessage(parent, QObject::tr("The help (README.md) is not installed; it comes with the package in "
                                    "/usr/share/doc/tabulon/."));
    return;
  }
  // WA_DeleteOnClose deletes the window when it is closed, and the QPointer then reads null, so
  // the next call builds a new window instead of touching a deleted one.
  static QPointer<QDialog> window;
  QTextBrowser* browser = nullptr;
  if (!window) {
    window = new QDialog(nullptr, Qt::Window);
    window->setObjectName("HelpViewer");
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QObject::tr("Tabulon Help"));
    browser = new QTextBrowser(window);
    browser->setObjectName("HelpText");
    browser->setOpenExternalLinks(false);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
    window->resize(900, 700);
  } else {
    browser = window->findChild<QTextBrowser*>("HelpText");
  }
  QFile f(file);
  if (f.open(QIODevice::ReadOnly)) browser->setMarkdown(QString::fromUtf8(f.readAll()));
  // Stays 0 when no heading block reads exactly `heading` after trimming, so the view opens at the
  // top.
  int top = 0;
  for (QTextBlock b = browser->document()->begin(); b.isValid(); b = b.next()) {
    if (b.blockFormat().headingLevel() > 0 && b.text().trimmed() == heading) {
      top = static_cast<int>(browser->document()->documentLayout()->blockBoundingRect(b).top());
      break;
    }
  }
  window->show();
  window->raise();
  browser->verticalScrollBar()->setValue(top);
}

}  // namespace tabulon
