// TConvertUIPackage: the part packages of one conversion type, one per area of
// the wizard, created through the factory; TBatchConvertUIPackage also hands
// the item-map grid to the run area (many-to-many types).
// TConvertSessionFormMapper and TConvertSessionViewConfiguration: the top-level
// controllers of one session, wired so that a change of one area reaches the
// areas that depend on it, and the session's load, save and close questions.
#pragma once

#include <memory>
#include <vector>

#include "session/ConvertSessionSaveLoadAgent.h"
#include "ui/AreaControllers.h"
#include "ui/UIPackage.h"

namespace tabulon {

class TConvertSession;
class TConvertTypeOptions;
class TConvertSessionUIFactory;
class TSessionManager;

class TConvertUIPackage : public TUIPackage {
 public:
  TConvertUIPackage(const TConvertTypeOptions& convertType, TConvertSessionUIFactory& factory);
  ~TConvertUIPackage() override;
  // Binds all eight parts to one form.
  void Bind(QWidget* form) override;

  const TConvertTypeOptions& ConvertType() const { return convertType_; }
  TPartUIPackage& SourceArea() { return *source_; }
  TPartUIPackage& DestArea() { return *dest_; }
  TPartUIPackage& ItemMap() { return *itemMap_; }
  TPartUIPackage& FieldMap() { return *fieldMap_; }
  TPartUIPackage& Preview() { return *preview_; }
  TConvertRowsSelectUIPackage& RowsSelect() { return *rowsSelect_; }
  TConvertMiscUIPackage& Misc() { return *misc_; }
  TPartUIPackage& Execute() { return *execute_; }

 private:
  const TConvertTypeOptions& convertType_;
  std::unique_ptr<TPartUIPackage> source_;
  std::unique_ptr<TPartUIPackage> dest_;
  std::unique_ptr<TPartUIPackage> itemMap_;
  std::unique_ptr<TPartUIPackage> fieldMap_;
  std::unique_ptr<TPartUIPackage> preview_;
  std::unique_ptr<TConvertRowsSelectUIPackage> rowsSelect_;
  std::unique_ptr<TConvertMiscUIPackage> misc_;
  std::unique_ptr<TPartUIPackage> execute_;
};

class TBatchConvertUIPackage : public TConvertUIPackage {
 public:
  using TConvertUIPackage::TConvertUIPackage;
  void Bind(QWidget* form) override;
};

class TConvertSessionFormMapper : public TSessionFormMapper {
 public:
  void Add(TDataConvertController* controller) { controllers_.push_back(controller); }
  const std::vector<TDataConvertController*>& Controllers() const { return controllers_; }
  // Each failure is logged ("Class: " + class + ".LoadSessionOptions, " + message)
  // and raised as "Can not load session" (likewise for saving).
  void LoadSessionOptions() override;
  void SaveSessionOptions() override;
  bool IsInputValid() override;

 private:
  std::vector<TDataConvertController*> controllers_;
};

class TConvertSessionViewConfiguration {
 public:
  // Creates the eight controllers, hands each its record and its package part, and
  // wires their changes. Nothing is loaded into the controls. Without a manager
  // the application's session manager saves.
  TConvertSessionViewConfiguration(TConvertSession& session, TConvertUIPackage& package,
                                   TConvertSessionUIFactory& factory, TSessionManager* manager = nullptr);
  ~TConvertSessionViewConfiguration();

  TSourceSetController& SourceSetController() { return *sourceSet_; }
  TDestSetController& DestSetController() { return *destSet_; }
  TItemMapController& ItemMapController() { return *itemMap_; }
  TFieldMapController& FieldMapController() { return *fieldMap_; }
  TPreviewController& PreviewController() { return *preview_; }
  TConvertRowsSelectController& RowsSelectController() { return *rowsSelect_; }
  TConvertSessionExecuteController& ExecuteController() { return *execute_; }
  TConvertMiscController& MiscController() { return *misc_; }
  TConvertSessionFormMapper& FormMapper() { return formMapper_; }

  void SaveAllOptions() { formMapper_.SaveSessionOptions(); }
  void RunConvert(bool resume = false) { execute_->RunConvert(resume); }
  bool CanResume() const { return execute_->CanResume(); }
  void StopConvert() { execute_->StopConvert(); }
  void ViewResult() { destSet_->ViewResult(); }
  bool SaveSession() { return agent_->SaveSession(); }
  bool AskSaveOnClose() { return agent_->AskSaveOnClose(); }
  void LoadSession(const std::string& fileName) { agent_->LoadSession(fileName); }

 private:
  TConvertSession& session_;
  TConvertSessionFormMapper formMapper_;
  std::unique_ptr<TSourceSetController> sourceSet_;
  std::unique_ptr<TDestSetController> destSet_;
  std::unique_ptr<TItemMapController> itemMap_;
  std::unique_ptr<TFieldMapController> fieldMap_;
  std::unique_ptr<TPreviewController> preview_;
  std::unique_ptr<TConvertRowsSelectController> rowsSelect_;
  std::unique_ptr<TConvertSessionExecuteController> execute_;
  std::unique_ptr<TConvertMiscController> misc_;
  std::unique_ptr<TConvertSessionSaveLoadAgent> agent_;
};

}  // namespace tabulon
