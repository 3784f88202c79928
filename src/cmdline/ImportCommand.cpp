/*
 * Implements the import command: it turns the parsed arguments into a text-to-table conversion
 * session and then runs it, or shows what it would do without writing anything. ReadArguments
 * fills options_ and positional_, which every later step reads. Process then calls the steps in a
 * fixed order: ResolveSources, CheckTarget, ChooseTable, Logon, SettleLog, BuildSession (which
 * runs DetectLayout, then MapOntoNewTable or MapOntoTable, then ApplyMode), SaveSession, creation
 * of a new SQLite file, and finally DryRun or RunImport. Each step relies on members set by
 * earlier ones, such as files_, folder_, target_, table_, columnNames_ and session_. A refused
 * step goes through Refuse, which records ceNothingRan and returns false so the chain stops.
 */
#include "cmdline/ImportCommand.h"

#include <glob.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "core/AppGlobals.h"
#include "core/FieldType.h"
#include "dbtarget/DBDictionary.h"
#include "dbtarget/DBLogon.h"
#include "dbtarget/DBObjectFactory.h"
#include "dbtarget/DBTableStruct.h"
#include "dbtarget/DBWriteExecutor.h"
#include "dbtarget/LogonOption.h"
#include "dbtarget/TableCreateHelper.h"
#include "dbtarget/TableCreator.h"
#include "dbtarget/TableDestOptions.h"
#include "dbtarget/UniConnection.h"
#include "dbtarget/UniQuery.h"
#include "engine/ConvertSessionExecutor.h"
#include "log/Log.h"
#include "platform/FileUtil.h"
#include "platform/IniFile.h"
#include "platform/Uri.h"
#include "platform/Utf8.h"
#include "session/ConvertSession.h"
#include "session/ConvertSessionObjectFactory.h"
#include "textsource/CharsetUtil.h"
#include "textsource/Decompress.h"
#include "textsource/FieldTypeSampling.h"
#include "textsource/FolderChoiceOptions.h"
#include "textsource/LayoutProposal.h"
#include "textsource/SourceSetOptions.h"
#include "textsource/TxtParseUtil.h"
#include "textsource/TxtReadParser.h"
#include "textsource/TxtReader.h"
#include "textsource/TxtSourceOptions.h"

