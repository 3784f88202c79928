// The wizard's source pages: the text page with a real-looking orders file
// (accents, dates, amounts), the same page on a file it cannot read, the folder
// page after a scan, and the text page showing a folder's first file.
#include <QComboBox>
#include <QDir>
#include <QPushButton>

#include "app/GranarySessionObjectFactory.h"
#include "screenshots/Screenshots.h"
#include "session/ConvertSession.h"
#include "session/SessionManager.h"
#include "ui/ConvertSessionUIFactory.h"
#include "ui/OpenTxtDlg.h"
#include "ui/PathEdit.h"

namespace tabulon::shots {

namespace {

// 60 orders of a coffee wholesaler, ";" separated, UTF-8 with a mark.
std::string OrdersCsv() {
  // k = (i * 7) % 10 picks the customer and city together. Because 7 and 10 share no factor, every
  // ten rows use all ten customers.
  const char* customers[] = {"Café Rößli", "Åsa Lindqvist AB", "Boulangerie Éclair", "Müller & Söhne",
                             "Crème de la Crème", "Ølhallen", "Ñandú Café", "Kaffee Zeit", "Pâtisserie Noël",
                             "Łódź Roastery"};
  const char* cities[] = {"Zürich", "Göteborg", "Genève", "München", "Lyon", "København", "Sevilla", "Wien",
                          "Besançon", "Łódź"};
  const char* products[] = {"Espresso-Maschine \"Milano\"", "Kaffeebohnen, 1 kg", "Croissants (Großhandel)",
                            "Röstanlage", "Macarons", "Bryggeri-udstyr", "Tazas de cerámica", "Filterpapier",
                            "Bûche de Noël", "Młynek do kawy"};
  std::string out = "\xEF\xBB\xBFOrderID;CustomerName;City;OrderDate;Amount;Product\r\n";
  for (int i = 0; i < 60; ++i) {
    int k = (i * 7) % 10;
    char date[16];
    // The month is 1 + i % 12 and the day 1 + (i * 11) % 28, so every date is valid. For example,
    // i = 3 gives month 4, day 6.
    std::snprintf(date, sizeof date, "2024-%02d-%02d", 1 + i % 12, 1 + (i * 11) % 28);
    char amount[32];
    // Amounts use a comma as the decimal mark. i = 1 gives 12 + 379 = 391 and cents 37, so
    // "391,37".
    std::snprintf(amount, sizeof amount, "%d,%02d", 12 + (i * 379) % 4800, (i * 37) % 100);
    std::string product = products[(k + i) % 10];
    // Products holding the separator or a quote are quoted with inner quotes doubled. Row 0 gets
    // the Milano espresso machine, written with doubled quotes inside outer ones.
    if (product.find(';') != std::string::npos || product.find('"') != std::string::npos) {
      std::string q = "\"";
      for (char c : product) q += c == '"' ? std::string("\"\"") : std::string(1, c);
      product = q + "\"";
    }
    out += std::to_string(1001 + i) + ";" + customers[k] + ";" + cities[k] + ";" + date + ";" + amount + ";" +
           product + "\r\n";
  }
  return out;
}

// The folder wizard has two source steps, so the text page is step 1 there and step 0 in the
// single-file wizard.
TNameValueList Steps(bool folder) {
  TNameValueList steps;
  if (folder) {
    steps.AddLine("Open Source=Open Source Set");
    steps.AddLine("Source Config=Config Source");
  } else {
    steps.AddLine("Source=Open Source");
  }
  steps.AddLine("Target=Set Target");
  steps.AddLine("Summary=Summary");
  steps.AddLine("Convert=Convert Data");
  return steps;
}

// The framework of one wizard around the page that is shown.
struct TShotRig {
  // ui is built from factory in the initializer list, so factory must stay declared before ui. The
  // session is created only after the registries are built.
  explicit TShotRig(const char* convertType) : ui(factory) {
    factory.BuildRegistries();
    session = factory.NewSession(TConvertTypeOptions::CreateFromConvertType(convertType));
    package = ui.NewConvertUIPackage(session->ConvertTypeOptions());
  }
  // Call this only after the package's source area has been bound to its pages, as both page
  // classes do.
  void Configure() { config = std::make_unique<TConvertSessionViewConfiguration>(*session, *package, ui, &manager); }
  TGranarySessionObjectFactory factory;
  TConvertSessionUIFactory ui;
  TSessionManager manager{nullptr};
  std::unique_ptr<TConvertSession> session;
  std::unique_ptr<TConvertUIPackage> package;
  std::unique_ptr<TConvertSessionViewConfiguration> config;
};

class TShotTxtPage : public TOpenTxtDlg {
 public:
  // The source area is bound to this page before Configure, and the file path is set last.
  explicit TShotTxtPage(const std::string& file) : rig_("TxtToTable") {
    rig_.package->SourceArea().Bind(this);
    rig_.Configure();
    SetSteps(Steps(false), 0);
    HideBack();
    findChild<TPathEdit*>("edtDataFile")->setText(QString::fromStdString(file));
  }
  // Frees the view configuration while this page is still whole and before the session and package
  // it was built from.
  ~TShotTxtPage() override { rig_.config.reset(); }

