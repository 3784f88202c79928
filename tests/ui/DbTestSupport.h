// Database files for the desktop tests, and answering a modal window of our own
// (one that is not behind the dialog hooks) from a timer.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "dbtarget/UniConnection.h"
#include "dbtarget/UniQuery.h"

namespace tabulon::uitest {

// A connection to a database file, created when missing (or opened read-only).
inline std::unique_ptr<TUniConnection> OpenDb(const std::string& file, const std::string& password = "",
                                              bool readOnly = false) {
  auto c = std::make_unique<TUniConnection>();
  c->ProviderName = "SQLite";
  c->Database = file;
  c->Password = password;
  if (readOnly)
    c->SpecificOptions.SetValue("ReadOnly", "True");
  else
    c->SpecificOptions.SetValue("ForceCreateDatabase", "True");
  c->Connect();
  return c;
}

// The first value of the query's first row ("<none>" when it has no row).
inline std::string Scalar(TUniConnection& c, const std::string& sql) {
  TUniQuery q(&c);
  q.SetSQL(sql);
  q.Open();
  return q.Eof() ? std::string("<none>") : q.AsString(0);
}

// Calls `act` with the next modal window that is not `except`, as soon as it shows.
inline void OnNextModal(std::function<void(QWidget*)> act, QWidget* except = nullptr) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, act, except] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || w == except || !w->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    act(w);
  });
  timer->start();
}

}  // namespace tabulon::uitest