namespace tabulon {

// The help text of the command. Parsing is driven by kOptions, not by this text, so a change to
// one has to be made in the other by hand.
const char* const kImportUsage =
    "Usage: tabulon import SOURCE... TARGET [options]\n"
    "\n"
    "Loads delimited text into a table of the SQLite database TARGET (created when\n"
    "it does not exist) or of the PostgreSQL database a postgresql:// URI names.\n"
    "SOURCE is a file (also .gz, .zst, .xz, .bz2), several files of one folder, a\n"
    "folder (every file its --filter takes), a quoted pattern such as 'in/*.csv',\n"
    "or - for standard input (with --table); several sources go into one table.\n"
    "What is not given is detected from the file. A table\n"
    "that does not exist is created with the field types read from the whole file;\n"
    "an existing one is filled by column names.\n"
    "\n"
    "Options:\n"
    "  -t, --table NAME        the table (default: the file's name as an identifier)\n"
    "      --schema NAME       the PostgreSQL schema of the table\n"
    "  -m, --mode MODE         append (default), replace, update or upsert\n"
    "  -k, --key COL[,COL]     the key of update and upsert\n"
    "      --pk COL[,COL]      a new table's primary key\n"
    "  -e, --encoding NAME     auto, utf-8, ansi, utf-16le or utf-16be\n"
    "  -d, --delimiter CHAR    the separator: a character, tab or whitespace\n"
    "      --quote CHAR        the quote character, or none\n"
    "      --header            the first line names the columns\n"
    "      --no-header         the first line is data\n"
    "      --skip N            skip N lines before the header (or the data)\n"
    "      --multiline         records may go on over line ends\n"
    "      --no-multiline      every line is a record\n"
    "      --null [COL=]TEXT   the text standing for NULL (in COL, else everywhere)\n"
    "      --date-format [COL=]LAYOUT  the date layout of COL or of all (dd.mm.yyyy)\n"
    "  -c, --columns COL[=NAME],...  only these columns (names or numbers), renamed\n"
    "      --type COL=TYPE     a new table's type for COL instead of the proposed one\n"
    "      --by-position       fill an existing table by position, not by name\n"
    "      --filter MASK       the files of a folder source to take (such as *.csv)\n"
    "  -r, --recursive         also the files of a folder source's sub-folders\n"
    "      --file-name-column  each file's name as a last column, FileName\n"
    "      --commit N          rows per commit (default 1000; 0: one transaction)\n"
    "      --max-errors N      stop once more than N rows were rejected (0: never)\n"
    "  -l, --log FILE          append the run's log to FILE\n"
    "  -n, --dry-run           show the layout, table, first 10 rows; write nothing\n"
    "  -s, --save-session FILE also save it as a session (.ldr; .ldm: several files)\n"
    "      --resume            go on where this import, stopped, ended\n"
    "  -q, --quiet             no summary at the end (errors are still printed)\n"
    "  -h, --help              this text\n"
    "\n"
    "Exit status: 0 everything imported; 1 an item failed or rows were rejected;\n"
    "2 nothing could start (bad options, no such source, columns matching no field).\n"
    "See also: man tabulon.\n";

namespace {

// One accepted option: its long name, its one-letter short form, whether it takes a value, and
// whether repeated uses pile up in order instead of the last one winning.
struct TOptionSpec {
  const char* name;
  // 0 means there is no short form, and FindOption then matches only the long name.
  char shortName;
  bool value;
  // Only --null, --date-format and --type are repeatable; every other option keeps only its last
  // occurrence.
  bool repeatable;
};

// The option table. FindOption searches it in order, and ReadArguments also takes its long names
// as the candidates for "did you mean" suggestions.
const TOptionSpec kOptions[] = {
    {"--table", 't', true, false},
    {"--schema", 0, true, false},
    {"--mode", 'm', true, false},
    {"--key", 'k', true, false},
    {"--pk", 0, true, false},
    {"--encoding", 'e', true, false},
    {"--delimiter", 'd', true, false},
    {"--quote", 0, true, false},
    {"--header", 0, false, false},
    {"--no-header", 0, false, false},
    {"--skip", 0, true, false},
    {"--multiline", 0, false, false},
    {"--no-multiline", 0, false, false},
    {"--null", 0, true, true},
    {"--date-format", 0, true, true},
    {"--columns", 'c', true, false},
    {"--type", 0, true, true},
    {"--by-position", 0, false, false},
    {"--filter", 0, true, false},
    {"--recursive", 'r', false, false},
    {"--file-name-column", 0, false, false},
    {"--commit", 0, true, false},
    {"--max-errors", 0, true, false},
    {"--log", 'l', true, false},
    {"--dry-run", 'n', false, false},
    {"--resume", 0, false, false},
    {"--save-session", 's', true, false},
    {"--quiet", 'q', false, false},
};

// Matches the exact long name, or a two-character "-x" against shortName. Clustered short flags
// such as "-nq" match nothing and are reported as unknown options.
const TOptionSpec* FindOption(const std::string& name) {
  for (const auto& o : kOptions)
    if (name == o.name || (o.shortName && name.size() == 2 && name[0] == '-' && name[1] == o.shortName)) return &o;
  return nullptr;
}

// Accepts 1 to 18 decimal digits and nothing else, so std::stoll cannot overflow or throw. "007"
// gives 7, while "-1", "+3", " 5" and "" are all refused.
bool ReadCount(const std::string& text, int64_t& n) {
  if (text.empty() || text.size() > 18) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  n = std::stoll(text);
  return true;
}

// The documented encoding names, and the ones people type.
std::string EncodingOf(const std::string& text) {
  // Compared trimmed and lower-cased. An unknown name returns an empty string, which ReadArguments
  // treats as invalid. "utf-16" on its own means the little-endian form.
  const std::string t = AsciiLower(Trim(text));
  if (t == "auto" || t == "auto detect") return "Auto Detect";
  if (t == "utf-8" || t == "utf8") return "UTF-8";
  if (t == "ansi") return "Ansi";
  if (t == "utf-16" || t == "utf-16le" || t == "utf16le" || t == "unicode") return "Unicode";
  if (t == "utf-16be" || t == "utf16be" || t == "unicode big endian") return "Unicode Big Endian";
  return std::string();
}

// Names such as tab, comma or pipe are compared lower-cased, but a literal tab character is
// checked against the original text. Any other value must be exactly one code point, multi-byte
// ones included. CR and LF are refused because they end records. "whitespace" and "space" both
// give a single space.
bool DelimiterOf(const std::string& text, char32_t& d) {
  const std::string t = AsciiLower(text);
  if (t == "tab" || t == "\\t" || text == "\t") return d = U'\t', true;
  if (t == "whitespace" || t == "space") return d = U' ', true;
  if (t == "comma") return d = U',', true;
  if (t == "semicolon") return d = U';', true;
  if (t == "pipe") return d = U'|', true;
  if (Utf8Length(text) != 1) return false;
  size_t pos = 0;
  d = NextCodePoint(text, pos);
  return d != U'\r' && d != U'\n';
}

// An empty value or "none" gives 0, meaning no quote character; ShownChar prints 0 as "none".
// Otherwise the value follows the same one-code-point rule as DelimiterOf.
bool QuoteOf(const std::string& text, char32_t& q) {
  if (text.empty() || AsciiLower(text) == "none") return q = 0, true;
  if (Utf8Length(text) != 1) return false;
  size_t pos = 0;
  q = NextCodePoint(text, pos);
  return q != U'\r' && q != U'\n';
}

// Trims every part and drops the empty ones. "a,,b " gives {"a","b"}, and "" gives an empty list,
// which callers treat as naming nothing.
std::vector<std::string> SplitList(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t p = text.find(separator, start);
    std::string part = Trim(text.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (!part.empty()) parts.push_back(part);
    if (p == std::string::npos) return parts;
    start = p + 1;
  }
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// A message of several lines on one line.
std::string OneLineText(const std::string& text) {
  // CR, LF and CRLF each count as one line end. "; " is added only between text already written
  // and more text, so leading and trailing line ends vanish. "a\nb\n" becomes "a; b", but "a\n\nb"
  // becomes "a; ; b".
  std::string out;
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

// {"x","y"} becomes "x", "y", each name in double quotes, for listing names in messages.
std::string JoinQuoted(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + Quoted(n);
  return out;
}

// An exact match wins over a case-insensitive one. With names {"id","ID"}, "ID" gives 1. -1 means
// neither loop found the name.
int IndexOfName(const std::vector<std::string>& names, const std::string& name) {
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int>(i);
  for (size_t i = 0; i < names.size(); ++i)
    if (SameText(names[i], name)) return static_cast<int>(i);
  return -1;
}

// Only '*' and '?' count as wildcards here; a name with just brackets is looked up as a plain
// file.
bool HasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// Used in the dry run's layout line. A double quote is shown inside single quotes, because Quoted
// would wrap it in more double quotes.
std::string ShownChar(char32_t c) {
  if (c == 0) return "none";
  if (c == U'\t') return "tab";
  if (c == U' ') return "whitespace";
  return c == U'"' ? "'\"'" : Quoted(DelimiterToText(c));
}

// The source's column names as the import reads them.
std::vector<std::string> ReadColumnNames(const TTxtParseOptions& parse, const std::string& file) {
  // Works on a copy, so the caller's options keep their own FileName. Exceptions from Open are not
  // caught here; DetectLayout and MapOntoNewTable catch them.
  TTxtParseOptions p = parse;
  p.FileName = file;
  TTxtReader reader;
  p.ConfigReader(reader);
  reader.Open();
  std::vector<std::string> names = reader.ColumnNames();
  reader.Close();
  return names;
}

// Reads a copy of the options pointed at this file and samples up to SampleRecordLimit(file)
// records. If sampling yields nothing, the result is an empty vector, which the caller pads to the
// column count.
std::vector<TColumnProposal> ProposalsOf(const TTxtParseOptions& parse, const std::string& file) {
  TTxtParseOptions p = parse;
  p.FileName = file;
  TTxtReader reader;
  p.ConfigReader(reader);
  auto proposals = SampleFieldTypes(reader, SampleRecordLimit(file));
  return proposals ? *proposals : std::vector<TColumnProposal>();
}

}  // namespace

// Merges by column position, the index into a. Columns of b beyond a's length are ignored. A "no
// values" proposal never overrides, and it is replaced by any real one. Equal type and date layout
// are kept. Two number types widen to ftFloat. Any other disagreement, including one type with two
// date layouts (unless the type counts as a number type), falls back to ftString with no date
// layout.
std::vector<TColumnProposal> MergeProposals(const std::vector<TColumnProposal>& a,
                                            const std::vector<TColumnProposal>& b) {
  std::vector<TColumnProposal> out = a;
  for (size_t i = 0; i < out.size() && i < b.size(); ++i) {
    TColumnProposal& o = out[i];
    const TColumnProposal& n = b[i];
    if (n.Reason == "no values") continue;  // a file without rows says nothing
    if (o.Reason == "no values") {
      o = n;
      continue;
    }
    if (o.Type == n.Type && o.DateFormat == n.DateFormat) continue;
    const bool numbers = IsNumberFieldType(o.Type) && IsNumberFieldType(n.Type);
    if (numbers) {
      o.Type = ftFloat;
      o.Reason = "the files hold whole and decimal numbers";
    } else {
      o.Type = ftString;
      o.DateFormat.clear();
      o.Reason = "the files hold different kinds of values";
    }
  }
  return out;
}

// ---- TImportCmdLineProcessor -------------------------------------------------

TImportCmdLineProcessor::TImportCmdLineProcessor(std::vector<std::string> args)
    : TDBConvertCmdLineProcessor(std::move(args)) {}

TImportCmdLineProcessor::~TImportCmdLineProcessor() = default;

const char* TImportCmdLineProcessor::SeeHelp() const { return " (see 'tabulon import --help')"; }

// Returns the last value given, or "" when the option is absent. A present option with an empty
// value also returns "".
std::string TImportCmdLineProcessor::Option(const std::string& name) const {
  auto it = options_.find(name);
  return it == options_.end() || it->second.empty() ? std::string() : it->second.back();
}

// All values in the order given. The static empty vector lets the returned reference outlive the
// call for an absent option.
const std::vector<std::string>& TImportCmdLineProcessor::Values(const std::string& name) const {
  static const std::vector<std::string> none;
  auto it = options_.find(name);
  return it == options_.end() ? none : it->second;
}

// Errors are collected through NoteArgument and parsing goes on, so every mistake in one command
// line is reported together; ok then decides the result. Flags are stored as "1". For
// non-repeatable options the last occurrence replaces earlier ones.
bool TImportCmdLineProcessor::ReadArguments() {
  bool ok = true;
  auto fatal = [&](const std::string& text) {
    NoteArgument(text, true);
    ok = false;
  };
  std::vector<std::string> names;
  for (const auto& o : kOptions) names.push_back(o.name);
  const std::vector<std::string>& args = Arguments();
  bool optionsOn = true;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i];
    // After "--", every argument is positional, even one starting with '-'.
    if (optionsOn && a == "--") {
      optionsOn = false;
      continue;
    }
    // A lone "-" is shorter than two characters, so it stays positional; it stands for standard
    // input.
    if (!optionsOn || a.size() < 2 || a[0] != '-') {
      positional_.push_back(a);
      continue;
    }
    std::string value;
    bool inlineValue = false;
    // "--name=value" is split only for long options. "-t=x" is looked up whole and reported as
    // unknown.
    if (size_t eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = a.substr(eq + 1);
      a = a.substr(0, eq);
      inlineValue = true;
    }
    const TOptionSpec* spec = FindOption(a);
    if (!spec) {
      std::string nearest = NearestName(a, names);
      fatal("unknown option '" + a + "'" + (nearest.empty() ? "" : " \u2014 did you mean '" + nearest + "'?"));
      continue;
    }
    // The next argument is taken as it stands, even if it starts with '-'. "--delimiter -"
    // therefore gives '-' as the delimiter.
    if (spec->value && !inlineValue) {
      if (i + 1 >= args.size()) {
        fatal(std::string(spec->name) + " needs a value");
        continue;
      }
      value = args[++i];
    } else if (!spec->value && inlineValue) {
      fatal(std::string(spec->name) + " takes no value");
      continue;
    }
    auto& list = options_[spec->name];
    if (!spec->repeatable) list.clear();
    list.push_back(spec->value ? value : "1");
  }
  // What can be checked without the files.
  int64_t n = 0;
  // --skip and --commit must also stay below INT32_MAX, because DetectLayout narrows StartRow to
  // int32 and Process passes the commit count as an int. --max-errors keeps the full int64 range.
  for (const char* name : {"--skip", "--commit", "--max-errors"})
    if (Has(name) && (!ReadCount(Option(name), n) || (std::string(name) != "--max-errors" && n >= INT32_MAX)))
      fatal(std::string(name) + " needs a whole number of 0 or more, not '" + Option(name) + "'");
  if (Has("--mode") && TDestTableOptions::LoadTypeIndex(Option("--mode")) < 0)
    fatal("--mode is append, replace, update or upsert, not '" + Option("--mode") + "'");
  if (Has("--encoding") && EncodingOf(Option("--encoding")).empty())
    fatal("--encoding is auto, utf-8, ansi, utf-16le or utf-16be, not '" + Option("--encoding") + "'");
  char32_t c = 0;
  if (Has("--delimiter") && !DelimiterOf(Option("--delimiter"), c))
    fatal("--delimiter is one character, tab or whitespace, not '" + Option("--delimiter") + "'");
  if (Has("--quote") && !QuoteOf(Option("--quote"), c))
    fatal("--quote is one character or none, not '" + Option("--quote") + "'");
  if (Has("--header") && Has("--no-header")) fatal("--header and --no-header contradict each other");
  if (Has("--multiline") && Has("--no-multiline")) fatal("--multiline and --no-multiline contradict each other");
  if (Has("--resume") && Has("--dry-run")) fatal("--dry-run writes nothing, so it has nothing to resume");
  // Checked only when no earlier error was found, so a misspelled option does not also produce a
  // "no SOURCE" message.
  if (ok && positional_.empty()) fatal("no SOURCE and no TARGET: tabulon import SOURCE... TARGET");
  // A single positional is read as a source with the target missing.
  if (ok && positional_.size() == 1) fatal("no TARGET database after the source '" + positional_[0] + "'");
  // A dry run writes nothing, so it gets no log file even when --log is given.
  if (Has("--log") && !Has("--dry-run")) AddParam("logfile=" + Option("--log"));
  if (Has("--quiet")) AddParam("quiet=1");
  return ok;
}

// Marks the run as attempted and records ceNothingRan. It always returns false so callers can
// write "return Refuse(...)".
bool TImportCmdLineProcessor::Refuse(const std::string& reason, bool arguments) {
  attempted_ = true;
  ReportError(reason, arguments);
  Outcome(ceNothingRan);
  return false;
}

// Returns a message when the log file would overwrite the target database or one of SQLite's side
// files (-journal, -wal, -shm), the saved session file, or any source in files_. Otherwise it
// returns an empty string.
std::string TImportCmdLineProcessor::LogFileConflict() const {
  const std::string& log = LogFile();
  if (log.empty()) return std::string();
  if (!target_.empty())
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
      if (SameFile(log, target_ + suffix))
        return "The log file \"" + log + "\" is the database \"" + target_ + suffix + "\"; choose another log file.";
  if (!sessionFile_.empty() && SameFile(log, sessionFile_))
    return "The log file \"" + log + "\" is the session file; choose another log file.";
  for (const auto& f : files_)
    if (SameFile(log, f))
      return "The log file \"" + log + "\" is the source file \"" + f + "\"; choose another log file.";
  return std::string();
}

bool TImportCmdLineProcessor::ResolveSources() {
  // Every positional except the last one, which CheckTarget takes as the target.
  std::vector<std::string> sources(positional_.begin(), positional_.end() - 1);
  for (const std::string& s : sources) {
    if (IsStandardInput(s)) {
      // Standard input must be the only source. It returns at once, before the sorting and the
      // --filter and --file-name-column checks further down.
      if (sources.size() > 1) return Refuse("standard input ('-') must be the only source", true);
      files_.push_back(s);
      return true;
    }
    if (DirectoryExists(s)) {
      // A folder also returns at once. The files in it are listed later by BuildSession's scanner,
      // so files_ stays empty here.
      if (sources.size() > 1) return Refuse("a folder source ('" + s + "') must be the only source", true);
      folder_ = ExpandFileName(s);
      filter_ = Option("--filter");
      return true;
    }
    if (FileExists(s)) {
      files_.push_back(ExpandFileName(s));
      continue;
    }
    if (HasWildcard(s)) {
      // A pattern the shell left alone: the files it names, in one folder.
      glob_t found{};
      // With no flags, glob returns its matches sorted. A non-zero result, such as no match,
      // leaves names empty and leads to the refusal below. Only paths FileExists accepts are kept.
      int rc = ::glob(s.c_str(), 0, nullptr, &found);
      std::vector<std::string> names;
      for (size_t i = 0; rc == 0 && i < found.gl_pathc; ++i)
        if (FileExists(found.gl_pathv[i])) names.push_back(ExpandFileName(found.gl_pathv[i]));
      ::globfree(&found);
      if (names.empty()) return Refuse("no file matches the SOURCE '" + s + "'", true);
      files_.insert(files_.end(), names.begin(), names.end());
      continue;
    }
    return Refuse("the SOURCE '" + s + "' does not exist", true);
  }
  // Sorting and then removing adjacent duplicates drops a file named twice, for example once by
  // name and once through a pattern.
  std::sort(files_.begin(), files_.end());
  files_.erase(std::unique(files_.begin(), files_.end()), files_.end());
  // Reached only for file sources, because folder and standard-input sources returned earlier.
  if (Has("--filter") || Has("--recursive")) return Refuse("--filter and --recursive go with a folder SOURCE", true);
  if (Has("--file-name-column") && files_.size() < 2)
    return Refuse("--file-name-column goes with several files or a folder", true);
  if (files_.size() > 1) {
    // Several files are a folder session over exactly those names.
    const std::string folder = ExtractFilePath(files_[0]);
    std::string filter;
    for (const auto& f : files_) {
      if (ExtractFilePath(f) != folder)
        return Refuse("several source files must lie in one folder ('" + f + "' does not lie in " + folder +
                          "); import each folder on its own",
                      true);
      const std::string name = ExtractFileName(f);
      // ';' separates the filter's names, and '*' or '?' would be read as masks, so such file
      // names cannot be listed in the filter.
      if (name.find(';') != std::string::npos || HasWildcard(name))
        return Refuse("the source file name '" + name + "' holds ';', '*' or '?'; give its folder instead", true);
      filter += (filter.empty() ? "" : ";") + name;
    }
    folder_ = folder;
    filter_ = filter;
  }
  return true;
}

bool TImportCmdLineProcessor::ChooseTable() {
  // Named, else the source's name made an identifier: a folder's own name, or
  // the first file's.
  TDBObjectFactory* db = DestDBObjectFactory();
  // Relies on CheckTarget having set the factory for a PostgreSQL target; Process calls it first.
  if (!db) return Refuse("there is no target database kind in this build");
  std::unique_ptr<TTableCreator> creator = TDBObjectFactory::CreateTableCreator(db->GetDBType());
  table_ = Trim(Option("--table"));
  if (table_.empty() && !files_.empty() && IsStandardInput(files_[0]))
    return Refuse("standard input has no name to make a table name of; give --table NAME", true);
  if (table_.empty()) {
    // A folder's trailing delimiter is removed first, so "data/in/" gives "in". A folder's name
    // keeps any extension it has.
    std::string base = files_.empty() ? ExtractFileName(ExcludeTrailingPathDelimiter(folder_)) : ExtractFileName(files_[0]);
    // orders.csv.gz is the table orders, as orders.csv is.
    if (!files_.empty() && FileCompression(files_[0]) != TCompression::None)
      for (const char* ext : {".gz", ".zst", ".xz", ".bz2"})
        if (AsciiLower(ExtractFileExt(base)) == ext) base = ChangeFileExt(base, "");
    // Together with the compression step above, this removes two extensions from a compressed
    // file: "orders.csv.gz" becomes "orders.csv" and then "orders". A plain "orders.csv" loses
    // only ".csv".
    if (!files_.empty()) base = ChangeFileExt(base, "");
    table_ = creator->NormalizeTableName(base);
    // Falls back to "imported" when normalising leaves nothing usable.
    if (Trim(table_).empty()) table_ = "imported";
  }
  // Both a given name and a derived one must pass the target kind's name check.
  if (std::string why = creator->CheckTableName(table_); !why.empty()) return Refuse("--table: " + why, true);
  return true;
}

bool TImportCmdLineProcessor::CheckTarget() {
  target_ = positional_.back();
  if (Trim(target_).empty()) return Refuse("the TARGET database name is empty", true);
  // Both URI schemes choose PostgreSQL. The URI is kept whole in target_ for logging on, and
  // targetShown_ is the form without the password, used in messages.
  if (target_.rfind("postgresql://", 0) == 0 || target_.rfind("postgres://", 0) == 0) {
    server_ = true;
    targetShown_ = UriWithoutPassword(target_);
    // OnTargetKind is an optional callback; without it, or without a PostgreSQL kind, the import
    // is refused.
    TDBObjectFactory* pg = OnTargetKind ? OnTargetKind("Postgres") : nullptr;
    if (!pg) return Refuse("this build cannot import into PostgreSQL");
    SetDestDBObjectFactory(pg);
    return true;
  }
  targetShown_ = target_;
  if (Has("--schema")) return Refuse("--schema goes with a postgresql:// TARGET", true);
  // Any other scheme is refused, and the message shows it without a password.
  if (target_.find("://") != std::string::npos)
    return Refuse("the TARGET '" + UriWithoutPassword(target_) +
                      "' is neither an SQLite database file nor a postgresql:// URI",
                  true);
  if (DirectoryExists(target_)) return Refuse("the TARGET '" + target_ + "' is a folder; name the database file", true);
  const std::string folder = ExtractFilePath(target_);
  if (!folder.empty() && !DirectoryExists(folder))
    return Refuse("the TARGET's folder '" + folder + "' does not exist", true);
  // Only explicitly named files are compared here, because a folder's files_ is still empty.
  // Folder scans leave the target out later through ExcludeSources.
  for (const auto& f : files_)
    if (SameFile(f, target_))
      return Refuse("the TARGET '" + target_ + "' is a source file; name the database last", true);
  // A missing target ending in .csv, .tsv or .txt most likely means the source and target were
  // swapped. An existing file with such a name passes and is opened as the database.
  if (std::string ext = AsciiLower(ExtractFileExt(target_)); ext == ".csv" || ext == ".tsv" || ext == ".txt")
    if (!FileExists(target_))
      return Refuse("the TARGET '" + target_ + "' looks like a text file, not a database; name the database last",
                    true);
  return true;
}

// Handles three cases. A PostgreSQL target logs on for real even in a dry run. An SQLite dry run
// uses an in-memory database that receives the existing table's definition. A missing SQLite file
// is only noted; Process creates it once the session is complete, so a refused command leaves no
// empty file.
bool TImportCmdLineProcessor::Logon() {
  TDBObjectFactory* db = DestDBObjectFactory();
  if (!db) return Refuse("there is no target database kind in this build");
  const bool dryRun = Has("--dry-run");
  TNameValueList params;
  if (server_) {
    // A dry run logs on too: the table's existence and fields are the server's.
    // Its rows are tried in a private SQLite table (see DryRun).
    params.AddLine("pg_uri=" + target_);
    if (Has("--schema")) params.AddLine("pg_schema=" + Option("--schema"));
  } else if (dryRun) {
    // A dry run writes into a private database in memory; an existing table is
    // copied there from the file's definition, read without writing to it.
    if (FileExists(target_)) {
      try {
        std::unique_ptr<TUniConnection> real = TDBObjectFactory::CreateConnection(db->GetDBType());
        real->Database = target_;
        // The real file is opened read-only, so a dry run cannot change it.
        real->SpecificOptions.Put("ReadOnly", "True");
        real->Connect();
        TUniQuery q(real.get());
        // Matches the table name in any case. Sorting by type descending puts 'table' before
        // 'index', so each index is replayed after the table it needs.
        q.SetSQL(
            "select sql from sqlite_master where sql is not null and (tbl_name = :t collate nocase) "
            "and type in ('table', 'index') order by type desc");
        q.ParamByName("t").AsString(table_);
        q.Open();
        for (; !q.Eof(); q.Next()) tableSql_.push_back(q.AsString(0));
        q.Close();
        real->Disconnect();
      } catch (const std::exception& e) {
        return Refuse("Cannot read the database \"" + target_ + "\": " + e.what());
      }
    }
    // Writes never reach the real file. When the file does not exist, the memory database starts
    // empty and the table counts as new.
    params.AddLine("sqlite_database=:memory:");
  } else {
    if (!FileExists(target_)) {
      createdDatabase_ = true;  // made once the session is complete
    }
    params.AddLine("sqlite_database=" + target_);
  }
  // The connection for a new file is made in Process, after BuildSession and SaveSession have
  // succeeded.
  if (createdDatabase_) return true;
  try {
    if (!db->Logon().LogonByParams(params)) return Refuse("Can not log on to the database \"" + targetShown_ + "\"");
    // tableSql_ is filled only by an SQLite dry run, so this replay runs only against the
    // in-memory database.
    for (const auto& sql : tableSql_) db->Connection().ExecSQL(sql);
  } catch (const std::exception& e) {
    return Refuse(e.what());
  }
  return true;
}

// Takes the layout from the first file in files_; for a folder, BuildSession has already moved the
// first file that holds something to the front. Given options always win over proposals, and the
// results go into the source's ParseOptions. It ends by reading the column names with those final
// settings.
bool TImportCmdLineProcessor::DetectLayout(TTxtSourceOptions& source) {
  TTxtParseOptions& p = source.ParseOptions;
  const std::string file = files_.empty() ? std::string() : files_[0];
  if (file.empty())
    return Refuse("the folder '" + folder_ + "' holds no file" +
                  (filter_.empty() ? std::string() : " that '" + filter_ + "' takes"));
  p.FileName = file;
  p.EncodingName = Has("--encoding") ? EncodingOf(Option("--encoding")) : "Auto Detect";
  int64_t skip = 0;
  if (Has("--skip")) ReadCount(Option("--skip"), skip);
  p.StartRow = skip + 1;
  try {
    // encodingShown_ is only for the dry run's layout line; the parse options keep "Auto Detect".
    encodingShown_ = p.EncodingName == "Auto Detect" ? DetectFileEncoding(file) : p.EncodingName;
    // The parse page's rules: proposals from the first lines, the user's choices kept.
    TTxtReadParser parser;
    TTxtParseParams params;
    params.FileName = file;
    params.EncodingName = p.EncodingName;
    params.StartRow = static_cast<int32_t>(p.StartRow);
    // ',' and '"' are only starting values for the parser's first pass. Unless given, they are
    // replaced by what it detects.
    char32_t c = U',';
    if (Has("--delimiter")) DelimiterOf(Option("--delimiter"), c);
    params.Delimiter = c;
    c = U'"';
    if (Has("--quote")) QuoteOf(Option("--quote"), c);
    params.QuotedBy = c;
    params.Header = Has("--header");
    parser.Update(params);
    TTxtParseParams taken = params;
    taken.Delimiter = Has("--delimiter") ? params.Delimiter : parser.DetectedDelimiter();
    // A quote only counts where a value begins, so '"' is safe where the first
    // lines showed none: a later quoted value ("Miete; April") still reads whole.
    taken.QuotedBy = Has("--quote") ? params.QuotedBy : parser.DetectedQuote() == U'\'' ? U'\'' : U'"';
    taken.Header = Has("--header") ? true : Has("--no-header") ? false : parser.DetectedHeader();
    taken.ColumnCount = 0;
    // Each Update takes over the first setting that differs from its proposals.
    for (int round = 0; round < 6; ++round) {
      if (parser.DetectedDelimiter() == taken.Delimiter && parser.DetectedQuote() == taken.QuotedBy &&
          parser.DetectedHeader() == taken.Header)
        break;
      TTxtParseParams next = taken;
      next.ColumnCount = parser.DetectedColumnCount();
      parser.Update(next);
    }
    p.Delimiter = taken.Delimiter;
    p.QuotedBy = taken.QuotedBy;
    p.Header = taken.Header;
    bool more = false;
    // Up to 1000 lines from StartRow feed the multi-line proposal. more reports whether the file
    // goes on past them.
    std::vector<std::string> lines = ReadLayoutSample(file, p.EncodingName, p.StartRow, 1000, more);
    p.MultiLine =
        Has("--multiline") || (!Has("--no-multiline") && ProposeMultiLine(lines, p.Delimiter, p.QuotedBy, more));
    // A fixed column count is set only for multi-line records; otherwise it stays 0.
    p.ColumnCount = p.MultiLine ? parser.DetectedColumnCount() : 0;
    columnNames_ = ReadColumnNames(p, file);
    // The appended FileName name matches the column the folder session adds for each file's name.
    if (Has("--file-name-column")) columnNames_.push_back("FileName");
  } catch (const std::exception& e) {
    return Refuse("cannot read the source \"" + file + "\": " + OneLineText(e.what()));
  }
  // An empty file, or one with all lines skipped, gives no names and is refused.
  if (columnNames_.empty()) return Refuse("the source \"" + file + "\" holds no line to read columns from");
  return true;
}

// Builds a single-file or folder session. It fills the source side, detects the layout, then maps
// onto an existing table or designs a new one, and finally applies the load mode. session_ and the
// options it returns are shared with the Map* and ApplyMode calls.
bool TImportCmdLineProcessor::BuildSession() {
  const bool set = !folder_.empty();
  session_ =
      sessionFactory_->NewSession(TConvertTypeOptions::CreateFromConvertType(set ? "TxtSetToTable" : "TxtToTable"));
  auto* source = dynamic_cast<TTxtSourceOptions*>(&session_->SourceSetOptions().SourceOptions());
  auto* dest = dynamic_cast<TTableDestOptions*>(&session_->DestSetOptions().DestOptions());
  if (!source || !dest) return Refuse("this build cannot import text into a table");
  TFolderChoiceOptions* choice = nullptr;
  if (set) {
    auto* items = dynamic_cast<TNItemSourceSetOptions*>(&session_->SourceSetOptions());
    choice = items ? dynamic_cast<TFolderChoiceOptions*>(&items->Choice()) : nullptr;
    if (!choice) return Refuse("this build cannot import a folder");
    choice->DataFolder = IncludeTrailingPathDelimiter(folder_);
    choice->Filter = filter_;
    choice->Recursive = Has("--recursive");
    // The folder's rule: the file's name as a last column, "FileName".
    choice->FileNameAsColumn = Has("--file-name-column");
    // The target, the log file and the session file are left out of the folder scan, so the run
    // never imports its own output. ExcludeSources must come before Scanner().Files() for that.
    std::vector<std::string> own = {target_};
    if (!LogFile().empty()) own.push_back(LogFile());
    if (Has("--save-session")) own.push_back(ExpandFileName(Option("--save-session")));
    session_->ExcludeSources(own);  // scans the folder without the run's own files
    files_ = choice->Scanner().Files();
    // The first file that holds something shows the layout.
    std::string first = choice->FirstItemPath();
    if (!first.empty()) {
      // Moving that file to the front makes DetectLayout and MapOntoNewTable read it first. The
      // remove keeps it from appearing twice.
      files_.erase(std::remove(files_.begin(), files_.end(), first), files_.end());
      files_.insert(files_.begin(), first);
    }
  } else {
    source->FileChoice.FileName = files_[0];
    source->SetSourcePath(files_[0]);
  }
  if (!DetectLayout(*source)) return false;
  if (!set) source->ParseOptions.FileName = files_[0];

  dest->TableOptions.DestTable = table_;
  // The table of that schema, not one of the same name the server's search path
  // would find in another.
  if (server_ && Has("--schema")) dest->SchemaOptions.DestSchema = Option("--schema");
  // Stays 0 without --max-errors. ReadArguments has already checked the value, so ReadCount cannot
  // fail here.
  session_->MiscOptions().ErrorsToAllow = 0;
  if (Has("--max-errors")) {
    int64_t n = 0;
    ReadCount(Option("--max-errors"), n);
    session_->MiscOptions().ErrorsToAllow = n;
  }
  bool exists = false;
  // A database still to be created has no connection yet, so its table counts as new without
  // asking.
  if (!createdDatabase_) {
    try {
      exists = dest->TableExists();
    } catch (const std::exception& e) {
      return Refuse(e.what());
    }
  }
  if (exists) {
    // Refresh loads the existing table's structure, which MapOntoTable reads from TableStruct.
    dest->Refresh();
    if (!MapOntoTable(*dest)) return false;
  } else if (!MapOntoNewTable(*dest)) {
    return false;
  }
  return ApplyMode(*dest, !exists);
}

namespace {

// The source columns chosen with --columns (positions into `names`, and the
// field names they get), or every column under its own name.
struct TChosen {
  std::vector<int> positions;
  std::vector<std::string> renamed;  // empty: keep the name
};

}  // namespace

// The source columns to import (by name or 1-based number) and the field name
// each was given (COL=NAME, else empty): --columns, else every column.
bool TImportCmdLineProcessor::ChooseColumns(std::vector<int>& positions, std::vector<std::string>& names) {
  // Names are looked up first, exactly and then in any case, and only then read as 1-based
  // numbers, so a column literally called "2" wins over position 2. With columns id, name, price,
  // "--columns 3=cost,id" gives positions {2,0} and names {"cost",""}.
  positions.clear();
  names.clear();
  if (!Has("--columns")) {
    for (size_t i = 0; i < columnNames_.size(); ++i) {
      positions.push_back(static_cast<int>(i));
      names.emplace_back();
    }
    return true;
  }
  for (const std::string& item : SplitList(Option("--columns"), ',')) {
    size_t eq = item.find('=');
    std::string col = Trim(item.substr(0, eq));
    int at = IndexOfName(columnNames_, col);
    int64_t n = 0;
    if (at < 0 && ReadCount(col, n) && n >= 1 && static_cast<size_t>(n) <= columnNames_.size())
      at = static_cast<int>(n - 1);
    if (at < 0)
      return Refuse("--columns: the source has no column '" + col + "'; its columns are " + JoinQuoted(columnNames_),
                    true);
    positions.push_back(at);
    names.push_back(eq == std::string::npos ? std::string() : Trim(item.substr(eq + 1)));
  }
  // Reached for values such as "--columns ,,", which SplitList reduces to nothing.
  if (positions.empty()) return Refuse("--columns names no column", true);
  return true;
}

// Designs a new table: it samples field types in every file, names the chosen columns as fields,
// maps the proposed types to the target's type texts, then applies --type, --date-format and
// --null. It fills the source selection, the destination fields with their declared types, and
// mappingLines_ for the dry run.
bool TImportCmdLineProcessor::MapOntoNewTable(TTableDestOptions& dest) {
  auto* source = dynamic_cast<TTxtSourceOptions*>(&session_->SourceSetOptions().SourceOptions());
  TDBObjectFactory* db = DestDBObjectFactory();
  std::unique_ptr<TTableCreator> creator = TDBObjectFactory::CreateTableCreator(db->GetDBType());
  // Proposals from every file (each read as the first is).
  std::vector<TColumnProposal> proposals;
  try {
    for (size_t f = 0; f < files_.size(); ++f) {
      std::vector<TColumnProposal> one = ProposalsOf(source->ParseOptions, files_[f]);
      // Later files are aligned to the first file's columns by name, so a file with the same
      // columns in another order still merges correctly.
      if (f > 0) {
        // Columns are matched by name, as the import matches them.
        std::vector<std::string> names = ReadColumnNames(source->ParseOptions, files_[f]);
        // Columns a later file lacks keep "no values", which MergeProposals leaves to the other
        // files.
        std::vector<TColumnProposal> aligned(columnNames_.size(), TColumnProposal{ftString, "", "no values"});
        for (size_t i = 0; i < columnNames_.size(); ++i) {
          int at = IndexOfName(names, columnNames_[i]);
          if (at >= 0 && static_cast<size_t>(at) < one.size()) aligned[i] = one[static_cast<size_t>(at)];
        }
        proposals = MergeProposals(proposals, aligned);
      } else {
        proposals = one;
      }
      // Sampling many files can take long, so a stop request is checked after each one.
      if (StopRequested()) return Refuse("stopped before the import began");
    }
  } catch (const std::exception& e) {
    return Refuse("cannot read the source for its field types: " + OneLineText(e.what()));
  }
  // Pads proposals to one per column, for example for the appended FileName column, which no file
  // holds. Such columns get ftString with the reason "no values".
  proposals.resize(columnNames_.size(), TColumnProposal{ftString, "", "no values"});

  // Which columns, under which names.
  std::vector<int> positions;
  std::vector<std::string> renamed;
  if (!ChooseColumns(positions, renamed)) return false;
  // Field names as the create-table dialog makes them, types as it proposes them.
  std::vector<std::string> fields, used;
  TNameValueList kinds;
  for (size_t k = 0; k < positions.size(); ++k) {
    const size_t i = static_cast<size_t>(positions[k]);
    std::string name = renamed[k].empty() ? creator->NormalizeFieldName(columnNames_[i]) : renamed[k];
    // i is the 0-based source position, so a blank third header gives Field_2.
    if (Trim(name).empty()) name = "Field_" + std::to_string(i);
    // Only generated names are made unique. An explicit rename keeps its exact name, and a clash
    // with it is caught below, for example --columns a=x,b=x.
    if (renamed[k].empty()) name = creator->MakeUniqueName(name, used);
    if (std::string why = creator->CheckFieldName(name); !why.empty()) return Refuse(why, true);
    for (const auto& u : used)
      if (SameText(u, name))
        return Refuse("two columns would make the field '" + name + "'; rename one with --columns", true);
    used.push_back(name);
    fields.push_back(name);
    kinds.AddLine(name + "=" + FieldTypeName(proposals[i].Type));
  }
  TTableCreateHelper helper;
  // The mapped types are read back by position k, in the order the kinds lines were added. An
  // empty result falls back to the creator's default type.
  TNameValueList types = helper.MapFieldTypes(kinds, db->GetDBType());
  std::vector<std::string> typeTexts;
  for (size_t k = 0; k < fields.size(); ++k) {
    std::string t = AsciiLower(types.ValueFromIndex(k));
    if (Trim(t).empty()) t = AsciiLower(creator->DefaultDataType);
    typeTexts.push_back(t);
  }
  // Overrides: --type COL=TYPE names a source column or a field.
  for (const std::string& item : Values("--type")) {
    size_t eq = item.find('=');
    if (eq == std::string::npos) return Refuse("--type takes COL=TYPE, not '" + item + "'", true);
    std::string col = Trim(item.substr(0, eq)), type = Trim(item.substr(eq + 1));
    if (!TTableCreator::IsValidTypeText(type)) return Refuse("--type: '" + type + "' is not a type name", true);
    // COL may name a field or, in any case, a chosen source column; a field name is tried first.
    int k = IndexOfName(fields, col);
    if (k < 0)
      for (size_t j = 0; j < positions.size() && k < 0; ++j)
        if (SameText(columnNames_[static_cast<size_t>(positions[j])], col)) k = static_cast<int>(j);
    if (k < 0) return Refuse("--type: no column or field '" + col + "'; the fields are " + JoinQuoted(fields), true);
    typeTexts[static_cast<size_t>(k)] = type;
    // Clearing the proposed date layout makes an override that is still a date type use "Auto
    // Detect" below, unless a layout is given.
    proposals[static_cast<size_t>(positions[static_cast<size_t>(k)])].DateFormat.clear();
  }
  // Date layouts: the one every value matched, unless one is given.
  std::string allDates;
  std::map<std::string, std::string> dateOf;
  TDateFormatParser& parser = dest.TableStruct().DateParser();
  std::vector<std::string> known = parser.FormatList();
  for (const std::string& item : Values("--date-format")) {
    size_t eq = item.find('=');
    std::string layout = Trim(eq == std::string::npos ? item : item.substr(eq + 1));
    if (IndexOfName(known, layout) < 0)
      return Refuse("--date-format: '" + layout + "' is not a date layout (such as yyyy-mm-dd, dd.mm.yyyy, mm/dd/yyyy)",
                    true);
    // The layout is stored in the spelling the parser lists, so "DD.MM.YYYY" is replaced by the
    // listed form.
    layout = known[static_cast<size_t>(IndexOfName(known, layout))];
    if (eq == std::string::npos) {
      allDates = layout;
    } else {
      std::string col = Trim(item.substr(0, eq));
      int k = IndexOfName(fields, col);
      for (size_t j = 0; j < positions.size() && k < 0; ++j)
        if (SameText(columnNames_[static_cast<size_t>(positions[j])], col)) k = static_cast<int>(j);
      if (k < 0) return Refuse("--date-format: no column or field '" + col + "'", true);
      dateOf[fields[static_cast<size_t>(k)]] = layout;
    }
  }
  std::map<std::string, std::string> nullOf;
  std::string allNull;
  // A COL= prefix that names no column or field counts as the text for every column, taken whole.
  // "--null N/A" and "--null x=y" (when x is no column) both set allNull, to "N/A" and "x=y".
  for (const std::string& item : Values("--null")) {
    size_t eq = item.find('=');
    int k = -1;
    if (eq != std::string::npos) {
      std::string col = Trim(item.substr(0, eq));
      k = IndexOfName(fields, col);
      for (size_t j = 0; j < positions.size() && k < 0; ++j)
        if (SameText(columnNames_[static_cast<size_t>(positions[j])], col)) k = static_cast<int>(j);
    }
    if (k >= 0) {
      if (nullOf.count(fields[static_cast<size_t>(k)]))
        return Refuse("--null: a column takes one NULL text; '" + fields[static_cast<size_t>(k)] + "' has two", true);
      // The text after '=' is not trimmed, so "price= " makes a single space the NULL text for
      // price.
      nullOf[fields[static_cast<size_t>(k)]] = item.substr(eq + 1);
    } else {
      if (!allNull.empty()) return Refuse("--null: one NULL text for every column, or COL=TEXT for one column", true);
      allNull = item;
    }
  }

  source->MapColumns = true;
  source->ClearSelection();
  dest.ClearFields();
  dest.DeclaredTypes.Clear();
  dest.CreateTable = true;
  mappingLines_.clear();
  for (size_t k = 0; k < fields.size(); ++k) {
    const size_t i = static_cast<size_t>(positions[k]);
    source->AddSelected(static_cast<int>(i), columnNames_[i]);
    TDestItemInfo info;
    info.FieldName = fields[k];
    // Whether a field takes a date layout follows its final type text, after any --type. The
    // layout chosen is, in order, the column's own, the one for all columns, the sampled one
    // converted for the target, then "Auto Detect".
    const bool date = IsDateFieldType(FieldTypeOfDeclaredType(typeTexts[k]));
    if (date) {
      if (dateOf.count(fields[k]))
        info.DateFormat = dateOf[fields[k]];
      else if (!allDates.empty())
        info.DateFormat = allDates;
      else if (!proposals[i].DateFormat.empty())
        info.DateFormat = parser.ToTargetFormat(proposals[i].DateFormat);
      else
        info.DateFormat = "Auto Detect";
    }
    info.NullIf = nullOf.count(fields[k]) ? nullOf[fields[k]] : allNull;
    dest.AddLoadedField(info);
    dest.DeclaredTypes.Put(fields[k], typeTexts[k]);
    // Each mapping line reads "column → field type (layout): reason" and is printed by DryRun.
    mappingLines_.push_back(columnNames_[i] + " \u2192 " + fields[k] + " " + typeTexts[k] +
                            (info.DateFormat.empty() ? "" : " (" + info.DateFormat + ")") + ": " + proposals[i].Reason);
  }
  return true;
}

// Maps the chosen columns onto an existing table's fields. Each field can be taken only once.
// Every column must find a field, or nothing is written. Date layouts are applied only to fields
// the table holds as date-time.
bool TImportCmdLineProcessor::MapOntoTable(TTableDestOptions& dest) {
  auto* source = dynamic_cast<TTxtSourceOptions*>(&session_->SourceSetOptions().SourceOptions());
  for (const char* o : {"--type", "--pk"})
    if (Has(o))
      return Refuse(
          std::string(o) + " shapes a new table, and the table \"" + dest.TableOptions.DestTable + "\" exists already",
          true);
  TDBTableStruct& ts = dest.TableStruct();
  // TableStruct was filled by Refresh in BuildSession. No fields at all means the table could not
  // be read.
  const std::vector<std::string> tableFields = ts.TableFieldNames;
  if (tableFields.empty()) return Refuse("cannot read the fields of the table \"" + dest.TableOptions.DestTable + "\"");
  TDBObjectFactory* db = DestDBObjectFactory();
  std::unique_ptr<TTableCreator> creator = TDBObjectFactory::CreateTableCreator(db->GetDBType());

  std::vector<int> positions;
  std::vector<std::string> named;  // a field named with --columns COL=FIELD
  if (!ChooseColumns(positions, named)) return false;
  // The column map's rules: the name, the name the designer makes of it, either
  // without regard to case, with ".", ":", "/" and "\" read as "_".
  std::vector<bool> taken(tableFields.size(), false);
  // Looks only at fields not yet taken, so two columns can never land in the same field.
  auto find = [&](const std::string& name, bool anyCase) -> int {
    if (name.empty()) return -1;
    for (size_t f = 0; f < tableFields.size(); ++f)
      if (!taken[f] && (anyCase ? SameText(tableFields[f], name) : tableFields[f] == name)) return static_cast<int>(f);
    return -1;
  };
  std::vector<int> target(positions.size(), -1);
  std::vector<std::string> used, unmatched;
  const bool byPosition = Has("--by-position");
  for (size_t k = 0; k < positions.size(); ++k) {
    const std::string& col = columnNames_[static_cast<size_t>(positions[k])];
    int f = -1;
    if (!named[k].empty()) {
      // A field named with COL=FIELD is matched exactly first, then in any case.
      f = find(named[k], false);
      if (f < 0) f = find(named[k], true);
    } else if (byPosition) {
      // k counts the chosen columns, not source positions, so "--columns 3,1 --by-position" puts
      // source column 3 into the table's first field and column 1 into its second.
      f = k < tableFields.size() && !taken[k] ? static_cast<int>(k) : -1;
    } else {
      std::string made = creator->NormalizeFieldName(col);
      if (Trim(made).empty()) made = "Field_" + std::to_string(positions[k]);
      // Builds names the same way MapOntoNewTable does, so a table made by an earlier import is
      // matched again by its generated names.
      made = creator->MakeUniqueName(made, used);
      used.push_back(made);
      std::string alt = Trim(col);
      for (char& c : alt)
        if (c == '.' || c == ':' || c == '\\' || c == '/') c = '_';
      // The tries go from strictest to loosest: raw name exactly, generated name exactly, raw in
      // any case, generated in any case, then with '.', ':', '/' and '\' read as '_' (so
      // "unit.price" finds unit_price). The first hit wins.
      f = find(Trim(col), false);
      if (f < 0) f = find(made, false);
      if (f < 0) f = find(Trim(col), true);
      if (f < 0) f = find(made, true);
      if (f < 0) f = find(alt, true);
    }
    if (f < 0) {
      unmatched.push_back(named[k].empty() ? col : col + "=" + named[k]);
      continue;
    }
    taken[static_cast<size_t>(f)] = true;
    target[k] = f;
  }
  if (!unmatched.empty()) {
    // With --by-position, a column can stay unmatched only when the table has fewer fields than
    // there are chosen columns.
    if (byPosition)
      return Refuse("the table \"" + dest.TableOptions.DestTable + "\" has " + std::to_string(tableFields.size()) +
                        " fields, fewer than the " + std::to_string(positions.size()) +
                        " source columns; nothing was written",
                    true);
    return Refuse(
        "no field of the table \"" + dest.TableOptions.DestTable + "\" matches the column" +
            (unmatched.size() == 1 ? " " : "s ") + JoinQuoted(unmatched) + " (its fields are " +
            JoinQuoted(tableFields) +
            "); choose columns with --columns COL=FIELD, or map by position with --by-position; nothing was written",
        true);
  }
  std::map<std::string, std::string> dateOf, nullOf;
  std::string allDates, allNull;
  TDateFormatParser& parser = ts.DateParser();
  std::vector<std::string> known = parser.FormatList();
  for (const std::string& item : Values("--date-format")) {
    size_t eq = item.find('=');
    std::string layout = Trim(eq == std::string::npos ? item : item.substr(eq + 1));
    int at = IndexOfName(known, layout);
    if (at < 0)
      return Refuse("--date-format: '" + layout + "' is not a date layout (such as yyyy-mm-dd, dd.mm.yyyy)", true);
    layout = known[static_cast<size_t>(at)];
    if (eq == std::string::npos) {
      allDates = layout;
      continue;
    }
    std::string col = Trim(item.substr(0, eq));
    int k = -1;
    // Unlike the new-table case, one pass matches either the source column or the field it was
    // mapped to, both in any case.
    for (size_t j = 0; j < positions.size() && k < 0; ++j)
      if (SameText(columnNames_[static_cast<size_t>(positions[j])], col) ||
          SameText(tableFields[static_cast<size_t>(target[j])], col))
        k = static_cast<int>(j);
    if (k < 0) return Refuse("--date-format: no column or field '" + col + "'", true);
    dateOf[tableFields[static_cast<size_t>(target[static_cast<size_t>(k)])]] = layout;
  }
  for (const std::string& item : Values("--null")) {
    size_t eq = item.find('=');
    int k = -1;
    if (eq != std::string::npos) {
      std::string col = Trim(item.substr(0, eq));
      for (size_t j = 0; j < positions.size() && k < 0; ++j)
        if (SameText(columnNames_[static_cast<size_t>(positions[j])], col) ||
            SameText(tableFields[static_cast<size_t>(target[j])], col))
          k = static_cast<int>(j);
    }
    if (k >= 0) {
      const std::string& field = tableFields[static_cast<size_t>(target[static_cast<size_t>(k)])];
      if (nullOf.count(field)) return Refuse("--null: a column takes one NULL text; '" + field + "' has two", true);
      nullOf[field] = item.substr(eq + 1);
    } else {
      if (!allNull.empty()) return Refuse("--null: one NULL text for every column, or COL=TEXT for one column", true);
      allNull = item;
    }
  }
  source->MapColumns = true;
  source->ClearSelection();
  dest.ClearFields();
  mappingLines_.clear();
  for (size_t k = 0; k < positions.size(); ++k) {
    const size_t i = static_cast<size_t>(positions[k]);
    const std::string& field = tableFields[static_cast<size_t>(target[k])];
    source->AddSelected(static_cast<int>(i), columnNames_[i]);
    TDestItemInfo info;
    info.FieldName = field;
    if (ts.IsDateTimeField(field))
      info.DateFormat = dateOf.count(field) ? dateOf[field] : !allDates.empty() ? allDates : "Auto Detect";
    info.NullIf = nullOf.count(field) ? nullOf[field] : allNull;
    dest.AddField(info);
    mappingLines_.push_back(columnNames_[i] + " \u2192 " + field + " " + AsciiLower(ts.FieldDBTypes.Value(field)) +
                            (info.DateFormat.empty() ? "" : " (" + info.DateFormat + ")"));
  }
  return true;
}

// Sets the load type and checks the key options against the imported fields. --key is required for
// update and upsert and refused for the other modes. For a new table, the primary key is --pk or,
// without it, the update key.
bool TImportCmdLineProcessor::ApplyMode(TTableDestOptions& dest, bool newTable) {
  const std::string mode = Has("--mode") ? Option("--mode") : "append";
  // ReadArguments has already checked the mode. The name is stored in its canonical spelling,
  // through its index.
  dest.TableOptions.LoadType = TDestTableOptions::LoadTypeName(TDestTableOptions::LoadTypeIndex(mode));
  const std::vector<std::string>& fields = dest.DestFieldNames;
  // Resolves each listed name against the imported fields, in any case, and joins them with ','.
  // "--key ID" against field "id" gives "id". It returns Refuse's false on the first unknown name.
  auto checkFields = [&](const std::string& option, const std::string& list, std::string& out) {
    out.clear();
    for (const std::string& k : SplitList(list, ',')) {
      int at = IndexOfName(fields, k);
      if (at < 0)
        return Refuse(option + ": '" + k + "' is not an imported field; the fields are " + JoinQuoted(fields), true);
      out += (out.empty() ? "" : ",") + fields[static_cast<size_t>(at)];
    }
    return true;
  };
  std::string key;
  if (Has("--key") && !checkFields("--key", Option("--key"), key)) return false;
  if (dest.TableOptions.UsesUpdateKey()) {
    if (key.empty()) return Refuse("--mode " + AsciiLower(mode) + " needs --key COL", true);
    dest.TableOptions.UpdateKey = key;
  } else if (!key.empty()) {
    return Refuse("--key goes with --mode update or upsert", true);
  }
  // An existing table's key cannot be changed here; MapOntoTable has already refused --pk.
  if (newTable) {
    std::string pk;
    if (Has("--pk") && !checkFields("--pk", Option("--pk"), pk)) return false;
    // Update and upsert find rows by a key the table must hold.
    if (pk.empty() && !key.empty()) pk = key;
    dest.PrimaryKey = pk;
  }
  return true;
}

bool TImportCmdLineProcessor::SaveSession() {
  if (!Has("--save-session")) return true;
  if (Has("--file-name-column"))
    return Refuse("--save-session: a session file cannot keep --file-name-column; leave one of them out", true);
  std::string file = ExpandFileName(Option("--save-session"));
  // Several files or a folder are saved as .ldm, a single file as .ldr. A name without an
  // extension gets the right one, and a wrong extension is refused.
  const bool set = session_->ConvertTypeOptions().IsNTo1();
  const std::string want = set ? ".ldm" : ".ldr";
  std::string ext = AsciiLower(ExtractFileExt(file));
  if (ext.empty()) {
    file += want;
  } else if (ext != want) {
    return Refuse("--save-session: this import is saved as a " + want + " file (" +
                      (set ? "several files or a folder" : "one file") + "), not '" + ExtractFileName(file) + "'",
                  true);
  }
  if (DirectoryExists(file)) return Refuse("--save-session: '" + file + "' is a folder", true);
  try {
    if (FileExists(file)) std::remove(file.c_str());  // a fresh file, not keys merged into an old one
    // The session is written first, then the target's logon settings go into the same file under
    // the section TargetDB.
    session_->SaveToFile(file);
    std::unique_ptr<TDBLogonOption> logon = TDBObjectFactory::CreateLogonOption(DestDBObjectFactory()->GetDBType());
    TNameValueList params;
    if (server_) {
      // Saved as its parts, the password (if the URI holds one) enciphered.
      params.AddLine("pg_uri=" + target_);
      if (Has("--schema")) params.AddLine("pg_schema=" + Option("--schema"));
    } else {
      // The SQLite path is stored through ExpandFileName, not as typed.
      params.AddLine("sqlite_database=" + ExpandFileName(target_));
    }
    logon->LoadFromParams(params);
    logon->SaveToIni(file, "TargetDB");
  } catch (const std::exception& e) {
    return Refuse("--save-session: cannot write '" + file + "': " + OneLineText(e.what()));
  }
  // Set only after a successful save. LogFileConflict, DryRun and RunImport read it.
  sessionFile_ = file;
  return true;
}

// Prints the source, the layout, the target, the CREATE TABLE statement for a new table, and the
// column mapping. It then sends the first 10 rows through the engine into the private in-memory
// database and prints them with SQLite's storage type for each value, plus the number of rows that
// would be rejected.
void TImportCmdLineProcessor::DryRun() {
  auto* source = dynamic_cast<TTxtSourceOptions*>(&session_->SourceSetOptions().SourceOptions());
  auto* dest = dynamic_cast<TTableDestOptions*>(&session_->DestSetOptions().DestOptions());
  const TTxtParseOptions& p = source->ParseOptions;
  std::printf("source: %s\n", folder_.empty() ? files_[0].c_str()
                                              : (folder_ + (filter_.empty() ? "" : " (" + filter_ + ")") + ", " +
                                                 std::to_string(files_.size()) + " files")
                                                    .c_str());
  std::printf("layout: encoding %s, delimiter %s, quote %s, %s, %zu columns, %s, starting at line %lld\n",
              encodingShown_.c_str(), ShownChar(p.Delimiter).c_str(), ShownChar(p.QuotedBy).c_str(),
              p.Header ? "a header line" : "no header line", columnNames_.size(),
              p.MultiLine ? "records may span lines" : "one line per record", static_cast<long long>(p.StartRow));
  std::printf("target: %s%s, table %s (%s), mode %s%s\n", targetShown_.c_str(),
              server_ || FileExists(target_) ? "" : " (would be created)", dest->TableOptions.DestTable.c_str(),
              dest->CreateTable ? "new" : "exists", AsciiLower(dest->TableOptions.LoadType).c_str(),
              dest->TableOptions.UpdateKey.empty() ? "" : (" by " + dest->TableOptions.UpdateKey).c_str());
  if (dest->CreateTable) {
    try {
      std::printf("%s;\n", dest->CreateTableSql().c_str());
    } catch (const std::exception& e) {
      Refuse(e.what());
      return;
    }
  }
  std::printf("columns:\n");
  for (const auto& line : mappingLines_) std::printf("  %s\n", line.c_str());
  if (!sessionFile_.empty()) std::printf("session saved: %s\n", sessionFile_.c_str());
  // An SQLite dry run is already in memory since Logon; only a server target has to be moved
  // there.
  if (server_ && !MoveDryRunToMemory(*dest)) return;
  // The first rows through the engine into the private in-memory database.
  session_->RowsSelectOptions().LoadRowsType = "Part";
  session_->RowsSelectOptions().SkipRows = 0;
  session_->RowsSelectOptions().LoadRows = 10;
  session_->ConvertItem().BadFileCreator().Off = true;
  TConvertSessionCmdHandler handler(*sessionFactory_);
  handler.Resumable = 0;
  int64_t rejected = 0, tried = 0;
  std::string firstError;
  handler.OnItemDone = [&](const TItemResult& r) {
    rejected += r.Rejected;
    tried += r.Converted + r.Rejected;
    if (firstError.empty() && !r.Error.empty()) firstError = r.Error;
  };
  try {
    TCmdExit outcome = handler.Run(*session_, std::string(), std::string());
    if (!handler.RunError.empty() && firstError.empty()) firstError = handler.RunError;
    // Only an engine run that started nothing counts as a failure. Rejected rows and item errors
    // are printed instead.
    Outcome(outcome == ceNothingRan ? ceNothingRan : ceSuccess);
  } catch (const std::exception& e) {
    Refuse(e.what());
    return;
  }
  if (!firstError.empty()) std::printf("the import would fail: %s\n", OneLineText(firstError).c_str());
  try {
    TUniQuery q(&DestDBObjectFactory()->Connection());
    std::unique_ptr<TTableCreator> creator = TDBObjectFactory::CreateTableCreator(DestDBObjectFactory()->GetDBType());
    TDBHelper& helper = creator->DBHelper();
    std::string select = "select ";
    for (size_t i = 0; i < dest->DestFieldNames.size(); ++i)
      select += std::string(i ? ", " : "") + helper.QuoteName(dest->DestFieldNames[i]);
    // The memory table holds only what this run loaded, so at most the 10 rows just tried are
    // shown.
    q.SetSQL(select + " from " + helper.QuoteName(dest->TableOptions.DestTable) + " limit 10");
    q.Open();
    int rows = 0;
    std::string out;
    for (; !q.Eof(); q.Next(), ++rows) {
      std::string line;
      for (int c = 0; c < q.FieldCount(); ++c) {
        // A storage type outside 1 to 5 shows an empty name, and NULL values get no type suffix at
        // all.
        static const char* const kinds[] = {"", "integer", "real", "text", "blob", "null"};
        int kind = q.StorageType(c);
        std::string value = q.IsNull(c) ? "NULL" : q.AsString(c);
        line += std::string(c ? " | " : "") + value +
                (q.IsNull(c) ? "" : std::string(" (") + kinds[kind >= 1 && kind <= 5 ? kind : 0] + ")");
      }
      out += "  " + line + "\n";
    }
    q.Close();
    std::printf("first %d rows as they would be stored (value (storage type)):\n%s", rows, out.c_str());
  } catch (const std::exception& e) {
    std::printf("the rows cannot be shown: %s\n", OneLineText(e.what()).c_str());
  }
  if (rejected > 0)
    std::printf("%lld of the first %lld rows would be rejected\n", static_cast<long long>(rejected),
                static_cast<long long>(tried));
  std::printf("dry run: nothing was written\n");
  std::fflush(stdout);
}

// Replaces the server as the dry run's destination with an in-memory SQLite database. For an
// existing server table it first creates a table there with the same field names, whose types are
// mapped from the server fields' kinds. A new table is left for the session to create.
bool TImportCmdLineProcessor::MoveDryRunToMemory(TTableDestOptions& dest) {
  // The server is not written to: the rows go through the same engine into a
  // private SQLite table of the server table's fields, whose type texts SQLite takes.
  std::string create;
  if (!dest.CreateTable) {
    // The fields as SQLite would make them from their kinds, so that the engine
    // converts each value as it would for the server's field.
    TDBTableStruct& ts = dest.TableStruct();
    std::unique_ptr<TTableCreator> lite = TDBObjectFactory::CreateTableCreator("Sqlite");
    TDBHelper& helper = lite->DBHelper();
    TNameValueList kinds;
    for (const std::string& f : ts.TableFieldNames) {
      auto it = ts.FieldTypes.find(f);
      // A field with no known kind is treated as a string.
      kinds.AddLine(f + "=" + FieldTypeName(it == ts.FieldTypes.end() ? ftString : it->second));
    }
    TNameValueList types = TTableCreateHelper().MapFieldTypes(kinds, "Sqlite");
    for (const std::string& f : ts.TableFieldNames)
      create += (create.empty() ? "" : ", ") + helper.QuoteName(f) + " " + types.Value(f);
    create = "create table " + helper.QuoteName(dest.TableOptions.DestTable) + " (" + create + ")";
  }
  try {
    TDBObjectFactory* lite = OnTargetKind ? OnTargetKind("Sqlite") : nullptr;
    if (!lite) throw EError("no SQLite target in this build");
    SetDestDBObjectFactory(lite);
    TNameValueList params;
    params.AddLine("sqlite_database=:memory:");
    if (!lite->Logon().LogonByParams(params)) throw EError("cannot open a private database");
    if (!create.empty()) lite->Connection().ExecSQL(create);
    // SQLite has no schemas, so the schema is cleared before Refresh reloads the table's structure
    // from the new connection.
    dest.SchemaOptions.DestSchema.clear();
    dest.Refresh();
  } catch (const std::exception& e) {
    Refuse("the rows cannot be tried: " + OneLineText(e.what()));
    return false;
  }
  std::printf("(the rows are tried in a private SQLite table of the same field types; the server's constraints "
              "are not)\n");
  return true;
}

void TImportCmdLineProcessor::RunImport() {
  attempted_ = true;
  TConvertSessionCmdHandler handler(*sessionFactory_);
  // If SettleLog refuses the log file when the engine checks it, the exception ends the run and is
  // caught below as "nothing ran".
  handler.OnLogChecked = [this] {
    if (!SettleLog()) throw ELogFileRefused("log file refused");
  };
  handler.Console = &Console();
  handler.OnItemDone = [this](const TItemResult& r) { ItemDone(r); };
  // Checkpoints are kept under the saved session's file, else under the
  // import's source and target: the same command with --resume goes on.
  handler.Resume = Has("--resume");
  if (!sessionFile_.empty())
    AddSummaryLine("session saved: " + sessionFile_ + " (run it again with: tabulon " + sessionFile_ + ")");
  try {
    TCmdExit outcome = handler.Run(*session_, sessionFile_, LogFile());
    AddRowsKept(handler.RowsKept);
    if (!handler.RunError.empty()) {
      Console().Error(handler.RunError);
      // The summary keeps only the first line of the error; an error without line ends is kept
      // whole.
      AddSummaryLine(targetShown_ + ": " + handler.RunError.substr(0, handler.RunError.find_first_of("\r\n")));
    }
    Outcome(outcome);
  } catch (const ELogFileRefused& e) {
    SettleLog(e.what());
    Outcome(ceNothingRan);
  } catch (const ESourceError& e) {
    // As for a session file: a source that fails is an item tried and failed.
    ReportError(e.what());
    Outcome(ceFailed);
  } catch (const std::exception& e) {
    ReportError(e.what());
    Outcome(anythingRan_ ? ceFailed : ceNothingRan);
  }
}

bool TImportCmdLineProcessor::Process() {
  // Set before anything else; ReadArguments has already kept the value below INT32_MAX.
  if (Has("--commit")) {
    int64_t n = 0;
    ReadCount(Option("--commit"), n);
    SetRunCommitCount(static_cast<int>(n));
  }
  // The order matters: CheckTarget compares the target with the files ResolveSources found, and
  // ChooseTable uses the target kind's factory that CheckTarget chose.
  if (!ResolveSources() || !CheckTarget() || !ChooseTable()) return false;
  if (!Logon()) return false;
  if (!SettleLog()) {
    Outcome(ceNothingRan);
    return false;
  }
  if (!sessionFactory_) return Refuse("there is no session factory in this build");
  if (!BuildSession() || !SaveSession()) return false;
  // A dry run never creates the file; it works in memory.
  if (createdDatabase_ && !Has("--dry-run")) {
    // The session is complete: now the file may be made.
    try {
      {
        // Opening in append mode creates an empty file without truncating anything. The inner
        // block closes it before SQLite logs on.
        std::ofstream made(target_, std::ios::binary | std::ios::app);
        if (!made) throw EError("cannot create the file");
      }
      TNameValueList params;
      params.AddLine("sqlite_database=" + target_);
      if (!DestDBObjectFactory()->Logon().LogonByParams(params)) {
        // Removes the file again when logging on fails, so a refused run leaves no empty database
        // behind.
        std::remove(target_.c_str());
        return Refuse("Can not log on to the database \"" + target_ + "\"");
      }
    } catch (const std::exception& e) {
      std::remove(target_.c_str());
      return Refuse("cannot create the database \"" + target_ + "\": " + OneLineText(e.what()));
    }
    if (!Has("--quiet")) Console().Line("created " + target_);
    Logger().Info("created " + target_);
  }
  if (Has("--dry-run"))
    DryRun();
  else
    RunImport();
  // Returns true once the run has been tried; its success or failure is recorded through Outcome.
  return true;
}

}  // namespace tabulon
