/*
 * Provides the UI test harness. RunUiTest prepares the environment, defaults Qt to the offscreen
 * platform, runs the startup actions, runs the test body inside a QApplication, and finally
 * removes the test root. TDialogScript replaces the program's dialog hooks for as long as it
 * lives: it records messages, questions and prompts, and answers from queued lists. The rest are
 * input, focus and waiting helpers plus the sample CSV texts that the shots and tests use.
 */
#include "support/UiTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <clocale>
#include <cstdlib>

#include "app/Startup.h"
#include "ui/PathEdit.h"

namespace tabulon::uitest {

namespace {
// The script the hooks answer from. A script built while another lives takes over, and either
// destructor resets the hooks and clears this pointer.
TDialogScript* current = nullptr;

// An exhausted list yields an empty string rather than failing.
QString TakeFirst(QStringList& list) { return list.isEmpty() ? QString() : list.takeFirst(); }
}  // namespace

int RunUiTest(int argc, char** argv, const std::function<int(int, char**)>& exec) {
  // Returns 2 before any Qt object is created.
  if (!tabulon::test::PrepareTestEnvironment()) return 2;
  // A test without a display must not try one.
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  tabulon::RunStartupActions();
  int rc = 0;
  {
    QApplication app(argc, argv);
    // The window system sets the C locale from the environment; the core reads and
    // writes numbers with the point, as the program itself arranges.
    std::setlocale(LC_NUMERIC, "C");
    // The QApplication is destroyed at the end of this block, before the test root is removed.
    rc = exec(argc, argv);
  }
  tabulon::test::RemoveTree(tabulon::test::TestRoot());
  return rc;
}

TDialogScript::TDialogScript() {
  current = this;
  TDialogHooks hooks;
  // The hooks capture nothing and reach the script through current, so they work only while a
  // script exists.
  hooks.Message = [](QWidget*, const QString& text) { current->Messages << text; };
  hooks.Question = [](QWidget*, const QString&, const QString& text) {
    current->Questions << text;
    return current->QuestionAnswer;
  };
  hooks.InputQuery = [](QWidget*, const QString& title, const QString& prompt, QString& value) {
    // Each prompt is recorded as "title|prompt". An empty Inputs queue answers false.
    current->Prompts << title + "|" + prompt;
    if (current->Inputs.isEmpty()) return false;
    value = current->Inputs.takeFirst();
    return true;
  };
  hooks.OpenFileName = [](QWidget*, const QString&, const QString&, const QString&) {
    return TakeFirst(current->Files);
  };
  hooks.SaveFileName = [](QWidget*, const QString&, const QString&, const QString&, const QString&) {
    return TakeFirst(current->SaveFiles);
  };
  hooks.FolderName = [](QWidget*, const QString&, const QString&) { return TakeFirst(current->Folders); };
  SetDialogHooks(hooks);
}

TDialogScript::~TDialogScript() {
  ResetDialogHooks();
  current = nullptr;
}

void Click(QAbstractButton* button) {
  // QVERIFY2 records a failure and returns from Click, so a null button is never clicked.
  QVERIFY2(button, "no button");
  QTest::mouseClick(button, Qt::LeftButton);
}

void Type(QWidget* widget, const QString& text) {
  widget->setFocus(Qt::OtherFocusReason);
  QTest::keyClicks(widget, text);
}

void Retype(QWidget* widget, const QString& text) {
  widget->setFocus(Qt::OtherFocusReason);
  // Ctrl+A selects the current text so typing replaces it. For empty text, Delete clears the
  // selection.
  QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
  if (text.isEmpty())
    QTest::keyClick(widget, Qt::Key_Delete);
  else
    QTest::keyClicks(widget, text);
}

QWidget* Focused(QWidget* window) {
  QWidget* w = QApplication::focusWidget();
  // Returns the focus widget only if it is the window itself or lies inside it. Otherwise returns
  // nullptr.
  return (w && window->isAncestorOf(w)) || w == window ? w : nullptr;
}

QString FocusName(QWidget* window) {
  QWidget* w = Focused(window);
  if (!w) return "(none)";
  // A child of a TPathEdit is named as "pathName.childName". Other widgets climb past parents with
  // no name or with Qt's internal "qt_" names.
  if (auto* path = qobject_cast<TPathEdit*>(w->parentWidget())) return path->objectName() + "." + w->objectName();
  while (w && (w->objectName().isEmpty() || w->objectName().startsWith("qt_"))) w = w->parentWidget();
  return w ? w->objectName() : "(none)";
}

QStringList TabWalk(QWidget* window, QWidget* start, int steps) {
  start->setFocus(Qt::TabFocusReason);
  // The list holds steps + 1 names, starting with the widget that had focus at the start.
  QStringList seen{FocusName(window)};
  for (int i = 0; i < steps; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    seen << FocusName(window);
  }
  return seen;
}

bool WaitUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  // The condition is checked before any wait, so one that already holds returns true at once.
  // Otherwise the loop returns false once more than ms have passed.
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QTest::qWait(5);
  }
  return true;
}

