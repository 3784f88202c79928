// TConvertItem: the engine's view of the item being converted: its records (not
// owned), the reader and writer prepared for it, and the rejected-rows file.
#pragma once

#include <memory>

#include "session/BadFileCreator.h"

namespace tabulon {

class TConvertTypeOptions;
class TSourceOptions;
class TDestOptions;
class TConvertRowsSelectOptions;
class TConvertMiscOptions;
class TDataReader;
class TDataWriter;
class TPartRowDataReader;

class TConvertItem {
 public:
  TConvertItem();
  ~TConvertItem();

  bool IsMultiItem = false;
  TConvertTypeOptions* ConvertType = nullptr;
  TSourceOptions* SourceOptions = nullptr;
  TDestOptions* DestOptions = nullptr;
  TConvertRowsSelectOptions* RowsSelectOptions = nullptr;
  TConvertMiscOptions* MiscOptions = nullptr;

  TDataReader* DataReader = nullptr;
  TDataWriter* DataWriter = nullptr;
  TBadFileCreator& BadFileCreator() { return badFile_; }

  // Prepares the source, the target (for the first item of a shared target only),
  // the row window and the writer's view of the source.
  void Prepare();

 private:
  TBadFileCreator badFile_;
  std::unique_ptr<TPartRowDataReader> rowWindow_;
};

}  // namespace tabulon
