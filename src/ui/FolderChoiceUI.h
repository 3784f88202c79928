// The folder choice of a many-files session (the folder page): package, view and
// controller over TFolderChoiceOptions. The view scans the folder only when the
// user asks (Preview, or Next before any Preview) and lists what it found.
#pragma once

#include <QString>

#include "textsource/FolderScanner.h"
#include "ui/DataConvertController.h"
#include "ui/UIPackage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QTreeWidget;

namespace tabulon {

class TPathEdit;
class TBalloonHint;
class TFolderChoiceOptions;

class TFolderChoiceUIPackage : public TPartUIPackage {
 public:
  void Bind(QWidget* form) override;
  TPathEdit* edtDataFolder = nullptr;
  QComboBox* cbbFilter = nullptr;
  QCheckBox* chkRecursive = nullptr;
  QLabel* lblFileCount = nullptr;
  QAbstractButton* btnPreview = nullptr;
  TBalloonHint* hintPreview = nullptr;
  QCheckBox* chkMoveFiles = nullptr;
  TPathEdit* edtMoveToFolder = nullptr;
  QLabel* lblMoveToFolder = nullptr;
  QCheckBox* chkFileNameAsColumn = nullptr;
  QCheckBox* chkWithoutExt = nullptr;
  QLabel* lblFirstFile = nullptr;  // optional
  QTreeWidget* lstFiles = nullptr;  // optional: the files found
};

class TFolderChoiceView : public TDataConvertView {
 public:
  explicit TFolderChoiceView(TFolderChoiceUIPackage& package);
  // Scans the folder and shows the result; true when a file was found.
  bool Preview();
  // Forgets the scan (the folder, filter or recursion changed).
  void ResetScan();
  bool Validate() override;
  bool Scanned() const { return scanned_; }
  const TFolderScanner& Scanner() const { return scanner_; }

 private:
  void FillList();
  TFolderChoiceUIPackage& package_;
  TFolderScanner scanner_;
  bool scanned_ = false;
};

class TFolderChoiceController : public TDataConvertController {
 public:
  void CreateView() override;
  void SetOptions(TDataConvertModel* options) override;
  void SaveOptions() override;
  void LoadOptions() override;
  TFolderChoiceView* FolderView() const { return static_cast<TFolderChoiceView*>(View()); }

 private:
  TFolderChoiceOptions* folder_ = nullptr;
};

}  // namespace tabulon