// Rows are kept with "|" between fields. Each value is quoted if it holds d or a quote, and put
// then turns every "|" into d. With d = ';' only the Milano product is quoted. With ',' the
// amounts such as "89,90" and "Kaffeebohnen, 1 kg" are quoted as well.
std::string SalesCsvText(char d, bool withHeader) {
  const char* rows[] = {
      "1001|Café Rößli|Zürich|2024-01-15|1 250,50|Espresso-Maschine \"Milano\"",
      "1002|Åsa Lindqvist AB|Göteborg|2024-02-03|89,90|Kaffeebohnen, 1 kg",
      "1003|Boulangerie Éclair|Genève|2024-02-29|412,00|Croissants (Großhandel)",
      "1004|Müller & Söhne|München|2024-03-11|15 999,99|Röstanlage",
      "1005|Crème de la Crème|Lyon|2024-03-30|7,25|Macarons",
      "1006|Ølhallen|København|2024-04-18|1 023,40|Bryggeri-udstyr",
      "1007|Ñandú Café|Sevilla|2024-05-02|310,00|Tazas de cerámica",
      "1008|Kaffee Zeit|Wien|2024-05-27|64,80|Filterpapier",
  };
  std::string out;
  std::string sep(1, d);
  auto put = [&](const std::string& line) {
    std::string l;
    for (char c : line) {
      if (c == '|')
        l += sep;
      else
        l += c;
    }
    out += l + "\r\n";
  };
  if (withHeader) put("OrderID|CustomerName|City|OrderDate|Amount|Product");
  for (const char* r : rows) {
    std::string row = r;
    // A value holding the separator or a quote is quoted, as exporting programs do.
    std::string fixed;
    size_t start = 0;
    while (true) {
      size_t bar = row.find('|', start);
      std::string v = row.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
      bool quote = v.find(d) != std::string::npos || v.find('"') != std::string::npos;
      if (quote) {
        std::string q = "\"";
        for (char c : v) q += c == '"' ? std::string("\"\"") : std::string(1, c);
        v = q + "\"";
      }
      fixed += v;
      if (bar == std::string::npos) break;
      fixed += "|";
      start = bar + 1;
    }
    put(fixed);
  }
  return out;
}

std::string WriteSalesCsv(const tabulon::test::TTempDir& dir, const std::string& name) {
  // Writes the three mark bytes, then the text separated by ';'.
  return dir.Write(name, "\xEF\xBB\xBF" + SalesCsvText(';'));
}

std::string OrdersCsvText(int rows) {
  std::string text = "\xEF\xBB\xBF"
         "OrderID;Customer;City;OrderDate;Amount;Note\n"
         "1001;Café Rößli;Zürich;15.03.2024;1250,50;Erste Bestellung\n"
         "1002;Señora Núñez;Málaga;01.04.2024;89,90;\n"
         "1003;Łódź Młyn;Kraków;29.02.2024;12,00;Schaltjahr\n"
         "1004;Øresund A/S;København;28.02.2024;-3,75;NULL\n"
         "1005;Ærø Bageri;Ærøskøbing;05.05.2024;0,99;\n"
         "1006;Crème & Brûlée;Lyon;13.06.2024;2000,00;Großauftrag\n"
         "1007;Jürgen Weiß;Köln;30.06.2024;45,10;\n"
         "1008;Ana Conceição;Lisboa;01.07.2024;7,25;\n"
         "1009;Şükrü Öztürk;İzmir;19.08.2024;310,00;\n"
         "1010;Zoë Brontë;York;24.12.2024;64,80;Weihnachten\n"
         "1011;Čapek s.r.o.;Brno;31.12.2024;zwölf;Betrag in Worten\n"
         "1012;Ørsted;Odense;02.01.2025;18,40;\n";
  // The header and the first `rows` rows.
  size_t end = 0;
  // Finds rows + 1 line ends. rows = 10 keeps the header and rows 1001 to 1010. A count past the
  // twelve rows returns the whole text, 0 returns only the header, and a negative count returns an
  // empty string.
  for (int line = 0; line <= rows; ++line) {
    end = text.find('\n', end);
    if (end == std::string::npos) return text;
    ++end;
  }
  return text.substr(0, end);
}

}  // namespace tabulon::uitest
