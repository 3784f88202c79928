// The checkpoints of stopped imports in the target database: written, read back
// and removed per session, and undone with the transaction they were written in,
// so that they never outlive (or miss) the rows they speak of.
#include <gtest/gtest.h>

#include <memory>

#include "common/TestUtil.h"
#include "dbtarget/ResumeStore.h"
#include "dbtarget/UniConnection.h"
#include "dbtarget/UniQuery.h"

namespace tabulon {
namespace {

using test::TTempDir;

std::unique_ptr<TUniConnection> Connect(const std::string& file) {
  auto c = std::make_unique<TUniConnection>();
  c->ProviderName = "SQLite";
  c->Database = file;
  c->SpecificOptions.SetValue("ForceCreateDatabase", "True");
  c->Connect();
  return c;
}

TResumeCheckpoint Mark(const std::string& session, int64_t records) {
  TResumeCheckpoint c;
  c.Session = session;
  c.ItemIndex = 2;
  c.Item = "/data/in/b's file.csv";  // a quote in a value is data, not SQL
  c.ItemSize = 123456789012;
  c.ItemTime = 1765584000123456789;
  c.ItemHash = "ab12";
  c.Records = records;
  c.Lines = records + 3;
  c.Offset = records * 40;
  c.Stored = records - 5;
  c.Rejected = 4;
  c.NotSaved = 1;
  c.Skipped = 2;
  c.NoKey = 3;
  c.BadFile = "/data/in/b_bad.txt";
  c.BadFileSize = 777;
  return c;
}

void ExpectSame(const TResumeCheckpoint& a, const TResumeCheckpoint& b) {
  EXPECT_EQ(a.Session, b.Session);
  EXPECT_EQ(a.ItemIndex, b.ItemIndex);
  EXPECT_EQ(a.Item, b.Item);
  EXPECT_EQ(a.ItemSize, b.ItemSize);
  EXPECT_EQ(a.ItemTime, b.ItemTime);
  EXPECT_EQ(a.ItemHash, b.ItemHash);
  EXPECT_EQ(a.Records, b.Records);
  EXPECT_EQ(a.Lines, b.Lines);
  EXPECT_EQ(a.Offset, b.Offset);
  EXPECT_EQ(a.Stored, b.Stored);
  EXPECT_EQ(a.Rejected, b.Rejected);
  EXPECT_EQ(a.NotSaved, b.NotSaved);
  EXPECT_EQ(a.Skipped, b.Skipped);
  EXPECT_EQ(a.NoKey, b.NoKey);
  EXPECT_EQ(a.BadFile, b.BadFile);
  EXPECT_EQ(a.BadFileSize, b.BadFileSize);
}

TEST(ResumeStore, KeepsOneCheckpointPerSession) {
  TTempDir dir;
  auto c = Connect(dir.File("t.db"));
  TResumeStore store(*c);
  TResumeCheckpoint found;
  EXPECT_FALSE(store.Load("/s/a.ldr", found)) << "no table yet";
  store.Remove("/s/a.ldr");  // nothing to remove: no error either

  c->StartTransaction();
  store.Save(Mark("/s/a.ldr", 1000));
  store.Save(Mark("/s/b.ldr", 50));
  store.Save(Mark("/s/a.ldr", 2000));  // replaces a's
  c->Commit();
  ASSERT_TRUE(store.Load("/s/a.ldr", found));
  ExpectSame(found, Mark("/s/a.ldr", 2000));
  ASSERT_TRUE(store.Load("/s/b.ldr", found));
  ExpectSame(found, Mark("/s/b.ldr", 50));

  store.Remove("/s/a.ldr");
  EXPECT_FALSE(store.Load("/s/a.ldr", found));
  EXPECT_TRUE(store.Load("/s/b.ldr", found));
  // The last one removed takes the table with it; the next save makes it again.
  store.Remove("/s/b.ldr");
  TUniQuery q(c.get());
  q.SetSQL("select count(*) from sqlite_master where name = 'tabulon_resume'");
  q.Open();
  EXPECT_EQ(q.AsInteger(0), 0);
  q.Close();
  store.Save(Mark("/s/c.ldr", 7));
  ASSERT_TRUE(store.Load("/s/c.ldr", found));
  EXPECT_EQ(found.Records, 7);
}

TEST(ResumeStore, ACheckpointGoesWithItsTransaction) {
  TTempDir dir;
  auto c = Connect(dir.File("t.db"));
  TResumeStore store(*c);
  c->StartTransaction();
  store.Save(Mark("s", 1000));
  c->Commit();
  // The next commit's rows and checkpoint are undone together.
  c->StartTransaction();
  store.Save(Mark("s", 2000));
  c->Rollback();
  TResumeCheckpoint found;
  ASSERT_TRUE(store.Load("s", found));
  EXPECT_EQ(found.Records, 1000);
  // Also when the transaction that made the table is undone, the next one makes it again.
  auto other = Connect(dir.File("u.db"));
  TResumeStore fresh(*other);
  other->StartTransaction();
  fresh.Save(Mark("s", 1));
  other->Rollback();
  other->StartTransaction();
  fresh.Save(Mark("s", 2));
  other->Commit();
  ASSERT_TRUE(fresh.Load("s", found));
  EXPECT_EQ(found.Records, 2);
}

}  // namespace
}  // namespace tabulon
