/*
 * Maps each source column's field-type name to a column type of the target kind through
 * TEnumFieldTypeMap, keeping order and repeated names, then lets the kind's registered DBHelper
 * adjust the list; both lists go to the debug log.
 */
#include "dbtarget/TableCreateHelper.h"

#include "core/DBTypeUtil.h"
#include "dbtarget/DBHelper.h"
#include "dbtarget/EnumFieldTypeMap.h"
#include "log/Log.h"

namespace tabulon {

TNameValueList TTableCreateHelper::MapFieldTypes(const TNameValueList& sourceTypes,
                                                 const std::string& destKind) const {
  TEnumFieldTypeMap map;
  map.SetDestKind(destKind);
  TLogger& log = TLog::Global();
  log.Debug("Source DB Type: Query");
  log.Debug(sourceTypes.Join("\r\n"));
  TNameValueList result;
  for (size_t i = 0; i < sourceTypes.Count(); ++i)
    // Appended, not put: a source may repeat a column name, and each column needs its field.
    result.AddLine(sourceTypes.Name(i) + "=" + map.MapFieldType(sourceTypes.ValueFromIndex(i)));
  // Checked first, so a kind without a registered helper keeps the mapped types unchanged.
  if (TRttiUtil::IsRegistered(RoleClassName(destKind, "DBHelper")))
    CreateRoleObject<TDBHelper>(destKind, "DBHelper")->AdjustFieldTypes(result);
  log.Debug("Dest DB Type: " + destKind);
  log.Debug(result.Join("\r\n"));
  return result;
}

}  // namespace tabulon
