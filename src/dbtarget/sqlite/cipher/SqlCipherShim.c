/* The SQLCipher engine behind TabSqlEngineApi. Compiled only against SQLCipher's
 * own headers (never together with the system sqlite3.h): the generated header
 * SqlCipherRenamed.h maps every SQLite name to the prefixed copy linked beside us,
 * so the system SQLite of plain files and this engine never share a symbol. */
#include "SqlCipherRenamed.h"

#include <sqlite3.h>

#include "dbtarget/sqlite/SqlEngineApi.h"

/* These casts convert between the engine-neutral opaque handle types and SQLCipher's own types.
   Every wrapper below goes through one of them. */
#define DB(p) ((sqlite3*)(p))
#define ST(p) ((sqlite3_stmt*)(p))

static const char* cLibversion(void) { return sqlite3_libversion(); }
/* The handle is passed out even when rc reports an error. sqlite3_open_v2 usually returns a handle
   carrying the error message in that case, and that handle still has to be closed. */
static int cOpen(const char* path, TabSqlDb** db, int flags) {
  sqlite3* h = 0;
  int rc = sqlite3_open_v2(path, &h, flags, 0);
  *db = (TabSqlDb*)h;
  return rc;
}
static int cClose(TabSqlDb* db) { return sqlite3_close(DB(db)); }
/* key and rekey take size bytes of key material. They exist only in codec builds, which is why
   this table sets hasCodec to 1. */
static int cKey(TabSqlDb* db, const void* key, int size) { return sqlite3_key(DB(db), key, size); }
static int cRekey(TabSqlDb* db, const void* key, int size) { return sqlite3_rekey(DB(db), key, size); }
static const char* cErrmsg(TabSqlDb* db) { return sqlite3_errmsg(DB(db)); }
static const char* cErrstr(int code) { return sqlite3_errstr(code); }
static int cExtendedErrcode(TabSqlDb* db) { return sqlite3_extended_errcode(DB(db)); }
static int cBusyTimeout(TabSqlDb* db, int ms) { return sqlite3_busy_timeout(DB(db), ms); }
static int cExtendedResultCodes(TabSqlDb* db, int on) { return sqlite3_extended_result_codes(DB(db), on); }
static int cChanges(TabSqlDb* db) { return sqlite3_changes(DB(db)); }
static int cTotalChanges(TabSqlDb* db) { return sqlite3_total_changes(DB(db)); }
static long long cLastInsertRowid(TabSqlDb* db) { return sqlite3_last_insert_rowid(DB(db)); }
static int cGetAutocommit(TabSqlDb* db) { return sqlite3_get_autocommit(DB(db)); }
static void cInterrupt(TabSqlDb* db) { sqlite3_interrupt(DB(db)); }
static int cPrepare(TabSqlDb* db, const char* sql, int size, TabSqlStmt** stmt, const char** tail) {
  sqlite3_stmt* s = 0;
  /* A negative size reads the SQL up to its NUL. tail points just past the first statement. The
     statement comes back NULL when the text holds only blanks or comments. */
  int rc = sqlite3_prepare_v2(DB(db), sql, size, &s, tail);
  *stmt = (TabSqlStmt*)s;
  return rc;
}
static int cStep(TabSqlStmt* s) { return sqlite3_step(ST(s)); }
static int cReset(TabSqlStmt* s) { return sqlite3_reset(ST(s)); }
static int cClearBindings(TabSqlStmt* s) { return sqlite3_clear_bindings(ST(s)); }
static int cFinalize(TabSqlStmt* s) { return sqlite3_finalize(ST(s)); }
static int cStmtReadonly(TabSqlStmt* s) { return sqlite3_stmt_readonly(ST(s)); }
static int cBindParameterCount(TabSqlStmt* s) { return sqlite3_bind_parameter_count(ST(s)); }
static const char* cBindParameterName(TabSqlStmt* s, int i) { return sqlite3_bind_parameter_name(ST(s), i); }
static int cBindParameterIndex(TabSqlStmt* s, const char* n) { return sqlite3_bind_parameter_index(ST(s), n); }
static int cBindNull(TabSqlStmt* s, int i) { return sqlite3_bind_null(ST(s), i); }
static int cBindInt64(TabSqlStmt* s, int i, long long v) { return sqlite3_bind_int64(ST(s), i, v); }
static int cBindDouble(TabSqlStmt* s, int i, double v) { return sqlite3_bind_double(ST(s), i, v); }
static int cBindText(TabSqlStmt* s, int i, const char* t, int n) {
  /* SQLITE_TRANSIENT makes SQLite copy the bytes before returning, so the caller's buffer may be
     released right after the call. */
  return sqlite3_bind_text(ST(s), i, t, n, SQLITE_TRANSIENT);
}
static int cBindBlob(TabSqlStmt* s, int i, const void* d, int n) {
  return sqlite3_bind_blob(ST(s), i, d, n, SQLITE_TRANSIENT);
}
static int cBindTextStatic(TabSqlStmt* s, int i, const char* t, int n) {
  /* With SQLITE_STATIC, SQLite keeps the caller's pointer. The buffer must stay valid until the
     statement is finalized or the parameter is bound again. */
  return sqlite3_bind_text(ST(s), i, t, n, SQLITE_STATIC);
}
static int cBindBlobStatic(TabSqlStmt* s, int i, const void* d, int n) {
  return sqlite3_bind_blob(ST(s), i, d, n, SQLITE_STATIC);
}
static int cColumnCount(TabSqlStmt* s) { return sqlite3_column_count(ST(s)); }
static const char* cColumnName(TabSqlStmt* s, int i) { return sqlite3_column_name(ST(s), i); }
static const char* cColumnDecltype(TabSqlStmt* s, int i) { return sqlite3_column_decltype(ST(s), i); }
static int cColumnType(TabSqlStmt* s, int i) { return sqlite3_column_type(ST(s), i); }
static long long cColumnInt64(TabSqlStmt* s, int i) { return sqlite3_column_int64(ST(s), i); }
static double cColumnDouble(TabSqlStmt* s, int i) { return sqlite3_column_double(ST(s), i); }
/* The text pointer stays valid only until the next step, reset or finalize, or a type conversion
   on that column. Its length comes from column_bytes called after this. */
