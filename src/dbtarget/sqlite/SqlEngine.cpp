/*
 * Adapts the system SQLite library to the TabSqlEngineApi function table, so connection code calls
 * this engine or the cipher engine through the same pointers without including sqlite3.h. The
 * static_asserts tie the sqlcode numbers to sqlite3.h, so a mismatch stops the build rather than
 * misreading results. Each entry is a captureless lambda, which converts to a plain C function
 * pointer and casts the opaque handles back to SQLite's types. PlainSqlEngine hands out the table
 * after a one-time library setting; CipherSqlEngine forwards to the table the shim provides.
 */
#include "dbtarget/sqlite/SqlEngine.h"

#include <sqlite3.h>

namespace tabulon {

namespace {

// Result codes, open flags and value type codes are each checked, so all three groups of sqlcode
// constants can be compared directly with what these functions return.
static_assert(sqlcode::kBusy == SQLITE_BUSY && sqlcode::kNotADb == SQLITE_NOTADB && sqlcode::kRow == SQLITE_ROW &&
              sqlcode::kDone == SQLITE_DONE && sqlcode::kMisuse == SQLITE_MISUSE);
static_assert(sqlcode::kOpenReadWrite == SQLITE_OPEN_READWRITE && sqlcode::kOpenCreate == SQLITE_OPEN_CREATE &&
              sqlcode::kOpenReadOnly == SQLITE_OPEN_READONLY && sqlcode::kOpenFullMutex == SQLITE_OPEN_FULLMUTEX &&
              sqlcode::kOpenNoMutex == SQLITE_OPEN_NOMUTEX);
static_assert(sqlcode::kInteger == SQLITE_INTEGER && sqlcode::kFloat == SQLITE_FLOAT &&
              sqlcode::kText == SQLITE_TEXT && sqlcode::kBlob == SQLITE_BLOB && sqlcode::kNull == SQLITE_NULL);

// The opaque handles are SQLite's own pointers under another type, cast in both directions at this
// boundary.
sqlite3* Db(TabSqlDb* db) { return reinterpret_cast<sqlite3*>(db); }
sqlite3_stmt* St(TabSqlStmt* s) { return reinterpret_cast<sqlite3_stmt*>(s); }

// The plain engine has no codec: key and rekey answer SQLITE_MISUSE, matching hasCodec 0.
const TabSqlEngineApi kPlain = {
    .name = "SQLite",
    .hasCodec = 0,
    .libversion = [] { return sqlite3_libversion(); },
    .open =
        [](const char* path, TabSqlDb** db, int flags) {
          sqlite3* h = nullptr;
          // The handle is passed out even when rc reports an error, since SQLite usually allocates
          // one anyway; the caller can read its message and must still close it.
          int rc = sqlite3_open_v2(path, &h, flags, nullptr);
          *db = reinterpret_cast<TabSqlDb*>(h);
          return rc;
        },
    .close = [](TabSqlDb* db) { return sqlite3_close(Db(db)); },
    .key = [](TabSqlDb*, const void*, int) { return SQLITE_MISUSE; },
    .rekey = [](TabSqlDb*, const void*, int) { return SQLITE_MISUSE; },
    .errmsg = [](TabSqlDb* db) { return sqlite3_errmsg(Db(db)); },
    .errstr = [](int code) { return sqlite3_errstr(code); },
    .extended_errcode = [](TabSqlDb* db) { return sqlite3_extended_errcode(Db(db)); },
    .busy_timeout = [](TabSqlDb* db, int ms) { return sqlite3_busy_timeout(Db(db), ms); },
    .extended_result_codes = [](TabSqlDb* db, int on) { return sqlite3_extended_result_codes(Db(db), on); },
    .changes = [](TabSqlDb* db) { return sqlite3_changes(Db(db)); },
    .total_changes = [](TabSqlDb* db) { return sqlite3_total_changes(Db(db)); },
    .last_insert_rowid = [](TabSqlDb* db) { return static_cast<long long>(sqlite3_last_insert_rowid(Db(db))); },
    .get_autocommit = [](TabSqlDb* db) { return sqlite3_get_autocommit(Db(db)); },
    .interrupt = [](TabSqlDb* db) { sqlite3_interrupt(Db(db)); },
    .prepare =
        [](TabSqlDb* db, const char* sql, int size, TabSqlStmt** stmt, const char** tail) {
          sqlite3_stmt* s = nullptr;
          // tail points just past the first statement of sql, so the caller can run a script one
          // statement at a time.
          int rc = sqlite3_prepare_v2(Db(db), sql, size, &s, tail);
          *stmt = reinterpret_cast<TabSqlStmt*>(s);
          return rc;
        },
    .step = [](TabSqlStmt* s) { return sqlite3_step(St(s)); },
    .reset = [](TabSqlStmt* s) { return sqlite3_reset(St(s)); },
    .clear_bindings = [](TabSqlStmt* s) { return sqlite3_clear_bindings(St(s)); },
    .finalize = [](TabSqlStmt* s) { return sqlite3_finalize(St(s)); },
    .stmt_readonly = [](TabSqlStmt* s) { return sqlite3_stmt_readonly(St(s)); },
    .bind_parameter_count = [](TabSqlStmt* s) { return sqlite3_bind_parameter_count(St(s)); },
    .bind_parameter_name = [](TabSqlStmt* s, int i) { return sqlite3_bind_parameter_name(St(s), i); },
    .bind_parameter_index = [](TabSqlStmt* s, const char* n) { return sqlite3_bind_parameter_index(St(s), n); },
    .bind_null = [](TabSqlStmt* s, int i) { return sqlite3_bind_null(St(s), i); },
    .bind_int64 = [](TabSqlStmt* s, int i, long long v) { return sqlite3_bind_int64(St(s), i, v); },
    .bind_double = [](TabSqlStmt* s, int i, double v) { return sqlite3_bind_double(St(s), i, v); },
    .bind_text = [](TabSqlStmt* s, int i, const char* t,
                    int n) { return sqlite3_bind_text(St(s), i, t, n, SQLITE_TRANSIENT); },
    .bind_blob = [](TabSqlStmt* s, int i, const void* d,
                    int n) { return sqlite3_bind_blob(St(s), i, d, n, SQLITE_TRANSIENT); },
    .column_count = [](TabSqlStmt* s) { return sqlite3_column_count(St(s)); },
    .column_name = [](TabSqlStmt* s, int i) { return sqlite3_column_name(St(s), i); },
    .column_decltype = [](TabSqlStmt* s, int i) { return sqlite3_column_decltype(St(s), i); },
    .column_type = [](TabSqlStmt* s, int i) { return sqlite3_column_type(St(s), i); },
    .column_int64 = [](TabSqlStmt* s, int i) { return static_cast<long long>(sqlite3_column_int64(St(s), i)); },
    .column_double = [](TabSqlStmt* s, int i) { return sqlite3_column_double(St(s), i); },
    .column_text = [](TabSqlStmt* s, int i) { return sqlite3_column_text(St(s), i); },
    .column_blob = [](TabSqlStmt* s, int i) { return sqlite3_column_blob(St(s), i); },
    .column_bytes = [](TabSqlStmt* s, int i) { return sqlite3_column_bytes(St(s), i); },
    .bind_text_static = [](TabSqlStmt* s, int i, const char* t,
                           int n) { return sqlite3_bind_text(St(s), i, t, n, SQLITE_STATIC); },
    .bind_blob_static = [](TabSqlStmt* s, int i, const void* d,
                           int n) { return sqlite3_bind_blob(St(s), i, d, n, SQLITE_STATIC); },
    .column_table_name = [](TabSqlStmt* s, int i) { return sqlite3_column_table_name(St(s), i); },
    .column_origin_name = [](TabSqlStmt* s, int i) { return sqlite3_column_origin_name(St(s), i); },
};

}  // namespace

// The function-local static runs the configuration call once, on the first call, with thread-safe
// initialization.
const TabSqlEngineApi& PlainSqlEngine() {
  // Nothing here reads SQLite's memory statistics, and keeping them takes a
  // process-wide lock around every allocation (a few per inserted row). Set
  // before SQLite's first use; refused harmlessly when it is too late.
  static const int memStatus = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  (void)memStatus;
  return kPlain;
}
// Dereferences the pointer the shim returns, so that table must live for the whole program.
const TabSqlEngineApi& CipherSqlEngine() { return *TabSqlCipherEngine(); }

}  // namespace tabulon
