// TDBObjectFactory: the objects of one database kind (logon object, dictionary,
// SQL executor). The kind's classes are found through their role names; this
// factory opens no connection.
#pragma once

#include <string>

namespace tabulon {

class TDBObjectFactory {
 public:
  explicit TDBObjectFactory(std::string kind) : kind_(std::move(kind)) {}
  virtual ~TDBObjectFactory() = default;
  TDBObjectFactory(const TDBObjectFactory&) = delete;
  TDBObjectFactory& operator=(const TDBObjectFactory&) = delete;

  virtual std::string GetDBType() const { return kind_; }

 private:
  std::string kind_;
};

}  // namespace tabulon