static const unsigned char* cColumnText(TabSqlStmt* s, int i) { return sqlite3_column_text(ST(s), i); }
static const void* cColumnBlob(TabSqlStmt* s, int i) { return sqlite3_column_blob(ST(s), i); }
static int cColumnBytes(TabSqlStmt* s, int i) { return sqlite3_column_bytes(ST(s), i); }
/* Both column_table_name and column_origin_name give NULL for a result column that is an
   expression rather than a table column. */
static const char* cColumnTableName(TabSqlStmt* s, int i) { return sqlite3_column_table_name(ST(s), i); }
static const char* cColumnOriginName(TabSqlStmt* s, int i) { return sqlite3_column_origin_name(ST(s), i); }

/* Designated initializers tie each entry to its field by name, so the field order of
   TabSqlEngineApi does not matter here. Any field not named is zero. The name and hasCodec fields
   let callers tell this engine apart. */
static const TabSqlEngineApi cipherEngine = {
    .name = "SQLCipher",
    .hasCodec = 1,
    .libversion = cLibversion,
    .open = cOpen,
    .close = cClose,
    .key = cKey,
    .rekey = cRekey,
    .errmsg = cErrmsg,
    .errstr = cErrstr,
    .extended_errcode = cExtendedErrcode,
    .busy_timeout = cBusyTimeout,
    .extended_result_codes = cExtendedResultCodes,
    .changes = cChanges,
    .total_changes = cTotalChanges,
    .last_insert_rowid = cLastInsertRowid,
    .get_autocommit = cGetAutocommit,
    .interrupt = cInterrupt,
    .prepare = cPrepare,
    .step = cStep,
    .reset = cReset,
    .clear_bindings = cClearBindings,
    .finalize = cFinalize,
    .stmt_readonly = cStmtReadonly,
    .bind_parameter_count = cBindParameterCount,
    .bind_parameter_name = cBindParameterName,
    .bind_parameter_index = cBindParameterIndex,
    .bind_null = cBindNull,
    .bind_int64 = cBindInt64,
    .bind_double = cBindDouble,
    .bind_text = cBindText,
    .bind_blob = cBindBlob,
    .column_count = cColumnCount,
    .column_name = cColumnName,
    .column_decltype = cColumnDecltype,
    .column_type = cColumnType,
    .column_int64 = cColumnInt64,
    .column_double = cColumnDouble,
    .column_text = cColumnText,
    .column_blob = cColumnBlob,
    .column_bytes = cColumnBytes,
    .bind_text_static = cBindTextStatic,
    .bind_blob_static = cBindBlobStatic,
    .column_table_name = cColumnTableName,
    .column_origin_name = cColumnOriginName,
};

/* Returns the address of a static table that lives for the whole program. Callers never free it. */
const TabSqlEngineApi* TabSqlCipherEngine(void) { return &cipherEngine; }
