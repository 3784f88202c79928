/*
 * Writes converted rows into a PostgreSQL table inside one run transaction, through
 * TPgCopyExecutor, which TPostgresWriter creates after checking the update key against the
 * catalog. Prepare reads the load mode, builds a COPY statement for group appends and a
 * parameterized INSERT, UPDATE or INSERT … ON CONFLICT for single rows, then opens the
 * transaction, emptying the table first when asked. Every row or group is written after a
 * savepoint queued with its statement (Mark), rolled back to on refusal (Undo) and released before
 * the next one; marked_ and release_ carry that savepoint's state across calls and are cleared
 * whenever a commit starts a new transaction. BindConvertedRow stamps fields with serial_ so
 * WriteRow sends NULL for any field the current row did not give. Session faults become
 * ETargetFault, with the uncommitted rows reported as not saved.
 */
#include "dbtarget/postgres/PostgresWriter.h"

#include <algorithm>
#include <charconv>

#include "dbtarget/DBHelper.h"
#include "dbtarget/DBTableStruct.h"
#include "dbtarget/SqlCreator.h"
#include "dbtarget/UniConnection.h"
#include "dbtarget/postgres/PostgreSQLUniProvider.h"
#include "dbtarget/postgres/PostgresDBDictionary.h"
#include "log/Log.h"
#include "platform/Errors.h"
#include "platform/Utf8.h"
#include "values/TableStruct.h"

namespace tabulon {

namespace {

// Name of the per-statement savepoint; one name serves every row because Mark releases the old
// savepoint before it creates the next.
const char* kSavepoint = "tabulon_rows";

// COPY's text format: backslash, tab, line feed and carriage return escaped.
void AppendEscaped(std::string& out, std::string_view text) {
  // from marks the first character not yet copied, so runs of plain characters are appended in one
  // piece; "a<TAB>b" becomes a, the two characters \t, then b.
  size_t from = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    const char* esc = c == '\\' ? "\\\\" : c == '\t' ? "\\t" : c == '\n' ? "\\n" : c == '\r' ? "\\r" : nullptr;
    if (!esc) continue;
    out.append(text.substr(from, i - from));
    out.append(esc);
    from = i + 1;
  }
  out.append(text.substr(from));
}

void AppendNumber(std::string& out, int64_t v) {
  char buf[24];
  // A 64-bit integer has at most 20 characters with its sign, so the 24-byte buffer holds any
  // value.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void AppendNumber(std::string& out, double v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);  // the shortest text that reads back as v
  out.append(buf, r.ptr);
}

const char kHex[] = "0123456789abcdef";

// A value as the text a parameter takes; false for NULL.
bool ParamText(const TConvertedValue& v, const std::string& text, std::string& out) {
  out.clear();
  switch (v.Kind) {
    case TValueKind::Null: return false;
    case TValueKind::Integer: AppendNumber(out, v.Integer); return true;
    case TValueKind::Float: AppendNumber(out, v.Float); return true;
    case TValueKind::Text: out = v.AsGiven ? text : v.Text; return true;
    case TValueKind::Blob: {
      const std::string& b = v.AsGiven ? text : v.Text;
      out = "\\x";
      for (unsigned char c : b) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
      return true;
    }
  }
  return false;
}

// Faults of the session rather than of the row.
bool IsFault(int code) { return code == pgcode::kConnection || code == pgcode::kInterrupt; }

}  // namespace

TPgConnection& TPgCopyExecutor::Session() const {
  // The executor works only over a PostgreSQL session; any other server session fails here, before
  // a statement is sent.
  auto* s = dynamic_cast<TPgConnection*>(Connection().ServerSession());
  if (!s) throw EError("TPgCopyExecutor: the writer's connection is not an open PostgreSQL connection");
  return *s;
}

