// The column map of the target page: one row per source column with Include,
// the source name, the target field, a date/number format and a NULLIF text.
// TFieldMapView is the grid as the controllers see it; TTableFieldMapView
// chooses targets from the table's field list; TTableFieldMapController fills
// the grid from the source and the table, maps by name or position, and moves
// the map into the session's source and target records.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/AreaControllers.h"
#include "ui/UIPackage.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QTableWidget;

namespace tabulon {

class TTableDestOptions;

class TFieldMapUIPackage : public TPartUIPackage {
 public:
  void Bind(QWidget* form) override;
  QCheckBox* cbMapColumns = nullptr;  // optional
  QTableWidget* grdFields = nullptr;
  QAbstractButton* btnSelectAll = nullptr;
  QAbstractButton* btnSelectNone = nullptr;
};

// Spreads the column map's columns over the grid's width (Include, format and
// NULLIF as wide as their captions, the two names sharing the rest), and keeps
// doing so as the grid is resized, so the map fits the page without scrolling
// sideways.
void FitFieldMapColumns(QTableWidget* grid);
void KeepFieldMapColumnsFitted(QTableWidget* grid);

class TFieldMapView : public TDataConvertView {
 public:
  enum { clmInclude, clmFileData, clmFieldName, clmDataFormat, clmNullIf };
  explicit TFieldMapView(TFieldMapUIPackage& package);

  bool Validate() override;
  virtual void FormatsLoaded() {}
  virtual std::string GetTargetField(int row) const = 0;
  virtual void SetTargetField(int row, const std::string& name) = 0;
  virtual bool GetMarked(int row) const {
    (void)row;
    return false;
  }
  virtual void SetMarked(int row, bool flag) {
    (void)row;
    (void)flag;
  }

  // One row per name: Include ticked, no target, NULLIF "NULL".
  void SetRows(const std::vector<std::string>& sourceNames);
  int RowCount() const;
  int SelectedRow() const;
  void SelectRow(int row);
  bool GetInclude(int row) const;
  void SetInclude(int row, bool include);
  void SetAllIncluded(bool include);
  std::string GetSourceName(int row) const;
  std::string GetFormat(int row) const;
  void SetFormat(int row, const std::string& format);
  std::string GetNullIf(int row) const;
  void SetNullIf(int row, const std::string& text);
  // The formats offered in the format column; none hides the column.
  void SetFormatList(const std::vector<std::string>& formats);
  bool MapColumnsChecked() const;
  void SetMapColumns(bool on);
  TFieldMapUIPackage& Package() { return package_; }

 protected:
  QComboBox* FormatCombo(int row) const;
  TFieldMapUIPackage& package_;
  QStringList formats_;
};

class TTableFieldMapView : public TFieldMapView {
 public:
  explicit TTableFieldMapView(TFieldMapUIPackage& package) : TFieldMapView(package) {}
  std::string GetTargetField(int row) const override;
  void SetTargetField(int row, const std::string& name) override;
  // The table's fields offered in every row (a row's target stays when still offered).
  void SetTargetFields(const std::vector<std::string>& names);
  // The row whose target the user picked.
  std::function<void(int row)> OnTargetFieldChosen;

  void RowsAdded();

 private:
  QComboBox* TargetCombo(int row) const;
  QStringList fields_;
};

class TTableFieldMapController : public TFieldMapController {
 public:
  void CreateView() override;
  void SaveOptions() override;
  void LoadOptions() override;
  bool CheckInput() override;
  void SetDestOptions(TDestOptions* dest) override;

  // The format proposed for a field in a row: the date format the source's sample
  // shows, for a date field of the table; else empty.
  std::string GetFieldFormat(const std::string& fieldName, int row);
  void LoadSourceColumns();
  void LoadTargetFields();
  void SourceChanged() override;
  void DestChanged() override;
  void AutoMap();
  void TargetFieldChosen(int row);
  TTableFieldMapView* MapView() const { return static_cast<TTableFieldMapView*>(View()); }

 private:
  TTableDestOptions* tableDest_ = nullptr;
};

}  // namespace tabulon
