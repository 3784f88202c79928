/*
 * Holds the values behind the process-wide accessors in an anonymous namespace: each getter
 * returns what is stored and each setter overwrites it, with no locking or ownership. Pointers
 * read null and flags false until their setter runs.
 */
#include "core/AppGlobals.h"

#include <utility>

namespace tabulon {

namespace {
TConvertSessionObjectFactory* sessionFactory = nullptr;
TDBObjectFactory* sourceDB = nullptr;
TDBObjectFactory* destDB = nullptr;
TDBConvertObjectFactory* sourceConvert = nullptr;
TDBConvertObjectFactory* destConvert = nullptr;
TConvertTypeOptions* currentConvertType = nullptr;
bool datesAsText = false;
TSessionManager* sessionManager = nullptr;
bool isGUI = false;
// The string is a function-local static, so it is built on first use, and a getter or setter
// called during another file's static initialization still finds it constructed.
std::string& ProgramPathSlot() {
  static std::string path;
  return path;
}
std::string& CommandLineProgramSlot() {
  static std::string path;
  return path;
}
}  // namespace

TConvertSessionObjectFactory* SessionObjectFactory() { return sessionFactory; }
TDBObjectFactory* SourceDBObjectFactory() { return sourceDB; }
TDBObjectFactory* DestDBObjectFactory() { return destDB; }
TDBConvertObjectFactory* SourceConvertObjectFactory() { return sourceConvert; }
TDBConvertObjectFactory* DestConvertObjectFactory() { return destConvert; }
TConvertTypeOptions* CurrentConvertType() { return currentConvertType; }
bool DBDatesAsText() { return datesAsText; }
TSessionManager* AppSessionManager() { return sessionManager; }
bool AppIsGUI() { return isGUI; }
// Returns a reference to the stored string, so a later setter call changes what a caller holding
// it sees.
const std::string& AppProgramPath() { return ProgramPathSlot(); }
const std::string& CommandLineProgram() { return CommandLineProgramSlot(); }

void SetSessionObjectFactory(TConvertSessionObjectFactory* factory) { sessionFactory = factory; }
void SetSourceDBObjectFactory(TDBObjectFactory* factory) { sourceDB = factory; }
void SetDestDBObjectFactory(TDBObjectFactory* factory) { destDB = factory; }
void SetSourceConvertObjectFactory(TDBConvertObjectFactory* factory) { sourceConvert = factory; }
void SetDestConvertObjectFactory(TDBConvertObjectFactory* factory) { destConvert = factory; }
void SetCurrentConvertType(TConvertTypeOptions* convertType) { currentConvertType = convertType; }
void SetDBDatesAsText(bool value) { datesAsText = value; }
void SetAppSessionManager(TSessionManager* manager) { sessionManager = manager; }
void SetAppIsGUI(bool value) { isGUI = value; }
// The path is taken by value and moved in, so a caller passing a temporary pays no extra copy.
void SetAppProgramPath(std::string path) { ProgramPathSlot() = std::move(path); }
void SetCommandLineProgram(std::string path) { CommandLineProgramSlot() = std::move(path); }

}  // namespace tabulon
