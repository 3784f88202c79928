/*
 * Fills the summary page's preview grid from the source's sample rows and shows how each value
 * will reach the target. CreateView binds the controller to the grid found in its UI package. Data
 * rebuilds the grid with a row-number column 0 and one column per source column. Headers retitles
 * those columns with their target field names, and Hiding hides the columns that are not selected.
 * Data clears the grid's header items too, so after SourceChanged, which calls only Data, the
 * columns carry source names.
 */
#include "ui/PreviewUI.h"

#include <QHeaderView>
#include <QTableWidget>

#include "dbtarget/DestOptions.h"
#include "dbtarget/TableDestOptions.h"
#include "core/FieldType.h"
#include "values/NumberFormatParser.h"
#include "platform/Utf8.h"
#include "values/TableStruct.h"

namespace tabulon {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

class TPreviewView : public TDataConvertView {};

// The grey used for row numbers and for values turned into NULL.
const QColor kNullColor(0x80, 0x80, 0x80);

}  // namespace

void TGridPreviewUIPackage::Bind(QWidget* form) {
  grdPreview = FindControl<QTableWidget>(form, "grdPreview");
  bound_ = true;
}

QTableWidget* TGridPreviewController::Grid() const { return package_ ? package_->grdPreview : nullptr; }

void TGridPreviewController::CreateView() {
  package_ = PackageAs<TGridPreviewUIPackage>();
  // Without a bound package there is no grid, and Data, Headers and Hiding then return at once.
  if (!package_ || !package_->Bound()) {
    package_ = nullptr;
    return;
  }
  SetView(std::make_unique<TPreviewView>());
}

void TGridPreviewController::LoadOptions() {
  Data();
  Headers();
  Hiding();
}

void TGridPreviewController::SourceChanged() { Data(); }

void TGridPreviewController::FieldMapChanged() {
  // The values depend on the fields they go to (dates, numbers, NULL texts).
  Data();
  Headers();
  Hiding();
}

void TGridPreviewController::Fit(int column, const QString& text) {
  QTableWidget* g = Grid();
  int width = g->columnWidth(column);
  // A column wider than 200 px is cut back to 200. Otherwise it only grows, to the text width plus
  // 16 px and at most 200: text 100 px wide in a 40 px column gives 116.
  if (width >= 201) {
    g->setColumnWidth(column, 200);
    return;
  }
  int wanted = g->fontMetrics().horizontalAdvance(text) + 16;
  if (wanted > width) g->setColumnWidth(column, std::min(wanted, 200));
}

void TGridPreviewController::Data() {
  QTableWidget* g = Grid();
  if (!g) return;
  g->clear();
  // With no source columns the grid is left empty with one row and two columns.
  g->setRowCount(1);
  g->setColumnCount(2);
  g->setColumnWidth(1, 64);
  if (!source_ || source_->SourceColumnNames.empty()) return;
  int columns = static_cast<int>(source_->SourceColumnNames.size());
  g->setColumnCount(columns + 1);
  g->setRowCount(0);
  QStringList headers{"#"};
  for (const auto& n : source_->SourceColumnNames) headers << Q(n);
  g->setHorizontalHeaderLabels(headers);
  // Each data column starts at 40 px and grows to fit its header and then each of its cells.
  for (int c = 1; c <= columns; ++c) {
    g->setColumnWidth(c, 40);
    Fit(c, headers[c]);
  }
  g->setColumnWidth(0, 28);
  int r = 0;
  for (const auto& sample : source_->SampleRows) {
    ++r;
    g->setRowCount(r);
    auto* number = new QTableWidgetItem(QString::number(r));
    number->setForeground(kNullColor);
    g->setItem(r - 1, 0, number);
    for (int c = 1; c <= columns; ++c) {
      // A sample shorter than the column list shows empty values for the missing columns.
      std::string raw = static_cast<size_t>(c - 1) < sample.size() ? sample[static_cast<size_t>(c - 1)] : std::string();
      std::string shown = PreviewValue(c - 1, raw);
      auto* item = new QTableWidgetItem(Q(shown));
      // A converted value carries a tooltip "raw → shown".
      if (shown != raw) item->setToolTip(QString("%1 → %2").arg(Q(raw), Q(shown)));
      // Values that became NULL by conversion are italic and grey; a literal "NULL" in the source
      // stays plain.
      if (shown == "NULL" && raw != "NULL") {
        QFont italic = item->font();
        italic.setItalic(true);
        item->setFont(italic);
        item->setForeground(kNullColor);
      }
      g->setItem(r - 1, c, item);
      Fit(c, item->text());
    }
  }
}

