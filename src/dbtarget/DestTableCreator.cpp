#include "dbtarget/DestTableCreator.h"

#include "core/AppGlobals.h"
#include "dbtarget/DBObjectFactory.h"
#include "dbtarget/DBDictionary.h"
#include "platform/Errors.h"
#include "textsource/SourceOptions.h"
#include "values/TableStruct.h"

namespace tabulon {

namespace {

TDBObjectFactory* CheckFactory(TDBObjectFactory* factory) {
  if (!factory) factory = DestDBObjectFactory();
  if (!factory) throw EError("There is no target database to create a table in");
  return factory;
}

}  // namespace

TDestTableCreator::TDestTableCreator(TDBObjectFactory* factory) : factory_(CheckFactory(factory)) { Wire(); }

TDestTableCreator::TDestTableCreator(TDBObjectFactory* factory, std::unique_ptr<TCreateTableDialog> dialog)
    : factory_(CheckFactory(factory)), command_(std::move(dialog)) {
  Wire();
}

TDestTableCreator::~TDestTableCreator() = default;

void TDestTableCreator::Wire() {
  kind_ = factory_->GetDBType();
  command_.SetDictionary(&factory_->Dictionary());
  command_.SetCreateHelper(&helper_);
  creator_ = TDBObjectFactory::CreateTableCreator(kind_);
  creator_->SetExecutor(&factory_->SqlExecutor());
  command_.SetTableCreator(creator_.get());
}

bool TDestTableCreator::Execute() {
  command_.Fields().Clear();
  command_.Reasons().clear();
  if (sourceOptions_) {
    TSourceOptions& src = *sourceOptions_;
    helper_.TableName = src.ItemName;
    if (src.SourceColumnNames.empty()) src.Refresh();
    // Inferring types selects every column; the user's own choice must survive it.
    std::vector<int> columns = src.Columns;
    std::vector<std::string> names = src.SelectedColumnNames;
    try {
      src.DetectFieldTypes();
    } catch (...) {
      src.Columns = columns;
      src.SelectedColumnNames = names;
      throw;
    }
    TNameValueList types = src.FieldTypes();
    for (size_t i = 0; i < types.Count(); ++i)
      command_.Reasons().push_back(src.TableStruct().FieldTypeReasons.Value(types.Name(i)));
    src.Columns = std::move(columns);
    src.SelectedColumnNames = std::move(names);
    command_.Fields() = helper_.MapFieldTypes(types, kind_);
  }
  return command_.Execute();
}

bool TNewTableCreator::Execute() {
  helper_.TableName.clear();
  command_.Fields().Clear();
  command_.Reasons().clear();
  return command_.Execute();
}

}  // namespace tabulon