void TPgCopyExecutor::Prepare() {
  StartPrepare();
  TUniConnection& conn = Connection();
  TSqlCreator& creator = Creator();
  TTableStruct* ts = creator.TableStruct();
  // LoadType is trimmed and lowercased; anything other than update or upsert, including a missing
  // table struct, means Append.
  std::string mode = ts ? AsciiLower(Trim(ts->LoadType)) : std::string();
  mode_ = mode == "update" ? TMode::Update : mode == "upsert" ? TMode::Upsert : TMode::Append;
  update_ = mode_ == TMode::Update;
  const int count = creator.FieldCount();
  // One field slot and one parameter text buffer per written column, sized afresh for each run.
  fields_.assign(static_cast<size_t>(count), TField());
  texts_.assign(static_cast<size_t>(count), std::string());
  std::string table = creator.GetQualifiedTableName();
  std::string key = ts ? Trim(ts->UpdateKey) : std::string();
  std::string names, values, sets;
  int keyIndex = -1;
  // One pass builds the quoted column list, the $1..$n placeholders and the SET list, leaving out
  // the key column (matched case-insensitively); for columns a,b,c with key b in Update mode, SET
  // gets a=$1 and c=$3 and the WHERE uses $2.
  for (int i = 0; i < count; ++i) {
    SetUpField(i, i + 1);
    std::string name = helper_->QuoteName(creator.FieldName(i));
    if (i) {
      names += ",";
      values += ",";
    }
    names += name;
    values += "$" + std::to_string(i + 1);
    if (!key.empty() && SameText(creator.FieldName(i), key)) {
      keyIndex = i;
      continue;
    }
    if (!sets.empty()) sets += ",";
    sets += name + (mode_ == TMode::Upsert ? "=EXCLUDED." + name : "=$" + std::to_string(i + 1));
  }
  copySql_ = "COPY " + table + " (" + names + ") FROM STDIN";
  order_.clear();
  for (int i = 0; i < count; ++i) order_.push_back(i);
  switch (mode_) {
    case TMode::Append: rowSql_ = "INSERT INTO " + table + " (" + names + ") VALUES (" + values + ")"; break;
    case TMode::Update:
      if (keyIndex < 0) throw EError("TSqlCreator.GetUpdateSql, UpdateKey: " + key + " is not one of the written fields.");
      // An UPDATE needs at least one assignment: when the key is the only written column, it is
      // assigned to itself so the statement still finds and counts the row.
      rowSql_ = "UPDATE " + table + " SET " + (sets.empty() ? helper_->QuoteName(key) + "=" + helper_->QuoteName(key) : sets) +
                " WHERE " + helper_->QuoteName(creator.FieldName(keyIndex)) + "=$" + std::to_string(keyIndex + 1);
      break;
    case TMode::Upsert: {
      std::string target = keyIndex >= 0 ? helper_->QuoteName(creator.FieldName(keyIndex)) : std::string();
      // With no UpdateKey the conflict target is the table's unique index columns from the
      // catalog, and SET is rebuilt to leave those columns out, compared by exact spelling.
      if (target.empty()) {
        // No key named: the table's primary key (checked by the writer).
        TPostgresDBDictionary dictionary;
        dictionary.SetConnection(&conn);
        std::vector<std::string> keys = dictionary.GetUniqueIndexFields(ts ? ts->SchemaName : "", ts ? ts->TableName : "");
        for (const std::string& k : keys) target += (target.empty() ? "" : ",") + helper_->QuoteName(k);
        sets.clear();
        for (int i = 0; i < count; ++i) {
          if (std::any_of(keys.begin(), keys.end(), [&](const std::string& k) { return k == creator.FieldName(i); }))
            continue;
          std::string name = helper_->QuoteName(creator.FieldName(i));
          sets += (sets.empty() ? "" : ",") + name + "=EXCLUDED." + name;
        }
      }
      // When no column remains to update, a conflicting row is left as it is (DO NOTHING), and
      // WriteRow then reports it as skipped.
      rowSql_ = "INSERT INTO " + table + " (" + names + ") VALUES (" + values + ") ON CONFLICT (" + target + ") " +
                (sets.empty() ? std::string("DO NOTHING") : "DO UPDATE SET " + sets);
      break;
    }
  }
  // A transaction still open from an earlier run is rolled back so that this run's commits hold
  // only its own rows.
  if (conn.InTransaction()) {
    TLog::Global().Info("TPgCopyExecutor.Prepare: rolling back a transaction left open by an earlier run.");
    conn.Rollback();
  }
  // The new transaction has no savepoint yet, so the first Mark creates one without releasing
  // anything.
  marked_ = release_ = false;
  conn.StartTransaction();
  if (ClearFirst) {
    // TRUNCATE is refused where DELETE is not (a table others reference, a
    // missing privilege): the savepoint lets the run go on with DELETE.
    TPgConnection& pg = Session();
    std::string truncate = creator.GetTruncateSql();
    try {
      pg.ExecSQL("SAVEPOINT tabulon_clear");
      pg.ExecSQL(truncate);
      pg.ExecSQL("RELEASE SAVEPOINT tabulon_clear");
    } catch (const std::exception& e) {
      // Cancelled, or the server gone: DELETE would fare no better.
      if (auto* db = dynamic_cast<const EDatabaseError*>(&e); db && IsFault(db->ErrorCode())) {
        try {
          if (pg.Alive()) conn.Rollback();
        } catch (const std::exception&) {
        }
        throw EError(truncate + "\r\n" + e.what());
      }
      TLog::Global().Debug("TPgCopyExecutor.Prepare: " + truncate + ": " + e.what());
      std::string del = creator.GetDeleteSql();
      try {
        // Rolling back to the savepoint clears the aborted state the failed TRUNCATE left, so
        // DELETE can run in the same transaction.
        pg.ExecSQL("ROLLBACK TO SAVEPOINT tabulon_clear");
        pg.ExecSQL(del);
      } catch (const std::exception& e2) {
        conn.Rollback();
        throw EError(del + "\r\n" + e2.what());
      }
    }
  }
  // serial_ numbers the rows of the run; a field whose Serial differs from it was not bound by the
  // current row.
  serial_ = 1;
}

