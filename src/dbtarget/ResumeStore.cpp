#include "dbtarget/ResumeStore.h"

#include <algorithm>

#include "dbtarget/UniConnection.h"
#include "dbtarget/UniQuery.h"

namespace tabulon {

namespace {

// SQLite's file takes an UPDATE and, when it found no row, an INSERT. A server
// (PostgreSQL's dialect: the one server kind) takes one upsert, queued to go with
// the commit, and the table lives in the session's schema.
const char* const kColumns[] = {"item_index",  "item",         "item_size",        "item_mtime",     "item_hash",
                                "records",     "lines",        "byte_offset",      "stored",         "rejected",
                                "not_saved",   "skipped",      "no_key",           "bad_file",       "bad_file_size",
                                "padded_rows", "extra_values", "joined_records",   "first_joined_line"};
// Added after the first version of the table: an older table gets them on first use.
const char* const kNoteColumns[] = {"padded_rows", "extra_values", "joined_records", "first_joined_line"};

void Bind(TUniQuery& q, const TResumeCheckpoint& c) {
  q.ParamByName("session").AsString(c.Session);
  q.ParamByName("item_index").AsInteger(c.ItemIndex);
  q.ParamByName("item").AsString(c.Item);
  q.ParamByName("item_size").AsInteger(c.ItemSize);
  q.ParamByName("item_mtime").AsInteger(c.ItemTime);
  q.ParamByName("item_hash").AsString(c.ItemHash);
  q.ParamByName("records").AsInteger(c.Records);
  q.ParamByName("lines").AsInteger(c.Lines);
  q.ParamByName("byte_offset").AsInteger(c.Offset);
  q.ParamByName("stored").AsInteger(c.Stored);
  q.ParamByName("rejected").AsInteger(c.Rejected);
  q.ParamByName("not_saved").AsInteger(c.NotSaved);
  q.ParamByName("skipped").AsInteger(c.Skipped);
  q.ParamByName("no_key").AsInteger(c.NoKey);
  q.ParamByName("bad_file").AsString(c.BadFile);
  q.ParamByName("bad_file_size").AsInteger(c.BadFileSize);
  q.ParamByName("padded_rows").AsInteger(c.PaddedRows);
  q.ParamByName("extra_values").AsInteger(c.ExtraValueRows);
  q.ParamByName("joined_records").AsInteger(c.JoinedRecords);
  q.ParamByName("first_joined_line").AsInteger(c.FirstJoinedLine);
}

// A server keeps the table in the session's schema: the one its rows go to by
// default, whatever the search path finds first.
std::string ServerTable(const TUniServerConnection& server) {
  std::string name = "\"";
  for (char c : server.CurrentSchema()) {
    if (c == '"') name += '"';
    name += c;
  }
  return name + "\".tabulon_resume";
}

TServerParams ServerValues(const TResumeCheckpoint& c) {
  return {c.Session,  std::to_string(c.ItemIndex), c.Item,   std::to_string(c.ItemSize), std::to_string(c.ItemTime),
          c.ItemHash, std::to_string(c.Records),   std::to_string(c.Lines), std::to_string(c.Offset),
          std::to_string(c.Stored), std::to_string(c.Rejected), std::to_string(c.NotSaved), std::to_string(c.Skipped),
          std::to_string(c.NoKey), c.BadFile, std::to_string(c.BadFileSize), std::to_string(c.PaddedRows),
          std::to_string(c.ExtraValueRows), std::to_string(c.JoinedRecords), std::to_string(c.FirstJoinedLine)};
}

int64_t Number(const std::optional<std::string>& v) { return v ? std::stoll(*v) : 0; }

}  // namespace

TResumeStore::TResumeStore(TUniConnection& connection) : connection_(connection) {}
TResumeStore::~TResumeStore() = default;

bool TResumeStore::TableExists() {
  if (TUniServerConnection* server = connection_.ServerSession()) {
    TUniServerResult r;
    server->ExecParamsSQL("select count(*) from information_schema.tables where table_schema = $1 and "
                          "table_name = 'tabulon_resume'",
                          {server->CurrentSchema()}, &r);
    return !r.Rows.empty() && Number(r.Rows[0][0]) > 0;
  }
  TUniQuery q(&connection_);
  q.SetSQL("select count(*) from sqlite_master where type = 'table' and name = 'tabulon_resume'");
  q.Open();
  return !q.Eof() && q.AsInteger(0) > 0;
}

// Makes the table where it is missing.
void TResumeStore::CreateTable() {
  connection_.ExecSQL(
      "create table if not exists tabulon_resume (session text primary key, item_index integer, item text, "
      "item_size integer, item_mtime integer, item_hash text, records integer, lines integer, byte_offset integer, "
      "stored integer, rejected integer, not_saved integer, skipped integer, no_key integer, bad_file text, "
      "bad_file_size integer, padded_rows integer, extra_values integer, joined_records integer, "
      "first_joined_line integer)");
}

// A table an earlier version made lacks the columns added since.
void TResumeStore::AddMissingColumns() {
  if (columnsChecked_) return;
  columnsChecked_ = true;
  std::vector<std::string> have;
  TUniServerConnection* server = connection_.ServerSession();
  if (server) {
    TUniServerResult r;
    server->ExecParamsSQL("select column_name from information_schema.columns where table_schema = $1 and "
                          "table_name = 'tabulon_resume'",
                          {server->CurrentSchema()}, &r);
    for (const auto& row : r.Rows)
      if (row[0]) have.push_back(*row[0]);
  } else {
    TUniQuery q(&connection_);
    q.SetSQL("select name from pragma_table_info('tabulon_resume')");
    q.Open();
    for (; !q.Eof(); q.Next()) have.push_back(q.AsString(0));
  }
  if (have.empty()) return;  // no table yet: it is made whole
  for (const char* column : kNoteColumns) {
    if (std::find(have.begin(), have.end(), column) != have.end()) continue;
    if (server)
      server->ExecParamsSQL("alter table " + ServerTable(*server) + " add column " + column + " bigint", {}, nullptr);
    else
      connection_.ExecSQL(std::string("alter table tabulon_resume add column ") + column + " integer");
  }
}

void TResumeStore::Save(const TResumeCheckpoint& checkpoint) {
  if (TUniServerConnection* server = connection_.ServerSession()) {
    // Sent with the COMMIT that follows, in its round trip: a checkpoint costs
    // the run no wait of its own. Created where missing every time, as above;
    // the notice that it exists is kept out of the output.
    std::string table = ServerTable(*server);
    std::string names = "session", values = "$1", set;
    int n = 1;
    for (const char* c : kColumns) {
      names += std::string(", ") + c;
      values += ", $" + std::to_string(++n);
      set += std::string(set.empty() ? "" : ", ") + c + " = excluded." + c;
    }
    AddMissingColumns();
    server->SendWithNext("set local client_min_messages = warning", {});
    server->SendWithNext("create table if not exists " + table +
                             " (session text primary key, item_index bigint, item text, item_size bigint, "
                             "item_mtime bigint, item_hash text, records bigint, lines bigint, byte_offset bigint, "
                             "stored bigint, rejected bigint, not_saved bigint, skipped bigint, no_key bigint, "
                             "bad_file text, bad_file_size bigint, padded_rows bigint, extra_values bigint, "
                             "joined_records bigint, first_joined_line bigint)",
                         {});
    server->SendWithNext("insert into " + table + " (" + names + ") values (" + values +
                             ") on conflict (session) do update set " + set,
                         ServerValues(checkpoint));
    return;
  }
  // Looked for at every commit: the transaction that made the table may have
  // been undone since.
  if (!exists_) {
    exists_ = std::make_unique<TUniQuery>(&connection_);
    exists_->SetSQL("select 1 from sqlite_master where type = 'table' and name = 'tabulon_resume'");
  }
  exists_->Open();
  const bool there = !exists_->Eof();
  exists_->Close();
  if (!there) CreateTable();
  AddMissingColumns();
  if (!update_) {
    std::string set;
    std::string names = "session";
    std::string values = ":session";
    for (const char* c : kColumns) {
      set += std::string(set.empty() ? "" : ", ") + c + " = :" + c;
      names += std::string(", ") + c;
      values += std::string(", :") + c;
    }
    update_ = std::make_unique<TUniQuery>(&connection_);
    update_->SetSQL("update tabulon_resume set " + set + " where session = :session");
    insert_ = std::make_unique<TUniQuery>(&connection_);
    insert_->SetSQL("insert into tabulon_resume (" + names + ") values (" + values + ")");
  }
  Bind(*update_, checkpoint);
  if (update_->ExecSQL() > 0) return;
  Bind(*insert_, checkpoint);
  insert_->ExecSQL();
}

bool TResumeStore::Load(const std::string& session, TResumeCheckpoint& c) {
  if (!TableExists()) return false;
  AddMissingColumns();
  if (TUniServerConnection* server = connection_.ServerSession()) {
    std::string names;
    for (const char* col : kColumns) names += std::string(names.empty() ? "" : ", ") + col;
    TUniServerResult r;
    // FOR UPDATE: a killed run's last commit may still be on its way through the
    // server; this waits for it rather than reading the checkpoint before it.
    server->ExecParamsSQL("select " + names + " from " + ServerTable(*server) + " where session = $1 for update",
                          {session}, &r);
    if (r.Rows.empty()) return false;
    const auto& row = r.Rows[0];
    auto text = [&](size_t i) { return row[i] ? *row[i] : std::string(); };
    c = TResumeCheckpoint();
    c.Session = session;
    c.ItemIndex = Number(row[0]);
    c.Item = text(1);
    c.ItemSize = Number(row[2]);
    c.ItemTime = Number(row[3]);
    c.ItemHash = text(4);
    c.Records = Number(row[5]);
    c.Lines = Number(row[6]);
    c.Offset = Number(row[7]);
    c.Stored = Number(row[8]);
    c.Rejected = Number(row[9]);
    c.NotSaved = Number(row[10]);
    c.Skipped = Number(row[11]);
    c.NoKey = Number(row[12]);
    c.BadFile = text(13);
    c.BadFileSize = Number(row[14]);
    c.PaddedRows = Number(row[15]);
    c.ExtraValueRows = Number(row[16]);
    c.JoinedRecords = Number(row[17]);
    c.FirstJoinedLine = Number(row[18]);
    return true;
  }
  TUniQuery q(&connection_);
  std::string names;
  for (const char* col : kColumns) names += std::string(names.empty() ? "" : ", ") + col;
  q.SetSQL("select " + names + " from tabulon_resume where session = :session");
  q.ParamByName("session").AsString(session);
  q.Open();
  if (q.Eof()) return false;
  c = TResumeCheckpoint();
  c.Session = session;
  c.ItemIndex = q.AsInteger(0);
  c.Item = q.AsString(1);
  c.ItemSize = q.AsInteger(2);
  c.ItemTime = q.AsInteger(3);
  c.ItemHash = q.AsString(4);
  c.Records = q.AsInteger(5);
  c.Lines = q.AsInteger(6);
  c.Offset = q.AsInteger(7);
  c.Stored = q.AsInteger(8);
  c.Rejected = q.AsInteger(9);
  c.NotSaved = q.AsInteger(10);
  c.Skipped = q.AsInteger(11);
  c.NoKey = q.AsInteger(12);
  c.BadFile = q.AsString(13);
  c.BadFileSize = q.AsInteger(14);
  c.PaddedRows = q.AsInteger(15);
  c.ExtraValueRows = q.AsInteger(16);
  c.JoinedRecords = q.AsInteger(17);
  c.FirstJoinedLine = q.AsInteger(18);
  return true;
}

void TResumeStore::Remove(const std::string& session) {
  if (!TableExists()) return;
  if (TUniServerConnection* server = connection_.ServerSession()) {
    std::string table = ServerTable(*server);
    // Another session's first checkpoint may be on its way: its transaction
    // ends before the count, or the table would go with that checkpoint.
    server->ExecParamsSQL("lock table " + table + " in share row exclusive mode", {}, nullptr);
    server->ExecParamsSQL("delete from " + table + " where session = $1", {session}, nullptr);
    TUniServerResult left;
    server->ExecParamsSQL("select count(*) from " + table, {}, &left);
    if (!left.Rows.empty() && Number(left.Rows[0][0]) == 0) server->ExecParamsSQL("drop table " + table, {}, nullptr);
    return;
  }
  TUniQuery q(&connection_);
  q.SetSQL("delete from tabulon_resume where session = :session");
  q.ParamByName("session").AsString(session);
  q.ExecSQL();
  // A database whose imports all finished keeps no trace of them.
  TUniQuery left(&connection_);
  left.SetSQL("select count(*) from tabulon_resume");
  left.Open();
  const bool empty = !left.Eof() && left.AsInteger(0) == 0;
  left.Close();
  if (!empty) return;
  update_.reset();
  insert_.reset();
  connection_.ExecSQL("drop table tabulon_resume");
}

}  // namespace tabulon
