/*
 * Checks the name-based class registry. Types registered under a unit name are created from
 * "Unit.Class" strings, cast to a base type with a runtime check, built as components with an
 * owner, and found through a database kind plus a role. Unknown names and wrong casts must raise
 * EError with exact messages. The last test pins down the helpers that normalize database kind
 * texts and build role class names.
 */
#include "core/RttiUtil.h"

#include <gtest/gtest.h>

#include "core/DBTypeUtil.h"
#include "log/DebugHelper.h"

namespace tabulon {

// Stand-ins for a role's base class and two kinds' classes.
class TTestDictionary : public TObject {};
// Derives from TTestDictionary, so a cast to it succeeds; TTestHelper derives only from TObject
// and drives the cast errors.
class TTestSqliteDictionary : public TTestDictionary {};
class TTestHelper : public TObject {};
// A TComponent with an owner constructor, which CreateComponentByName needs.
class TTestForm : public TComponent {
 public:
  explicit TTestForm(TComponent* owner) : TComponent(owner) {}
};

namespace {

class RttiUtilTest : public ::testing::Test {
 protected:
  // Registration runs once for the suite; later the lookup name is the unit name, a dot, then the
  // class name.
  static void SetUpTestSuite() {
    TRttiUtil::RegisterType<TTestSqliteDictionary>("UTestSqliteDictionary");
    TRttiUtil::RegisterType<TTestSqliteDictionary>("UTestSqliteDictionary");  // twice is harmless
    TRttiUtil::RegisterType<TTestHelper>("UTestHelper");
    TRttiUtil::RegisterType<TTestForm>("UTestForm");
  }
};

TEST_F(RttiUtilTest, CreatesByQualifiedName) {
  auto obj = TRttiUtil::CreateByName("UTestSqliteDictionary.TTestSqliteDictionary");
  ASSERT_TRUE(obj);
  EXPECT_EQ(obj->ClassName(), "TTestSqliteDictionary");
  // CastTo takes ownership of the created object.
  auto dict = TRttiUtil::CastTo<TTestDictionary>(std::move(obj));
  EXPECT_NE(dict, nullptr);
}

TEST_F(RttiUtilTest, UnknownNameIsLoggedAndRaised) {
  TDebugHelper::ClearLog();
  try {
    TRttiUtil::CreateByName("UNope.TNope");
    FAIL() << "no error";
  } catch (const EError& e) {
    EXPECT_STREQ(e.what(), "Can not find class type: UNope.TNope");
  }
  // The registry also logs the failure as an "[error]" line with a tab before the message.
  EXPECT_NE(TDebugHelper::GetLog().find("[error]\tCan not find class type: UNope.TNope"), std::string::npos);
  EXPECT_THROW(TRttiUtil::CreateComponentByName("UNope.TNope", nullptr), EError);
}

TEST_F(RttiUtilTest, CastErrorNamesDeclaredExpectedAndRealTypes) {
  try {
    TRttiUtil::CastTo<TTestDictionary>(TRttiUtil::CreateByName("UTestHelper.TTestHelper"));
    FAIL() << "no error";
  } catch (const EError& e) {
    // The message names the static type returned (TObject from CreateByName), the requested type,
    // and the ClassName of the real object.
    EXPECT_STREQ(e.what(), "Cast Error: TObject to TTestDictionary, Real type: TTestHelper");
  }
  try {
    TRttiUtil::CastTo<TTestDictionary>(TRttiUtil::CreateComponentByName("UTestForm.TTestForm", nullptr));
    FAIL() << "no error";
  } catch (const EError& e) {
    EXPECT_STREQ(e.what(), "Cast Error: TComponent to TTestDictionary, Real type: TTestForm");
  }
}

TEST_F(RttiUtilTest, ComponentsGetTheirOwner) {
  TTestForm owner(nullptr);
  auto c = TRttiUtil::CreateComponentByName("UTestForm.TTestForm", &owner);
  EXPECT_EQ(c->Owner(), &owner);
  // A class that is not a component cannot be created as one, even with an owner given.
  EXPECT_THROW(TRttiUtil::CreateComponentByName("UTestHelper.TTestHelper", &owner), EError);
}

TEST_F(RttiUtilTest, RoleObjectsThroughKindAndRole) {
  EXPECT_FALSE(TRttiUtil::IsRegistered("USqliteTestRole.TSqliteTestRole"));
  TRttiUtil::RegisterObject("USqliteTestRole.TSqliteTestRole",
                            [] { return std::unique_ptr<TObject>(std::make_unique<TTestSqliteDictionary>()); });
  // Kind "SQLite" and role "TestRole" resolve to "USqliteTestRole.TSqliteTestRole", the factory
  // registered just above.
  auto d = CreateRoleObject<TTestDictionary>("SQLite", "TestRole");
  EXPECT_EQ(d->ClassName(), "TTestSqliteDictionary");
  EXPECT_THROW(CreateRoleObject<TTestHelper>("sqlite3 file", "TestRole"), EError);
}

TEST(DBTypeUtil, KindTexts) {
  struct Case {
    const char* in;
    const char* normalized;
  } cases[] = {{"PostgreSQL", "Postgres"}, {"Microsoft SQL Server", "MsSql"}, {"MySQL", "Mysql"},
               {"SQLite", "Sqlite"},       {"dbase DBF", "DBF"},             {"Oracle", "Oracle"},
               {"my postgres on mysql", "Postgres"}};
  // A text that names two kinds, "my postgres on mysql", is expected to give Postgres.
  for (const auto& c : cases) EXPECT_EQ(NormalizeDBType(c.in), c.normalized) << c.in;
  EXPECT_EQ(DBTypeToProviderName("MsSql"), "SQL Server");
  EXPECT_EQ(DBTypeToProviderName("Sqlite"), "SQLite");
  EXPECT_EQ(DBTypeToProviderName("sqlite"), "sqlite");  // exact match only
  EXPECT_EQ(ExpandDBTypeAbbrev("PG"), "Postgres");
  EXPECT_EQ(ExpandDBTypeAbbrev("Sql"), "MsSql");
  // Abbreviations match case-sensitively, so "sql" is returned unchanged.
  EXPECT_EQ(ExpandDBTypeAbbrev("sql"), "sql");
  EXPECT_EQ(ExpandDBTypeAbbrev("Sqlite"), "Sqlite");
  // The class name is "U" + normalized kind + role + ".T" + normalized kind + role, as the MsSql
  // case also shows.
  EXPECT_EQ(RoleClassName("SQLite", "DBHelper"), "USqliteDBHelper.TSqliteDBHelper");
  EXPECT_EQ(RoleClassName("Microsoft SQL Server", "Writer"), "UMsSqlWriter.TMsSqlWriter");
}

}  // namespace
}  // namespace tabulon
