/*
 * Builds the two file-picking wizard pages, one for a single text file and one for a folder, on
 * the work area and grid layout supplied by the TWizardDlg base. Each constructor creates its
 * controls, gives them object names, places them on WorkLayout and chains their tab order. No
 * control is kept in a member, so later code such as dropEvent and SetFilterList finds them again
 * by object name with findChild. The text page also takes a local file dropped anywhere on it as
 * its data file.
 */
#include "ui/OpenTxtDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "textsource/CharsetUtil.h"
#include "ui/PathEdit.h"

namespace tabulon {

namespace {

// A label for a path that may be wider than its place: it shows the path's two
// ends with "…" between rather than cutting off the file name, and the whole path
// as its tool tip.
class TElidedPathLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  // If the whole text fits the contents rectangle, QLabel paints as usual. Otherwise the text is
  // drawn here, elided in the middle to the rectangle's width, so a long path keeps both its start
  // and its file name. Only the painting is shortened; text() stays whole.
  void paintEvent(QPaintEvent* e) override {
    const QRect r = contentsRect();
    if (fontMetrics().horizontalAdvance(text()) <= r.width()) {
      QLabel::paintEvent(e);
      return;
    }
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    p.drawText(r, static_cast<int>(alignment()), fontMetrics().elidedText(text(), Qt::ElideMiddle, r.width()));
  }
  // The full text is shown as the tool tip only when no tool tip was set. Returning true marks the
  // help event as handled, and every other case goes to QLabel.
  bool event(QEvent* e) override {
    if (e->type() == QEvent::ToolTip && toolTip().isEmpty()) {
      QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), text(), this);
      return true;
    }
    return QLabel::event(e);
  }
};

// With a buddy, the & mnemonic in the text moves focus to that widget, so "Open a &file" reaches
// the file edit.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QWidget* buddy = nullptr) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  if (buddy) l->setBuddy(buddy);
  return l;
}

// The label starts hidden. It wraps long messages, draws in a fixed dark red, and lets the user
// select its text to copy it.
QLabel* MakeProblemLabel(QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setObjectName("lblProblem");
  l->setWordWrap(true);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, QColor(0xb0, 0x1c, 0x1c));
  l->setPalette(pal);
  l->hide();
  return l;
}

// StrongFocus lets the button take focus by Tab as well as by click, so it can join the tab chains
// the constructors build.
QToolButton* MakeDots(QWidget* parent, const char* name, const QString& hint) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText("...");
  b->setToolTip(hint);
  b->setFocusPolicy(Qt::StrongFocus);
  return b;
}

}  // namespace

// ---- TOpenTxtDlg ----

