// The drivers of the create-table dialog: what they hand the dialog (creator,
// dictionary, table name, proposed fields inferred from a source file) and that a
// design the dialog accepts is created in the database.
#include <gtest/gtest.h>

#include "dbtarget/DBObjectFactory.h"
#include "common/TestUtil.h"
#include "dbtarget/DBDictionary.h"
#include "dbtarget/DestTableCreator.h"
#include "dbtarget/UniConnection.h"
#include "platform/Errors.h"
#include "textsource/TxtSourceOptions.h"

namespace tabulon {
namespace {

using test::TTempDir;

// Stands in for the desktop dialog: records what it is given and, when shown,
// creates the proposed fields as they are (or answers Cancel).
class TFakeDialog : public TCreateTableDialog {
 public:
  // Kept by the fixture, not the dialog, because the creator owns the dialog; the test reads it
  // after Execute.
  struct TSeen {
    TTableCreator* creator = nullptr;
    TDBDictionary* dictionary = nullptr;
    std::string tableName;
    std::string fields;
    int shown = 0;
  };
  TFakeDialog(TSeen& seen, bool accept) : seen_(seen), accept_(accept) {}

  void MakeReadOnly() override {}
  void SetCreator(TTableCreator* creator) override { seen_.creator = creator; }
  void SetDictionary(TDBDictionary* dictionary) override { seen_.dictionary = dictionary; }
  void SetTableName(const std::string& name) override {
    seen_.tableName = name;
    // With a creator set, the name is normalized the way the table will be created: "orders 2020"
    // becomes "orders_2020".
    name_ = seen_.creator ? seen_.creator->NormalizeTableName(name) : name;
  }
  std::string GetTableName() const override { return name_; }
  void SetProposedFields(const TNameValueList* fields) override { fields_ = fields; }
  // Gives name=type pairs joined by "|", the form the tests compare against.
  void FillFromProposal() override { seen_.fields = fields_ ? fields_->Join("|") : ""; }
  void FillFromTable(const TTableInfo&) override {}
  bool ShowModal() override {
    ++seen_.shown;
    created_ = false;
    // Cancel returns before anything touches the database.
    if (!accept_) return false;
    // A new table arrives with an empty name, so this stands for what a user would type.
    if (name_.empty()) name_ = "typed";
    TTableInfo info("", name_);
    std::vector<std::string> used;
    for (size_t i = 0; i < fields_->Count(); ++i) {
      // Each name is normalized and then made unique against names already used: "a", "a" give
      // "a", "a_001", and "Customer Name" gives "Customer_Name".
      std::string n = seen_.creator->MakeUniqueName(seen_.creator->NormalizeFieldName(fields_->Name(i)), used);
      used.push_back(n);
      info.AddField(n, fields_->ValueFromIndex(i));
    }
    // With no proposed fields, a single "id" INTEGER field is added with both flags set, so the
    // table has a column.
    if (info.FieldNames.empty()) info.AddField("id", "INTEGER", true, true);
    seen_.creator->SetTableInfo(&info);
    created_ = seen_.creator->Execute();
    return created_;
  }
  bool Created() const override { return created_; }

 private:
  // A reference: the TSeen must outlive the dialog.
  TSeen& seen_;
  bool accept_;
  std::string name_;
  const TNameValueList* fields_ = nullptr;
  bool created_ = false;
};

class CreateTableDriversTest : public ::testing::Test {
 protected:
  // Each test gets a fresh database file inside its own temporary folder; the option is set before
  // Connect.
  void SetUp() override {
    db.Connection().Database = dir.File("t.db");
    db.Connection().SpecificOptions.SetValue("ForceCreateDatabase", "True");
    db.Connection().Connect();
  }
  std::unique_ptr<TCreateTableDialog> Dialog(bool accept = true) {
    return std::make_unique<TFakeDialog>(seen, accept);
  }

