// The statement splitter of PostgreSQL scripts: a ";" ends a statement only
// outside quotes, dollar quotes and comments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbtarget/postgres/PostgreSQLUniProvider.h"

namespace tabulon {
namespace {

// Split asks PgStatementEnd for the length of the next statement in the remaining text and cuts
// that much off each turn. It keeps a slice only when code was set, so pieces holding nothing but
// comments or blanks drop out. A kept slice holds its leading blank and its ending semicolon. The
// loop relies on a positive length for text that is not empty; a zero length would never shrink
// sql.
std::vector<std::string> Split(std::string_view sql) {
  std::vector<std::string> out;
  while (!sql.empty()) {
    bool code = false;
    size_t end = PgStatementEnd(sql, code);
    if (code) out.emplace_back(sql.substr(0, end));
    sql.remove_prefix(end);
  }
  return out;
}

TEST(PgStatementEndTest, SemicolonsEndStatementsOnlyInCode) {
  struct Case {
    const char* name;
    const char* sql;
    std::vector<std::string> statements;
  } cases[] = {
      {"plain", "select 1; select 2;", {"select 1;", " select 2;"}},
      {"no final semicolon", "select 1; select 2", {"select 1;", " select 2"}},
      {"single quotes, doubled quote", "select 'a;''b'; x", {"select 'a;''b';", " x"}},
      {"E string with backslash quote", "select E'a\\';b'; x", {"select E'a\\';b';", " x"}},
      {"a word ending in e is no E prefix", "select name'x;'; y", {"select name'x;';", " y"}},
      {"double-quoted name", "select \"a;b\"; x", {"select \"a;b\";", " x"}},
      {"dollar quotes", "do $$ begin perform 1; end $$; x", {"do $$ begin perform 1; end $$;", " x"}},
      {"tagged dollar quotes holding $$", "select $f$ a $$; $f$; x", {"select $f$ a $$; $f$;", " x"}},
      {"a positional parameter is no dollar quote", "select $1; x", {"select $1;", " x"}},
      {"a dollar inside a name", "select a$b; x", {"select a$b;", " x"}},
      {"line comment", "select 1 -- ; not here\n; x", {"select 1 -- ; not here\n;", " x"}},
      {"nested block comment", "select /* a /* ; */ ; */ 1; x", {"select /* a /* ; */ ; */ 1;", " x"}},
      {"comments alone are no statement", "-- only\n/* this */ ;  ", {}},
      {"unclosed quote runs to the end", "select 'a; b", {"select 'a; b"}},
  };
  // Each case streams its name, so a failing row says which one it is. For example, "select 1;
  // select 2" gives "select 1;" and then " select 2", where the last statement has no semicolon
  // and runs to the end of the text.
  for (const Case& c : cases) EXPECT_EQ(Split(c.sql), c.statements) << c.name;
}

}  // namespace
}  // namespace tabulon
