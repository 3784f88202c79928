/*
 * Shows the result of a TUniQuery as an editable table model whose rows are read from the query
 * lazily. SetQuery takes the query and its row key and reads one chunk inside a model reset. After
 * that, the view asks canFetchMore and fetchMore for further chunks, each converted to QVariants
 * and cached in rows_. rows_ keeps every query field, while model columns start Offset() fields
 * in, so cached and model column indexes differ by Offset(). setData writes an edit back with an
 * update keyed by the TRowKey from FindRowKey, then rereads the stored value into the cache.
 */
#include "ui/QueryModel.h"

#include <QBrush>
#include <QPalette>

#include <algorithm>

#include "core/FieldType.h"
#include "dbtarget/sqlite/SqlEngine.h"
#include "dbtarget/sqlite/SqlStatement.h"
#include "dbtarget/sqlite/SqliteDBHelper.h"
#include "dbtarget/UniQuery.h"
#include "platform/Utf8.h"

namespace tabulon {

namespace {

// Maps the field's storage class to a QVariant: NULL to an invalid variant, integers to qlonglong,
// floats to double, blobs to raw bytes and everything else to a QString.
QVariant CurrentValue(const TUniQuery& q, int column) {
  switch (q.StorageType(column)) {
    case sqlcode::kNull:
      return QVariant();
    case sqlcode::kInteger:
      return QVariant::fromValue<qlonglong>(q.AsInteger(column));
    case sqlcode::kFloat:
      return QVariant(q.AsFloat(column));
    case sqlcode::kBlob: {
      std::string bytes = q.AsString(column);
      return QVariant(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }
    default:
      return QVariant(QString::fromStdString(q.AsString(column)));
  }
}

}  // namespace

TQueryModel::TQueryModel(QObject* parent) : QAbstractTableModel(parent) {}

TQueryModel::~TQueryModel() = default;

void TQueryModel::SetQuery(std::unique_ptr<TUniQuery> query, TRowKey key) {
  beginResetModel();
  rows_.clear();
  query_ = std::move(query);
  key_ = std::move(key);
  // The first chunk is read inside the reset, so views see it as part of the new model without
  // insert signals.
  ReadChunk(kChunk);
  endResetModel();
}

void TQueryModel::Clear() {
  beginResetModel();
  rows_.clear();
  // shrink_to_fit hands back the cache's memory, not just its rows.
  rows_.shrink_to_fit();
  query_.reset();
  key_ = TRowKey();
  endResetModel();
}

// Sends no model signals itself, so a caller must surround it with a reset as SetQuery does.
void TQueryModel::ReadChunk(int count) {
  if (!query_) return;
  // Reading stops early when the query is no longer active or reaches its end.
  for (int i = 0; i < count && query_->Active() && !query_->Eof(); ++i) {
    std::vector<QVariant> row;
    row.reserve(static_cast<size_t>(query_->FieldCount()));
    for (int c = 0; c < query_->FieldCount(); ++c) row.push_back(CurrentValue(*query_, c));
    rows_.push_back(std::move(row));
    query_->Next();
  }
}

// Reads the rest of the result one fetchMore chunk at a time until canFetchMore turns false.
void TQueryModel::FetchAll() {
  while (canFetchMore(QModelIndex())) fetchMore(QModelIndex());
}

int TQueryModel::FieldType(int column) const {
  // Model column 0 is query field Offset(); negative columns and columns past the end give
  // ftUnknown.
  if (!query_ || column < 0 || column + Offset() >= query_->FieldCount()) return ftUnknown;
  return query_->Fields()[static_cast<size_t>(column + Offset())].DataType;
}

QString TQueryModel::FieldName(int column) const {
  if (!query_ || column < 0 || column + Offset() >= query_->FieldCount()) return QString();
  return QString::fromStdString(query_->Fields()[static_cast<size_t>(column + Offset())].Name);
}

QString TQueryModel::DisplayText(int row, int column) const {
  if (row < 0 || row >= FetchedCount() || column < 0 || column >= columnCount()) return QString();
  const QVariant& v = rows_[static_cast<size_t>(row)][static_cast<size_t>(column + Offset())];
  // Bytes show as upper-case hex, so the bytes 0x0A 0xFF read "0AFF".
  if (v.typeId() == QMetaType::QByteArray) return QString::fromLatin1(v.toByteArray().toHex().toUpper());
  // Doubles keep 15 significant digits, so 0.1 shows as "0.1" rather than with binary noise.
  if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
  return v.toString();
}

int TQueryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FetchedCount(); }

int TQueryModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid() || !query_) return 0;
  // Fields before Offset() are cached but never shown as columns.
  return query_->FieldCount() - Offset();
}

