/*
 * Lays out the wizard's target page inside the work area and grid layout that TWizardDlg provides.
 * It builds schema and table choosers with New Table and Refresh buttons, a load type with an
 * update key, and a five-column grid mapping file columns to table fields. The constructor
 * creates, names and places the widgets and sets the focus order. It connects no signals and fills
 * no list except the four load types.
 */
#include "ui/SetTableDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>

#include "ui/FieldMapUI.h"

namespace tabulon {

namespace {

// Creates a named label and, when a buddy is given, ties its mnemonic to that widget, so Alt plus
// the underlined letter moves focus to the buddy.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QWidget* buddy = nullptr) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  if (buddy) l->setBuddy(buddy);
  return l;
}

// Auto-raise gives a flat tool button, and StrongFocus lets both Tab and a click give it focus, so
// it can take part in the tab chain set up below.
QToolButton* MakeFlatButton(QWidget* parent, const char* name, const QString& hint, const QIcon& icon,
                            const QString& text) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setToolTip(hint);
  b->setAutoRaise(true);
  b->setIcon(icon);
  b->setText(text);
  b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  b->setFocusPolicy(Qt::StrongFocus);
  return b;
}

}  // namespace

TSetTableDlg::TSetTableDlg(QWidget* parent) : TWizardDlg(parent) {
  setObjectName("SetTableDlg");
  QWidget* w = Work();

  auto* cbbDestSchema = new QComboBox(w);
  cbbDestSchema->setObjectName("cbbDestSchema");
  auto* lblDestSchema = MakeLabel(w, "lblDestSchema", tr("Schema"), cbbDestSchema);
  auto* cbbDestTable = new QComboBox(w);
  cbbDestTable->setObjectName("cbbDestTable");
  cbbDestTable->setMinimumContentsLength(24);
  cbbDestTable->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  auto* lbl3 = MakeLabel(w, "lbl3", tr("&Table"), cbbDestTable);
  // The desktop theme's icon is used when the theme has one; otherwise the style's standard icon
  // is shown.
  auto* btnNewTable = MakeFlatButton(w, "btnNewTable", tr("Create New Table"),
                                     QIcon::fromTheme("document-new", style()->standardIcon(QStyle::SP_FileIcon)),
                                     tr("Ne&w Table"));
  auto* btnRefreshTables = MakeFlatButton(
      w, "btnRefreshTables", tr("Refresh Tables"),
      QIcon::fromTheme("view-refresh", style()->standardIcon(QStyle::SP_BrowserReload)), QString());
  // Overrides the text-beside-icon style set by the helper, so this button shows only its icon and
  // keeps its hint as a tooltip.
  btnRefreshTables->setToolButtonStyle(Qt::ToolButtonIconOnly);

  auto* cbbLoadType = new QComboBox(w);
  cbbLoadType->setObjectName("cbbLoadType");
  cbbLoadType->addItems({"Append", "Replace", "Update", "Upsert"});
  auto* lbl1 = MakeLabel(w, "lbl1", tr("&Load Type "), cbbLoadType);
  auto* cbbUpdateKey = new QComboBox(w);
  cbbUpdateKey->setObjectName("cbbUpdateKey");
  cbbUpdateKey->setEditable(true);
  cbbUpdateKey->setMinimumContentsLength(14);
  auto* lblUpdateKey = MakeLabel(w, "lblUpdateKey", tr("Update &Key"), cbbUpdateKey);
  // The update key label and combo start hidden, and a hidden widget is skipped when Tab walks the
  // chain below.
  lblUpdateKey->hide();
  cbbUpdateKey->hide();

  auto* grdFields = new QTableWidget(0, 5, w);
  grdFields->setObjectName("grdFields");
  grdFields->setHorizontalHeaderLabels({tr("Include"), tr("File Column"), tr("Table Field"),
                                        tr("Date/Number Format"), tr("NULLIF")});
  grdFields->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  KeepFieldMapColumnsFitted(grdFields);
  // Tab leaves the grid (to its drop-downs, then the buttons); the arrows move in it.
  grdFields->setTabKeyNavigation(false);
  // Rows are made four pixels taller than the header's default section size.
  grdFields->verticalHeader()->setDefaultSectionSize(grdFields->verticalHeader()->defaultSectionSize() + 4);
  grdFields->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdFields->setSelectionMode(QAbstractItemView::SingleSelection);
  auto* lbl4 = MakeLabel(w, "lbl4", tr("Columns &Map"), grdFields);
  auto* btnSelectAll = new QPushButton(tr("Select &All"), w);
  btnSelectAll->setObjectName("btnSelectAll");
  auto* btnSelectNone = new QPushButton(tr("Select N&one"), w);
  btnSelectNone->setObjectName("btnSelectNone");

  // The layout has two columns, labels in 0 and editors in 1. Rows 3 to 5 span both columns, and
  // row 4, the field grid, together with column 1, takes all spare space.
  QGridLayout* g = WorkLayout();
  g->addWidget(lblDestSchema, 0, 0);
  g->addWidget(cbbDestSchema, 0, 1);
  g->addWidget(lbl3, 1, 0);
  auto* tableRow = new QHBoxLayout;
  tableRow->addWidget(cbbDestTable, 1);
  tableRow->addWidget(btnNewTable);
  tableRow->addWidget(btnRefreshTables);
  g->addLayout(tableRow, 1, 1);
  g->addWidget(lbl1, 2, 0);
  auto* loadRow = new QHBoxLayout;
  loadRow->addWidget(cbbLoadType);
  loadRow->addSpacing(16);
  loadRow->addWidget(lblUpdateKey);
  loadRow->addWidget(cbbUpdateKey, 1);
  loadRow->addStretch();
  g->addLayout(loadRow, 2, 1);
  g->addWidget(lbl4, 3, 0, 1, 2);
  g->addWidget(grdFields, 4, 0, 1, 2);
  auto* selectRow = new QHBoxLayout;
  selectRow->addWidget(btnSelectAll);
  selectRow->addWidget(btnSelectNone);
  selectRow->addStretch();
  g->addLayout(selectRow, 5, 0, 1, 2);
  g->setRowStretch(4, 1);
  g->setColumnStretch(1, 1);

  // Focus runs schema, table, New Table, Refresh, load type, update key, grid, Select All, Select
  // None, then the wizard's Back, Next and Cancel. That way Tab passes through the page's own
  // widgets before reaching the navigation buttons.
  setTabOrder(cbbDestSchema, cbbDestTable);
  setTabOrder(cbbDestTable, btnNewTable);
  setTabOrder(btnNewTable, btnRefreshTables);
  setTabOrder(btnRefreshTables, cbbLoadType);
  setTabOrder(cbbLoadType, cbbUpdateKey);
  setTabOrder(cbbUpdateKey, grdFields);
  setTabOrder(grdFields, btnSelectAll);
  setTabOrder(btnSelectAll, btnSelectNone);
  setTabOrder(btnSelectNone, BackButton());
  setTabOrder(BackButton(), NextButton());
  setTabOrder(NextButton(), CancelButton());
}

}  // namespace tabulon
