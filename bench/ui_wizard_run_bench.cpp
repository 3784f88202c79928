// The same 1,000,000-row session run through the wizard's run page (offscreen,
// from Next on the summary page to the end of the run, progress shown) and
// through the command line (the `tabulon` executable beside this program), into
// an emptied table of the same database file each time.
//   build/bench_ui_wizard_run_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "DesktopBenchMain.h"
#include "app/GranarySessionObjectFactory.h"
#include "app/Startup.h"
#include "core/AppGlobals.h"
#include "dbtarget/DBObjectFactory.h"
#include "dbtarget/UniConnection.h"
#include "session/ConvertSession.h"
#include "session/ConvertTypeOptions.h"
#include "session/SessionManager.h"
#include "ui/ConvertSessionUIFactory.h"
#include "ui/ConvertWizard.h"
#include "ui/OutputDlg.h"
#include "ui/SummaryDlg.h"

namespace tabulon {

namespace {

// Paths of the four scratch files one benchmark run uses: the CSV source, the SQLite database, the
// session file and the log.
struct TFiles {
  std::string Csv, Db, Session, Log;
};

// Builds the files once per process; an empty Csv means "not built yet", and later calls return
// the same paths. Row 1 comes out as "1;Müller 1;Zürich;2.2.2024;1,1", with comma decimals and
// unpadded day and month.
const TFiles& Files() {
  static TFiles f;
  if (!f.Csv.empty()) return f;
  f.Csv = Scratch() + "/orders.csv";
  f.Db = Scratch() + "/orders.db";
  f.Session = Scratch() + "/orders.ldr";
  f.Log = Scratch() + "/orders.log";
  std::ofstream out(f.Csv, std::ios::binary);
  out << "id;customer;city;ordered;amount\n";
  for (int i = 1; i <= 1000000; ++i)
    out << i << ";Müller " << (i % 997) << ";Zürich;" << (1 + i % 28) << "." << (1 + i % 12) << ".2024;"
        << (i % 5000) << "," << (i % 100) << "\n";
  out.close();
  TDBObjectFactory db("Sqlite");
  db.Connection().Database = f.Db;
  db.Connection().SpecificOptions.SetValue("ForceCreateDatabase", "True");
  db.Connection().Connect();
  // The table is created only here, on the first call, so both benchmarks load into the same table
  // of the same file.
  db.Connection().ExecSQL("create table orders (id integer, customer text, city text, ordered datetime, amount real)");
  std::ofstream s(f.Session, std::ios::binary);
  // Each DestFields entry is name#type#format#, and entries are joined by '|'. Only the ordered
  // column carries a date format.
  s << "[Load]\nConvertType=TxtToTable\nSourceType=Txt\nDestType=Table\nSourceFile=" << f.Csv
    << "\nSourceDelimiter=;\nSourceHeader=-1\nDestTable=orders\nLoadType=1\nLogFile=" << f.Log
    << "\nDestFields=id#integer##|customer#text##|city#text##|ordered#datetime#dd.mm.yyyy#|amount#real##\n";
  return f;
}

// One SQLite connection is opened and installed as the destination factory for every iteration. It
// is reset to null at the end because db is local and is destroyed on return.
void Wizard(benchmark::State& state) {
  const TFiles& f = Files();
  TDBObjectFactory db("Sqlite");
  db.Connection().Database = f.Db;
  db.Connection().Connect();
  SetDestDBObjectFactory(&db);
  TGranarySessionObjectFactory factory;
  factory.BuildRegistries();
  TConvertSessionUIFactory ui(factory);
  TSessionManager manager(nullptr);
  for (auto _ : state) {
    // Building the wizard and loading the session are untimed, so each iteration times only the
    // click on Next and the run it starts.
    state.PauseTiming();
    T1To1Wizard w(TConvertTypeOptions::CreateFromConvertType("TxtToTable"), ui, &manager);
    w.LoadSession(f.Session);
    state.ResumeTiming();
    w.SummaryPage()->NextButton()->click();
    state.PauseTiming();
    // The check assumes the click returns only after the run has ended; if the page still reports
    // converting, the iteration is marked as an error.
    if (w.RunPage()->Converting()) state.SkipWithError("the run did not end");
    state.ResumeTiming();
  }
  SetDestDBObjectFactory(nullptr);
}

void CommandLine(benchmark::State& state) {
  const TFiles& f = Files();
  // The executable is found beside this program through /proc/self/exe, which works on Linux only.
  std::string exe = std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/tabulon";
  // Paths are single-quoted for the shell and all output is discarded, so a nonzero exit status is
  // the only failure signal.
  std::string cmd = "'" + exe + "' session='" + f.Session + "' sqlite_database='" + f.Db + "' logfile='" + f.Log +
                    "' >/dev/null 2>&1";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("tabulon failed");
}

// Real time is measured because the work runs through the event loop or a child process; each
// benchmark runs three iterations.
BENCHMARK(Wizard)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(CommandLine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace tabulon

int main(int argc, char** argv) { return tabulon::RunDesktopBenchmarks(argc, argv); }
