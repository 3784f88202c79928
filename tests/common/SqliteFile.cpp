/*
 * Reads a SQLite file directly. Each helper opens its own connection through an RAII handle that
 * closes on every return path. Query takes one value and Select takes all rows of one prepared
 * statement, while Exec runs the whole SQL text.
 */
#include "common/SqliteFile.h"

#include <sqlite3.h>

namespace tabulon::test {

namespace {

// Closes the handle however the helper leaves.
struct THandle {
  explicit THandle(const std::string& db, int flags) {
    // ok is set only when the open succeeds. The 5000 ms busy timeout makes SQLite wait for locks
    // held by another connection instead of failing at once.
    if (sqlite3_open_v2(db.c_str(), &h, flags, nullptr) == SQLITE_OK) {
      ok = true;
      sqlite3_busy_timeout(h, 5000);
    }
  }
  ~THandle() { sqlite3_close(h); }
  sqlite3* h = nullptr;
  bool ok = false;
};

// sqlite3_column_text yields a null pointer for a NULL value, which becomes the caller's fallback
// text.
std::string Text(sqlite3_stmt* st, int column, const char* null) {
  const unsigned char* t = sqlite3_column_text(st, column);
  return t ? reinterpret_cast<const char*>(t) : null;
}

}  // namespace

std::string Query(const std::string& db, const std::string& sql) {
  // There is no SQLITE_OPEN_CREATE flag, so a missing file does not open and the call returns "".
  THandle d(db, SQLITE_OPEN_READWRITE);
  std::string out;
  if (!d.ok) return out;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(d.h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    out = Text(st, 0, "");
  sqlite3_finalize(st);
  return out;
}

void Exec(const std::string& db, const std::string& sql) {
  THandle d(db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (d.ok) sqlite3_exec(d.h, sql.c_str(), nullptr, nullptr, nullptr);
}

TRows Select(const std::string& db, const std::string& sql) {
  THandle d(db, SQLITE_OPEN_READWRITE);
  TRows rows;
  if (!d.ok) return rows;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(d.h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(st); ++i) row.push_back(Text(st, i, "<null>"));
      rows.push_back(std::move(row));
    }
  } else {
    // The only row is the error message of this connection.
    rows.push_back({std::string("SQL error: ") + sqlite3_errmsg(d.h)});
  }
  sqlite3_finalize(st);
  return rows;
}

}  // namespace tabulon::test