QVariant TQueryModel::data(const QModelIndex& index, int role) const {
  // Rows not yet fetched give no data.
  if (!index.isValid() || index.row() >= FetchedCount()) return QVariant();
  const QVariant& v = rows_[static_cast<size_t>(index.row())][static_cast<size_t>(index.column() + Offset())];
  switch (role) {
    case Qt::DisplayRole: {
      QString text = DisplayText(index.row(), index.column());
      // One line per cell; the text viewer shows the whole value.
      int eol = text.indexOf('\n');
      // "a\nb" shows as "a …".
      return eol < 0 ? text : text.left(eol) + QStringLiteral(" …");
    }
    case Qt::EditRole:
      // Every value is edited as text (a number editor would round or limit it); the
      // column's type converts what is typed.
      return DisplayText(index.row(), index.column());
    case Qt::TextAlignmentRole:
      if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
      return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ToolTipRole:
      // The tooltip tells a NULL cell from an empty string, which both display blank.
      return v.isNull() ? QVariant(tr("NULL")) : QVariant();
    default:
      return QVariant();
  }
}

QVariant TQueryModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  // The indicator column shows record numbers.
  if (orientation == Qt::Vertical) return section + 1;
  return FieldName(section);
}

Qt::ItemFlags TQueryModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (index.isValid() && Editable()) {
    // Byte columns stay read-only.
    int t = FieldType(index.column());
    // Bytes are shown as hex; typing over them would store the hex text.
    if (t != ftBlob && t != ftVarBytes && t != ftBytes) f |= Qt::ItemIsEditable;
  }
  return f;
}

bool TQueryModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid() || !Editable() || !query_) return false;
  size_t r = static_cast<size_t>(index.row());
  // The cached row is indexed by query field, so the model column is shifted by Offset().
  size_t c = static_cast<size_t>(index.column() + Offset());
  const TField& field = query_->Fields()[c];
  TUniConnection& conn = *query_->Connection();
  TSqliteDBHelper helper;
  std::string where;
  // Parameter 1 is the new value and keys start at 2. By rowid the clause is "rowid = ?2"; with
  // key columns a and b it is "a is ?2 and b is ?3", where "is" also matches NULL keys.
  if (key_.ByRowid) {
    where = "rowid = ?2";
  } else {
    for (size_t k = 0; k < key_.KeyNames.size(); ++k)
      where += (k ? " and " : "") + helper.QuoteName(key_.KeyNames[k]) + " is ?" + std::to_string(k + 2);
  }
  std::string table = helper.QuoteName(key_.Table);
  std::string column = helper.QuoteName(field.OriginName);
  // Binds each key from the cached row in its cached type (integer, NULL, double or text), so the
  // clause compares with the value as read; by rowid the key is cached column 0.
  auto bindKeys = [&](TSqlStatement& st) {
    std::vector<int> cols = key_.ByRowid ? std::vector<int>{0} : key_.KeyColumns;
    for (size_t k = 0; k < cols.size(); ++k) {
      const QVariant& kv = rows_[r][static_cast<size_t>(cols[k])];
      int at = static_cast<int>(k + 2);
      if (kv.typeId() == QMetaType::LongLong)
        st.BindInt64(at, kv.toLongLong());
      else if (kv.isNull())
        st.Api().bind_null(st.Handle(), at);
      else if (kv.typeId() == QMetaType::Double)
        st.Api().bind_double(st.Handle(), at, kv.toDouble());
      else
        st.BindText(at, kv.toString().toStdString());
    }
  };
  try {
    {
      TSqlStatement update(conn, "update " + table + " set " + column + " = ?1 where " + where);
      // The new value is bound as text or NULL, and the column's type converts it when stored.
      if (value.isNull())
        update.Api().bind_null(update.Handle(), 1);
      else
        update.BindText(1, value.toString().toStdString());
      bindKeys(update);
      // Anything but exactly one changed row throws. The catch below turns that into writeFailed
      // and false, and the cache stays as it was.
      if (update.Run() != 1) throw EDatabaseError("The row was not found in table " + key_.Table, sqlcode::kError);
    }
    // Show the value as stored (the column's type may have converted it).
    auto reread = [&] {
      TSqlStatement st(conn, "select " + column + " from " + table + " where " + where);
      st.Api().bind_null(st.Handle(), 1);
      bindKeys(st);
      // No row under the cached key means the edit changed the key itself.
      if (!st.Step()) return false;
      switch (st.Api().column_type(st.Handle(), 0)) {
        case sqlcode::kNull:
          rows_[r][c] = QVariant();
          break;
        case sqlcode::kInteger:
          rows_[r][c] = QVariant::fromValue<qlonglong>(st.Int64(0));
          break;
        case sqlcode::kFloat:
          rows_[r][c] = st.Api().column_double(st.Handle(), 0);
          break;
        default:
          rows_[r][c] = QString::fromStdString(st.Text(0));
      }
      return true;
    };
    if (!reread()) {
      // The edit changed the row's key itself (the rowid's alias or a key column):
      // the row is found again by its new key.
      bool isInt = false;
      // The new key is the typed text, as an integer when it parses as one: typing "7" over key 5
      // caches 7, so the second reread finds the row.
      qlonglong asInt = value.toString().toLongLong(&isInt);
      QVariant newKey = isInt ? QVariant::fromValue(asInt) : QVariant(value.toString());
      // The cached rowid is replaced only when the text is an integer.
      if (key_.ByRowid && isInt) rows_[r][0] = newKey;
      for (int k : key_.KeyColumns)
        if (static_cast<size_t>(k) == c) rows_[r][c] = newKey;
      // A second miss leaves the cell's cached value unchanged, yet the edit still counts as done.
      reread();
    }
  } catch (const std::exception& e) {
    emit writeFailed(QString::fromStdString(e.what()));
    return false;
  }
  // Only the edited cell is announced, even when key values changed in the cache.
  emit dataChanged(index, index);
  return true;
}