 private:
  TShotRig rig_;
};

// The folder page and the text page of one many-files wizard; `shown` says which
// of the two is the window handed out (the other is a member).
void BindFolderRig(TShotRig& rig, TOpenFolderDlg& folderPage, TOpenTxtDlg& textPage, const std::string& folder) {
  // The filter list is set before the page's filter combo is searched below.
  folderPage.SetFilterList("*.txt;*.csv;*.tsv;*.dat;*.*");
  // Both callers pass rigs of type "TxtSetToTable", whose source area this cast expects.
  auto& area = static_cast<TNItemSourceSetUIPackage&>(rig.package->SourceArea());
  area.ChoicePackage().Bind(&folderPage);
  area.SourcePackage().Bind(&textPage);
  // Configure runs only after both pages are bound.
  rig.Configure();
  folderPage.SetSteps(Steps(true), 0);
  textPage.SetSteps(Steps(true), 1);
  folderPage.findChild<TPathEdit*>("edtDataFolder")->setText(QString::fromStdString(folder));
  auto* filter = folderPage.findChild<QComboBox*>("cbbFilter");
  // With "*.csv" chosen, readme.txt is left out of the scan. The preview click then runs the scan.
  filter->setCurrentIndex(filter->findText("*.csv"));
  folderPage.findChild<QPushButton*>("btnPreview")->click();
}

class TShotFolderPage : public TOpenFolderDlg {
 public:
  explicit TShotFolderPage(const std::string& folder) : rig_("TxtSetToTable") {
    // text_ is declared after rig_, so both are constructed before this call, and text_ is
    // destroyed before rig_.
    BindFolderRig(rig_, *this, text_, folder);
  }
  ~TShotFolderPage() override { rig_.config.reset(); }

 private:
  TShotRig rig_;
  TOpenTxtDlg text_;
};

class TShotFirstFilePage : public TOpenTxtDlg {
 public:
  explicit TShotFirstFilePage(const std::string& folder) : rig_("TxtSetToTable") {
    // The same wiring with the roles swapped: this page is the text page and folder_ is the folder
    // page.
    BindFolderRig(rig_, folder_, *this, folder);
  }
  ~TShotFirstFilePage() override { rig_.config.reset(); }

 private:
  TShotRig rig_;
  TOpenFolderDlg folder_;
};

std::string MakeOrdersFolder(TShotContext& ctx) {
  std::string folder = ctx.Work.File("orders");
  // mkpath also creates the orders folder itself.
  QDir().mkpath(QString::fromStdString(folder + "/2023"));
  std::string csv = OrdersCsv();
  ctx.Work.Write("orders/orders-2024-q1.csv", csv);
  ctx.Work.Write("orders/orders-2024-q2.csv", csv);
  ctx.Work.Write("orders/orders-2024-q3.csv", csv);
  ctx.Work.Write("orders/readme.txt", "Exports of the shop system, one file per quarter.\n");
  // Every csv file has the same 60 rows. One of them sits in the 2023 subfolder.
  ctx.Work.Write("orders/2023/orders-2023-q4.csv", csv);
  return folder;
}

}  // namespace

TABULON_SCREENSHOT("wizard-text-page", [](TShotContext& ctx) -> std::unique_ptr<QWidget> {
  return std::make_unique<TShotTxtPage>(ctx.Work.Write("orders-2024.csv", OrdersCsv()));
});

TABULON_SCREENSHOT("wizard-text-page-problem", [](TShotContext& ctx) -> std::unique_ptr<QWidget> {
  // Two lead bytes, then each character followed by a zero byte.
  std::string wide("\xFF\xFE", 2);
  for (char c : std::string("OrderID;City\r\n1001;Wien\r\n")) wide += std::string(1, c) + '\0';
  std::string file = ctx.Work.Write("export-utf16.csv", wide);
  auto page = std::make_unique<TShotTxtPage>(file);
  auto* encoding = page->findChild<QComboBox*>("cbbEncoding");
  // Choosing UTF-8 for this two-bytes-per-character file gives the page a file it cannot read
  // properly. If "UTF-8" were missing, findText would return -1 and the selection would be
  // cleared.
  encoding->setCurrentIndex(encoding->findText("UTF-8"));
  return page;
});

TABULON_SCREENSHOT("wizard-folder-page", [](TShotContext& ctx) -> std::unique_ptr<QWidget> {
  return std::make_unique<TShotFolderPage>(MakeOrdersFolder(ctx));
});

TABULON_SCREENSHOT("wizard-folder-first-file", [](TShotContext& ctx) -> std::unique_ptr<QWidget> {
  return std::make_unique<TShotFirstFilePage>(MakeOrdersFolder(ctx));
});

}  // namespace tabulon::shots
