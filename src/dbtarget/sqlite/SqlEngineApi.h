/* The database engine as a table of functions, so one connection class serves two
 * engines that cannot share a translation unit: the system SQLite (plain files) and
 * a privately renamed copy of SQLCipher (password-protected files), whose headers
 * declare the same names. Handles are opaque here; result codes, open flags and
 * value types are SQLite's own numbers, which both engines share.
 *
 * This header is plain C and includes no sqlite3.h, so both the C++ layer and the
 * C shim compiled against SQLCipher's headers can use it. */
#ifndef TABULON_DBTARGET_SQLENGINEAPI_H
#define TABULON_DBTARGET_SQLENGINEAPI_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TabSqlDb TabSqlDb;
typedef struct TabSqlStmt TabSqlStmt;

typedef struct TabSqlEngineApi {
  const char* name; /* "SQLite" or "SQLCipher" */
  int hasCodec;     /* key and rekey are usable */
  const char* (*libversion)(void);
  int (*open)(const char* path, TabSqlDb** db, int flags);
  int (*close)(TabSqlDb* db);
  /* Both answer SQLITE_MISUSE (21) when the engine has no codec. */
  int (*key)(TabSqlDb* db, const void* key, int size);
  int (*rekey)(TabSqlDb* db, const void* key, int size);
  const char* (*errmsg)(TabSqlDb* db);
  const char* (*errstr)(int code);
  int (*extended_errcode)(TabSqlDb* db);
  int (*busy_timeout)(TabSqlDb* db, int ms);
  int (*extended_result_codes)(TabSqlDb* db, int on);
  int (*changes)(TabSqlDb* db);
  int (*total_changes)(TabSqlDb* db);
  long long (*last_insert_rowid)(TabSqlDb* db);
  int (*get_autocommit)(TabSqlDb* db);
  void (*interrupt)(TabSqlDb* db);

  int (*prepare)(TabSqlDb* db, const char* sql, int size, TabSqlStmt** stmt, const char** tail);
  int (*step)(TabSqlStmt* stmt);
  int (*reset)(TabSqlStmt* stmt);
  int (*clear_bindings)(TabSqlStmt* stmt);
  int (*finalize)(TabSqlStmt* stmt);
  int (*stmt_readonly)(TabSqlStmt* stmt);
  int (*bind_parameter_count)(TabSqlStmt* stmt);
  const char* (*bind_parameter_name)(TabSqlStmt* stmt, int index);
  int (*bind_parameter_index)(TabSqlStmt* stmt, const char* name);
  int (*bind_null)(TabSqlStmt* stmt, int index);
  int (*bind_int64)(TabSqlStmt* stmt, int index, long long value);
  int (*bind_double)(TabSqlStmt* stmt, int index, double value);
  /* Text and blobs are copied by the engine (SQLITE_TRANSIENT). */
  int (*bind_text)(TabSqlStmt* stmt, int index, const char* text, int size);
  int (*bind_blob)(TabSqlStmt* stmt, int index, const void* data, int size);
  int (*column_count)(TabSqlStmt* stmt);
  const char* (*column_name)(TabSqlStmt* stmt, int index);
  const char* (*column_decltype)(TabSqlStmt* stmt, int index);
  int (*column_type)(TabSqlStmt* stmt, int index);
  long long (*column_int64)(TabSqlStmt* stmt, int index);
  double (*column_double)(TabSqlStmt* stmt, int index);
  const unsigned char* (*column_text)(TabSqlStmt* stmt, int index);
  const void* (*column_blob)(TabSqlStmt* stmt, int index);
  int (*column_bytes)(TabSqlStmt* stmt, int index);
  /* Text and blobs that the engine does not copy (SQLITE_STATIC): the caller
   * keeps the bytes unchanged until the parameter is bound again, the bindings
   * are cleared or the statement is finalized. */
  int (*bind_text_static)(TabSqlStmt* stmt, int index, const char* text, int size);
  int (*bind_blob_static)(TabSqlStmt* stmt, int index, const void* data, int size);
  /* Where a result column comes from: its table and that table's column (NULL for
   * expressions); the result grid decides by them whether a row can be edited. */
  const char* (*column_table_name)(TabSqlStmt* stmt, int index);
  const char* (*column_origin_name)(TabSqlStmt* stmt, int index);
} TabSqlEngineApi;

/* The SQLCipher engine (defined by the shim). */
const TabSqlEngineApi* TabSqlCipherEngine(void);

#ifdef __cplusplus
}
#endif

#endif
