/*
 * Runs the program from its command line: the arguments become name=value parameters, a log file
 * appender is attached, the databases are logged on to, then SQL scripts, a workspace of sessions
 * or a single session run, and a summary ends with the exit status. TCmdLineProcessor carries the
 * general flow, Execute calling Init, Process, SettleLog and ReportSummary in turn, and keeps the
 * outcome flags that the exit status comes from; TDBConvertCmdLineProcessor supplies the parameter
 * names, the logon and the run steps. TConvertSessionCmdHandler runs one loaded session with a
 * stop-signal pump and a terminal progress line. The log is held until it is known that the log
 * file is not one of the run's own files, then released or dropped by SettleLog.
 */
#include "cmdline/CmdLineProcessor.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "core/AppGlobals.h"
#include "core/DBTypeUtil.h"
#include "dbtarget/DBLogon.h"
#include "dbtarget/DBObjectFactory.h"
#include "dbtarget/DBWriteExecutor.h"
#include "dbtarget/UniSqlExecutor.h"
#include "engine/ConvertSessionExecutor.h"
#include "engine/MessagePump.h"
#include "engine/ResumeRun.h"
#include "log/FileLogAppender.h"
#include "log/Log.h"
#include "platform/FileUtil.h"
#include "platform/IniFile.h"
#include "platform/MyIniFile.h"
#include "platform/StopSignals.h"
#include "platform/Tick.h"
#include "platform/Utf8.h"
#include "session/ConvertSession.h"
#include "session/ConvertSessionObjectFactory.h"
#include "textsource/TxtReader.h"

