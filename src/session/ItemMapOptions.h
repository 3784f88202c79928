// Item maps link a session's source set and target set and select item i for a
// run. TItemMapOptions, T1To1ItemMapOptions and TNTo1ItemMapOptions travel
// together and share this file. They write and read no session keys.
#pragma once

#include <string>

#include "dbtarget/DestSetOptions.h"
#include "textsource/SourceSetOptions.h"

namespace tabulon {

class TItemMapOptions : public TDataConvertModel {
 public:
  void SaveToFile(const std::string&, const std::string&) override {}
  void LoadFromFile(const std::string&, const std::string&) override {}
  bool SameAs(const TDataConvertModel&) const override { return true; }

  virtual void SetSourceSet(TSourceSetOptions* sourceSet) { sourceSet_ = sourceSet; }
  virtual void SetDestSet(TDestSetOptions* destSet) { destSet_ = destSet; }
  virtual size_t ItemCount() const { return sourceSet_ ? sourceSet_->ItemCount() : 0; }
  virtual void SelectItem(size_t index) = 0;
  virtual void FinishItems(size_t index) { (void)index; }

 protected:
  TSourceSetOptions* sourceSet_ = nullptr;  // not owned
  TDestSetOptions* destSet_ = nullptr;      // not owned
};

class T1To1ItemMapOptions : public TItemMapOptions {
 public:
  void SelectItem(size_t) override {}
};

class TNTo1ItemMapOptions : public TItemMapOptions {
 public:
  // Selects the source item and tells the one target whether this is its first
  // or last item.
  void SelectItem(size_t index) override {
    sourceSet_->SelectItem(index);
    TDestOptions& dest = destSet_->DestOptions();
    dest.SharedTarget = true;
    if (index == 0) dest.SharedTargetOpen = false;
    dest.FirstItem = index == 0;
    dest.LastItem = index + 1 == ItemCount();
  }
};

}  // namespace tabulon
