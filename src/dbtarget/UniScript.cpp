/*
 * Splits a script's text into statements and runs them one at a time on a connection, after
 * replacing "&name" macros with the values set for them. WalkMacros is the one scanner behind both
 * ParseMacroNames and ExpandedSQL, so the names found and the places replaced agree. Execute takes
 * one of two loops: a server session splits with its own StatementEnd, otherwise each statement is
 * prepared through TSqlStatement, which reports where it ended. Both loops skip DEFINE lines,
 * count statements and rows, record the failing statement before rethrowing, and hand each result
 * to AfterStatement.
 */
#include "dbtarget/UniScript.h"

#include "dbtarget/sqlite/SqlStatement.h"
#include "dbtarget/SqlTextScan.h"
#include "platform/Utf8.h"

namespace tabulon {

namespace {

bool IsNameChar(unsigned char c) {
  // Every byte from 0x80 up counts as a name character, so names written in UTF-8 letters are
  // taken whole.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c >= 0x80;
}

bool IsNameStart(unsigned char c) { return IsNameChar(c) && !(c >= '0' && c <= '9'); }

// Walks the text and calls `onMacro(start, end)` for each "&name" outside quotes,
// brackets and comments; other text goes to `onText`.
template <class Text, class Macro>
void WalkMacros(std::string_view sql, Text onText, Macro onMacro) {
  // plain marks where the pending ordinary text begins; the "&" itself goes to neither callback,
  // so "a &x b" yields text "a ", macro "x", then text " b".
  size_t i = 0, n = sql.size(), plain = 0;
  while (i < n) {
    char c = sql[i];
    if (size_t next = SkipSqlNonCode(sql, i); next != i) {
      i = next;
    } else if (c == '&' && i + 1 < n && sql[i + 1] == '&') {
      i += 2;  // "&&name" belongs to the window's DEFINE substitution
      while (i < n && IsNameChar(static_cast<unsigned char>(sql[i]))) ++i;
    } else if (c == '&' && i + 1 < n && IsNameStart(static_cast<unsigned char>(sql[i + 1]))) {
      onText(sql.substr(plain, i - plain));
      size_t start = ++i;
      while (i < n && IsNameChar(static_cast<unsigned char>(sql[i]))) ++i;
      onMacro(sql.substr(start, i - start));
      plain = i;
    } else {
      ++i;
    }
  }
  // The text after the last macro; with no macro at all this is the whole input.
  onText(sql.substr(plain));
}

// Skips blanks and comments from `pos`; answers the position of the next token.
size_t SkipSpace(std::string_view s, size_t pos) {
  for (;;) {
    while (pos < s.size() && static_cast<unsigned char>(s[pos]) <= 32) ++pos;
    if (s.compare(pos, 2, "--") == 0) {
      while (pos < s.size() && s[pos] != '\n') ++pos;
    } else if (s.compare(pos, 2, "/*") == 0) {
      size_t end = s.find("*/", pos + 2);
      // An unclosed block comment runs to the end of the text.
      pos = end == std::string_view::npos ? s.size() : end + 2;
    } else {
      return pos;
    }
  }
}

bool StartsWithDefine(std::string_view s, size_t pos) {
  // Seven characters are needed, the word and then a blank or control character, so "DEFINEX" or a
  // bare "DEFINE" at the very end is not taken as a definition.
  if (s.size() - pos < 7 || !SameText(s.substr(pos, 6), "DEFINE")) return false;
  return static_cast<unsigned char>(s[pos + 6]) <= 32;
}

}  // namespace

std::vector<std::string> ParseMacroNames(std::string_view sql) {
  std::vector<std::string> names;
  WalkMacros(
      sql, [](std::string_view) {},
      [&](std::string_view name) {
        // Names equal under SameText count once, keeping the first spelling seen.
        for (const auto& n : names)
          if (SameText(n, name)) return;
        names.emplace_back(name);
      });
  return names;
}

void TUniScript::SetSQL(std::string_view sql) {
  sql_ = std::string(sql);
  macroNames_ = ParseMacroNames(sql_);
  // New text drops every value given to the earlier text's macros.
  macros_.Clear();
}

std::string TUniScript::ExpandedSQL() const {
  // Without macros the text comes back exactly as set, with no scan.
  if (macroNames_.empty()) return sql_;
  std::string out;
  WalkMacros(
      sql_, [&](std::string_view text) { out += text; },
      [&](std::string_view name) {
        // A macro nobody gave a value stays as written.
        int i = macros_.IndexOfName(name);
        out += i >= 0 ? macros_.ValueFromIndex(static_cast<size_t>(i)) : "&" + std::string(name);
      });
  return out;
}

void TUniScript::Execute() {
  // Reset before anything can throw, so after a failure the counters describe only the statements
  // that succeeded.
  totalRowsAffected_ = 0;
  statementsRun_ = 0;
  errorStatement_.clear();
  if (!connection_) throw EDatabaseError("The script has no connection", 21);
  connection_->CheckConnected();
  std::string text = ExpandedSQL();
  std::string_view rest(text);
  size_t pos = 0;
  if (TUniServerConnection* server = connection_->ServerSession()) {
    // A server's script: split by the server's quoting rules, each statement run
    // as the server reads it.
    while (pos < rest.size()) {
      // Blanks only: the server's comments nest, which the splitter knows.
      while (pos < rest.size() && static_cast<unsigned char>(rest[pos]) <= 32) ++pos;
      if (pos >= rest.size()) break;
      // A DEFINE line is dropped up to and including its newline, whatever else stands on it.
      if (StartsWithDefine(rest, pos)) {
        size_t eol = rest.find('\n', pos);
        pos = eol == std::string_view::npos ? rest.size() : eol + 1;
        continue;
      }
      std::string_view remaining = rest.substr(pos);
      bool hasCode = false;
      size_t end = server->StatementEnd(remaining, hasCode);
      pos += end;
      // A piece holding only comments or a lone ";" runs nothing and is not counted.
      if (!hasCode) continue;
      TStatementResult result;
      result.Sql = Trim(remaining.substr(0, end));
      try {
        TUniServerResult rows;
        server->Query(result.Sql, rows);
        result.ReturnedRows = !rows.Names.empty();
        result.RowsAffected = rows.RowsAffected;
      } catch (const EDatabaseError&) {
        errorStatement_ = result.Sql;
        throw;
      }
      // Counted before the callback, so a statement after which EAbort stops the script is still
      // counted.
      ++statementsRun_;
      totalRowsAffected_ += result.RowsAffected;
      if (AfterStatement) {
        try {
          AfterStatement(result);
        } catch (const EAbort&) {
          return;
        }
      }
    }
    return;
  }
  while (pos < rest.size()) {
    pos = SkipSpace(rest, pos);
    if (pos >= rest.size()) break;
    if (StartsWithDefine(rest, pos)) {
      size_t eol = rest.find('\n', pos);
      pos = eol == std::string_view::npos ? rest.size() : eol + 1;
      continue;
    }
    std::string_view remaining = rest.substr(pos);
    TStatementResult result;
    size_t tail = 0;
    try {
      TSqlStatement st(*connection_, remaining, &tail);
      result.Sql = Trim(remaining.substr(0, tail));
      // Only blanks or comments were left, so nothing is counted for this piece.
      if (st.Empty()) break;
      result.ReturnedRows = st.ColumnCount() > 0;
      result.RowsAffected = st.Run();
    } catch (const EDatabaseError&) {
      // The failing statement: up to the next ";" when the parser could not say.
      errorStatement_ = tail ? Trim(remaining.substr(0, tail)) : Trim(remaining.substr(0, remaining.find(';')));
      throw;
    }
    // tail is the length the parser consumed, so the next round starts right after this statement.
    pos += tail;
    ++statementsRun_;
    totalRowsAffected_ += result.RowsAffected;
    if (AfterStatement) {
      try {
        AfterStatement(result);
      } catch (const EAbort&) {
        return;
      }
    }
  }
}

}  // namespace tabulon
