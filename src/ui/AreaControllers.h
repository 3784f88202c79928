// The controllers of the session's areas as the view configuration sees them:
// the bases that name each area's hooks (a source changed, a target changed, the
// field map changed, run, stop) and the classes the factory picks for the two
// conversion types of this program. The source-set controllers own the source
// pages' controllers; the target, field-map, preview and run controllers are the
// hooks that the target, summary and run pages fill in (TableDestUI.h,
// FieldMapUI.h, PreviewUI.h; the run controllers are built in ExecuteUI.cpp).
#pragma once

#include <memory>
#include <string>

#include "textsource/SourceOptions.h"
#include "ui/DataConvertController.h"
#include "ui/UIPackage.h"

namespace tabulon {

class TConvertSession;
class TSourceSetOptions;
class TNItemSourceSetOptions;
class TDestSetOptions;
class TDestOptions;
class TConvertRowsSelectOptions;
class TConvertMiscOptions;
class TProgressConvertOutputer;
class TConvertSessionExecutor;
class TBatchOutputer;

// ---- source side ------------------------------------------------------------

// The package of one source kind's area; the set type says how it is bound.
class TSourceUIPackage : public TPartUIPackage {
 public:
  std::string SetType = kSetType1To1;
};

class TSourceController : public TDataConvertController {
 public:
  const std::string& SetType() const { return setType_; }
  virtual void SetSetType(const std::string& setType) { setType_ = setType; }
  // The file to read (the first file of a folder, a downloaded file).
  virtual void SetDataFile(const std::string& fileName) = 0;

 protected:
  std::string setType_ = kSetType1To1;
};

class TSourceSetController : public TDataConvertController {
 public:
  TSourceSetOptions* SourceSetOptions() const { return sourceSet_; }
  void SetOptions(TDataConvertModel* options) override;
  virtual TSourceController& SourceController() = 0;

 protected:
  TSourceSetOptions* sourceSet_ = nullptr;
};

// One source: the set is that source; its area package is the kind's own package.
class T1ItemSourceSetController : public TSourceSetController {
 public:
  explicit T1ItemSourceSetController(std::unique_ptr<TSourceController> source);
  void SetOptions(TDataConvertModel* options) override;
  void InitUIForSubControllers() override;
  TSourceController& SourceController() override { return *source_; }

 private:
  std::unique_ptr<TSourceController> source_;
};

// The source area of a many-items type: the choice of the items (a folder) and
// the kind's source package for the first item.
class TNItemSourceSetUIPackage : public TPartUIPackage {
 public:
  TNItemSourceSetUIPackage(std::unique_ptr<TPartUIPackage> choice, std::unique_ptr<TSourceUIPackage> source,
                           const std::string& setType);
  // Binds both parts to one form (the wizards bind each part to its own page).
  void Bind(QWidget* form) override;
  TPartUIPackage& ChoicePackage() { return *choice_; }
  TSourceUIPackage& SourcePackage() { return *source_; }

 private:
  std::unique_ptr<TPartUIPackage> choice_;
  std::unique_ptr<TSourceUIPackage> source_;
};

class TNItemSourceSetController : public TSourceSetController {
 public:
  TNItemSourceSetController(std::unique_ptr<TDataConvertController> choice, std::unique_ptr<TSourceController> source,
                            const std::string& setType);
  void SetOptions(TDataConvertModel* options) override;
  void InitUIForSubControllers() override;
  TSourceController& SourceController() override { return *source_; }
  TDataConvertController& ChoiceController() { return *choice_; }
  // The choice changed (and rescanned): its first item goes to the source pages.
  void ChoiceChanged(TObject* sender);

 private:
  TNItemSourceSetOptions* nItem_ = nullptr;
  std::unique_ptr<TDataConvertController> choice_;
  std::unique_ptr<TSourceController> source_;
};

// ---- target side -------------------------------------------------------------

class TDestController : public TDataConvertController {
 public:
  virtual void SetSourceOptions(TSourceOptions* source) { source_ = source; }
  virtual void SourceChanged() = 0;
  virtual void ViewResult() = 0;

 protected:
  TSourceOptions* source_ = nullptr;
};

class TDestSetController : public TDataConvertController {
 public:
  virtual void SetSourceSetOptions(TSourceSetOptions* sourceSet) { sourceSet_ = sourceSet; }
  virtual void SourceChanged() {}
  virtual void ViewResult() {}

