/*
 * Registers the main-window shots: the bare form with no logon, a form logged on to a generated
 * SQLite shop database with two query tabs open, the start dialog with one recent session file,
 * and the scheduled-tasks dialog. For the logged-on shot, the SQLite logon form's registered name
 * is pointed at a test form that holds the database path, and the main form then calls Logon
 * itself. The scheduled-tasks shot lets the dialog read and write a crontab file through a shell
 * script that TABULON_CRONTAB names.
 */
#include <QLabel>
#include <QFile>
#include <QMenu>

#include "batch/Crontab.h"
#include "common/QuietLogonForm.h"
#include "core/RttiUtil.h"
#include "dbtarget/DBLogon.h"
#include "dbtarget/DBObjectFactory.h"
#include "dbtarget/UniConnection.h"
#include "platform/MruList.h"
#include "screenshots/Screenshots.h"
#include "settings/AppSettings.h"
#include "settings/RegistryUtil.h"
#include "ui/FormManager.h"
#include "ui/MainForm.h"
#include "ui/ScheduledTasksDlg.h"
#include "ui/SqlForm.h"
#include "ui/SqliteLogonForm.h"
#include "ui/StartTaskDlg.h"

namespace {

using namespace tabulon;

// A shop database of several tables and a view, with rows.
std::string MakeShopDb(const tabulon::test::TTempDir& work) {
  // "if not exists" and the two deletes make a rerun on the same file end with the same five
  // customers and five orders. products and sales_2024 get no rows. The view big_orders (amount >
  // 1000) holds orders 1001 (1250.5) and 1004 (15999.99).
  std::string file = work.File("shop.db");
  auto c = TDBLogon::CreateConnection("Sqlite");
  c->Database = file;
  c->SpecificOptions.SetValue("ForceCreateDatabase", "True");
  c->Connect();
  const char* statements[] = {
      "create table if not exists customers (id integer primary key, name text, city text, since date)",
      "create table if not exists orders (id integer primary key, customer_id integer, ordered date, amount real)",
      "create table if not exists products (sku text primary key, title text, price real)",
      "create table if not exists sales_2024 (OrderID integer, CustomerName text, City text, OrderDate date, "
      "Amount real, Product text)",
      "create view if not exists big_orders as select * from orders where amount > 1000",
      "delete from customers",
      "delete from orders",
      "insert into customers values (1, 'Café Rößli', 'Zürich', '2019-04-01'), (2, 'Åsa Lindqvist AB', 'Göteborg', "
      "'2020-11-15'), (3, 'Boulangerie Éclair', 'Genève', '2021-02-03'), (4, 'Müller & Söhne', 'München', "
      "'2018-07-21'), (5, 'Ølhallen', 'København', '2022-09-09')",
      "insert into orders values (1001, 1, '2024-01-15', 1250.5), (1002, 2, '2024-02-03', 89.9), (1003, 3, "
      "'2024-02-29', 412.0), (1004, 4, '2024-03-11', 15999.99), (1005, 5, '2024-03-30', 7.25)"};
  for (const char* sql : statements) c->ExecSQL(sql);
  return file;
}

std::unique_ptr<QWidget> LoggedOnWindow(tabulon::shots::TShotContext& ctx) {
  // The path is set before the form is registered and before Logon runs, so the logon that follows
  // opens this file.
  test::TQuietLogonForm::File() = MakeShopDb(ctx.Work);
  TRttiUtil::RegisterComponent("USqliteLogonForm.TSqliteLogonForm",
                               [](TComponent*) -> std::unique_ptr<TComponent> { return std::make_unique<test::TQuietLogonForm>(); });
  // The window outlives this function; so does its database's factory.
  static std::unique_ptr<TDBObjectFactory> factory;
  // A second call replaces the previous factory and destroys it.
  factory = std::make_unique<TDBObjectFactory>("Sqlite");
  InstallLogonDialog();
  TAppSettings::ShowLaunch = false;
  auto form = std::make_unique<TMainForm>(factory.get());
  // Logon on show is turned off and Logon is called here instead, so the connection exists before
  // the two queries are opened.
  form->SetLogonOnShow(false);
  form->Logon();
  form->FormManager().OpenQuery("select c.name, c.city, o.ordered, o.amount\nfrom orders o join customers c on c.id = o.customer_id\norder by o.ordered");
  TSqlForm* q = form->FormManager().OpenQuery("select * from customers");
  (void)q;
  // Page 0 is brought forward after both tabs are open. Without this, the tab opened last would
  // presumably stay in front.
  form->FormManager().ActivatePage(0);
  return form;
}

}  // namespace

TABULON_SCREENSHOT("main-window", [](tabulon::shots::TShotContext&) -> std::unique_ptr<QWidget> {
  TAppSettings::ShowLaunch = false;
  auto form = std::make_unique<tabulon::TMainForm>();
  form->SetLogonOnShow(false);
  form->setWindowTitle("Tabulon -- Not Logged On");
  return form;
});

TABULON_SCREENSHOT("main-window-logged-on", LoggedOnWindow);

TABULON_SCREENSHOT("start-dialog", [](tabulon::shots::TShotContext& ctx) -> std::unique_ptr<QWidget> {
  // The entry is added under the product key's FileSessionList before the dialog is built, so the
  // dialog finds it.
  TMruList files(std::string(kProductRegistryKey) + "\\FileSessionList");
  files.Add(ctx.Work.File("sales-2024.ldr"));
  TAppSettings::ShowLaunch = true;
  return std::make_unique<TStartTaskDlg>();
});

TABULON_SCREENSHOT("scheduled-tasks", [](tabulon::shots::TShotContext& ctx) -> std::unique_ptr<QWidget> {
  // The crontab mixes two lines the program did not write with three lines made by CronLineFor.
  // stock.sh and daily-sales.sh are created below, but gone.sh is not, so one entry names a file
  // that does not exist.
  std::string tab = ctx.Work.Write("crontab.txt", "MAILTO=anna@example.org\n0 1 * * * /usr/bin/backup\n" +
                                                      CronLineFor("30 */6 * * *", ctx.Work.File("stock.sh")) + "\n" +
                                                      CronLineFor("0 2 * * *", ctx.Work.File("daily-sales.sh")) + "\n" +
                                                      CronLineFor("*/15 * * * *", ctx.Work.File("gone.sh")) + "\n");
  ctx.Work.Write("stock.sh", "#!/bin/sh\n");
  ctx.Work.Write("daily-sales.sh", "#!/bin/sh\n");
  // When called with -l the script prints the crontab file. Any other call replaces the file with
  // its standard input.
  std::string fake = ctx.Work.Write("fake-crontab.sh", "#!/bin/sh\nif [ \"$1\" = -l ]; then cat '" + tab +
                                                           "'; else cat > '" + tab + "'; fi\n");
  // Adds owner execute permission so the script can be run.
  QFile::setPermissions(QString::fromStdString(fake), QFile::permissions(QString::fromStdString(fake)) | QFile::ExeOwner);
  ::setenv("TABULON_CRONTAB", fake.c_str(), 1);
  // TABULON_CRONTAB is set only while the dialog is being built and is removed straight after.
  auto dlg = std::make_unique<TScheduledTasksDlg>();
  ::unsetenv("TABULON_CRONTAB");
  return dlg;
});
