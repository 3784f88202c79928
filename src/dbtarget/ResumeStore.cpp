#include "dbtarget/ResumeStore.h"

#include "dbtarget/UniConnection.h"
#include "dbtarget/UniQuery.h"

namespace tabulon {

namespace {

// Plain statements every target kind understands: an UPDATE and, when it found no
// row, an INSERT (no engine-specific upsert).
const char* const kColumns[] = {"item_index", "item",    "item_size", "item_mtime", "item_hash",
                                "records",    "lines",   "byte_offset", "stored",   "rejected",
                                "not_saved",  "skipped", "no_key",    "bad_file",   "bad_file_size"};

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
}

}  // namespace

TResumeStore::TResumeStore(TUniConnection& connection) : connection_(connection) {}
TResumeStore::~TResumeStore() = default;

bool TResumeStore::TableExists() {
  TUniQuery q(&connection_);
  q.SetSQL("select count(*) from sqlite_master where type = 'table' and name = 'tabulon_resume'");
  q.Open();
  return !q.Eof() && q.AsInteger(0) > 0;
}

// Every time: the transaction that created it may have been undone since.
void TResumeStore::CreateTable() {
  connection_.ExecSQL(
      "create table if not exists tabulon_resume (session text primary key, item_index integer, item text, "
      "item_size integer, item_mtime integer, item_hash text, records integer, lines integer, byte_offset integer, "
      "stored integer, rejected integer, not_saved integer, skipped integer, no_key integer, bad_file text, "
      "bad_file_size integer)");
}

void TResumeStore::Save(const TResumeCheckpoint& checkpoint) {
  CreateTable();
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
  return true;
}

void TResumeStore::Remove(const std::string& session) {
  if (!TableExists()) return;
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
