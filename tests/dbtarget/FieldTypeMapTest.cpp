// The field type enumeration and its groups, the enum-to-type map, the database
// type map with its size rules, the table create helper and the table mapper.
#include <gtest/gtest.h>

#include "core/FieldType.h"
#include "dbtarget/DBFieldTypeMap.h"
#include "dbtarget/EnumFieldTypeMap.h"
#include "dbtarget/TableCreateHelper.h"
#include "dbtarget/TableInfoMapper.h"
#include "settings/DBImportSettings.h"

namespace tabulon {
namespace {

// Sets the default field type setting for one test.
struct TDefaultFieldType {
  // Saves the global setting and restores it in the destructor, so a failing assertion still
  // leaves the shared static as it was for later tests.
  explicit TDefaultFieldType(std::string v) : old(TDBImportSettings::DefaultFieldType) {
    TDBImportSettings::DefaultFieldType = std::move(v);
  }
  ~TDefaultFieldType() { TDBImportSettings::DefaultFieldType = old; }
  std::string old;
};

// The numeric values are pinned, so reordering the enumeration fails here. The loop checks that
// every value's name parses back to the same value.
TEST(FieldType, FixedOrderNamesAndGroups) {
  EXPECT_EQ(ftUnknown, 0);
  EXPECT_EQ(ftDateTime, 11);
  EXPECT_EQ(ftWideString, 24);
  EXPECT_EQ(ftTimeStamp, 36);
  EXPECT_EQ(ftSingle, 51);
  for (int i = 0; i < kFieldTypeCount; ++i) {
    auto t = static_cast<TFieldType>(i);
    EXPECT_EQ(FieldTypeFromName(FieldTypeName(t)), t);
  }
  EXPECT_EQ(FieldTypeName(ftFixedWideChar), "ftFixedWideChar");
  // Name lookup is case-sensitive: a lower-case name finds nothing.
  EXPECT_FALSE(FieldTypeFromName("ftstring").has_value());

  // Each group is collected by scanning every value in enumeration order. The strings fix the
  // exact membership: ftLargeint binds as a float, not an integer, and ftShortint is a number but
  // in neither bind group.
  std::string dates, ints, floats, lobs, numbers;
  for (int i = 0; i < kFieldTypeCount; ++i) {
    auto t = static_cast<TFieldType>(i);
    if (IsDateFieldType(t)) dates += FieldTypeName(t) + " ";
    if (IsIntegerBindType(t)) ints += FieldTypeName(t) + " ";
    if (IsFloatBindType(t)) floats += FieldTypeName(t) + " ";
    if (IsLobFieldType(t)) lobs += FieldTypeName(t) + " ";
    if (IsNumberFieldType(t)) numbers += FieldTypeName(t) + " ";
  }
  EXPECT_EQ(dates, "ftDate ftTime ftDateTime ftTimeStamp ftTimeStampOffset ");
  EXPECT_EQ(ints, "ftSmallint ftInteger ftWord ftAutoInc ");
  EXPECT_EQ(floats, "ftFloat ftCurrency ftBCD ftLargeint ");
  EXPECT_EQ(lobs, "ftVarBytes ftBlob ftMemo ftGraphic ftFmtMemo ftOraBlob ftOraClob ftWideMemo ");
  EXPECT_EQ(numbers, "ftSmallint ftInteger ftWord ftFloat ftCurrency ftBCD ftAutoInc ftLargeint ftShortint ");
  EXPECT_TRUE(IsMemoFieldType(ftWideMemo));
  // ftBlob is a LOB type but not a memo type.
  EXPECT_FALSE(IsMemoFieldType(ftBlob));
}

TEST(EnumFieldTypeMap, SqliteTypes) {
  TEnumFieldTypeMap map;
  // With no kind selected, the map answers an empty string.
  EXPECT_EQ(map.MapFieldType("ftString"), "");  // no kind selected
  map.SetDestKind("Sqlite");
  struct Case {
    const char *type, *column;
  } cases[] = {
      {"ftString", "varchar(255)"}, {"ftInteger", "integer"},     {"ftLargeint", "bigint"},
      {"ftFloat", "double"},        {"ftDateTime", "datetime"},   {"ftTimeStamp", "timestamp"},
      {"ftDate", "date"},           {"ftTime", "time"},           {"ftBoolean", "boolean"},
      {"ftMemo", "text"},           {"ftBlob", "blob"},           {"ftWideString", "vargraphic(255)"},
      {"ftBytes", "string"},        {"ftSmallint", "varchar(255)"}, {"ftCurrency", "varchar(255)"},
      {"ftGuid", "varchar(255)"},
  };
  // Types with no entry of their own for this kind, such as ftSmallint, ftCurrency and ftGuid,
  // fall back to varchar(255).
  for (const auto& c : cases) EXPECT_EQ(map.MapFieldType(c.type), c.column) << c.type;
  // An unknown kind is ignored and the earlier selection stays in force.
  map.SetDestKind("Not a kind");  // keeps the selection
  EXPECT_EQ(map.MapFieldType("ftInteger"), "integer");
  // A long descriptive kind name is accepted as well as the short ones.
  map.SetDestKind("Microsoft SQL Server");
  EXPECT_EQ(map.MapFieldType("ftGuid"), "uniqueidentifier");
  EXPECT_EQ(map.MapFieldType("ftMemo"), "varchar(MAX)");
  map.SetDestKind("Oracle");
  EXPECT_EQ(map.MapFieldType("ftBoolean"), "number(1)");
}

// The setting replaces only the ftString mapping. ftWideString keeps its own column type.
TEST(EnumFieldTypeMap, DefaultFieldTypeSettingReplacesTheTextType) {
  TDefaultFieldType setting("TEXT");
  TEnumFieldTypeMap map;
  map.SetDestKind("Sqlite");
  EXPECT_EQ(map.MapFieldType("ftString"), "TEXT");
  EXPECT_EQ(map.MapFieldType("ftWideString"), "vargraphic(255)");
}

// The result keeps the source list's order (id, when, name, note), not alphabetical order.
TEST(TableCreateHelper, ProposesColumnTypesInSourceOrder) {
  TNameValueList source;
  source.Put("id", "ftInteger");
  source.Put("when", "ftDateTime");
  source.Put("name", "ftString");
  source.Put("note", "ftMemo");
  TTableCreateHelper helper;
  EXPECT_EQ(helper.MapFieldTypes(source, "Sqlite").Join("|"),
            "id=integer|when=datetime|name=varchar(255)|note=text");
}

// A type map whose SQL Server target reports a given version.
struct TVersionMap : TDBFieldTypeMap {
  // Overriding the version lookup lets the SQL Server rules be tested without a live server. The
  // default is 12.
  int version = 12;
  int GetSqlServerMajorVersion() const override { return version; }
};

// Each type is mapped from the source kind to a generic name and then to the destination kind. A
// long varchar becomes the destination's large-text type (varchar(300) turns into varchar(MAX)),
// while varchar(100) keeps its size. An unknown type such as foo(40) becomes varchar with the same
// size.
TEST(DBFieldTypeMap, ConvertsThroughGenericNamesWithSizes) {
  struct Case {
    const char *from, *to, *type, *result;
  } cases[] = {
      {"Sqlite", "MsSql", "varchar(300)", "varchar(MAX)"},  // long varchar -> clob
      {"Sqlite", "MsSql", "varchar(100)", "varchar(100)"},  // the "other" type keeps the size
      {"Sqlite", "Sqlite", "foo(40)", "varchar(40)"},       // unknown type: "other" + size
      {"MsSql", "Sqlite", "decimal(18,0)", "integer"},
      {"MsSql", "Mysql", "decimal(18,0)", "bigint"},
      {"MsSql", "Postgres", "decimal(18,0)", "bigint"},
      {"Sqlite", "Access", "varchar(300)", "longchar"},
      {"MsSql", "Oracle", "varchar(3000)", "clob"},
      {"MsSql", "Oracle", "nvarchar(3000)", "nclob"},
      {"MsSql", "Oracle", "nvarchar(30)", "nvarchar2(30)"},
      {"MsSql", "Mysql", "varchar(30000)", "text"},
      {"MsSql", "DB2", "varchar(5000)", "clob"},
      {"MsSql", "MsSql", "varchar(5000)", "varchar(MAX)"},
      {"MsSql", "Sqlite", "varchar(MAX)", "clob"},
      {"Sqlite", "Postgres", "blob", "bytea"},
      {"Sqlite", "Sqlite", "integer", "integer"},
      {"Sqlite", "Mysql", "datetime", "datetime"},
      {"Sqlite", "Mysql", "varchar", "varchar(255)"},       // bare varchar gets a size
      {"Sqlite", "Mysql", "char(0)", "char(255)"},          // (0) becomes (255)
      {"Postgres", "Sqlite", "numeric(,)", "numeric"},
      {"Oracle", "Sqlite", "number(10,0)", "integer"},
      {"Oracle", "Sqlite", "timestamp(6)", "datetime"},
      {"Mysql", "Sqlite", "enum", "nvarchar(255)"},
      {"Sqlite", "Access", "numeric(10,2)", "numeric"},
  };
  for (const auto& c : cases) {
    // A fresh map per case, so kinds set in one case do not carry over.
    TVersionMap map;
    map.SetSourceKind(c.from);
    map.SetDestKind(c.to);
    EXPECT_EQ(map.ConvertType(c.type), c.result) << c.from << " " << c.type << " -> " << c.to;
  }
  // With neither kind set, conversion answers an empty string.
  TVersionMap none;
  EXPECT_EQ(none.ConvertType("integer"), "");
  // SizeOf reads the number inside the parentheses. MAX has no number and gives 0.
  EXPECT_EQ(TDBFieldTypeMap::SizeOf("varchar(300)"), 300);
  EXPECT_EQ(TDBFieldTypeMap::SizeOf("varchar(MAX)"), 0);
}

// At version 8 the MAX types are replaced by TEXT, IMAGE and NTEXT. This happens even in a
// same-kind conversion, which leaves nvarchar(max) alone at version 12.
TEST(DBFieldTypeMap, OldSqlServerHasNoMaxTypes) {
  TVersionMap map;
  map.version = 8;
  map.SetSourceKind("Sqlite");
  map.SetDestKind("MsSql");
  EXPECT_EQ(map.ConvertType("varchar(300)"), "TEXT");
  EXPECT_EQ(map.ConvertType("blob"), "IMAGE");
  TNameValueList same;
  same.Put("a", "nvarchar(max)");
  map.SetSourceKind("MsSql");
  EXPECT_EQ(map.ConvertTypes(same).Join("|"), "a=NTEXT");
  map.version = 12;
  EXPECT_EQ(map.ConvertTypes(same).Join("|"), "a=nvarchar(max)");
}

// With equal source and destination, types pass through except for each kind's repairs. Empty size
// parentheses are dropped, a missing size gets 255, and MySQL's enum word becomes varchar with its
// list kept.
TEST(DBFieldTypeMap, SameKindOnlyFixesTheKindsQuirks) {
  struct Case {
    const char *kind, *type, *result;
  } cases[] = {
      {"Mysql", "enum('a','b')", "varchar('a','b')"},
      {"Oracle", "number(,)", "number"},
      {"Postgres", "numeric(,)", "numeric"},
      {"Postgres", "character varying()", "character varying(255)"},
      {"Postgres", "character", "character(255)"},
      {"Sqlite", "nvarchar(20)", "nvarchar(20)"},
  };
  for (const auto& c : cases) {
    TVersionMap map;
    map.SetSourceKind(c.kind);
    map.SetDestKind(c.kind);
    TNameValueList in;
    in.Put("f", c.type);
    EXPECT_EQ(map.ConvertTypes(in).Value("f"), c.result) << c.kind;
  }
}

// Wrapping parentheses, single quotes, an N prefix and ::text casts are removed. A nextval
// sequence default becomes empty. Keywords and function calls stay as written.
TEST(TableInfoMapper, SimplifiesDefaults) {
  struct Case {
    const char *in, *out;
  } cases[] = {
      {"((0))", "0"}, {"'x'", "x"}, {"nextval('t_id_seq'::regclass)", ""}, {"'a'::text", "a"},
      {"N'abc'", "abc"}, {"CURRENT_TIMESTAMP", "CURRENT_TIMESTAMP"}, {"now()", "now()"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TTableInfoMapper::SimplifyDefaultValue(c.in), c.out) << c.in;
}

// Convert rewrites types, defaults, indexes and keys of the given info in place.
TEST(TableInfoMapper, ConvertsForAnotherKind) {
  TTableInfo info("", "src");
  info.AddField("id", "integer", true, false, true);
  info.AddField("flag", "boolean", false, false, false, "'true'");
  info.AddField("body", "text", false, false, false, "'x'");
  info.AddField("n", "integer", false, false, false, "null");
  info.AddIndex("ix_body", "body", false);
  info.AddIndex("ix_n", "n", true);
  TTableInfoMapper mapper;
  mapper.Convert(info, "Sqlite", "Mysql");
  EXPECT_EQ(info.FieldTypes.Join("|"), "id=bigint|flag=boolean|body=longtext|n=bigint");
  // The quoted 'true' default of the boolean becomes 1, and the "null" default of the integer
  // becomes 0.
  EXPECT_EQ(info.DefaultValues.Value("flag"), "1");
  EXPECT_EQ(info.DefaultValues.Value("body"), "");  // MySQL text types take no default
  EXPECT_EQ(info.DefaultValues.Value("n"), "0");
  // ix_body is dropped because body became longtext.
  EXPECT_EQ(info.Indexes.Join("|"), "ix_n=n");     // a text column cannot be indexed there
  EXPECT_EQ(info.IndexKinds.Join("|"), "ix_n=UNIQUE");
  EXPECT_TRUE(TTableInfo::IsTrue(info.PrimaryKeys, "id"));  // auto-increment fields become keys

  TTableInfo wide("", "w");
  wide.AddField("d", "decimal(40,2)");
  mapper.Convert(wide, "MsSql", "DB2");
  // A decimal of precision 40 maps to double for DB2.
  EXPECT_EQ(wide.FieldTypes.Value("d"), "double");
}

}  // namespace
}  // namespace tabulon
