// TPanDBGrid: the result grid of the SQL window: record numbers in the indicator
// column, and selection by column (click a title), row (click the indicator),
// cell or everything (the top-left corner), each copied to the clipboard in its
// own shape.
#pragma once

#include <QTableView>

namespace tabulon {

class TQueryModel;

enum class TDBGridSelectMode { None, Column, Row, Cell, All };

struct TDBGridSelectOptions {
  TDBGridSelectMode Mode = TDBGridSelectMode::None;
  int Column = -1;  // the selected column
  int Record = -1;  // the selected record (0-based row), -1 when not set
};

class TPanDBGrid : public QTableView {
  Q_OBJECT

 public:
  static constexpr int kMaxColumnWidth = 200;

  explicit TPanDBGrid(QWidget* parent = nullptr);

  TQueryModel* QueryModel() const;
  const TDBGridSelectOptions& SelectOptions() const { return select_; }
  void ClearSelectOptions();

  // The text the current selection copies: column — its title and each record's
  // value, each followed by CR LF; row — the record's values joined by TAB; cell —
  // the value; all — a line of titles and one line per record, TAB-separated, each
  // followed by CR LF; none — empty.
  QString SelectionText();
  // Puts SelectionText on the clipboard; nothing happens without a selection or
  // records. Answers whether something was copied.
  bool CopySelection();
  // The clipboard's text becomes the value of the selected field in the current
  // record. Answers whether it was stored.
  bool PasteToSelection();
  // Widths fitted to the contents, at most kMaxColumnWidth.
  void FitColumns();

 public slots:
  void selectAll() override;

 signals:
  // A cell whose whole text does not fit (long or multi-line text, bytes) was clicked.
  void longValueClicked(const QString& title, const QString& text);

 private:
  void SelectColumn(int column);
  void SelectRow(int row);
  void CellClicked(const QModelIndex& index);

  TDBGridSelectOptions select_;
};

}  // namespace tabulon
