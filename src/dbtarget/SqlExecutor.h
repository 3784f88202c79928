// TSqlExecutor: runs free SQL text (a CREATE TABLE and its indexes, a script) on a
// database. TUniSqlExecutor (UniSqlExecutor.h) runs it on a connection.
#pragma once

#include <string>

#include "core/RttiUtil.h"

namespace tabulon {

class TSqlExecutor : public TObject {
 public:
  // Runs every statement of the text in order; a failing statement raises the
  // database's message and stops the rest. Answers true when all ran.
  virtual bool Execute(const std::string& sql) = 0;
};

}  // namespace tabulon
