/*
 * Registers three dialog shots. The settings and about dialogs are shown as built. The database
 * information dialog gets nullptr and two callbacks: the first returns an empty string and the
 * second a fixed multi-line description.
 */
#include "screenshots/Screenshots.h"
#include "ui/SmallDialogs.h"

TABULON_SCREENSHOT("settings-dialog", [](tabulon::shots::TShotContext&) -> std::unique_ptr<QWidget> {
  return std::make_unique<tabulon::TLoadOptionDlg>();
});

TABULON_SCREENSHOT("about-dialog", [](tabulon::shots::TShotContext&) -> std::unique_ptr<QWidget> {
  return std::make_unique<tabulon::TAboutDlg>();
});

TABULON_SCREENSHOT("database-information", [](tabulon::shots::TShotContext&) -> std::unique_ptr<QWidget> {
  return std::make_unique<tabulon::TDBInfoDlg>(
      nullptr, [] { return std::string(); },
      [] {
        return std::string(
            "DB Type: Sqlite\r\nVersion: 3.40.1\r\nThis database is stored by: SQLite 3.40.1\r\nFile: /home/anna/data/shop.db"
            "\r\nSize: 1.2 MB\r\nEncryption: none");
      });
});
