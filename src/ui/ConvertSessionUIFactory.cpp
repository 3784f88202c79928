/*
 * Turns a conversion type into the UI objects for each session area and into the wizard pages for
 * each item kind. The type's shape (one-to-one, many-to-one or many-to-many) decides which set,
 * item-map and execute classes to build. Each source and target role is a class name taken from
 * the object factory, qualified, created by name through TRttiUtil and cast to the expected base.
 * The constructor registers the text, folder-choice and table classes first so those names can be
 * found. Any shape a method does not handle throws EError through ShapeError, with the type's
 * description in the message.
 */
#include "ui/ConvertSessionUIFactory.h"

#include "core/RttiUtil.h"
#include "session/ConvertSessionObjectFactory.h"
#include "session/ConvertTypeOptions.h"
#include "ui/FieldMapUI.h"
#include "ui/FolderChoiceUI.h"
#include "ui/OpenTxtDlg.h"
#include "ui/OutputDlg.h"
#include "ui/PreviewUI.h"
#include "ui/SetTableDlg.h"
#include "ui/SummaryDlg.h"
#include "ui/TableDestUI.h"
#include "ui/TxtSourceUI.h"

namespace tabulon {

namespace {

// Marked noreturn, so the factory methods that end with it need no trailing return.
[[noreturn]] void ShapeError(const char* operation, const TConvertTypeOptions& type) {
  throw EError(std::string("TConvertSessionObjectFactory.") + operation +
               " Error ConvertTypeOptions: " + type.DescribeType());
}

std::string SourceKind(const TConvertTypeOptions& type) { return TConvertTypeOptions::ItemTypeOf(type.SourceType); }
std::string DestKind(const TConvertTypeOptions& type) { return TConvertTypeOptions::ItemTypeOf(type.DestType); }
// A one-to-one type would get kSetTypeNTo1 here, but callers use it only on their many-item
// branches.
const char* SetTypeOf(const TConvertTypeOptions& type) { return type.IsNToN() ? kSetTypeNToN : kSetTypeNTo1; }

}  // namespace

void RegisterUIClasses() {
  TRttiUtil::RegisterType<TTxtSourceUIPackage>("UTxtSourceUIPackage");
  TRttiUtil::RegisterType<TTxtSourceController>("UTxtSourceController");
  TRttiUtil::RegisterType<TFolderChoiceUIPackage>("UFolderChoiceUIPackage");
  TRttiUtil::RegisterType<TFolderChoiceController>("UFolderChoiceController");
  TRttiUtil::RegisterType<TTableDestUIPackage>("UTableDestUIPackage");
  TRttiUtil::RegisterType<TTableDestController>("UTableDestController");
}

TConvertSessionUIFactory::TConvertSessionUIFactory(TConvertSessionObjectFactory& factory) : factory_(factory) {
  // Registration happens here so that every CreateByName call made through this factory comes
  // after it.
  RegisterUIClasses();
}

template <class T>
std::unique_ptr<T> TConvertSessionUIFactory::CreateSourceRole(const std::string& kind, const char* role) {
  // The object factory maps kind and role to a class name, for example kind "Txt" with role
  // "SourceController". That name is qualified before lookup.
  std::string name = TConvertSessionObjectFactory::QualifiedClassName(factory_.GetSourceTypeClass(kind, role));
  return TRttiUtil::CastTo<T>(TRttiUtil::CreateByName(name));
}

template <class T>
std::unique_ptr<T> TConvertSessionUIFactory::CreateDestRole(const std::string& kind, const char* role) {
  std::string name = TConvertSessionObjectFactory::QualifiedClassName(factory_.GetDestTypeClass(kind, role));
  return TRttiUtil::CastTo<T>(TRttiUtil::CreateByName(name));
}

std::unique_ptr<TSourceUIPackage> TConvertSessionUIFactory::NewSourceUIPackage(const std::string& kind) {
  return CreateSourceRole<TSourceUIPackage>(kind, "SourceUIPackage");
}
std::unique_ptr<TSourceController> TConvertSessionUIFactory::NewSourceController(const std::string& kind) {
  return CreateSourceRole<TSourceController>(kind, "SourceController");
}
std::unique_ptr<TPartUIPackage> TConvertSessionUIFactory::NewSourceSetChoiceUIPackage(const std::string& kind) {
  return CreateSourceRole<TPartUIPackage>(kind, "SourceSetChoiceUIPackage");
}
std::unique_ptr<TDataConvertController> TConvertSessionUIFactory::NewSourceSetChoiceController(
    const std::string& kind) {
  return CreateSourceRole<TDataConvertController>(kind, "SourceSetChoiceController");
}
std::unique_ptr<TPartUIPackage> TConvertSessionUIFactory::NewDestUIPackage(const std::string& kind) {
  return CreateDestRole<TPartUIPackage>(kind, "DestUIPackage");
}
std::unique_ptr<TDestController> TConvertSessionUIFactory::NewDestController(const std::string& kind) {
  return CreateDestRole<TDestController>(kind, "DestController");
}

std::unique_ptr<TConvertUIPackage> TConvertSessionUIFactory::NewConvertUIPackage(const TConvertTypeOptions& type) {
  // Only many-to-many gets the batch package; the other shapes get the plain one.
  if (type.IsNToN()) return std::make_unique<TBatchConvertUIPackage>(type, *this);
  return std::make_unique<TConvertUIPackage>(type, *this);
}

std::unique_ptr<TPartUIPackage> TConvertSessionUIFactory::NewSourceAreaUIPackage(const TConvertTypeOptions& type) {
  if (type.Is1To1()) return NewSourceUIPackage(SourceKind(type));
  // Many-item sources combine a folder-choice package and the kind's own source package, built
  // from the same source kind.
  if (type.IsNTo1() || type.IsNToN())
    return std::make_unique<TNItemSourceSetUIPackage>(NewSourceSetChoiceUIPackage(SourceKind(type)),
                                                      NewSourceUIPackage(SourceKind(type)), SetTypeOf(type));
  ShapeError("NewSourceAreaUIPackage", type);
}

std::unique_ptr<TPartUIPackage> TConvertSessionUIFactory::NewDestAreaUIPackage(const TConvertTypeOptions& type) {
  // Many-to-many has no target area package and falls through to the error.
  if (type.Is1To1() || type.IsNTo1()) return NewDestUIPackage(DestKind(type));
  ShapeError("NewDestAreaUIPackage", type);
}

std::unique_ptr<TPartUIPackage> TConvertSessionUIFactory::NewItemMapUIPackage(const TConvertTypeOptions& type) {
  if (type.Is1To1() || type.IsNTo1()) return std::make_unique<TNullItemMapUIPackage>();
  if (type.IsNToN()) return std::make_unique<TItemMapUIPackage>();
  ShapeError("NewItemMapUIPackage", type);
}

std::unique_ptr<TPartUIPackage> TConvertSessionUIFactory::NewFieldMapUIPackage(const TConvertTypeOptions& type) {
  // Any target other than "TableSet" or "MongoCollectionSet" gets a field-map package. Those two
  // set targets get an empty part package.
  if (type.DestType != "TableSet" && type.DestType != "MongoCollectionSet") return std::make_unique<TFieldMapUIPackage>();
  return std::make_unique<TPartUIPackage>();
}

std::unique_ptr<TPartUIPackage> TConvertSessionUIFactory::NewPreviewUIPackage(const TConvertTypeOptions& type) {
  // Only a "Table" target gets a grid preview; every other target gets an empty package.
  if (type.DestType == "Table") return std::make_unique<TGridPreviewUIPackage>();
  return std::make_unique<TPartUIPackage>();
}

std::unique_ptr<TPartUIPackage> TConvertSessionUIFactory::NewExecuteUIPackage(const TConvertTypeOptions& type) {
  if (type.Is1To1()) return std::make_unique<TConvertExecuteUIPackage>();
  if (type.IsNTo1() || type.IsNToN()) return std::make_unique<TNItemConvertExecuteUIPackage>();
  ShapeError("NewExecuteUIPackage", type);
}

std::unique_ptr<TSourceSetController> TConvertSessionUIFactory::NewSourceSetController(const TConvertTypeOptions& type) {
  if (type.Is1To1()) return std::make_unique<T1ItemSourceSetController>(NewSourceController(SourceKind(type)));
  // The choice controller and the source controller are built from the same source kind as their
  // packages.
  if (type.IsNTo1() || type.IsNToN())
    return std::make_unique<TNItemSourceSetController>(NewSourceSetChoiceController(SourceKind(type)),
                                                       NewSourceController(SourceKind(type)), SetTypeOf(type));
  ShapeError("NewSourceSetController", type);
}

std::unique_ptr<TDestSetController> TConvertSessionUIFactory::NewDestSetController(const TConvertTypeOptions& type) {
  // Many-to-many needs a page for the target set, which this program does not have.
  if (type.Is1To1() || type.IsNTo1()) return std::make_unique<T1ItemDestSetController>(NewDestController(DestKind(type)));
  ShapeError("NewDestSetController", type);
}

std::unique_ptr<TItemMapController> TConvertSessionUIFactory::NewItemMapController(const TConvertTypeOptions& type) {
  // Many-to-many raises here even though NewItemMapUIPackage builds a TItemMapUIPackage for it.
  if (type.Is1To1() || type.IsNTo1()) return std::make_unique<TNullItemMapController>();
  ShapeError("NewItemMapController", type);
}

std::unique_ptr<TFieldMapController> TConvertSessionUIFactory::NewFieldMapController(const TConvertTypeOptions& type) {
  // A field-map controller exists only for "Table" targets; any other target type throws.
  if (type.DestType == "Table") return std::make_unique<TTableFieldMapController>();
  ShapeError("NewFieldMapController", type);
}

std::unique_ptr<TPreviewController> TConvertSessionUIFactory::NewPreviewController(const TConvertTypeOptions& type) {
  if (type.DestType == "Table") return std::make_unique<TGridPreviewController>();
  // Non-table targets get a preview controller whose hooks do nothing, so callers never have to
  // check for null.
  return std::make_unique<TNullPreviewController>();
}

std::unique_ptr<TConvertSessionExecuteController> TConvertSessionUIFactory::NewExcuteController(
    const TConvertTypeOptions& type) {
  if (type.Is1To1()) return std::make_unique<TConvertSessionExecuteController>();
  // Both many-item shapes use the controller that adds item-level progress.
  if (type.IsNTo1() || type.IsNToN()) return std::make_unique<TNItemConvertSessionExecuteController>();
  ShapeError("NewExcuteController", type);
}

std::unique_ptr<TWizardDlg> TConvertSessionUIFactory::CreatePage(const std::string& itemType,
                                                                 const std::string& pageKind) {
  // The first file of a "TxtSet" is edited on the same page as a single "Txt" source.
  if ((itemType == "Txt" && pageKind == "Source") || (itemType == "TxtSet" && pageKind == "SourceFirst"))
    return std::make_unique<TOpenTxtDlg>();
  if (itemType == "TxtSet" && pageKind == "SourceSet") {
    auto page = std::make_unique<TOpenFolderDlg>();
    // The folder page offers common text extensions first, with "*.*" as a catch-all.
    page->SetFilterList("*.txt;*.csv;*.tsv;*.dat;*.*");
    return page;
  }
  if (itemType == "Table" && pageKind == "Dest") return std::make_unique<TSetTableDlg>();
  if (pageKind == "Summary") {
    if (itemType == "Table") return std::make_unique<TPreviewSummaryDlg>();
    return std::make_unique<TSimpleSummaryDlg>();
  }
  if (pageKind == "Convert") {
    // Any item type whose name contains "Set" gets the page for all outputs, so "TxtSet" gets
    // TOutputAllDlg while "Table" gets TOutputDlg.
    if (itemType.find("Set") != std::string::npos) return std::make_unique<TOutputAllDlg>();
    return std::make_unique<TOutputDlg>();
  }
  // An unknown pair, for example "Txt" with "Dest", throws "Error ItemType/DlgType: Txt/Dest".
  throw EError("Error ItemType/DlgType: " + itemType + "/" + pageKind);
}

}  // namespace tabulon
