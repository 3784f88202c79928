// The table target's area of the target page: the schema and the table with its
// load type and update key, each as package, view and controller, and the table
// destination package and controller that join them.
#pragma once

#include <memory>
#include <string>

#include "ui/AreaControllers.h"
#include "ui/UIPackage.h"

class QAbstractButton;
class QAbstractItemView;
class QComboBox;
class QLabel;

namespace tabulon {

class TDBDictionary;
class TDestTableCreator;
class TDestSchemaOptions;
class TDestTableOptions;
class TTableDestOptions;

// The dictionary of the target database; none when no database is open.
TDBDictionary* TargetDictionary();

// ---- packages ----

class TDestSchemaUIPackage : public TPartUIPackage {
 public:
  void Bind(QWidget* form) override;
  QLabel* lblDestSchema = nullptr;
  QComboBox* cbbDestSchema = nullptr;
  QAbstractItemView* grdTableList = nullptr;  // optional
};

class TDestTableUIPackage : public TPartUIPackage {
 public:
  void Bind(QWidget* form) override;
  QComboBox* cbbDestTable = nullptr;
  QAbstractButton* btnNewTable = nullptr;
  QAbstractButton* btnRefreshTables = nullptr;
  QComboBox* cbbLoadType = nullptr;
  QLabel* lblUpdateKey = nullptr;
  QComboBox* cbbUpdateKey = nullptr;
  QAbstractButton* btnShowTableData = nullptr;   // optional
  QAbstractButton* btnShowTableCount = nullptr;  // optional
};

class TTableDestUIPackage : public TPartUIPackage {
 public:
  void Bind(QWidget* form) override;
  TDestSchemaUIPackage& Schema() { return schema_; }
  TDestTableUIPackage& Table() { return table_; }

 private:
  TDestSchemaUIPackage schema_;
  TDestTableUIPackage table_;
};

// ---- views ----

class TDestSchemaView : public TDataConvertView {
 public:
  explicit TDestSchemaView(TDestSchemaUIPackage& package);
  void SelectSchema(const std::string& schema);
  std::string SchemaText() const;

 private:
  TDestSchemaUIPackage& package_;
};

class TDestTableView : public TDataConvertView {
 public:
  explicit TDestTableView(TDestTableUIPackage& package);
  ~TDestTableView() override;

  const std::string& Schema() const { return schema_; }
  // A different schema reloads the tables and reselects the table shown.
  void SetSchema(const std::string& schema);
  void ReloadTables();
  // Selects the table of that name (any case; none when absent), then reloads the keys.
  void SelectTable(const std::string& name);
  void ReloadUpdateKeys();
  void SelectLoadType(const std::string& loadType);
  void SetUpdateKey(const std::string& key);
  void ShowKeyControls();
  // The table named after the source, when there is one; raises the change then.
  void SuggestTable(const std::string& name);
  // "New Table": the create-table dialog proposes a table from the source.
  void NewTable();
  void RefreshTables();
  void SetSourceOptions(TSourceOptions* source) { source_ = source; }
  bool Validate() override;

  std::string TableText() const;
  std::string LoadTypeText() const;
  std::string UpdateKeyText() const;
  TDestTableUIPackage& Package() { return package_; }

 private:
  TDestTableUIPackage& package_;
  std::string schema_;
  TSourceOptions* source_ = nullptr;
};

// ---- controllers ----

class TDestSchemaController : public TDataConvertController {
 public:
  void CreateView() override;
  void SaveOptions() override;
  void LoadOptions() override;
  void SetOptions(TDataConvertModel* options) override;
  TDestSchemaView* SchemaView() const { return static_cast<TDestSchemaView*>(View()); }

 private:
  TDestSchemaOptions* schema_ = nullptr;
};

class TDestTableController : public TDataConvertController {
 public:
  void CreateView() override;
  void SaveOptions() override;
  void LoadOptions() override;
  void SetOptions(TDataConvertModel* options) override;
  void SetSourceOptions(TSourceOptions* source);
  TDestTableView* TableView() const { return static_cast<TDestTableView*>(View()); }

 private:
  TDestTableOptions* table_ = nullptr;
  TSourceOptions* source_ = nullptr;
};

class TTableDestController : public TDestController {
 public:
  TTableDestController();
  void SetOptions(TDataConvertModel* options) override;
  void SetSourceOptions(TSourceOptions* source) override;
  void InitUIForSubControllers() override;
  // The table named after the source's item, when the database has one.
  void SourceChanged() override;
  // The filled table in the SQL window, modally.
  void ViewResult() override;
  TDestSchemaController& SchemaController() { return schema_; }
  TDestTableController& TableController() { return table_; }
  TTableDestOptions* TableDestOptions() const { return dest_; }

  // Shows the rows of a table of the target database modally (replaceable, so
  // tests see what would be shown).
  static std::function<void(const std::string& sql)>& ResultViewer();

 private:
  TTableDestOptions* dest_ = nullptr;
  TDestSchemaController schema_;
  TDestTableController table_;
};

}  // namespace tabulon