bool TQueryModel::canFetchMore(const QModelIndex& parent) const {
  // Only the top level has rows, and a closed or exhausted query has no more.
  return !parent.isValid() && query_ && query_->Active() && !query_->Eof();
}

void TQueryModel::fetchMore(const QModelIndex& parent) {
  if (!canFetchMore(parent)) return;
  // Read the chunk before announcing it.
  int first = FetchedCount();
  try {
    std::vector<std::vector<QVariant>> chunk;
    for (int i = 0; i < kChunk && query_->Active() && !query_->Eof(); ++i) {
      std::vector<QVariant> row;
      row.reserve(static_cast<size_t>(query_->FieldCount()));
      for (int c = 0; c < query_->FieldCount(); ++c) row.push_back(CurrentValue(*query_, c));
      chunk.push_back(std::move(row));
      query_->Next();
    }
    // An empty chunk announces nothing, since an insert of zero rows would give a range that ends
    // before it starts.
    if (chunk.empty()) return;
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(chunk.size()) - 1);
    for (auto& row : chunk) rows_.push_back(std::move(row));
    endInsertRows();
  } catch (const std::exception& e) {
    // On a read error the rows of this chunk are dropped, the query is closed and the message goes
    // out through writeFailed.
    query_->Close();
    emit writeFailed(QString::fromStdString(e.what()));
  }
}

TQueryModel::TRowKey TQueryModel::FindRowKey(TUniConnection& connection, const TUniQuery& query, bool withRowid) {
  TRowKey key;
  // An early return below keeps this flag but no Table, which leaves the result without a key.
  key.HiddenRowid = withRowid;
  const auto& fields = query.Fields();
  if (fields.empty()) return key;
  std::string table = fields[0].TableName;
  for (const auto& f : fields)
    if (f.TableName.empty() || f.TableName != table || f.OriginName.empty()) return key;
  if (withRowid) {
    key.Table = table;
    key.HiddenRowid = key.ByRowid = true;
    return key;
  }
  // The primary key, when the result holds every key column (the pragma, not its
  // table-valued form: encrypted files run an engine that predates that).
  try {
    std::vector<std::pair<int64_t, std::string>> pk;
    // table_info gives the column name in column 1 and the key position in column 5, which is 0
    // for columns outside the primary key.
    TSqlStatement info(connection, "PRAGMA table_info(" + SqlStringLiteral(table) + ")");
    while (info.Step())
      if (info.Int64(5) > 0) pk.emplace_back(info.Int64(5), info.Text(1));
    // Sorting by position keeps a composite key in its declared order.
    std::sort(pk.begin(), pk.end());
    for (const auto& [pos, name] : pk) {
      int at = -1;
      for (size_t i = 0; i < fields.size(); ++i)
        if (SameText(fields[i].OriginName, name)) at = static_cast<int>(i);
      // If a key column is missing from the result, the row cannot be found again, so an empty key
      // is returned.
      if (at < 0) return {};
      key.KeyNames.push_back(name);
      key.KeyColumns.push_back(at);
    }
  } catch (const std::exception&) {
    return {};
  }
  // A table without a primary key keeps Table empty.
  if (!key.KeyNames.empty()) key.Table = table;
  return key;
}

}  // namespace tabulon
