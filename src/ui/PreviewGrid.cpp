/*
 * Reads the first lines of a text file for the preview and splits them into a grid model.
 * ReadPreviewLines streams lines through a block reader and stops at the requested count or at the
 * first encoding problem. SetLines then turns those lines into records with the delimiter, quote,
 * start row, header and multi-line settings. The Qt view reads the grid back through rowCount,
 * columnCount, data and headerData. Each SetLines or Clear replaces all model state inside one
 * reset.
 */
#include "ui/PreviewGrid.h"

#include <QRegularExpression>

#include "textsource/BlockTextReader.h"
#include "textsource/CharsetUtil.h"
#include "textsource/LineTextParser.h"
#include "textsource/StringUtil.h"

namespace tabulon {

namespace {

// Drops trailing bytes at or below 32, so spaces, tabs, CR and other control bytes go: "a,b \r"
// becomes "a,b".
std::string TrimRight(const std::string& s) {
  size_t end = s.size();
  while (end > 0 && static_cast<unsigned char>(s[end - 1]) <= 32) --end;
  return s.substr(0, end);
}

}  // namespace

TPreviewRead ReadPreviewLines(const std::string& fileName, const std::string& encodingName, int count) {
  TPreviewRead out;
  TBlockTextReaderLimits limits;
  // 262144 bytes is 256 KiB per block.
  limits.BlockSize = 262144;
  limits.MemoryCopyLimit = 0;
  TBlockTextReader reader(limits);
  try {
    reader.Open(fileName);
    reader.LogFallback = false;  // a look at the file, not a read of it
    reader.SetEncodingName(encodingName);
    out.Encoding = reader.EncodingName();
    // Only the first 1048576 bytes (1 MiB) are checked against the encoding. A problem there
    // returns before any line is read, so Lines stays empty.
    std::string problem = EncodingProblem(reader.HeadBytes(1048576), encodingName, reader.EncodingName());
    if (!problem.empty()) {
      out.Problem = "The file cannot be read as text: " + problem + ".";
      return out;
    }
    // Stops at count lines or at the end of the file; a count of zero or less reads nothing.
    while (static_cast<int>(out.Lines.size()) < count && reader.HasMoreLines()) {
      reader.ReadLine();
      out.Lines.push_back(TrimRight(reader.CurrentLine()));
    }
  } catch (const ETextDecodeError& e) {
    // Lines read before a decode error stay in out.Lines alongside Problem; other errors give
    // their bare message.
    out.Problem = std::string("The file cannot be read as text: ") + e.what() + ".";
  } catch (const std::exception& e) {
    out.Problem = e.what();
  }
  return out;
}

TPreviewGridModel::TPreviewGridModel(QObject* parent) : QAbstractTableModel(parent) {}

void TPreviewGridModel::Clear() {
  beginResetModel();
  names_.clear();
  rows_.clear();
  lineNumbers_.clear();
  endResetModel();
}

void TPreviewGridModel::SetLines(const std::vector<std::string>& lines, const TPreviewSettings& s) {
  beginResetModel();
  names_.clear();
  rows_.clear();
  lineNumbers_.clear();
  TLineTextParser parser;
  parser.SetDelimiter(s.Delimiter);
  parser.SetQuoteChar(s.QuotedBy);
  // StartRow is 1-based and clamped to at least 1: StartRow 3 starts at index 2, and StartRow 0
  // starts at index 0.
  size_t i = static_cast<size_t>(std::max(s.StartRow, 1) - 1);
  // Without Header the first record is data; with it, the first non-blank record becomes the
  // column names.
  bool headerTaken = !s.Header;
  int columns = 0;
  while (i < lines.size()) {
    if (IsBlankLine(lines[i])) {
      ++i;
      continue;
    }
    // A record is numbered by the line it starts on, even when it runs over later lines.
    const int lineNo = static_cast<int>(i) + 1;
    std::string record = lines[i++];
    // A record goes on over the next lines while a quoted value is open, as the
    // import decides it: only a quote that begins a value opens one, and blank
    // lines inside it are part of it.
    if (s.MultiLine) {
      TLineTextParser::TQuoteState quote;
      parser.ScanQuotes(record, quote);
      for (; quote.InQuote && i < lines.size(); ++i) {
        record += "\n" + lines[i];
        parser.ScanQuotes(lines[i], quote);
      }
    }
    parser.Parse(record);
    QStringList values;
    for (size_t k = 0; k < parser.ValueCount(); ++k) values << QString::fromStdString(parser.Value(k));
    // The header record fills names_ but does not widen columns here; its count is folded in after
    // the loop.
    if (!headerTaken) {
      names_ = values;
      headerTaken = true;
      continue;
    }
    columns = std::max(columns, static_cast<int>(values.size()));
    rows_.push_back(values);
    lineNumbers_.push_back(lineNo);
  }
  // The widest of the header and all rows sets the column count, and shorter rows read as empty
  // cells through Cell. A header "id,name" with a three-value row gives the names id, name and
  // Column3.
  columns = std::max(columns, static_cast<int>(names_.size()));
  for (int k = static_cast<int>(names_.size()); k < columns; ++k) names_ << QString("Column%1").arg(k + 1);
  // Blank header names take their position: "id","" become "id","Column2".
  for (int k = 0; k < static_cast<int>(names_.size()); ++k)
    if (names_[k].trimmed().isEmpty()) names_[k] = QString("Column%1").arg(k + 1);
  endResetModel();
}

int TPreviewGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TPreviewGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(names_.size());
}

QString TPreviewGridModel::Cell(int row, int column) const {
  // Out-of-range rows or columns give an empty string, which is how short rows fill out.
  if (row < 0 || row >= static_cast<int>(rows_.size())) return {};
  const QStringList& r = rows_[static_cast<size_t>(row)];
  return column >= 0 && column < r.size() ? r[column] : QString();
}

QVariant TPreviewGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::TextAlignmentRole) {
    // Numbers and amounts line up on the right, as in a spreadsheet.
    static const QRegularExpression number(R"(^[-+(]?[$€£]?\s?\d[\d .,']*\)?-?$)");
    // Matches values such as "-1,234.50", "(12)", "12-" or "$ 5"; text with letters stays
    // left-aligned.
    return number.match(Cell(index.row(), index.column())).hasMatch()
               ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
               : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
  }
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
    QString v = Cell(index.row(), index.column());
    // The grid shows a line break as ↵ so each cell stays on one line; the tooltip keeps the real
    // breaks.
    return role == Qt::DisplayRole ? QString(v).replace('\n', QChar(0x21B5)) : v;
  }
  return {};
}

QVariant TPreviewGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) return section < names_.size() ? names_[section] : QVariant();
  return section < static_cast<int>(lineNumbers_.size()) ? QVariant(lineNumbers_[static_cast<size_t>(section)])
                                                          : QVariant();
}

}  // namespace tabulon
