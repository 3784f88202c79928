// The SQL window (rows in the grid; an error in the memo) and the create-table
// dialog pre-filled from the sample file.
#include "dbtarget/DBObjectFactory.h"
#include "dbtarget/DestTableCreator.h"
#include "dbtarget/sqlite/SqliteTableCreator.h"
#include "dbtarget/UniConnection.h"
#include "screenshots/Screenshots.h"
#include "textsource/TxtSourceOptions.h"
#include "ui/CreateTableDlg.h"
#include "ui/QueryModel.h"
#include "ui/SqlForm.h"

namespace tabulon::shots {

namespace {

// The window with the database it shows; the rows go before the database does.
class TShotSqlForm : public TSqlForm {
 public:
  // Creates the sales table with eight rows before SetDatabase, so the form has rows to show when
  // Run is called.
  explicit TShotSqlForm(const std::string& file) : db_("Sqlite") {
    TUniConnection& c = db_.Connection();
    c.Database = file;
    c.SpecificOptions.SetValue("ForceCreateDatabase", "True");
    c.Connect();
    c.ExecSQL("create table sales (OrderID integer primary key, CustomerName nvarchar(255), City nvarchar(255),"
              " OrderDate datetime, Amount real, Product nvarchar(255))");
    c.ExecSQL(
        "insert into sales values"
        " (1001, 'Café Rößli', 'Zürich', '2024-01-15 00:00:00', 1250.5, 'Espresso-Maschine \"Milano\"'),"
        " (1002, 'Åsa Lindqvist AB', 'Göteborg', '2024-02-03 00:00:00', 89.9, 'Kaffeebohnen, 1 kg'),"
        " (1003, 'Boulangerie Éclair', 'Genève', '2024-02-29 00:00:00', 412, 'Croissants (Großhandel)'),"
        " (1004, 'Müller & Söhne', 'München', '2024-03-11 00:00:00', 15999.99, 'Röstanlage'),"
        " (1005, 'Crème de la Crème', 'Lyon', '2024-03-30 00:00:00', 7.25, 'Macarons'),"
        " (1006, 'Ølhallen', 'København', '2024-04-18 00:00:00', 1023.4, 'Bryggeri-udstyr'),"
        " (1007, 'Ñandú Café', 'Sevilla', '2024-05-02 00:00:00', 310, 'Tazas de cerámica'),"
        " (1008, 'Kaffee Zeit', 'Wien', '2024-05-27 00:00:00', 64.8, 'Filterpapier')");
    SetDatabase(&db_);
  }
  ~TShotSqlForm() override { Model()->Clear(); }

 private:
  TDBObjectFactory db_;
};

// The dialog with its creator and database.
class TShotCreateTableDlg : public TCreateTableDlg {
 public:
  TShotCreateTableDlg(const std::string& dbFile, const std::string& csv) : db_("Sqlite") {
    db_.Connection().Database = dbFile;
    db_.Connection().SpecificOptions.SetValue("ForceCreateDatabase", "True");
    db_.Connection().Connect();
    // The creator runs its SQL through this database's executor.
    creator_.SetExecutor(&db_.SqlExecutor());
    TTxtSourceOptions src;
    src.FileChoice.FileName = csv;
    src.ParseOptions.Delimiter = ';';
    src.ParseOptions.Header = true;
    // The options are refreshed from the file before the field types are detected from its rows.
    src.Refresh();
    src.DetectFieldTypes();
    TTableCreateHelper helper;
    // The detected types are mapped to SQLite column types. fields_ is a member because the dialog
    // keeps only a pointer to it.
    fields_ = helper.MapFieldTypes(src.FieldTypes(), "Sqlite");
    SetCreator(&creator_);
    SetDictionary(&db_.Dictionary());
    SetTableName("sales-2024");
    SetProposedFields(&fields_);
    // Runs last, after the creator, dictionary, table name and proposed fields are all set.
    FillFromProposal();
  }

 private:
  TDBObjectFactory db_;
  TSqliteTableCreator creator_;
  TNameValueList fields_;
};

}  // namespace

TABULON_SCREENSHOT("sql-window-grid", [](TShotContext& ctx) -> std::unique_ptr<QWidget> {
  auto form = std::make_unique<TShotSqlForm>(ctx.Work.File("shop.db"));
  form->SetSql("-- Orders above 50, largest first\nselect OrderID, CustomerName, City, OrderDate, Amount, Product\n"
               "  from sales\n where Amount > 50\n order by Amount desc;");
  // Amount > 50 leaves out only order 1005 (7.25), so seven rows are shown, with 1004 (15999.99)
  // first.
  form->Run();
  return form;
});

TABULON_SCREENSHOT("sql-window-error", [](TShotContext& ctx) -> std::unique_ptr<QWidget> {
  auto form = std::make_unique<TShotSqlForm>(ctx.Work.File("shop.db"));
  form->SetSql("update sales set Amount = Amount * 1.1 where City = 'Wien';\n"
               "update sales set City = upper(City) where OrderID > 1005;\n"
               "insert into returns (OrderID) values (1003);\n"
               "delete from sales where OrderID = 1001;");
  // The third statement inserts into returns, a table this constructor never creates.
  form->Run();
  return form;
});

TABULON_SCREENSHOT("create-table-dialog", [](TShotContext& ctx) -> std::unique_ptr<QWidget> {
  return std::make_unique<TShotCreateTableDlg>(ctx.Work.File("new.db"), ctx.SalesCsv);
});

TABULON_SCREENSHOT("create-table-dialog-sql", [](TShotContext& ctx) -> std::unique_ptr<QWidget> {
  auto dlg = std::make_unique<TShotCreateTableDlg>(ctx.Work.File("new.db"), ctx.SalesCsv);
  // The same dialog as above, with its SQL view switched on.
  dlg->ShowSqlView(true);
  return dlg;
});

}  // namespace tabulon::shots
