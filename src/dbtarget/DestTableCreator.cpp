#include "dbtarget/DestTableCreator.h"

#include "core/AppGlobals.h"
#include "dbtarget/DBObjectFactory.h"
#include "dbtarget/DBDictionary.h"
#include "platform/Errors.h"
#include "platform/Utf8.h"
#include "textsource/SourceOptions.h"
#include "values/TableStruct.h"

namespace tabulon {

namespace {

TDBObjectFactory* CheckFactory(TDBObjectFactory* factory) {
  if (!factory) factory = DestDBObjectFactory();
  if (!factory) throw EError("There is no target database to create a table in");
  return factory;
}

// A re-import of the same file would propose the table the last one made: the
// dialog offers a name still free instead (name_2, name_3, ...).
std::string FreeTableName(TDBDictionary& dictionary, const std::string& schema, const std::string& name) {
  std::vector<std::string> taken;
  try {
    taken = dictionary.GetTables(schema);
    for (std::string& v : dictionary.GetViews(schema)) taken.push_back(std::move(v));
  } catch (const std::exception&) {
    return name;  // the dialog's own check still refuses a name in use
  }
  auto isTaken = [&](const std::string& n) {
    for (const std::string& t : taken)
      if (SameText(t, n)) return true;
    return false;
  };
  if (name.empty() || !isTaken(name)) return name;
  for (int i = 2;; ++i)
    if (std::string c = name + "_" + std::to_string(i); !isTaken(c)) return c;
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
    // The dialog makes the name an identifier; what it would make is what must be free.
    const std::string made = src.ItemName.empty() ? src.ItemName : creator_->NormalizeTableName(src.ItemName);
    const std::string free = FreeTableName(factory_->Dictionary(), helper_.SchemaName, made);
    helper_.TableName = free == made ? src.ItemName : free;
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