 protected:
  TSourceSetOptions* sourceSet_ = nullptr;
};

class T1ItemDestSetController : public TDestSetController {
 public:
  explicit T1ItemDestSetController(std::unique_ptr<TDestController> dest);
  void SetOptions(TDataConvertModel* options) override;
  void SetSourceSetOptions(TSourceSetOptions* sourceSet) override;
  void InitUIForSubControllers() override;
  void SourceChanged() override { dest_->SourceChanged(); }
  void ViewResult() override { dest_->ViewResult(); }
  TDestController& DestController() { return *dest_; }

 private:
  std::unique_ptr<TDestController> dest_;
};

// ---- item map, field map, preview ------------------------------------------------

class TItemMapController : public TDataConvertController {
 public:
  virtual void SourceChanged() {}
  virtual void DestChanged() {}
  // After a run of the wizard.
  virtual void AfterConvert() {}
};

class TNullItemMapController : public TItemMapController {};

class TFieldMapController : public TDataConvertController {
 public:
  virtual void SetSourceOptions(TSourceOptions* source) { source_ = source; }
  virtual void SetDestOptions(TDestOptions* dest) { dest_ = dest; }
  virtual void SourceChanged() = 0;
  virtual void DestChanged() = 0;

 protected:
  TSourceOptions* source_ = nullptr;
  TDestOptions* dest_ = nullptr;
};

class TPreviewController : public TDataConvertController {
 public:
  virtual void SetSourceOptions(TSourceOptions* source) { source_ = source; }
  virtual void SetDestOptions(TDestOptions* dest) { dest_ = dest; }
  virtual void SourceChanged() {}
  virtual void FieldMapChanged() {}

 protected:
  TSourceOptions* source_ = nullptr;
  TDestOptions* dest_ = nullptr;
};

class TNullPreviewController : public TPreviewController {};

// ---- summary and run -------------------------------------------------------------

// Rows to convert ("All" or "Part") and to skip. Without bound controls (a page
// not built yet) it edits nothing.
class TConvertRowsSelectController : public TDataConvertController {
 public:
  void CreateView() override;
  void SaveOptions() override;
  void LoadOptions() override;

 private:
  TConvertRowsSelectUIPackage* package_ = nullptr;
  void ShowPartControls(bool part);
};

// Errors to allow and the run's log file.
class TConvertMiscController : public TDataConvertController {
 public:
  void CreateView() override;
  void SaveOptions() override;
  void LoadOptions() override;
  // A log file that cannot be written is said at once ("Can not create log file
  // ...") and the edit emptied.
  void CheckLogFile();

 private:
  TConvertMiscUIPackage* package_ = nullptr;
};

// Runs the session on the run page: owns the progress outputer (bound to the
// page's bar, labels and output box) and the session executor.
class TConvertSessionExecuteController : public TDataConvertController {
 public:
  TConvertSessionExecuteController();
  ~TConvertSessionExecuteController() override;
  void SetSession(TConvertSession* session) { session_ = session; }
  TConvertSession* Session() const { return session_; }
  void CreateView() override;
  // Checks the target connection, then runs the session; the executor's answer.
  // With `resume`, the run goes on where the session's stopped run ended.
  virtual bool RunConvert(bool resume = false);
  virtual void StopConvert();
  // The target database holds a checkpoint of this session's stopped run.
  bool CanResume() const;
  TProgressConvertOutputer& Outputer() { return *outputer_; }
  TConvertSessionExecutor& Executor() { return *executor_; }

 protected:
  TConvertSession* session_ = nullptr;
  std::unique_ptr<TProgressConvertOutputer> outputer_;
  std::unique_ptr<TConvertSessionExecutor> executor_;
};

// Adds the progress over the items: a batch outputer on the item grid when the
// page has one, else on the batch progress bar.
class TNItemConvertSessionExecuteController : public TConvertSessionExecuteController {
 public:
  TNItemConvertSessionExecuteController();
  ~TNItemConvertSessionExecuteController() override;
  void CreateView() override;
  TBatchOutputer* BatchOutputer() const { return batch_.get(); }

 private:
  std::unique_ptr<TBatchOutputer> batch_;
};

}  // namespace tabulon