namespace tabulon {

// ---- TCmdConsole --------------------------------------------------------------

TCmdConsole::TCmdConsole() : terminal_(::isatty(2) == 1) {}

// Draws only when standard error was a terminal at construction; "\r\033[K" returns to column 0
// and erases the line, so each call overwrites the previous one.
void TCmdConsole::Progress(const std::string& text) {
  if (!terminal_) return;
  std::fprintf(stderr, "\r\033[K%s", text.c_str());
  std::fflush(stderr);
  drawn_ = true;
}

// Nothing is written unless a progress line was drawn, so output to a file or pipe gets no escape
// codes.
void TCmdConsole::ClearProgress() {
  if (!drawn_) return;
  std::fputs("\r\033[K", stderr);
  drawn_ = false;
}

void TCmdConsole::Line(const std::string& text) {
  // Erasing first keeps a message from sharing a line with the progress text.
  ClearProgress();
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

namespace {

// Line breaks of a message become "; ", so that it stays one line.
std::string OneLine(const std::string& text) {
  // Worked case: "a\r\nb\n" gives "a; b"; a CRLF counts as one break, a leading or trailing break
  // adds no separator, and "a\n\nb" gives "a; ; b".
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      if (!out.empty() && i + 1 < text.size()) out += "; ";
      continue;
    }
    out += c;
  }
  return out;
}

// The whole text when it holds no line break.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

// Outside a transaction, where the setting takes effect.
void SetForeignKeys(TUniConnection& connection, bool on) {
  // A server checks foreign keys always; the switch is SQLite's.
  if (!connection.Connected() || connection.ServerSession()) return;
  connection.ExecSQL(on ? "PRAGMA foreign_keys=ON" : "PRAGMA foreign_keys=OFF");
}

const char* const kSeeHelp = " (see 'tabulon --help')";

// Optimal string alignment distance: a swapped pair of letters counts once.
size_t EditDistance(const std::string& a, const std::string& b) {
  // d[i][j] is the distance between the first i characters of a and the first j of b; for "qiuet"
  // against "quiet" the transposition rule makes d[3][3] = d[1][1] + 1 = 1, so the whole distance
  // is 1.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

}  // namespace

void TCmdConsole::Error(const std::string& text) { Line("tabulon: " + OneLine(text)); }

std::string NearestName(const std::string& name, const std::vector<std::string>& known) {
  // Comparison ignores ASCII case; with equal distances the earlier name in the list wins, because
  // only a strictly smaller one replaces it.
  std::string lower = AsciiLower(name);
  std::string best;
  size_t bestDistance = SIZE_MAX;
  for (const auto& k : known) {
    size_t d = EditDistance(lower, AsciiLower(k));
    if (d < bestDistance) {
      bestDistance = d;
      best = k;
    }
  }
  // Short names allow one slip, longer ones up to three.
  size_t allowed = std::clamp<size_t>(best.size() / 3, 1, 3);
  // A distance of 0, a match that differs only in case, and an empty list both give no suggestion.
  return bestDistance > 0 && bestDistance <= allowed ? best : std::string();
}

std::string ItemSummary(const TItemResult& r) {
  auto rows = [](int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  // A failed item shows only its error, on one line; any other item starts with its row count, as
  // "a.csv → t: 1 row imported".
  std::string s = r.Source + " \u2192 " + (r.Target.empty() ? std::string("?") : r.Target) + ": ";
  if (r.State == TItemResult::irFailed) return s + "failed: " + OneLine(r.Error);
  s += rows(r.Converted, "row", "rows") + (r.Update ? " updated" : " imported");
  if (r.Stopped) s += " (stopped by signal)";
  if (r.Skipped > 0) s += ", " + std::to_string(r.Skipped) + " skipped by the table's ON CONFLICT IGNORE";
  if (r.NoKey > 0) s += ", " + rows(r.NoKey, "row", "rows") + " matched no key (lines " + r.NoKeyLines + ")";
  // Rows counted as matching no key are reported on their own above, so only the remainder of
  // Rejected is shown as rejected.
  if (r.Rejected > r.NoKey) s += ", " + std::to_string(r.Rejected - r.NoKey) + " rejected";
  if (r.Rejected > 0 && !r.Notes.BadFile.empty()) s += " (rejected rows in " + r.Notes.BadFile + ")";
  if (r.NotSaved > 0) s += ", " + std::to_string(r.NotSaved) + " not saved";
  if (r.Notes.ErrorLimit > 0) {
    s += ", stopped after " + rows(r.Notes.RejectedAtLimit, "rejected row", "rejected rows") + " (error limit " +
         std::to_string(r.Notes.ErrorLimit) + ")";
    const int64_t from = r.Notes.FirstUnreadLine, to = r.Notes.LastLine;
    if (from > 0 && to > from)
      s += ": lines " + std::to_string(from) + " to " + std::to_string(to) + " were not read";
    else if (from > 0)
      s += ": line " + std::to_string(from) + " was not read";
  }
  for (const auto& k : r.Notes.KeptDates)
    s += ", " + k.Field + ": " + rows(k.Count, "value", "values") + " matched no date layout, stored as written (first \"" +
         k.First + "\")";
  const TReadNotes& read = r.Notes.Read;
  if (read.ExtraValueRows > 0) s += ", " + rows(read.ExtraValueRows, "row", "rows") + " with extra values dropped";
  if (read.PaddedRows > 0) s += ", " + rows(read.PaddedRows, "short row", "short rows") + " padded";
  if (read.JoinedRecords > 0)
    s += ", " + rows(read.JoinedRecords, "record was", "records were") + " joined from several lines, first at line " +
         std::to_string(read.FirstJoinedLine);
  if (read.UnclosedQuoteLine > 0)
    s += ", " + TTxtReader::UnclosedQuoteText(read.UnclosedQuoteLine, read.UnclosedQuoteLines);
  if (read.CutCharacter) s += ", the file ends inside a character; the last value was cut";
  if (!r.Error.empty()) s += ", ended early: " + FirstLine(r.Error);
  return s + ", " + ElapsedText(r.Elapsed);
}

// ---- TCmdLineProcessor ------------------------------------------------------

TCmdLineProcessor::TCmdLineProcessor(std::vector<std::string> args) : args_(std::move(args)) {}

TCmdLineProcessor::~TCmdLineProcessor() {
  // The appender belongs to this object and is freed with it, while the named logger comes from
  // TLog, so the logger must drop its pointer first.
  if (logger_ && appender_) logger_->RemoveAppender(appender_.get());
}

// Blanks around a value are ignored, so callers test for an empty result.
std::string TCmdLineProcessor::Param(const std::string& name) const { return Trim(params_.Value(name)); }

bool TCmdLineProcessor::Init() {
  if (args_.empty()) return false;
  // Arguments are read first because the log file name and the quiet flag come from them.
  argumentsOk_ = ReadArguments();
  logFile_ = Param("logfile");
  std::string quiet = Param("quiet");
  // Any value except empty or "0" turns quiet on: "quiet=1" and "quiet=yes" both do.
  quiet_ = !quiet.empty() && quiet != "0";
  appender_ = std::make_unique<TFileLogAppender>(logFile_);
  appender_->Level = llInfo;
  logger_ = &TLog::GetLogger("cmdline");
  logger_->AddAppender(appender_.get());
  // Holding starts before the argument notes are logged, so they wait in the buffer until
  // SettleLog decides whether the file may be written.
  HoldLog();
  for (const auto& note : argNotes_) {
    logger_->Log(note.fatal ? llError : llWarn, note.text);
    console_.Error(note.text + SeeHelp());
  }
  return true;
}

// Each argument is a name=value parameter (accepted even after "--"), -q/--quiet, another dash
// option (fatal), a .ldr/.ldm session file, or anything else (fatal). An unknown parameter name is
// only a warning and is still stored.
bool TCmdLineProcessor::ReadArguments() {
  static const std::vector<std::string> options = {"--help", "--version", "--quiet", "--open", "-h", "-q"};
  std::vector<std::string> known = KnownNames();
  bool ok = true;
  auto note = [&](const std::string& text, bool fatal) {
    argNotes_.push_back({text, fatal});
    if (fatal) ok = false;
  };
  bool optionsOn = true;  // until "--", the usual end of options
  for (const auto& a : args_) {
    if (optionsOn && a == "--") {
      optionsOn = false;
      continue;
    }
    if (a.find('=') != std::string::npos) {
      params_.AddLine(a);
      // The name is taken back from the list after adding, so it is split the way the parameter
      // list splits it.
      std::string name = params_.Name(params_.Count() - 1);
      if (std::none_of(known.begin(), known.end(), [&](const std::string& k) { return SameText(k, name); })) {
        std::string nearest = NearestName(name, known);
        note("unknown parameter '" + name + "'" + (nearest.empty() ? "" : " \u2014 did you mean '" + nearest + "'?"),
             false);
      }
      continue;
    }
    if (optionsOn && (a == "-q" || a == "--quiet")) {
      // The flag becomes a "quiet=1" parameter, so Init reads both forms the same way.
      params_.AddLine("quiet=1");
    } else if (optionsOn && !a.empty() && a[0] == '-') {
      std::string nearest = NearestName(a, options);
      note("unknown option '" + a + "'" + (nearest.empty() ? "" : " \u2014 did you mean '" + nearest + "'?"), true);
    } else if (std::string ext = AsciiLower(ExtractFileExt(a)); ext == ".ldr" || ext == ".ldm") {
      // The natural way to name the one session to run.
      if (!FileExists(a))
        note("session file: " + a + " not exists.", true);
      else if (params_.HasName("session"))
        note("more than one session file ('" + a + "'); list several in a workspace file", true);
      else
        params_.AddLine("session=" + a);
    } else {
      note("'" + a + "' is neither a name=value parameter nor a .ldr/.ldm session file", true);
    }
  }
  return ok;
}

// The log always gets the text; the console gets it only while echoErrors_ is set, and argument
// errors add the pointer to the help.
void TCmdLineProcessor::ReportError(const std::string& text, bool arguments) {
  logger_->Error(text);
  if (echoErrors_) console_.Error(arguments ? text + SeeHelp() : text);
}

const char* TCmdLineProcessor::SeeHelp() const { return kSeeHelp; }

bool TCmdLineProcessor::StopRequested() const { return StopSignal() != 0; }

// The summary line is kept for the end, and the last nonzero resume line wins. Errors reach the
// console at once; rejection counts do so only in quiet mode, where no summary is printed.
void TCmdLineProcessor::ItemDone(const TItemResult& r) {
  summary_.push_back(ItemSummary(r));
  if (r.ResumeLine > 0) resumeLine_ = r.ResumeLine;
  if (!r.Error.empty())
    console_.Error(r.Source + ": " + r.Error);
  else if (quiet_ && r.Rejected > 0)
    console_.Error(r.Source + ": " + std::to_string(r.Rejected) + " rows rejected" +
                   (r.Notes.BadFile.empty() ? std::string() : " (see " + r.Notes.BadFile + ")"));
}

std::vector<std::string> TCmdLineProcessor::SummaryLines() const {
  std::vector<std::string> lines = summary_;
  int signal = StopSignal();
  if (signal) lines.push_back("stopped by signal: " + std::to_string(rowsKept_) + " rows kept");
  if (resumeLine_ > 0)
    lines.push_back("stopped at line " + GroupedNumber(resumeLine_) + "; " + HowToResume());
  std::string meaning;
  switch (exitCode_) {
    case ceSuccess: meaning = "everything ran and succeeded"; break;
    case ceFailed: meaning = "ran, but an item failed or rows were rejected"; break;
    case ceNothingRan: meaning = "nothing could run"; break;
    // Any other code is a signal's exit code, set by Execute after the run.
    default: meaning = std::string("stopped by ") + StopSignalName(signal); break;
  }
  lines.push_back("exit status " + std::to_string(exitCode_) + ": " + meaning);
  return lines;
}

void TCmdLineProcessor::ReportSummary() {
  std::vector<std::string> lines = SummaryLines();
  // The log records a run; a call that had nothing to run leaves it as it was.
  if (attempted_ && !logRefused_) {
    try {
      for (const auto& line : lines) logger_->Info(line);
    } catch (const std::exception& e) {
      console_.Error(e.what());
    }
  }
  console_.ClearProgress();
  if (!quiet_) {
    for (const auto& line : lines) console_.Line(line);
  } else if (StopSignal()) {
    // In quiet mode after a signal only the line before the exit status is shown: the resume hint
    // when there is one, else the stop line.
    console_.Error(lines[lines.size() - 2]);
  }
}

void TCmdLineProcessor::HoldLog() {
  // Nothing is held when no log file is named or the file has been refused.
  if (!logRefused_ && !logFile_.empty()) appender_->Hold();
}

// A conflict passed by the caller, such as a session's own log check, takes the place of
// LogFileConflict. A refusal is final: the held messages are dropped, the reason goes to the
// console and the global log, and every later call answers false.
bool TCmdLineProcessor::SettleLog(const std::string& conflict) {
  if (logRefused_) return false;
  std::string reason = conflict.empty() ? LogFileConflict() : conflict;
  if (reason.empty()) {
    appender_->Release();
    return true;
  }
  logRefused_ = true;
  appender_->Drop();
  console_.Error(reason);
  TLog::Global().Error(reason);
  return false;
}

bool TCmdLineProcessor::Execute() {
  if (args_.empty()) return false;
  InstallStopSignals();  // before the first message: standard error may be a broken pipe
  if (!Init()) {
    RemoveStopSignals();
    return false;
  }
  bool result = false;
  try {
    if (argumentsOk_)
      result = Process();
    else
      Outcome(ceNothingRan);
  } catch (const std::exception& e) {
    // Reporting writes to the log and can throw itself; the console still gets the message then.
    try {
      ReportError(e.what());
    } catch (const std::exception&) {
      console_.Error(e.what());
    }
    Outcome(anythingRan_ ? ceFailed : ceNothingRan);
  }
  // A log still held, for example after an exception before Process settled it, is settled here so
  // its messages are written or dropped.
  if (appender_->IsHeld()) {
    try {
      SettleLog();
    } catch (const std::exception& e) {
      console_.Error(e.what());
    }
  }
  // A caught stop signal overrides the outcome code.
  if (int signal = StopSignal()) exitCode_ = StopSignalExitCode(signal);
  ReportSummary();
  RemoveStopSignals();
  return result;
}

// The flags only ever become set: success then failure gives ceFailed, nothing-ran then success
// gives ceSuccess, and nothing-ran alone stays ceNothingRan.
void TCmdLineProcessor::Outcome(TCmdExit outcome) {
  if (outcome != ceNothingRan) anythingRan_ = true;
  if (outcome != ceSuccess) anythingFailed_ = true;
  exitCode_ = !anythingRan_ ? ceNothingRan : anythingFailed_ ? ceFailed : ceSuccess;
}

// ---- TDBConvertCmdLineProcessor ----------------------------------------------

bool TDBConvertCmdLineProcessor::SessionHasSection(const std::string& section) const {
  // A session file that is missing or cannot be read counts as having no such section.
  if (SessionFile.empty() || !FileExists(SessionFile)) return false;
  try {
    return LoadIniFile(SessionFile).SectionExists(section);
  } catch (const std::exception&) {
    return false;
  }
}

// Order of precedence: any parameter starting with "pg_" means Postgres; sqlite_database or
// database means Sqlite; then the session's TargetDB DBType; otherwise Sqlite. rfind(x, 0) == 0 is
// a prefix test.
std::string TDBConvertCmdLineProcessor::TargetKind() const {
  for (size_t i = 0; i < Params().Count(); ++i)
    if (AsciiLower(Params().Name(i)).rfind("pg_", 0) == 0) return "Postgres";
  if (!Param("sqlite_database").empty() || !Param("database").empty()) return "Sqlite";
  if (SessionHasSection("TargetDB")) {
    try {
      if (NormalizeDBType(TMyIniFile(SessionFile).ReadString("TargetDB", "DBType", "")) == "Postgres")
        return "Postgres";
    } catch (const std::exception&) {
    }
  }
  return "Sqlite";
}

std::string TDBConvertCmdLineProcessor::DatabaseFile() const {
  // A server's database is no file the log could overwrite.
  if (destDB_ && NormalizeDBType(destDB_->GetDBType()) != "Sqlite") return std::string();
  // The target's database is preferred to the source's when both are named.
  for (TDBObjectFactory* f : {destDB_, sourceDB_})
    if (f && !f->Connection().Database.empty()) return f->Connection().Database;
  std::string named = Param("sqlite_database");
  if (named.empty()) named = Param("database");
  if (named.empty() && SessionHasSection("TargetDB")) {
    try {
      named = TMyIniFile(SessionFile).ReadString("TargetDB", "Database", "");
    } catch (const std::exception&) {
    }
  }
  return named;
}

std::string TDBConvertCmdLineProcessor::LogFileConflict() const {
  const std::string& log = LogFile();
  if (log.empty()) return std::string();
  struct Named {
    std::string path;
    const char* role;
  } files[] = {
      {SessionFile, "the session file"},
      {Param("workspace"), "the workspace file"},
      {Param("sql"), "the SQL script"},
      {Param("source_sql"), "the SQL script"},
      {Param("dest_sql"), "the SQL script"},
  };
  for (const auto& f : files)
    if (SameFile(log, f.path)) return "The log file \"" + log + "\" is " + f.role + "; choose another log file.";
  std::string database = DatabaseFile();
  if (!database.empty() && database != ":memory:") {
    // SQLite keeps side files next to the database, so a log named "d.db-wal" is refused when the
    // database is "d.db"; ":memory:" has no file.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
      if (SameFile(log, database + suffix))
        return "The log file \"" + log + "\" is the database \"" + database + suffix + "\"; choose another log file.";
  }
  return std::string();
}

// These names serve only the unknown-name warning and its suggestion.
std::vector<std::string> TDBConvertCmdLineProcessor::KnownNames() const {
  return {"logfile",         "quiet",           "session",        "workspace", "sql",     "source_sql", "dest_sql",
          "commit_count",    "sqlite_database", "sqlite_password", "sqlite_unicode", "database", "password",
          "foreign_keys",    "resume",          "resumable",       "pg_host",        "pg_port",  "pg_database",
          "pg_user",         "pg_password",     "pg_schema",       "pg_sslmode",     "pg_appname", "pg_uri"};
}

bool TDBConvertCmdLineProcessor::Logon() {
  if (!sourceDB_ && !destDB_) return true;
  try {
    // OnTargetKind lets the caller swap the target factory when the parameters or session ask for
    // another database type than it has.
    if (destDB_ && OnTargetKind) {
      std::string kind = TargetKind();
      if (NormalizeDBType(destDB_->GetDBType()) != kind) {
        if (TDBObjectFactory* f = OnTargetKind(kind)) destDB_ = f;
      }
    }
    bool hasDBParams = false;
    // A name holding "database" or "server", or starting with "pg_", makes the parameters the
    // logon source for both databases: "sqlite_database=x.db" counts.
    for (size_t i = 0; i < Params().Count(); ++i) {
      std::string name = AsciiLower(Params().Name(i));
      if (name.find("database") != std::string::npos || name.find("server") != std::string::npos ||
          name.rfind("pg_", 0) == 0)
        hasDBParams = true;
    }
    bool sourceResult = true;
    if (sourceDB_) {
      if (hasDBParams)
        sourceResult = sourceDB_->Logon().LogonByParams(Params());
      else if (SessionHasSection("SourceDB"))
        sourceResult = sourceDB_->Logon().LogonByIni(SessionFile, "SourceDB");
      else if (destDB_ == sourceDB_ && SessionHasSection("TargetDB"))
        sourceResult = sourceDB_->Logon().LogonByIni(SessionFile, "TargetDB");
      else {
        ReportError("Can not logon Source DB, no cmd params, no ini values.", true);
        return false;
      }
      if (!sourceResult) return false;
    }
    // A separate target logs on by itself, and its result is the answer.
    if (destDB_ && destDB_ != sourceDB_) {
      if (hasDBParams) return destDB_->Logon().LogonByParams(Params());
      if (SessionHasSection("TargetDB")) return destDB_->Logon().LogonByIni(SessionFile, "TargetDB");
      ReportError("Can not logon Target DB, no cmd params, no ini values.", true);
      return false;
    }
    return sourceResult;
  } catch (const std::exception& e) {
    ReportError(e.what());
    return false;
  }
}

bool TDBConvertCmdLineProcessor::Process() {
  SessionFile = Param("session");
  // "commit_count=N": rows per commit of this run (0: one transaction).
  if (std::string cc = Param("commit_count"); !cc.empty()) {
    int64_t n = 0;
    // Values from 0 to INT32_MAX are accepted, so the cast cannot overflow.
    if (TryParseIniInteger(cc, n) && n >= 0 && n <= INT32_MAX) {
      SetRunCommitCount(static_cast<int>(n));
    } else {
      ReportError("invalid commit_count: " + cc, true);
      Outcome(ceNothingRan);
      return false;
    }
  }
  // "resume=1": go on where the session's stopped import ended; "resumable=0":
  // no checkpoints.
  for (const auto& [name, out] : {std::pair<const char*, int*>{"resume", nullptr}, {"resumable", &Resumable}}) {
    std::string v = Param(name);
    if (v.empty()) continue;
    int64_t n = 0;
    if (!TryParseIniInteger(v, n) || n < 0 || n > 1) {
      ReportError("invalid " + std::string(name) + ": " + v + " (0 or 1)", true);
      Outcome(ceNothingRan);
      return false;
    }
    if (out)
      *out = static_cast<int>(n);
    else
      Resume = n == 1;
  }
  if (Param("workspace").empty() && SessionFile.empty() && Param("source_sql").empty() && Param("dest_sql").empty() &&
      Param("sql").empty()) {
    Console().Error(std::string("nothing to run: give session=FILE, workspace=FILE or sql=FILE") + kSeeHelp);
    // The hint has been printed once; later errors of this run go only to the log.
    echoErrors_ = false;
  }
  // Logon runs before SettleLog, whose conflict check reads the database names from the factories.
  bool logon = Logon();
  if (!SettleLog() || !logon) {
    Outcome(ceNothingRan);
    return false;
  }
  // "foreign_keys=1": the database checks foreign keys, and rows that break one
  // are rejected like rows that break any other constraint.
  if (std::string fk = Param("foreign_keys"); !fk.empty()) {
    int64_t n = 0;
    if (!TryParseIniInteger(fk, n) || n < 0 || n > 1) {
      ReportError("invalid foreign_keys: " + fk + " (0 or 1)", true);
      Outcome(ceNothingRan);
      return false;
    }
    ForeignKeys = n == 1;
    // The setting is applied to the target connection at once, before any script or session runs.
    if (destDB_) SetForeignKeys(destDB_->Connection(), ForeignKeys);
  }
  // Scripts run first, in this order, so that one can prepare the database the
  // session or workspace then fills; a failing script leaves them unrun.
  WorkspaceFile = Param("workspace");
  const bool imports = !WorkspaceFile.empty() || !SessionFile.empty();
  // The order source_sql, dest_sql, sql is fixed by this list.
  for (const auto& [param, target] : {std::pair<const char*, const char*>{"source_sql", "source"},
                                      {"dest_sql", "dest"},
                                      {"sql", "check"}}) {
    if ((SqlFile = Param(param)).empty()) continue;
    SqlTarget = target;
    if (!ExecuteSqlFile()) {
      if (imports) {
        const std::string what = !WorkspaceFile.empty() ? WorkspaceFile : SessionFile;
        ReportError(what + " is not run: the script " + SqlFile + " before it failed");
        AddSummaryLine(what + ": not run (the script before it failed)");
      }
      return logon;
    }
  }
  // A workspace wins over a session, and RunWorkspace replaces SessionFile line by line.
  if (!WorkspaceFile.empty())
    RunWorkspace();
  else if (!SessionFile.empty())
    RunSession();
  return logon;
}

void TDBConvertCmdLineProcessor::RunSession() {
  attempted_ = true;
  // attempted_ is set even when the run is skipped, so the summary still reaches the log.
  if (LogRefused() || StopRequested()) return;
  // Each session holds and settles the log on its own, so one session's log check decides about
  // its own messages.
  HoldLog();
  RunSessionHeld();
  SettleLog();
}

void TDBConvertCmdLineProcessor::RunSessionHeld() {
  if (!FileExists(SessionFile)) {
    ReportError("session file: " + SessionFile + " not exists.", true);
    AddSummaryLine(SessionFile + ": not run");
    Outcome(ceNothingRan);
    return;
  }
  Logger().Info(SessionFile);
  // A null factory or a file it does not recognise is reported as an invalid session.
  if (sessionFactory_ && sessionFactory_->IsSessionFile(SessionFile)) {
    // A session that cannot be loaded fails alone: the next session of a workspace still runs.
    try {
      TConvertSessionCmdHandler handler(*sessionFactory_);
      // Once the session has accepted the log file, the held messages are released at once; a
      // refusal becomes ELogFileRefused, caught below.
      handler.OnLogChecked = [this] {
        if (!SettleLog()) throw ELogFileRefused("log file refused");
      };
      handler.Console = &Console();
      handler.ForeignKeys = ForeignKeys;
      handler.Resume = Resume;
      handler.Resumable = Resumable;
      handler.OnItemDone = [this](const TItemResult& r) { ItemDone(r); };
      TCmdExit outcome = handler.Run(SessionFile, LogFile());
      AddRowsKept(handler.RowsKept);
      if (!handler.RunError.empty()) {
        Console().Error(handler.RunError);  // the log has it from the run
        AddSummaryLine(SessionFile + ": " + FirstLine(handler.RunError));
      }
      Outcome(outcome);
    } catch (const ELogFileRefused& e) {
      // Passing the reason makes SettleLog refuse with it instead of running its own check.
      SettleLog(e.what());
      AddSummaryLine(SessionFile + ": not run");
      Outcome(ceNothingRan);
    } catch (const ESourceError& e) {
      // The session loaded; its source failed: an item tried and failed.
      ReportError(e.what());
      AddSummaryLine(SessionFile + ": failed: " + FirstLine(e.what()));
      Outcome(ceFailed);
    } catch (const std::exception& e) {
      ReportError(e.what());
      AddSummaryLine(SessionFile + ": not run");
      Outcome(ceNothingRan);
    }
  } else {
    ReportError("invalid session file: " + SessionFile, true);
    AddSummaryLine(SessionFile + ": not run");
    Outcome(ceNothingRan);
  }
}

// One session path per line, with CRLF, CR or LF line ends; lines are not trimmed, and an empty
// line is reported as a missing session file. A stop signal ends the loop between sessions.
void TDBConvertCmdLineProcessor::RunWorkspace() {
  attempted_ = true;
  if (!FileExists(WorkspaceFile)) {
    ReportError("workspace file: " + WorkspaceFile + " not exists.", true);
    Outcome(ceNothingRan);
    return;
  }
  Logger().Info(WorkspaceFile);
  std::string text = DecodeIniBytes(ReadFileBytes(WorkspaceFile));
  size_t start = 0;
  while (start < text.size() && !StopRequested()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    SessionFile = text.substr(start, end - start);
    RunSession();
    // A CRLF pair counts as one line end instead of leaving an empty line.
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
}

bool TDBConvertCmdLineProcessor::ExecuteSqlFile() {
  attempted_ = true;
  // "source" and "dest" pick that factory; "check" (the sql parameter) prefers the source and
  // falls back to the target.
  TDBObjectFactory* factory = SqlTarget == "source" ? sourceDB_
                              : SqlTarget == "dest" ? destDB_
                                                    : (sourceDB_ ? sourceDB_ : destDB_);
  if (!factory) {
    ReportError("can not execute sql file, check your parameter sql/source_sql/dest_sql.", true);
    AddSummaryLine(SqlFile + ": not run");
    Outcome(ceNothingRan);
    return false;
  }
  bool ok = true;
  Logger().Info("start execute sql.");
  try {
    TUniSqlExecutor executor(&factory->Connection());
    std::string script = DecodeIniBytes(ReadFileBytes(SqlFile));
    // The whole script text goes to the log before it runs.
    Logger().Info(script);
    executor.Execute(script);
    AddSummaryLine(SqlFile + ": script run");
    Outcome(ceSuccess);
  } catch (const std::exception& e) {
    ReportError(std::string("exception: ") + e.what());
    AddSummaryLine(SqlFile + ": script failed");
    Outcome(ceFailed);
    ok = false;
  }
  Logger().Info("end execute sql.");
  return ok;
}

// ---- TConvertSessionCmdHandler --------------------------------------------------

namespace {

// The command line's outputer: the log file, and on a terminal a one-line progress
// indicator on standard error (rows, rate, elapsed), redrawn at most five times a second.
class TTerminalOutputer : public TLogConvertOutputer {
 public:
  // A null console, or one that is not a terminal, turns drawing off, leaving only the log.
  explicit TTerminalOutputer(TCmdConsole* console) : console_(console && console->IsTerminal() ? console : nullptr) {}
  void OnProgress() override {
    if (!console_) return;
    uint64_t now = GetTickCount();
    // 200 ms between draws is at most five per second; unsigned subtraction keeps the test right
    // as the tick count grows.
    if (now - last_ < 200) return;
    last_ = now;
    Draw();
  }
  void OnFinish() override {
    if (console_) console_->ClearProgress();
    TLogConvertOutputer::OnFinish();
  }

 private:
  void Draw() {
    double seconds = Status->Elapsed() / 1000.0;
    // At the start no time has passed, and the rate shows as 0 instead of dividing by zero.
    double rate = seconds > 0 ? static_cast<double>(Status->ConvertedRows) / seconds : 0;
    std::string total = Status->TotalRows > 0 ? " / " + std::to_string(Status->TotalRows) : "";
    char buf[160];
    // snprintf cuts the text to fit the 160-byte buffer.
    std::snprintf(buf, sizeof buf, "%lld%s rows  %.0f rows/s  %s", static_cast<long long>(Status->ConvertedRows),
                  total.c_str(), rate, ElapsedText(Status->Elapsed()).c_str());
    std::string text = buf;
    if (Status->ErrorRows > 0) text += "  " + std::to_string(Status->ErrorRows) + " rejected";
    console_->Progress(text);
  }
  TCmdConsole* console_;
  uint64_t last_ = 0;
};

// Polls the stop signal from the engine's loop (the handler itself only records it).
class TStopPump {
 public:
  explicit TStopPump(TConvertSessionExecutor& executor) {
    SetMessagePump([&executor, this] {
      if (!StopSignal()) return;
      // The executor is asked to stop once, but every poll marks the current converter stopped.
      if (!asked_) {
        asked_ = true;
        executor.Stop();
      }
      // An item that began after the stop was asked for stops as well.
      executor.Converter().Stopped = true;
    });
  }
  // Unregistering keeps the engine from calling a closure whose captured references are gone.
  ~TStopPump() { SetMessagePump(nullptr); }
  TStopPump(const TStopPump&) = delete;
  TStopPump& operator=(const TStopPump&) = delete;

 private:
  bool asked_ = false;
};

}  // namespace

TCmdExit TConvertSessionCmdHandler::Run(const std::string& sessionFile, const std::string& logFile) {
  // Errors while loading reach the caller, which counts them as the session not running.
  std::unique_ptr<TConvertSession> session = factory_.LoadSession(sessionFile);
  return Run(*session, sessionFile, logFile);
}

TCmdExit TConvertSessionCmdHandler::Run(TConvertSession& session, const std::string& sessionFile,
                                        const std::string& logFile) {
  try {
    // Turning a refusal into ELogFileRefused lets the caller tell it apart from other failures.
    session.CheckLogFile(logFile);
  } catch (const std::exception& e) {
    throw ELogFileRefused(e.what());
  }
  if (OnLogChecked) OnLogChecked();
  // The run's own files, the session, the log and the SQLite database with its side files, are
  // handed to ExcludeSources.
  std::vector<std::string> own = {sessionFile, logFile};
  if (TDBObjectFactory* db = DestDBObjectFactory(); db && !db->Connection().Database.empty())
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) own.push_back(db->Connection().Database + suffix);
  session.ExcludeSources(own);
  // "ForeignKeys=1" in the session: foreign keys are checked for its run alone.
  TDBObjectFactory* target = DestDBObjectFactory();
  bool foreignKeys = false;
  try {
    // A session file that cannot be read counts as ForeignKeys off.
    if (!sessionFile.empty()) foreignKeys = TMyIniFile(sessionFile).ReadBool("Load", "ForeignKeys", false);
  } catch (const std::exception&) {
  }
  struct TForeignKeys {
    TDBObjectFactory* target;
    bool set;
    bool after;
    ~TForeignKeys() {
      try {
        if (set && target) SetForeignKeys(target->Connection(), after);
      } catch (const std::exception&) {
      }
    }
  } restore{target, foreignKeys && !ForeignKeys, ForeignKeys};
  if (restore.set && target) SetForeignKeys(target->Connection(), true);
  auto outputer = std::make_unique<TTerminalOutputer>(Console);
  outputer->FileName = logFile;
  std::unique_ptr<TConvertSessionExecutor> executor = factory_.NewExecutor(sessionFile);
  SetCurrentConvertType(&session.ConvertTypeOptions());
  executor->SetSession(&session);
  executor->SetOutputer(outputer.get());
  bool resumable = true;
  try {
    resumable = TMyIniFile(sessionFile).ReadBool("Load", "Resumable", true);
  } catch (const std::exception&) {
  }
  // A negative Resumable defers to the session's Load/Resumable (true when absent); 0 or 1
  // overrides it.
  executor->ResumeRun.Resumable = Resumable >= 0 ? Resumable == 1 : resumable;
  executor->ResumeRun.Resume = Resume;
  TConvertSessionExecutor* running = executor.get();
  executor->OnItemDone = [this, running](const TItemResult& r) {
    if (Console) Console->ClearProgress();
    if (OnItemDone) OnItemDone(r);
    // Items too small to reach the loop's poll must not let the next ones start.
    if (StopSignal() && !running->Stopped) running->Stop();
  };
  bool ok;
  {
    TStopPump pump(*executor);
    ok = executor->Execute();
  }
  SetCurrentConvertType(nullptr);
  RowsKept = executor->TotalConverted();
  RunError = executor->RunError();
  // A run the executor refused counts as nothing ran.
  if (executor->Refused()) return ceNothingRan;
  // A session that ran is never "nothing ran", even when its only item failed.
  if (ok && executor->FailedItems().empty() && !executor->AfterConvertFailed()) return ceSuccess;
  return ceFailed;
}

}  // namespace tabulon
