/*
 * Keeps the process-wide pointers to the session, database and conversion factories, the current
 * conversion type and the dates-as-text flag in file-local variables, each read by a plain getter
 * and replaced by a plain setter. Setters only store the pointer and own nothing. A caller that
 * frees an object must first reset its accessor, as the application destructors do by comparing
 * before clearing.
 */
#include "app/AppGlobals.h"

namespace tabulon {

namespace {
// Starts null until the application publishes its factory; every pointer below also starts null.
TConvertSessionObjectFactory* sessionFactory = nullptr;
TDBObjectFactory* sourceDB = nullptr;
TDBObjectFactory* destDB = nullptr;
TDBConvertObjectFactory* sourceConvert = nullptr;
TDBConvertObjectFactory* destConvert = nullptr;
TConvertTypeOptions* currentConvertType = nullptr;
// False until SetDBDatesAsText; TConvertApp::Initialize copies its virtual DBDatesAsText into it.
bool datesAsText = false;
}  // namespace

TConvertSessionObjectFactory* SessionObjectFactory() { return sessionFactory; }
TDBObjectFactory* SourceDBObjectFactory() { return sourceDB; }
TDBObjectFactory* DestDBObjectFactory() { return destDB; }
TDBConvertObjectFactory* SourceConvertObjectFactory() { return sourceConvert; }
TDBConvertObjectFactory* DestConvertObjectFactory() { return destConvert; }
TConvertTypeOptions* CurrentConvertType() { return currentConvertType; }
bool DBDatesAsText() { return datesAsText; }

void SetSessionObjectFactory(TConvertSessionObjectFactory* factory) { sessionFactory = factory; }
void SetSourceDBObjectFactory(TDBObjectFactory* factory) { sourceDB = factory; }
void SetDestDBObjectFactory(TDBObjectFactory* factory) { destDB = factory; }
void SetSourceConvertObjectFactory(TDBConvertObjectFactory* factory) { sourceConvert = factory; }
void SetDestConvertObjectFactory(TDBConvertObjectFactory* factory) { destConvert = factory; }
void SetCurrentConvertType(TConvertTypeOptions* convertType) { currentConvertType = convertType; }
void SetDBDatesAsText(bool value) { datesAsText = value; }

}  // namespace tabulon
