// TDestSetOptions: the target side of a session: holds the target options
// record made for its target kind. T1ItemDestSetOptions holds one target, which
// every item of the session writes into.
#pragma once

#include <memory>
#include <string>

#include "dbtarget/DestOptions.h"

namespace tabulon {

class TDestSetOptions : public TDataConvertModel {
 public:
  explicit TDestSetOptions(std::unique_ptr<TDestOptions> dest) : dest_(std::move(dest)) {}
  TDestOptions& DestOptions() const { return *dest_; }
  virtual void ConfigItem(size_t item) = 0;
  virtual std::string DestDescription() const = 0;

 protected:
  std::unique_ptr<TDestOptions> dest_;
};

class T1ItemDestSetOptions : public TDestSetOptions {
 public:
  using TDestSetOptions::TDestSetOptions;
  void SaveToFile(const std::string& fileName, const std::string& section) override {
    dest_->SaveToFile(fileName, section);
  }
  // Loads the target record, then refreshes it.
  void LoadFromFile(const std::string& fileName, const std::string& section) override {
    dest_->LoadFromFile(fileName, section);
    dest_->Refresh();
  }
  bool SameAs(const TDataConvertModel& other) const override {
    auto* o = dynamic_cast<const T1ItemDestSetOptions*>(&other);
    return o && dest_->SameAs(*o->dest_);
  }
  void Refresh() override { dest_->Refresh(); }
  std::string Describe() const override { return dest_->Describe(); }
  void ConfigItem(size_t) override {}
  std::string DestDescription() const override { return dest_->DestDescription(); }
};

}  // namespace tabulon
