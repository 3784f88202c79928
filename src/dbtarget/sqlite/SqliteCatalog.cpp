#include "dbtarget/sqlite/SqliteCatalog.h"

#include <algorithm>

#include "dbtarget/sqlite/SqlStatement.h"

namespace tabulon {

std::vector<std::string> CatalogObjectNames(TUniConnection& connection, const std::string& type) {
  std::vector<std::string> names;
  // The type is bound as parameter 1 instead of being spliced into the text. ORDER BY name fixes
  // the order the caller gets back.
  TSqlStatement st(connection, "SELECT name FROM sqlite_master WHERE type = :type ORDER BY name");
  st.BindText(1, type);
  while (st.Step()) names.push_back(st.Text(0));
  return names;
}

std::vector<TColumnMeta> CatalogColumns(TUniConnection& connection, const std::string& table) {
  std::vector<TColumnMeta> columns;
  // Columns of table_info: cid, name, type, notnull, dflt_value, pk.
  TSqlStatement st(connection, "PRAGMA table_info(" + SqlStringLiteral(table) + ")");
  while (st.Step()) {
    TColumnMeta c;
    c.Name = st.Text(1);
    c.DeclaredType = st.Text(2);
    c.NotNull = st.Int64(3) != 0;
    // A NULL dflt_value means the column has no default and becomes an empty string. A default
    // that is itself an empty string arrives as its SQL text '' and stays distinguishable.
    c.DefaultValue = st.IsNull(4) ? std::string() : st.Text(4);
    // The pk column is 0 for a column outside the primary key, otherwise its 1-based position in
    // the key.
    c.PrimaryKeyPosition = static_cast<int>(st.Int64(5));
    columns.push_back(std::move(c));
  }
  return columns;
}

std::vector<TIndexMeta> CatalogIndexes(TUniConnection& connection, const std::string& table) {
  std::vector<TIndexMeta> indexes;
  {
    // Columns of index_list: seq, name, unique, origin, partial.
    TSqlStatement st(connection, "PRAGMA index_list(" + SqlStringLiteral(table) + ")");
    // The origin column is looked up by name instead of being assumed at index 3. A result without
    // such a column leaves Origin empty.
    int originColumn = -1;
    for (int i = 0; i < st.ColumnCount(); ++i)
      if (st.ColumnName(i) == "origin") originColumn = i;
    while (st.Step()) {
      TIndexMeta ix;
      ix.Name = st.Text(1);
      ix.Unique = st.Int64(2) != 0;
      if (originColumn >= 0) ix.Origin = st.Text(originColumn);
      indexes.push_back(std::move(ix));
    }
  }
  // The index_list statement was finalized when its block closed, before any of these per-index
  // reads start.
  for (auto& ix : indexes) {
    // Columns of index_info: seqno, cid, name (NULL for an expression).
    TSqlStatement st(connection, "PRAGMA index_info(" + SqlStringLiteral(ix.Name) + ")");
    std::vector<std::pair<int64_t, std::string>> cols;
    while (st.Step()) cols.emplace_back(st.Int64(0), st.IsNull(2) ? std::string() : st.Text(2));
    // Pairs sort by seqno first, so Columns follows key order. For example, rows (1,"b") and
    // (0,"a") give a then b. An expression column keeps its place as an empty name.
    std::sort(cols.begin(), cols.end());
    for (auto& c : cols) ix.Columns.push_back(c.second);
  }
  // SQLite lists the newest index first; report them in creation order.
  std::reverse(indexes.begin(), indexes.end());
  // Each TIndexMeta now carries its sorted Columns.
  return indexes;
}

}  // namespace tabulon
