// TQueryModel: the rows of an open TUniQuery as a table model, read from the
// query in chunks as the view scrolls (a result of millions of rows costs only
// the rows looked at). A result read from one table can be edited: each change
// is written back at once by an UPDATE of that row, found by its rowid or by the
// table's primary key.
#pragma once

#include <QAbstractTableModel>
#include <QVariant>

#include <memory>
#include <string>
#include <vector>

namespace tabulon {

class TUniQuery;
class TUniConnection;

class TQueryModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // How rows of the result are found again in their table.
  struct TRowKey {
    std::string Table;                 // empty: the result cannot be edited
    bool HiddenRowid = false;          // the query's column 0 holds the rowid (not shown)
    bool ByRowid = false;              // rows are found by that rowid
    std::vector<int> KeyColumns;       // else: the result columns of the primary key
    std::vector<std::string> KeyNames;  // their names in the table
  };

  static constexpr int kChunk = 256;

  explicit TQueryModel(QObject* parent = nullptr);
  ~TQueryModel() override;

  // Takes the open query (owned) and reads its first chunk.
  void SetQuery(std::unique_ptr<TUniQuery> query, TRowKey key);
  // Drops the rows and closes the query.
  void Clear();
  TUniQuery* Query() const { return query_.get(); }
  bool Editable() const { return !key_.Table.empty(); }
  const TRowKey& RowKey() const { return key_; }

  // Rows read so far.
  int FetchedCount() const { return static_cast<int>(rows_.size()); }
  // Reads every remaining row (copying a whole column needs them).
  void FetchAll();

  // The result column's field type and name (without the hidden rowid column).
  int FieldType(int column) const;
  QString FieldName(int column) const;
  // The value as the grid shows it: NULL as empty, bytes as upper-case hex.
  QString DisplayText(int row, int column) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

  // Decides how rows of a result are found again: by the rowid the query reads in
  // column 0 (`withRowid`), else by a primary key the result holds whole; empty
  // Table when the result does not come from exactly one table.
  static TRowKey FindRowKey(TUniConnection& connection, const TUniQuery& query, bool withRowid);

 signals:
  // A change could not be stored; the message is the database's.
  void writeFailed(const QString& message);

 private:
  void ReadChunk(int count);
  int Offset() const { return key_.HiddenRowid ? 1 : 0; }

  std::unique_ptr<TUniQuery> query_;
  TRowKey key_;
  std::vector<std::vector<QVariant>> rows_;  // every query column, hidden rowid included
};

}  // namespace tabulon