TOpenTxtDlg::TOpenTxtDlg(QWidget* parent) : TWizardDlg(parent) {
  setObjectName("OpenTxtDlg");
  // Accepting drops on the dialog itself, not only on the edit, is what lets dragEnterEvent and
  // dropEvent see a file dropped anywhere on the page.
  setAcceptDrops(true);
  QWidget* w = Work();

  auto* edtDataFile = new TPathEdit(TPathEdit::pmFile, w);
  edtDataFile->setObjectName("edtDataFile");
  edtDataFile->LineEdit()->setPlaceholderText(tr("Type a path, browse, or drop a file here"));
  auto* lblDataFile = MakeLabel(w, "lblDataFile", tr("Open a &file"), edtDataFile);
  auto* lblFileSize = MakeLabel(w, "lblFileSize", tr("File Size:"));
  auto* lblLineCount = MakeLabel(w, "lblLineCount", QString());
  auto* lblEncodingFound = MakeLabel(w, "lblEncodingFound", QString());
  auto* lblProblem = MakeProblemLabel(w);

  auto* cbbEncoding = new QComboBox(w);
  cbbEncoding->setObjectName("cbbEncoding");
  for (const std::string& n : EncodingNames()) cbbEncoding->addItem(QString::fromStdString(n));
  // An immediately called lambda builds the start row spin box, with a range of 1 to 100 and a
  // starting value of 1.
  auto* spin = [](QWidget* p, const char* name, int min, int max, int value) {
    auto* s = new QSpinBox(p);
    s->setObjectName(name);
    s->setRange(min, max);
    s->setValue(value);
    return s;
  }(w, "edtStartRow", 1, 100, 1);
  QSpinBox* edtStartRow = spin;
  auto* cbbDelimiter = new QComboBox(w);
  cbbDelimiter->setObjectName("cbbDelimiter");
  cbbDelimiter->setEditable(true);
  // Both lists are editable, so the user can type any other text besides the offered entries; TAB
  // and WHITESPACE are offered as words, not as the characters themselves.
  cbbDelimiter->addItems({",", "|", "#", "TAB", "WHITESPACE"});
  cbbDelimiter->setCurrentText(",");
  auto* btnDelimiterCustom = MakeDots(w, "btnDelimiterCustom", tr("Enter another delimiter"));
  auto* cbbQuote = new QComboBox(w);
  cbbQuote->setObjectName("cbbQuote");
  cbbQuote->setEditable(true);
  cbbQuote->addItems({"\"", "'"});
  auto* btnQuoteCustom = MakeDots(w, "btnQuoteCustom", tr("Enter another quote character"));
  auto* chkHeader = new QCheckBox(tr("Field Name In File &Header"), w);
  chkHeader->setObjectName("chkHeader");
  auto* chkMultiLine = new QCheckBox(tr("Has &Multi-Line Record"), w);
  chkMultiLine->setObjectName("chkMultiLine");
  auto* edtFieldCount = new QSpinBox(w);
  edtFieldCount->setObjectName("edtFieldCount");
  edtFieldCount->setRange(0, 4096);
  edtFieldCount->setEnabled(false);
  auto* lblFieldCount = MakeLabel(w, "lblFieldCount", tr("C&olumn Count"), edtFieldCount);

  auto* lblOptions = MakeLabel(w, "lblOptions", tr("Options:"));
  QFont bold = lblOptions->font();
  bold.setBold(true);
  lblOptions->setFont(bold);
  auto* lblEncoding = MakeLabel(w, "lblEncoding", tr("&Encoding"), cbbEncoding);
  auto* lblStartRow = MakeLabel(w, "lblStartRow", tr("Start At &Row "), edtStartRow);
  auto* lblDelimiter = MakeLabel(w, "lblDelimiter", tr("&Delimiter"), cbbDelimiter);
  auto* lblQuote = MakeLabel(w, "lblQuote", tr("&Quoted By"), cbbQuote);

  auto* edtFileData = new QPlainTextEdit(w);
  edtFileData->setObjectName("edtFileData");
  edtFileData->setReadOnly(true);
  edtFileData->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The fixed-width font and no wrapping keep characters lined up in columns, with one file line
  // per screen line. Tab moves focus onward instead of being typed.
  edtFileData->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  edtFileData->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  edtFileData->setTabChangesFocus(true);
  auto* grdPreview = new QTableView(w);
  grdPreview->setObjectName("grdPreview");
  grdPreview->setAlternatingRowColors(true);
  grdPreview->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Row height is the font height plus 6 pixels, so a 16-pixel font gives 22-pixel rows.
  grdPreview->verticalHeader()->setDefaultSectionSize(grdPreview->fontMetrics().height() + 6);
  grdPreview->setWordWrap(false);
  grdPreview->setTabKeyNavigation(false);
  grdPreview->horizontalHeader()->setStretchLastSection(true);
  auto* lblTop = MakeLabel(w, "Label4", tr("Show Top 100 Rows "), edtFileData);

  auto* splitter = new QSplitter(Qt::Vertical, w);
  splitter->setObjectName("splPreview");
  splitter->addWidget(edtFileData);
  splitter->addWidget(grdPreview);
  // Stretch factors of 2 and 3 give the text view about two fifths and the grid three fifths of
  // any extra height. Neither pane can be dragged shut.
  splitter->setStretchFactor(0, 2);
  splitter->setStretchFactor(1, 3);
  splitter->setChildrenCollapsible(false);

  // The file, then the options in two rows, then the preview.
  QGridLayout* g = WorkLayout();
  auto* fileInfo = new QHBoxLayout;
  fileInfo->addWidget(lblFileSize);
  fileInfo->addSpacing(16);
  fileInfo->addWidget(lblLineCount);
  fileInfo->addSpacing(16);
  fileInfo->addWidget(lblEncodingFound);
  fileInfo->addStretch();
  g->addWidget(lblDataFile, 0, 0);
  // Grid columns are laid out as follows: 0 holds the labels, 1 the encoding and start row, 2 and
  // 5 are 16-pixel gaps, 3 and 4 hold the delimiter and quote labels and boxes, 6 to 8 hold the
  // check boxes and column count, and 9 takes spare width. The file edit spans columns 1 to 9.
  g->addWidget(edtDataFile, 0, 1, 1, 9);
  g->addLayout(fileInfo, 1, 1, 1, 9);
  g->addWidget(lblOptions, 2, 0, 1, 10);
  g->addWidget(lblEncoding, 3, 0);
  g->addWidget(cbbEncoding, 3, 1);
  g->addWidget(lblDelimiter, 3, 3);
  auto* delim = new QHBoxLayout;
  delim->setSpacing(2);
  delim->addWidget(cbbDelimiter, 1);
  delim->addWidget(btnDelimiterCustom);
  g->addLayout(delim, 3, 4);
  g->addWidget(chkHeader, 3, 6, 1, 3);
  g->addWidget(lblStartRow, 4, 0);
  g->addWidget(edtStartRow, 4, 1);
  g->addWidget(lblQuote, 4, 3);
  auto* quote = new QHBoxLayout;
  quote->setSpacing(2);
  quote->addWidget(cbbQuote, 1);
  quote->addWidget(btnQuoteCustom);
  g->addLayout(quote, 4, 4);
  g->addWidget(chkMultiLine, 4, 6);
  g->addWidget(lblFieldCount, 4, 7);
  g->addWidget(edtFieldCount, 4, 8);
  g->addWidget(lblProblem, 5, 0, 1, 10);
  g->addWidget(lblTop, 6, 0, 1, 10);
  g->addWidget(splitter, 7, 0, 1, 10);
  // The options keep their natural widths on a wide window; the room goes to the right.
  g->setColumnMinimumWidth(2, 16);
  g->setColumnMinimumWidth(5, 16);
  // Only column 9 stretches, so only the file edit and the full-width rows grow. The combos keep
  // room for at least 16 or 10 characters.
  g->setColumnStretch(9, 1);
  cbbEncoding->setMinimumContentsLength(16);
  cbbDelimiter->setMinimumContentsLength(10);
  cbbQuote->setMinimumContentsLength(10);
  g->setRowStretch(7, 1);
  // Row 7, the splitter, gets all extra height. Row 2 is kept 8 pixels taller than the Options
  // heading.
  g->setRowMinimumHeight(2, lblOptions->sizeHint().height() + 8);

  // Reading order: left to right, row by row, then the preview and the buttons.
  QWidget* order[] = {edtDataFile->LineEdit(), edtDataFile->BrowseButton(), cbbEncoding, cbbDelimiter,
                      btnDelimiterCustom, chkHeader, edtStartRow, cbbQuote, btnQuoteCustom, chkMultiLine,
                      edtFieldCount, edtFileData, grdPreview, BackButton(), NextButton(), CancelButton()};
  // Each widget is linked to the next one, so the 16 widgets give 15 setTabOrder calls, with the
  // wizard buttons last.
  for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
  resize(900, 640);
}

