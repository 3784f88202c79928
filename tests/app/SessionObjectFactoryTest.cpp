/*
 * Checks the lookups that a factory answers once its registries are built: which paths count as
 * session files, which convert type an extension maps to, the file dialog settings for each
 * convert type, and the class registered for each source or destination kind and role. Failed
 * lookups are checked through the exact text of the thrown EError. A second group checks static
 * helpers: the file type names, the plural word for set kinds, the qualified class name and how
 * the read buffer size is clamped.
 */
#include <gtest/gtest.h>

#include "app/GranarySessionObjectFactory.h"
#include "dbtarget/DBConvertObjectFactory.h"
#include "platform/Errors.h"

namespace tabulon {
namespace {

class GranaryFactoryTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so every test gets its own factory, and its
  // registries are built before any lookup runs.
  void SetUp() override { factory.BuildRegistries(); }
  TGranarySessionObjectFactory factory;
};

TEST_F(GranaryFactoryTest, SessionFilesByExactExtension) {
  EXPECT_TRUE(factory.IsSessionFile("/data/a.ldr"));
  EXPECT_TRUE(factory.IsSessionFile("b.ldm"));
  // IsSessionFile matches the extension with case, so upper case is refused here, while
  // ConvertTypeOfExt(".LDR") below still finds TxtToTable; the two lookups treat case differently.
  EXPECT_FALSE(factory.IsSessionFile("a.LDR"));
  EXPECT_FALSE(factory.IsSessionFile("a.ini"));
  // A bare word with no dot has no extension, so it is refused even though it spells the
  // extension.
  EXPECT_FALSE(factory.IsSessionFile("ldr"));
  EXPECT_EQ(factory.ConvertTypeOfExt(".LDR"), "TxtToTable");  // lookup ignores case
  EXPECT_EQ(factory.ConvertTypeOfExt(".ldm"), "TxtSetToTable");
  // An extension with no mapping gives an empty string rather than an error.
  EXPECT_EQ(factory.ConvertTypeOfExt(".csv"), "");
}

TEST_F(GranaryFactoryTest, SessionFileSettings) {
  TSessionFileSetting one = factory.GetSessionFileSetting("TxtToTable");
  EXPECT_EQ(one.ListName, "FileSessionList");
  EXPECT_EQ(one.Filter, "Load File(*.ldr)|*.ldr");
  EXPECT_EQ(one.DefaultExt, "ldr");
  EXPECT_EQ(one.SectionName, "Load");
  // The set type differs from the single-file type in list name, filter and default extension;
  // SectionName is checked only for the single-file type.
  TSessionFileSetting set = factory.GetSessionFileSetting("TxtSetToTable");
  EXPECT_EQ(set.ListName, "FolderSessionList");
  EXPECT_EQ(set.Filter, "Load Files(*.ldm)|*.ldm");
  EXPECT_EQ(set.DefaultExt, "ldm");
  // A convert type with no setting gives a setting whose fields are all empty, and nothing is
  // thrown.
  TSessionFileSetting none = factory.GetSessionFileSetting("XmlToTable");
  EXPECT_TRUE(none.ListName.empty() && none.Filter.empty() && none.DefaultExt.empty() && none.SectionName.empty());
}

TEST_F(GranaryFactoryTest, SourceAndTargetRoleClasses) {
  struct Case {
    const char* kind;
    const char* role;
    const char* name;
  } sources[] = {{"Txt", "SourceOptions", "TxtSourceOptions"},
                 {"Csv", "SourceOptions", "TxtSourceOptions"},
                 {"Tsv", "SourceController", "TxtSourceController"},
                 {"Txt", "SourceUIPackage", "TxtSourceUIPackage"},
                 {"Txt", "SourceSetChoiceOptions", "FolderChoiceOptions"},
                 {"Txt", "SourceSetChoiceUIPackage", "FolderChoiceUIPackage"},
                 {"Txt", "SourceSetChoiceController", "FolderChoiceController"}};
  // Csv and Tsv resolve to the Txt classes, and for Txt the three SourceSetChoice roles resolve to
  // Folder classes rather than Txt ones.
  for (const auto& c : sources) EXPECT_EQ(factory.GetSourceTypeClass(c.kind, c.role), c.name) << c.kind << c.role;
  EXPECT_EQ(factory.GetDestTypeClass("Table", "DestOptions"), "TableDestOptions");
  EXPECT_EQ(factory.GetDestTypeClass("Table", "DestUIPackage"), "TableDestUIPackage");
  EXPECT_EQ(factory.GetDestTypeClass("Table", "DestController"), "TableDestController");
  // The unit part is U plus the name and the type part is T plus the name: TxtSourceOptions
  // becomes UTxtSourceOptions.TTxtSourceOptions.
  EXPECT_EQ(TConvertSessionObjectFactory::QualifiedClassName("TxtSourceOptions"),
            "UTxtSourceOptions.TTxtSourceOptions");
}

// The two texts tell the failures apart: a role that exists but has no class for the kind gives
// "Result Empty", and a role that is unknown gives "TryGetValue False". The lower-case "csv" case
// shows that kind names are matched with case.
TEST_F(GranaryFactoryTest, LookupFailuresCarryTheirTexts) {
  struct Case {
    bool source;
    const char* kind;
    const char* role;
    const char* message;
  } cases[] = {
      {true, "Xml", "SourceOptions",
       "TConvertSessionObjectFactory.GetSourceTypeClass Result Empty Error SourceType/ClassType: Xml/SourceOptions"},
      {true, "csv", "SourceOptions",  // the Csv alias is case-sensitive
       "TConvertSessionObjectFactory.GetSourceTypeClass Result Empty Error SourceType/ClassType: csv/SourceOptions"},
      {true, "Txt", "Unknown",
       "TConvertSessionObjectFactory.GetSourceTypeClass TryGetValue False Error SourceType/ClassType: Txt/Unknown"},
      {false, "File", "DestOptions",
       "TConvertSessionObjectFactory.GetDestTypeClass Result Empty Error DestType/ClassType: File/DestOptions"},
      {false, "Table", "Nope",
       "TConvertSessionObjectFactory.GetDestTypeClass TryGetValue False Error DestType/ClassType: Table/Nope"},
  };
  for (const auto& c : cases) {
    try {
      // The source flag picks which one of the two lookups runs; reaching ADD_FAILURE means that
      // no EError was thrown.
      c.source ? factory.GetSourceTypeClass(c.kind, c.role) : factory.GetDestTypeClass(c.kind, c.role);
      ADD_FAILURE() << "no error for " << c.kind << "/" << c.role;
    } catch (const EError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(ConvertSessionObjectFactory, FileTypesItemWordsAndReadBuffer) {
  for (const char* k : {"Txt", "Csv", "Tsv", "Ini", "Excel", "Xml", "Json"})
    EXPECT_TRUE(TConvertSessionObjectFactory::IsFileType(k)) << k;
  // IsFileType is case-sensitive, and Table, which is a destination kind, is not a file type.
  EXPECT_FALSE(TConvertSessionObjectFactory::IsFileType("txt"));
  EXPECT_FALSE(TConvertSessionObjectFactory::IsFileType("Table"));
  EXPECT_EQ(TConvertSessionObjectFactory::ItemWord("TableSet"), "tables");
  EXPECT_EQ(TConvertSessionObjectFactory::ItemWord("MongoCollectionSet"), "collections");
  EXPECT_EQ(TConvertSessionObjectFactory::ItemWord("TxtSet"), "files");
  // This is asked of a default-constructed factory whose registries were never built.
  EXPECT_TRUE(TConvertSessionObjectFactory().FieldMapShowsAllColumns());
  // Zero, negative values and values above 65535 all fall back to 50; the two ends of the range, 1
  // and 65535, are kept as given.
  for (int bad : {0, -5, 70000}) EXPECT_EQ(TDBConvertObjectFactory::EffectiveReadBuffer(bad), 50) << bad;
  EXPECT_EQ(TDBConvertObjectFactory::EffectiveReadBuffer(1), 1);
  EXPECT_EQ(TDBConvertObjectFactory::EffectiveReadBuffer(65535), 65535);
}

}  // namespace
}  // namespace tabulon
