// The text page's preview: the first lines of a file read without reading the
// rest (ReadPreviewLines), and TPreviewGridModel, those lines split into a grid
// with the parse settings in force (columns named from the header line).
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <string>
#include <vector>

namespace tabulon {

struct TPreviewRead {
  std::vector<std::string> Lines;  // right-trimmed, at most the count asked for
  std::string Encoding;            // the encoding in force (never "Auto Detect")
  std::string Problem;             // why the file does not read as text; empty when it does
};

// Streams at most `count` lines from the start of the file (blocks of 256 KiB, no
// copy of the whole file). A file that cannot be opened, a NUL inside the text or
// bytes that contradict the encoding give Problem; the lines before it are kept.
TPreviewRead ReadPreviewLines(const std::string& fileName, const std::string& encodingName, int count);

struct TPreviewSettings {
  int StartRow = 1;  // 1-based line of the first record (or of the header)
  bool Header = false;
  bool MultiLine = false;
  char32_t Delimiter = U',';
  char32_t QuotedBy = U'"';
};

class TPreviewGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TPreviewGridModel(QObject* parent = nullptr);
  // Splits the lines anew.
  void SetLines(const std::vector<std::string>& lines, const TPreviewSettings& settings);
  void Clear();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  const QStringList& ColumnNames() const { return names_; }
  QString Cell(int row, int column) const;

 private:
  QStringList names_;
  std::vector<QStringList> rows_;
  std::vector<int> lineNumbers_;  // 1-based file line where each record starts
};

}  // namespace tabulon
