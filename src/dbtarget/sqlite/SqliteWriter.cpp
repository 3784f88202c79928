/*
 * Checks before an update or upsert that the target table can locate rows by the configured key,
 * and registers the writer class with the date parsers. OnBeforeWork reads the table's columns and
 * indexes through the catalogue helpers. When the check fails it throws EError itself.
 */
#include "dbtarget/sqlite/SqliteWriter.h"

#include <algorithm>

#include "dbtarget/sqlite/SqliteCatalog.h"
#include "platform/Errors.h"
#include "platform/Utf8.h"
#include "dbtarget/DBTableStruct.h"
#include "values/SqliteDateFormatParser.h"

namespace tabulon {

void TSqliteWriter::OnBeforeWork() {
  std::string mode = AsciiLower(Trim(GetWriteMode()));
  // Other write modes, or a missing table structure or connection, skip the check entirely.
  if ((mode != "update" && mode != "upsert") || !TableStruct() || !Connection()) return;
  // Update-then-insert finds its rows by the UPDATE alone.
  if (EffectiveStrategyName(RequestedStrategy) == "simple_upsert") return;
  const TDBTableStruct& ts = *TableStruct();
  std::string key = Trim(ts.UpdateKey);
  std::string table = ts.TableName;
  int pkColumns = 0;
  std::string pkName;
  for (const TColumnMeta& c : CatalogColumns(*Connection(), table))
    if (c.PrimaryKeyPosition > 0) {
      ++pkColumns;
      pkName = c.Name;
    }
  std::vector<TIndexMeta> indexes = CatalogIndexes(*Connection(), table);
  // Without an UpdateKey, only upsert is checked. An update without a key passes here.
  if (key.empty()) {
    // An upsert without a key replaces by whatever unique key the table has.
    if (mode == "upsert" && pkColumns == 0 &&
        std::none_of(indexes.begin(), indexes.end(), [](const TIndexMeta& i) { return i.Unique; }))
      throw EError("Table " + table + " has no primary key or unique index: upsert needs one");
    return;
  }
  bool written = std::any_of(FieldNames().begin(), FieldNames().end(),
                             [&](const std::string& f) { return SameText(f, key); });
  if (!written) throw EError("UpdateKey: " + key + " is not one of the written fields of table " + table + ".");
  // Only a single-column primary key counts. With PRIMARY KEY(a,b) and key "a", pkColumns is 2, so
  // only a one-column unique index on a can satisfy the check.
  bool unique = pkColumns == 1 && SameText(pkName, key);
  for (const TIndexMeta& i : indexes)
    if (i.Unique && i.Columns.size() == 1 && SameText(i.Columns[0], key)) unique = true;
  if (!unique)
    throw EError("Table " + table + " has no primary key or unique index on " + key +
                 ": update and upsert need one");
}

void RegisterSqliteConvertClasses() {
  TRttiUtil::RegisterType<TSqliteWriter>("USqliteWriter");
  // The date format parsers are registered right after the writer.
  RegisterDateFormatParsers();
}

}  // namespace tabulon