  TTempDir dir;
  // Declared after dir, so the connection is destroyed before the folder is removed.
  TDBObjectFactory db{"Sqlite"};
  TFakeDialog::TSeen seen;
};

TEST_F(CreateTableDriversTest, ProposesInferredTypesFromATextSource) {
  TTxtSourceOptions src;
  src.FileChoice.FileName = dir.Write("orders.csv",
                                      "id,Customer Name,price,ordered,note\n"
                                      "1,Ann,2.5,2020-01-02,x\n"
                                      "2,Bob,3,2020-01-03,\n");
  src.ParseOptions.Header = true;
  src.Refresh();
  src.ItemName = "orders 2020";
  // Selects only column 1. The proposal below still covers all five columns, and the selection
  // must be left as it was.
  src.Columns = {1};
  src.SelectedColumnNames = {"Customer Name"};

  TDestTableCreator creator(&db, Dialog());
  creator.SetSourceOptions(&src);
  ASSERT_TRUE(creator.Execute());
  EXPECT_EQ(seen.shown, 1);
  EXPECT_EQ(seen.creator, &creator.Creator());
  EXPECT_EQ(seen.dictionary, &db.Dictionary());
  EXPECT_EQ(seen.tableName, "orders 2020");
  // "2.5" and "3" give double, ISO dates give datetime, and the note with one empty value gives
  // varchar(255).
  EXPECT_EQ(seen.fields, "id=integer|Customer Name=varchar(255)|price=double|ordered=datetime|note=varchar(255)");
  // The user's column choice survives the inference.
  EXPECT_EQ(src.Columns, std::vector<int>{1});
  EXPECT_EQ(src.SelectedColumnNames, std::vector<std::string>{"Customer Name"});

  // The creator reports the normalized name, which is also the one found in the dictionary.
  EXPECT_EQ(creator.GetTableName(), "orders_2020");
  auto info = db.Dictionary().GetTableInfo("", "orders_2020");
  EXPECT_EQ(info->FieldNames, (std::vector<std::string>{"id", "Customer_Name", "price", "ordered", "note"}));
  EXPECT_EQ(info->FieldTypes.Value("price"), "double");
}

TEST_F(CreateTableDriversTest, RepeatedSourceColumnsEachGetAField) {
  TTxtSourceOptions src;
  src.FileChoice.FileName = dir.Write("dup.csv", "a,a,b\n1,x,2\n");
  src.ParseOptions.Header = true;
  src.ItemName = "dup";
  TDestTableCreator creator(&db, Dialog());
  // Refresh is not called here, unlike the first test.
  creator.SetSourceOptions(&src);  // not refreshed yet: the driver reads the sample
  ASSERT_TRUE(creator.Execute());
  EXPECT_EQ(seen.fields.substr(0, 2), "a=");
  EXPECT_NE(seen.fields.find("|a="), std::string::npos);
  auto info = db.Dictionary().GetTableInfo("", "dup");
  // The second "a" gets the suffix _001.
  EXPECT_EQ(info->FieldNames, (std::vector<std::string>{"a", "a_001", "b"}));
}

TEST_F(CreateTableDriversTest, AMissingSourceFileFailsBeforeTheDialog) {
  TTxtSourceOptions src;
  // File only builds the path; nothing is written.
  src.FileChoice.FileName = dir.File("gone.csv");
  TDestTableCreator creator(&db, Dialog());
  creator.SetSourceOptions(&src);
  // The failure must come before ShowModal, so shown stays 0.
  EXPECT_THROW(creator.Execute(), std::exception);
  EXPECT_EQ(seen.shown, 0);
}

TEST_F(CreateTableDriversTest, NewTableStartsEmptyAndKeepsTheTypedName) {
  TNewTableCreator creator(&db, Dialog());
  ASSERT_TRUE(creator.Execute());
  // A new-table creator passes no name and no proposed fields.
  EXPECT_EQ(seen.tableName, "");
  EXPECT_EQ(seen.fields, "");
  EXPECT_EQ(creator.GetTableName(), "typed");
  EXPECT_EQ(db.Dictionary().GetTables(""), std::vector<std::string>{"typed"});
}

TEST_F(CreateTableDriversTest, CancelCreatesNothing) {
  TNewTableCreator creator(&db, Dialog(false));
  EXPECT_FALSE(creator.Execute());
  EXPECT_TRUE(db.Dictionary().GetTables("").empty());
}

TEST(CreateTableDrivers, NeedADialogAndAFactory) {
  // Without a dialog argument the creator uses the global maker, so clearing the maker must make
  // construction fail.
  SetCreateTableDialogMaker(nullptr);
  TDBObjectFactory db("Sqlite");
  try {
    TNewTableCreator creator(&db);
    FAIL() << "built without a dialog";
  } catch (const EError& e) {
    EXPECT_STREQ(e.what(), "No create-table dialog is available");
  }
  TFakeDialog::TSeen seen;
  SetCreateTableDialogMaker([&] { return std::make_unique<TFakeDialog>(seen, false); });
  EXPECT_NO_THROW(TNewTableCreator creator(&db));
  // Cleared again because the lambda captures the local `seen` by reference.
  SetCreateTableDialogMaker(nullptr);
}

}  // namespace
}  // namespace tabulon