void TPgCopyExecutor::Finish() {
  marked_ = release_ = false;
  CommitRun();
}

void TPgCopyExecutor::Committed() { marked_ = release_ = false; }

// Round trips are what a group costs beyond its data: everything that answers
// nothing the writer waits for travels with the next statement.
void TPgCopyExecutor::Mark() {
  // After a commit the transaction is gone: a new one is started and the old savepoint forgotten.
  if (!Connection().InTransaction()) {
    Connection().StartTransaction();
    marked_ = release_ = false;
  }
  TPgConnection& pg = Session();
  // Trace: the first row sends SAVEPOINT; once it succeeds release_ is true, so the second sends
  // RELEASE then SAVEPOINT; after a refusal Undo clears release_ while marked_ stays true, so
  // nothing is sent and the rolled-back savepoint is used again.
  if (release_) pg.SendWithNext(std::string("RELEASE SAVEPOINT ") + kSavepoint);
  if (release_ || !marked_) pg.SendWithNext(std::string("SAVEPOINT ") + kSavepoint);
  marked_ = true;
  release_ = false;
}

void TPgCopyExecutor::Undo() {
  // The savepoint stays after ROLLBACK TO: the next statement starts from it.
  Session().SendWithNext(std::string("ROLLBACK TO SAVEPOINT ") + kSavepoint);
  // marked_ stays set, so the next Mark reuses this savepoint instead of creating one.
  release_ = false;
}

void TPgCopyExecutor::RaiseIfFault(const std::exception& e, int rowsOfThisCall) {
  auto* db = dynamic_cast<const EDatabaseError*>(&e);
  if (!db || !IsFault(db->ErrorCode())) return;
  (void)rowsOfThisCall;
  // Every row since the last commit goes with the transaction, so PendingRows becomes the lost
  // count and is cleared.
  int64_t lost = PendingRows;
  PendingRows = 0;
  marked_ = release_ = false;
  // What is left of the transaction is of no use: the server has ended it, or
  // will refuse everything until it is rolled back.
  try {
    // Rollback errors are swallowed so that the fault raised is the original one.
    if (Session().Alive() && Connection().InTransaction()) Connection().Rollback();
  } catch (const std::exception&) {
  }
  throw ETargetFault(e.what(), lost, ETargetFault::crNotSaved);
}

void TPgCopyExecutor::BindValue(const TField& field, const TBoundValue& v, const std::string& text) {
  // Kept until the row is written: the text a converted value came from may be
  // the reader's, which moves on.
  TField& f = const_cast<TField&>(field);
  // Only text and blob values carry bytes outside the field; the copy is skipped when the value
  // already is this field's storage, and AsGiven is cleared because the field's own Text now holds
  // the bytes.
  if (v.Kind == TValueKind::Text || v.Kind == TValueKind::Blob) {
    if (&f.Value.Text != &v.Text) f.Value.Text = v.AsGiven ? text : v.Text;
    f.Value.AsGiven = false;
  }
}

void TPgCopyExecutor::BindConvertedRow(const TConvertedValue* values, const std::string* texts, int count,
                                       int& failedAt) {
  // If TakeConverted throws, failedAt is left at the column being bound; a complete row ends with
  // -1, and each bound field takes the current serial_.
  for (failedAt = 0; failedAt < count; ++failedAt) {
    const TConvertedValue& value = values[failedAt];
    TField& field = TakeConverted(failedAt, value);
    if (value.KeptDate) SqlCreator->CountKeptDate(failedAt, value.Text);
    BindValue(field, value, texts[failedAt]);
    field.Serial = serial_;
  }
  failedAt = -1;
}

