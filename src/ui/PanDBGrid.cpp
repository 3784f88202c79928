/*
 * Shows a TQueryModel in a table and remembers in select_ how the user last selected: by column
 * header, row header, single cell, or the corner button. Header presses and cell clicks fill
 * select_ and switch the view's selection behaviour to match. SelectionText turns select_ into
 * text shaped for that mode, and CopySelection and PasteToSelection read select_ to move text
 * between the clipboard and the model.
 */
#include "ui/PanDBGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>

#include "core/FieldType.h"
#include "ui/QueryModel.h"

namespace tabulon {

TPanDBGrid::TPanDBGrid(QWidget* parent) : QTableView(parent) {
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // AnyKeyPressed lets typing start an edit in the current cell, in addition to a double-click or
  // the edit key.
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  setCornerButtonEnabled(true);
  verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Row headers get a fixed height: the font height plus 8 pixels.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
  horizontalHeader()->setSectionsClickable(true);
  horizontalHeader()->setHighlightSections(true);
  verticalHeader()->setSectionsClickable(true);
  // Header presses, not completed clicks, record the mode, so select_ is set as soon as the mouse
  // goes down on a title.
  connect(horizontalHeader(), &QHeaderView::sectionPressed, this, &TPanDBGrid::SelectColumn);
  connect(verticalHeader(), &QHeaderView::sectionPressed, this, &TPanDBGrid::SelectRow);
  connect(this, &QTableView::clicked, this, &TPanDBGrid::CellClicked);
}

TQueryModel* TPanDBGrid::QueryModel() const { return qobject_cast<TQueryModel*>(model()); }

void TPanDBGrid::ClearSelectOptions() {
  select_ = TDBGridSelectOptions();
  clearSelection();
}

void TPanDBGrid::SelectColumn(int column) {
  // The current row is kept as Record, so a paste after a column click still has a row to write
  // to.
  select_ = {TDBGridSelectMode::Column, column, currentIndex().row()};
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectColumns);
  QTableView::selectColumn(column);
}

void TPanDBGrid::SelectRow(int row) {
  // The column falls back to 0 when no cell is current, so a paste after a row click still has a
  // field.
  select_ = {TDBGridSelectMode::Row, currentIndex().isValid() ? currentIndex().column() : 0, row};
  setSelectionBehavior(QAbstractItemView::SelectRows);
  QTableView::selectRow(row);
}

void TPanDBGrid::CellClicked(const QModelIndex& index) {
  if (!index.isValid()) return;
  setSelectionBehavior(QAbstractItemView::SelectItems);
  select_ = {TDBGridSelectMode::Cell, index.column(), index.row()};
  TQueryModel* m = QueryModel();
  if (!m) return;
  int type = m->FieldType(index.column());
  QString text = m->DisplayText(index.row(), index.column());
  // Byte fields raise the signal whenever their text is not empty. Memo fields raise it only when
  // the text has a line break or more than 100 characters: a one-line memo of 101 characters does,
  // one of 100 does not.
  bool bytes = type == ftBlob || type == ftVarBytes || type == ftBytes;
  bool memo = type == ftMemo || type == ftWideMemo;
  // Short single-line texts are read in the cell itself.
  if (bytes ? !text.isEmpty() : memo && (text.contains('\n') || text.size() > 100))
    emit longValueClicked(m->FieldName(index.column()), text);
}

void TPanDBGrid::selectAll() {
  // Column -1 makes PasteToSelection refuse after a select-all. The view is switched to
  // MultiSelection only for the base call, then set back so later clicks select one item.
  select_ = {TDBGridSelectMode::All, -1, currentIndex().row()};
  setSelectionMode(QAbstractItemView::MultiSelection);
  QTableView::selectAll();
  setSelectionMode(QAbstractItemView::SingleSelection);
}

QString TPanDBGrid::SelectionText() {
  TQueryModel* m = QueryModel();
  if (!m || m->rowCount() == 0) return QString();
  const QString crlf = QStringLiteral("\r\n");
  // Uses the current cell's row, or the stored record when no cell is current.
  int row = currentIndex().isValid() ? currentIndex().row() : select_.Record;
  QString out;
  switch (select_.Mode) {
    case TDBGridSelectMode::None:
      break;
    case TDBGridSelectMode::Column: {
      // Column and All modes call FetchAll before looping to rowCount(); Row and Cell modes read
      // one record and skip it.
      m->FetchAll();
      out = m->FieldName(select_.Column) + crlf;
      for (int r = 0; r < m->rowCount(); ++r) out += m->DisplayText(r, select_.Column) + crlf;
      break;
    }
    case TDBGridSelectMode::Row: {
      // A stored record takes priority over the current row.
      int r = select_.Record >= 0 ? select_.Record : row;
      QStringList values;
      for (int c = 0; c < m->columnCount(); ++c) values << m->DisplayText(r, c);
      // The row text has no trailing CR LF, unlike the column and all shapes.
      out = values.join('\t');
      break;
    }
    case TDBGridSelectMode::Cell:
      out = m->DisplayText(select_.Record, select_.Column);
      break;
    case TDBGridSelectMode::All: {
      m->FetchAll();
      QStringList titles;
      for (int c = 0; c < m->columnCount(); ++c) titles << m->FieldName(c);
      out = titles.join('\t') + crlf;
      for (int r = 0; r < m->rowCount(); ++r) {
        QStringList values;
        for (int c = 0; c < m->columnCount(); ++c) values << m->DisplayText(r, c);
        out += values.join('\t') + crlf;
      }
      break;
    }
  }
  return out;
}

bool TPanDBGrid::CopySelection() {
  TQueryModel* m = QueryModel();
  if (!m || m->rowCount() == 0 || select_.Mode == TDBGridSelectMode::None) return false;
  // A wait cursor covers the text building. The current index is saved and put back around
  // SelectionText, because the fetch may move it.
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  QModelIndex keep = currentIndex();
  QString text = SelectionText();
  if (keep.isValid()) setCurrentIndex(keep);
  QGuiApplication::restoreOverrideCursor();
  QGuiApplication::clipboard()->setText(text);
  return true;
}

bool TPanDBGrid::PasteToSelection() {
  TQueryModel* m = QueryModel();
  // A negative column covers both no selection and a select-all.
  if (!m || select_.Column < 0) return false;
  int row = currentIndex().isValid() ? currentIndex().row() : select_.Record;
  if (row < 0) return false;
  QModelIndex index = m->index(row, select_.Column);
  // The answer is whatever the model's setData reports; nothing else is checked before the write.
  return m->setData(index, QGuiApplication::clipboard()->text(), Qt::EditRole);
}

void TPanDBGrid::FitColumns() {
  // Every column is first fitted, then capped: a fitted width of 350 becomes 200, while 120 stays
  // 120.
  resizeColumnsToContents();
  for (int c = 0; model() && c < model()->columnCount(); ++c)
    if (columnWidth(c) > kMaxColumnWidth) setColumnWidth(c, kMaxColumnWidth);
}

}  // namespace tabulon