// A drag is accepted only when the file edit exists and is enabled and the first dragged URL is a
// local file. Otherwise the event stays unaccepted and the cursor shows that no drop is possible.
void TOpenTxtDlg::dragEnterEvent(QDragEnterEvent* event) {
  auto* edit = findChild<TPathEdit*>("edtDataFile");
  if (edit && edit->isEnabled() && event->mimeData()->hasUrls() && event->mimeData()->urls().value(0).isLocalFile())
    event->acceptProposedAction();
}

// The drag conditions are checked again before anything changes. Only the first URL is used and
// any further files are ignored. Setting the edit's text chooses the file, and activateWindow
// returns keyboard focus to the dialog after a drop from another window.
void TOpenTxtDlg::dropEvent(QDropEvent* event) {
  auto* edit = findChild<TPathEdit*>("edtDataFile");
  QList<QUrl> urls = event->mimeData()->urls();
  if (!edit || !edit->isEnabled() || urls.isEmpty() || !urls.first().isLocalFile()) return;
  edit->setText(urls.first().toLocalFile());
  event->acceptProposedAction();
  activateWindow();
}

// ---- TOpenFolderDlg ----

TOpenFolderDlg::TOpenFolderDlg(QWidget* parent) : TWizardDlg(parent) {
  setObjectName("OpenFolderDlg");
  // With Back hidden, the tab order below runs from the last field straight to Next.
  HideBack();
  QWidget* w = Work();

  auto* edtDataFolder = new TPathEdit(TPathEdit::pmFolder, w);
  edtDataFolder->setObjectName("edtDataFolder");
  auto* lblDataFolder = MakeLabel(w, "lblDataFolder", tr("Data &Folder"), edtDataFolder);
  auto* cbbFilter = new QComboBox(w);
  cbbFilter->setObjectName("cbbFilter");
  cbbFilter->setEditable(true);
  cbbFilter->addItems({"*.*", "*.txt", "*.csv", "*.tsv", "*.dat"});
  cbbFilter->setMinimumContentsLength(10);
  auto* lblFilter = MakeLabel(w, "lblFilter", tr("F&ilter"), cbbFilter);
  auto* chkRecursive = new QCheckBox(tr("&Recursive Folders"), w);
  chkRecursive->setObjectName("chkRecursive");
  auto* btnPreview = new QPushButton(tr("&Preview"), w);
  btnPreview->setObjectName("btnPreview");
  btnPreview->setAutoDefault(false);
  auto* lblFileCount = MakeLabel(w, "lblFileCount", "Files:");
  // The eliding label shows the first file. Its Ignored horizontal policy stops a long path from
  // widening the dialog, while the 100-pixel minimum keeps part of the path visible.
  auto* lblFirstFile = new TElidedPathLabel("First File: ", w);
  lblFirstFile->setObjectName("lblFirstFile");
  lblFirstFile->setMinimumWidth(100);
  lblFirstFile->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* lstFiles = new QTreeWidget(w);
  lstFiles->setObjectName("lstFiles");
  lstFiles->setColumnCount(3);
  lstFiles->setHeaderLabels({tr("File"), tr("Size"), tr("Modified")});
  lstFiles->setRootIsDecorated(false);
  lstFiles->setAlternatingRowColors(true);
  lstFiles->setUniformRowHeights(true);
  // Only the name column stretches with the list. The modified column fits its contents, and the
  // size column keeps a width the user can drag.
  lstFiles->header()->setStretchLastSection(false);
  lstFiles->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  lstFiles->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
  auto* lblFiles = MakeLabel(w, "lblFiles", tr("Fi&les found"), lstFiles);

  auto* chkFileNameAsColumn = new QCheckBox(tr("FileName &As Column"), w);
  chkFileNameAsColumn->setObjectName("chkFileNameAsColumn");
  auto* chkWithoutExt = new QCheckBox(tr("&Without File Ext"), w);
  chkWithoutExt->setObjectName("chkWithoutExt");
  chkWithoutExt->setEnabled(false);
  auto* chkMoveFiles = new QCheckBox(tr("After Converting, &move successful files to another folder"), w);
  chkMoveFiles->setObjectName("chkMoveFiles");
  auto* edtMoveToFolder = new TPathEdit(TPathEdit::pmFolder, w);
  edtMoveToFolder->setObjectName("edtMoveToFolder");
  edtMoveToFolder->setEnabled(false);
  auto* lblMoveToFolder = MakeLabel(w, "lblMoveToFolder", tr("Move &To Folder"), edtMoveToFolder);
  auto* hint = new TBalloonHint(this);
  hint->setObjectName("hintPreview");

  QGridLayout* g = WorkLayout();
  g->addWidget(lblDataFolder, 0, 0);
  // Column 0 holds labels and columns 1 to 4 hold fields. Column 4 takes the spare width, and row
  // 3, the file list, takes the spare height.
  g->addWidget(edtDataFolder, 0, 1, 1, 4);
  g->addWidget(lblFilter, 1, 0);
  g->addWidget(cbbFilter, 1, 1);
  g->addWidget(chkRecursive, 1, 2);
  g->addWidget(btnPreview, 1, 3, Qt::AlignLeft);
  auto* counts = new QHBoxLayout;
  counts->addWidget(lblFileCount);
  counts->addSpacing(24);
  counts->addWidget(lblFirstFile, 1);
  g->addLayout(counts, 2, 1, 1, 4);
  g->addWidget(lblFiles, 3, 0, Qt::AlignTop);
  g->addWidget(lstFiles, 3, 1, 1, 4);
  auto* nameColumn = new QHBoxLayout;
  nameColumn->addWidget(chkFileNameAsColumn);
  nameColumn->addSpacing(24);
  nameColumn->addWidget(chkWithoutExt);
  nameColumn->addStretch();
  g->addLayout(nameColumn, 4, 1, 1, 4);
  g->addWidget(chkMoveFiles, 5, 1, 1, 4);
  g->addWidget(lblMoveToFolder, 6, 0);
  g->addWidget(edtMoveToFolder, 6, 1, 1, 4);
  g->setColumnStretch(4, 1);
  g->setRowStretch(3, 1);

  QWidget* order[] = {edtDataFolder->LineEdit(), edtDataFolder->BrowseButton(), cbbFilter, chkRecursive, btnPreview,
                      lstFiles, chkFileNameAsColumn, chkWithoutExt, chkMoveFiles, edtMoveToFolder->LineEdit(),
                      edtMoveToFolder->BrowseButton(), NextButton(), CancelButton()};
  for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
  resize(760, 520);
}

// Empty pieces are dropped, so "*.csv;;*.txt;" gives the two entries *.csv and *.txt, and the
// first becomes current. The constructor must already have created cbbFilter, since it is looked
// up by name.
void TOpenFolderDlg::SetFilterList(const QString& masks) {
  auto* filter = findChild<QComboBox*>("cbbFilter");
  filter->clear();
  filter->addItems(masks.split(';', Qt::SkipEmptyParts));
  filter->setCurrentIndex(0);
}

}  // namespace tabulon