void TPgCopyExecutor::WriteRow(int64_t rowIndex) {
  RowIndex = rowIndex;
  TPgConnection& pg = Session();
  const size_t count = fields_.size();
  std::vector<const char*> params(count, nullptr);
  std::vector<int> lengths(count, 0);
  for (size_t i = 0; i < count; ++i) {
    TField& f = fields_[i];
    // For example, a row that binds 3 of 5 columns leaves fields 3 and 4 with an older serial, so
    // they go as NULL rather than as the previous row's values.
    if (f.Serial != serial_) f.Value.Kind = TValueKind::Null;  // not given by this row
    // When ParamText returns false the parameter keeps a null pointer and length 0.
    if (ParamText(f.Value, f.Value.Text, texts_[i])) {
      params[i] = texts_[i].c_str();
      lengths[i] = static_cast<int>(texts_[i].size());
    }
  }
  // Advanced before executing, so even a refused row's stamps cannot match the next row.
  ++serial_;
  int64_t changed = 0;
  try {
    Mark();
    changed = pg.ExecParams(rowSql_, params, lengths);
  } catch (const std::exception& e) {
    // A fault leaves here as ETargetFault; any other error rolls back to the savepoint, so earlier
    // rows of the transaction are kept.
    RaiseIfFault(e, 1);
    try {
      Undo();
    } catch (const std::exception& e2) {
      RaiseIfFault(e2, 1);
      // When the rollback itself fails with no fault, its error is raised instead of the row's.
      throw;
    }
    if (rowIndex <= 20 && !dateText_.empty()) TLog::Global().Error("In TUniDBWriter.Write, All Date: " + dateText_);
    dateText_.clear();
    throw EError(rowSql_ + "\r\n" + e.what());
  }
  release_ = true;
  dateText_.clear();
  // The statement itself succeeded, so its savepoint is released; zero changed rows means the
  // UPDATE matched no key or an ON CONFLICT rule skipped the row, and either raises ERowNotStored.
  if (changed == 0) {
    if (update_)
      throw ERowNotStored("The row matched no key: no row of the table has this " +
                              (Creator().TableStruct() ? Creator().TableStruct()->UpdateKey : std::string("key")) +
                              ", nothing was updated",
                          ERowNotStored::nsNoKey);
    throw ERowNotStored("The row was skipped by the table's ON CONFLICT rule: nothing was stored",
                        ERowNotStored::nsIgnored);
  }
  ++PendingRows;
  CommitIfDue(rowIndex, BatchSize);
  // CommitIfDue may commit and zero PendingRows; the savepoint flags then belong to a finished
  // transaction and are cleared.
  if (PendingRows == 0) Committed();
}

int TPgCopyExecutor::GroupRows(int64_t rowIndex) const {
  // Only appends are grouped. Example: BatchSize 1000 and rowIndex 990 give min(512, 1000 - 990) =
  // 10 rows; rowIndex 999 gives 1, below 2, so 0 and the row goes alone.
  if (mode_ != TMode::Append) return 0;
  int rows = kGroupRows;
  // Commits stay where a row-by-row run makes them: after every BatchSize-th row.
  if (BatchSize > 0) rows = static_cast<int>(std::min<int64_t>(rows, BatchSize - rowIndex % BatchSize));
  return rows >= 2 ? rows : 0;
}

void TPgCopyExecutor::AppendCopyValue(std::string& out, const TConvertedValue& v, const std::string& text) const {
  switch (v.Kind) {
    // \N is NULL in COPY's text format.
    case TValueKind::Null: out += "\\N"; return;
    case TValueKind::Integer: AppendNumber(out, v.Integer); return;
    case TValueKind::Float: AppendNumber(out, v.Float); return;
    case TValueKind::Text: AppendEscaped(out, v.AsGiven ? text : v.Text); return;
    case TValueKind::Blob: {
      const std::string& b = v.AsGiven ? text : v.Text;
      // The backslash of \x is itself escaped, so COPY reads \x back before the column parses the
      // hex digits.
      out += "\\\\x";
      for (unsigned char c : b) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
      return;
    }
  }
}

