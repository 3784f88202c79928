// Tables made for PostgreSQL from the field types inferred for a source: the
// shared type map and the kind's table creator give types the server accepts
// and the import then fills, value for value.
#include <gtest/gtest.h>

#include "PgTestServer.h"
#include "common/TestUtil.h"
#include "dbtarget/TableCreateHelper.h"
#include "dbtarget/TableInfo.h"
#include "dbtarget/UniConnection.h"
#include "dbtarget/UniSqlExecutor.h"
#include "dbtarget/postgres/PostgresDBClassInit.h"
#include "dbtarget/postgres/PostgresTableCreator.h"

namespace tabulon {
namespace {

using test::PgSelect;
using test::TPgSchema;
using test::TPgServer;

// Without the environment of the test server the test is skipped, not failed.
TEST(PgTableCreateTest, InferredFieldTypesMakeATableTheImportFills) {
  if (!TPgServer::Ready()) GTEST_SKIP() << "no test server";
  RegisterPostgresDBClasses();
  // The schema is dropped and created afresh here and dropped again when the test ends, so the
  // table below always starts absent.
  TPgSchema schema("t_PgTableCreate");

  // What type inference answers for a source of these columns.
  TNameValueList inferred;
  // Each line is name=field type, as type inference reports a column.
  for (const char* line : {"id=ftInteger", "big=ftLargeint", "ok=ftBoolean", "amount=ftFloat", "born=ftDate",
                           "at=ftDateTime", "name=ftString", "note=ftMemo", "raw=ftBytes"})
    inferred.AddLine(line);
  TTableCreateHelper helper;
  // The inferred types are turned into the type names of the "Postgres" kind. The catalog query
  // below checks what the server makes of them, for example ftFloat as numeric and ftString as
  // character varying(255).
  TNameValueList types = helper.MapFieldTypes(inferred, "Postgres");

  TTableInfo info(schema.Name(), "From CSV");
  // Only "id" gets true in the last argument; the pg_index check below expects exactly one primary
  // index on the table.
  for (size_t i = 0; i < types.Count(); ++i)
    info.AddField(types.Name(i), types.ValueFromIndex(i), false, types.Name(i) == "id");

  TUniConnection conn;
  conn.ProviderName = "PostgreSQL";
  // The connection goes through the folder of the Unix socket together with the port number, as
  // user tabulon.
  conn.Server = TPgServer::Socket();
  conn.Port = std::stoi(TPgServer::Port());
  conn.Username = "tabulon";
  conn.Database = "postgres";
  conn.Connect();
  TUniSqlExecutor executor(&conn);
  TPostgresTableCreator creator;
  creator.SetExecutor(&executor);
  creator.SetTableInfo(&info);
  // On failure the message shows the SQL the creator built.
  ASSERT_TRUE(creator.Execute()) << creator.GetSql();

  // format_type with the type modifier keeps declared lengths such as the 255 of varchar. attnum >
  // 0 leaves out system columns. Both names in the regclass literal are double-quoted because
  // "From CSV" holds a space and the schema name has capitals.
  EXPECT_EQ(PgSelect("SELECT a.attname, format_type(a.atttypid, a.atttypmod) FROM pg_attribute a "
                     "WHERE a.attrelid = '\"t_PgTableCreate\".\"From CSV\"'::regclass AND a.attnum > 0 ORDER BY a.attnum"),
            (test::TPgRows{{"id", "integer"},
                           {"big", "bigint"},
                           {"ok", "boolean"},
                           {"amount", "numeric"},
                           {"born", "date"},
                           {"at", "timestamp without time zone"},
                           {"name", "character varying(255)"},
                           {"note", "text"},
                           {"raw", "bytea"}}));
  EXPECT_EQ(PgSelect("SELECT count(*) FROM pg_index WHERE indrelid = '\"t_PgTableCreate\".\"From CSV\"'::regclass "
                     "AND indisprimary"),
            (test::TPgRows{{"1"}}));

  test::TTempDir dir;
  // One CRLF row with a value for each type: 9000000000 is too large for a 32-bit integer, so big
  // must be bigint. "yes" must load as boolean true, and "Zoë" checks that non-ASCII text
  // survives.
  std::string csv = dir.Write("c.csv",
                              "id,big,ok,amount,born,at,name,note,raw\r\n"
                              "1,9000000000,yes,12.345,2024-02-29,2024-02-29 13:45:01,Zoë,long note,abc\r\n");
  // Each DestFields entry is name#type#format#, separated by "|". Only the date and timestamp
  // columns carry a format, and each one matches the text in the CSV.
  std::string session = dir.Write(
      "c.ldr", "[Load]\r\nConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\nSourceFile=" + csv +
                   "\r\nSourceDelimiter=,\r\nSourceQuotedBy=\"\r\nSourceHeader=-1\r\nDestTable=From CSV\r\nDestSchema=" +
                   schema.Name() +
                   "\r\nLoadType=0\r\nDestFields=id#integer##|big#bigint##|ok#boolean##|amount#numeric##|born#date#"
                   "yyyy-mm-dd#|at#timestamp#yyyy-mm-dd hh24:mi:ss#|name#varchar##|note#text##|raw#bytea##\r\n");
  // The program receives the server settings as pg_ arguments and imports through its own layers,
  // not through the connection above.
  auto r = test::RunProgram(TABULON_EXE, {"session=" + session, "pg_host=" + TPgServer::Socket(),
                                          "pg_port=" + TPgServer::Port(), "pg_user=tabulon", "pg_database=postgres"},
                            {}, 120);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Every column is cast to text, so the comparison does not depend on how the client formats
  // values. encode(raw, 'escape') shows the bytea value as the text "abc" that went in.
  EXPECT_EQ(PgSelect("SELECT id::text, big::text, ok::text, amount::text, born::text, at::text, name, note, "
                     "encode(raw, 'escape') FROM \"t_PgTableCreate\".\"From CSV\""),
            (test::TPgRows{{"1", "9000000000", "true", "12.345", "2024-02-29", "2024-02-29 13:45:01", "Zoë",
                            "long note", "abc"}}));
}

}  // namespace
}  // namespace tabulon