std::string TGridPreviewController::PreviewValue(int column, const std::string& value) {
  // Unselected columns, and columns with no target field at their selected position, show as they
  // are.
  if (!source_ || !dest_ || !source_->IsColumnSelected(column)) return value;
  int place = source_->SelectedPosition(column);
  if (place < 0 || static_cast<size_t>(place) >= dest_->GetFieldCount()) return value;
  const std::string field = dest_->GetFieldName(static_cast<size_t>(place));
  std::string nullIf = dest_->GetNullIf(static_cast<size_t>(place));
  // "null" and "(null)" are compared exactly, and the field's own NULL text by SameText.
  if (value == "null" || value == "(null)" || (!nullIf.empty() && SameText(value, nullIf))) return "NULL";
  auto* table = dynamic_cast<TTableDestOptions*>(dest_);
  // Only table destinations have field types, so other destinations get the value unchanged apart
  // from NULL texts.
  if (!table) return value;
  TTableStruct& ts = table->TableStruct();
  TFieldType type = ts.FieldTypeOf(field);
  std::string trimmed = Trim(value);
  try {
    if (IsDateFieldType(type)) {
      if (trimmed.empty()) return "NULL";
      std::string format = dest_->GetDateFormat(static_cast<size_t>(place));
      // An empty or "Auto Detect" format is detected from this column of the sample rows; "Cannot
      // Detect" leaves the format empty for ParseValue.
      if (format.empty() || SameText(format, "Auto Detect")) {
        format = ts.DateParser().DetectColumnFormat(source_->SampleRows, column);
        if (SameText(format, "Cannot Detect")) format.clear();
      }
      return ts.DateParser().ParseValue(trimmed, format);
    }
    if (IsNumberFieldType(type)) {
      if (trimmed.empty() || trimmed == "-") return "NULL";
      // One parser is shared by every call, so it is built only once.
      static TNumberFormatParser numbers;
      TNumberNotation own = numbers.Notation(trimmed);
      // Each value's own notation decides its format, and the machine's format is used when it has
      // none.
      TNumberFormat format = own.Format == TNumberFormat::nfUndefined ? numbers.MachineFormat() : own.Format;
      return numbers.Normalize(trimmed, format, "SQL");
    }
  } catch (const std::exception& e) {
    // A failed conversion shows in the cell as the raw value, a warning sign and the error text,
    // and the preview goes on.
    return value + "  ⚠ " + e.what();
  }
  return value;
}

void TGridPreviewController::Headers() {
  QTableWidget* g = Grid();
  if (!g || !source_ || !dest_) return;
  int columns = static_cast<int>(source_->SourceColumnNames.size());
  size_t fields = dest_->GetFieldCount();
  if (columns == 0 || fields == 0) return;
  // The grid may have fewer columns than the source, as after Data left it empty, so the loop also
  // stops at the grid's column count.
  for (int c = 1; c <= columns && c < g->columnCount(); ++c) {
    int place = source_->SelectedPosition(c - 1);
    QString title;
    // An unselected column gets an empty title; its tooltip still names the source column.
    if (place >= 0 && static_cast<size_t>(place) < fields) title = Q(dest_->GetFieldName(static_cast<size_t>(place)));
    auto* h = new QTableWidgetItem(title);
    h->setToolTip(Q(source_->SourceColumnNames[static_cast<size_t>(c - 1)]));
    g->setHorizontalHeaderItem(c, h);
    Fit(c, title);
  }
}

void TGridPreviewController::Hiding() {
  QTableWidget* g = Grid();
  if (!g || !source_) return;
  int columns = static_cast<int>(source_->SourceColumnNames.size());
  // With no column selected at all, every column stays visible.
  for (int c = 1; c <= columns && c < g->columnCount(); ++c)
    g->setColumnHidden(c, source_->SelectedColumnCount() > 0 && !source_->IsColumnSelected(c - 1));
}

}  // namespace tabulon
