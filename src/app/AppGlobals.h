// The process-wide accessors: set while the application object is built, read
// everywhere else. None owns its object; none may be used after Run returns.
#pragma once

namespace tabulon {

class TConvertSessionObjectFactory;
class TDBObjectFactory;
class TDBConvertObjectFactory;
class TConvertTypeOptions;

TConvertSessionObjectFactory* SessionObjectFactory();
// Absent in this product: a text source has no database.
TDBObjectFactory* SourceDBObjectFactory();
TDBObjectFactory* DestDBObjectFactory();
TDBConvertObjectFactory* SourceConvertObjectFactory();
TDBConvertObjectFactory* DestConvertObjectFactory();
// The conversion type of the session being run (set by the command line and the wizard).
TConvertTypeOptions* CurrentConvertType();
// Date and time columns of database sources read as ISO text.
bool DBDatesAsText();

void SetSessionObjectFactory(TConvertSessionObjectFactory* factory);
void SetSourceDBObjectFactory(TDBObjectFactory* factory);
void SetDestDBObjectFactory(TDBObjectFactory* factory);
void SetSourceConvertObjectFactory(TDBConvertObjectFactory* factory);
void SetDestConvertObjectFactory(TDBConvertObjectFactory* factory);
void SetCurrentConvertType(TConvertTypeOptions* convertType);
void SetDBDatesAsText(bool value);

}  // namespace tabulon
