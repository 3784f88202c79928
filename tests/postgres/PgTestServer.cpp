#include "PgTestServer.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cstdlib>

namespace tabulon::test {

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

PGconn* Open() {
  std::string conninfo = "host=" + TPgServer::Socket() + " port=" + TPgServer::Port() + " user=tabulon dbname=postgres";
  PGconn* c = PQconnectdb(conninfo.c_str());
  if (PQstatus(c) != CONNECTION_OK) ADD_FAILURE() << "test server: " << PQerrorMessage(c);
  return c;
}

std::string Quote(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

bool TPgServer::Ready() { return !Env("TABULON_PG_DIR").empty() && !Env("TABULON_PG_PORT").empty(); }
std::string TPgServer::Socket() { return Env("TABULON_PG_DIR"); }
std::string TPgServer::Port() { return Env("TABULON_PG_PORT"); }
std::string TPgServer::Password() { return Env("TABULON_PG_PASSWORD"); }

void PgExec(const std::string& sql) {
  PGconn* c = Open();
  PGresult* r = PQexec(c, sql.c_str());
  ExecStatusType s = PQresultStatus(r);
  if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) ADD_FAILURE() << sql << ": " << PQerrorMessage(c);
  PQclear(r);
  PQfinish(c);
}

TPgRows PgSelect(const std::string& sql) {
  PGconn* c = Open();
  PGresult* r = PQexec(c, sql.c_str());
  TPgRows rows;
  if (PQresultStatus(r) != PGRES_TUPLES_OK) {
    rows.push_back({std::string("SQL error: ") + PQerrorMessage(c)});
  } else {
    for (int i = 0; i < PQntuples(r); ++i) {
      std::vector<std::string> row;
      for (int j = 0; j < PQnfields(r); ++j) row.push_back(PQgetisnull(r, i, j) ? "<null>" : PQgetvalue(r, i, j));
      rows.push_back(row);
    }
  }
  PQclear(r);
  PQfinish(c);
  return rows;
}

std::string PgValue(const std::string& sql) {
  TPgRows rows = PgSelect(sql);
  return rows.empty() || rows[0].empty() ? "" : rows[0][0];
}

TPgSchema::TPgSchema(std::string name) : name_(std::move(name)) {
  PgExec("DROP SCHEMA IF EXISTS " + Quote(name_) + " CASCADE; CREATE SCHEMA " + Quote(name_));
}

TPgSchema::~TPgSchema() { PgExec("DROP SCHEMA IF EXISTS " + Quote(name_) + " CASCADE"); }

std::string TPgSchema::Table(const std::string& table) const { return Quote(name_) + "." + Quote(table); }

}  // namespace tabulon::test