bool TPgCopyExecutor::WriteGroup(int64_t rowIndex, const TConvertedRow* rows, int count, int columns) {
  kept_ = 0;
  // Groups outside Append, of fewer than 2 rows, or wider than the fields are refused; kept_ is
  // cleared first so a refused group reports no kept rows.
  if (mode_ != TMode::Append || count < 2 || columns > static_cast<int>(fields_.size())) return false;
  const int width = static_cast<int>(fields_.size());
  // build writes the first upTo rows as COPY lines; columns past the rows' width become \N so each
  // line has one value per field.
  auto build = [&](int upTo) {
    buffer_.clear();
    for (int r = 0; r < upTo; ++r) {
      for (int i = 0; i < width; ++i) {
        if (i) buffer_ += '\t';
        if (i >= columns)
          buffer_ += "\\N";
        else
          AppendCopyValue(buffer_, rows[r].Values[i], rows[r].Texts[i]);
      }
      buffer_ += '\n';
    }
  };
  // Any value with KeptDate sends the whole group back to row-by-row writing, where
  // BindConvertedRow counts it.
  for (int r = 0; r < count; ++r)
    for (int i = 0; i < columns; ++i)
      if (rows[r].Values[i].KeptDate) return false;  // counted row by row
  TPgConnection& pg = Session();
  // RowIndex names the group's last row.
  RowIndex = rowIndex + count - 1;
  build(count);
  int64_t line = 0;
  try {
    Mark();
    // On failure, line holds the refused line counted from 1, which decides how many rows are
    // copied again.
    pg.Copy(copySql_, buffer_, line);
  } catch (const std::exception& e) {
    RaiseIfFault(e, count);
    try {
      Undo();
      // The rows before the refused line are stored as they are; the refused
      // row goes alone (the caller writes it), and the rest start a new group.
      if (line >= 2 && line <= count) {
        build(static_cast<int>(line - 1));
        int64_t again = 0;
        try {
          pg.Copy(copySql_, buffer_, again);
          kept_ = static_cast<int>(line - 1);
          release_ = true;
          PendingRows += kept_;
        } catch (const std::exception& e2) {
          // If the shorter copy is refused too, kept_ is still 0 and everything goes back to the
          // savepoint.
          RaiseIfFault(e2, kept_);
          Undo();
        }
      }
    } catch (const ETargetFault&) {
      // A fault raised inside passes on unchanged; any other error while rolling back is checked
      // for a fault and rethrown.
      throw;
    } catch (const std::exception& e3) {
      RaiseIfFault(e3, count);
      throw;
    }
    // False tells the caller to take RowsKeptOfGroup and write the refused row alone.
    return false;
  }
  release_ = true;
  PendingRows += count;
  // The commit check uses the group's last row, so batches end where row-by-row writing would end
  // them.
  CommitIfDue(rowIndex + count - 1, BatchSize);
  if (PendingRows == 0) Committed();
  return true;
}

void TPostgresWriter::OnBeforeWork() {
  std::string mode = AsciiLower(Trim(GetWriteMode()));
  // Only update and upsert with a table and a connection are checked; append needs no key.
  if ((mode != "update" && mode != "upsert") || !TableStruct() || !Connection()) return;
  const TDBTableStruct& ts = *TableStruct();
  std::string key = Trim(ts.UpdateKey);
  std::string table = ts.TableName;
  TPostgresDBDictionary dictionary;
  dictionary.SetConnection(Connection());
  // With no UpdateKey only upsert needs a unique key, which Prepare reads as its conflict target;
  // both catalog checks must pass.
  if (key.empty()) {
    if (mode == "upsert" && !dictionary.HasUniqueKey(ts.SchemaName, table, ""))
      throw EError("Table " + table + " has no primary key or unique index: upsert needs one");
    if (mode == "upsert" && dictionary.GetUniqueIndexFields(ts.SchemaName, table).empty())
      throw EError("Table " + table + " has no primary key or unique index: upsert needs one");
    return;
  }
  bool written = std::any_of(FieldNames().begin(), FieldNames().end(),
                             [&](const std::string& f) { return SameText(f, key); });
  if (!written) throw EError("UpdateKey: " + key + " is not one of the written fields of table " + table + ".");
  // The catalog lookup uses the field's own spelling; the last case-insensitive match wins.
  std::string exact = key;
  for (const std::string& f : FieldNames())
    if (SameText(f, key)) exact = f;
  if (!dictionary.HasUniqueKey(ts.SchemaName, table, exact))
    throw EError("Table " + table + " has no primary key or unique index on " + key +
                 ": update and upsert need one");
}

// The strategy name is ignored: each PostgreSQL writer gets a TPgCopyExecutor.
std::unique_ptr<TDBWriteExecutor> TPostgresWriter::CreateStrategy(const std::string&) {
  return std::make_unique<TPgCopyExecutor>();
}

}  // namespace tabulon
