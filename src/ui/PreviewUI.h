// The preview of the summary page: the first rows of the source as they will be
// written, titled with their target fields, with the columns that are not
// written hidden. Dates and numbers show converted, NULL texts as NULL.
#pragma once

#include <string>

#include "ui/AreaControllers.h"
#include "ui/UIPackage.h"

class QTableWidget;

namespace tabulon {

class TTableDestOptions;

class TGridPreviewUIPackage : public TPartUIPackage {
 public:
  void Bind(QWidget* form) override;
  QTableWidget* grdPreview = nullptr;
};

class TGridPreviewController : public TPreviewController {
 public:
  void CreateView() override;
  void LoadOptions() override;
  void SourceChanged() override;
  void FieldMapChanged() override;

  void Data();
  void Headers();
  void Hiding();
  // What the target receives for a sample value of a source column, as shown.
  std::string PreviewValue(int column, const std::string& value);

 private:
  void Fit(int column, const QString& text);
  QTableWidget* Grid() const;
  TGridPreviewUIPackage* package_ = nullptr;
};

}  // namespace tabulon
