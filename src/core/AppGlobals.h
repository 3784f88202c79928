// The process-wide accessors: set while the application object is built, read
// everywhere else. None owns its object; none may be used after Run returns.
#pragma once

#include <string>

namespace tabulon {

class TConvertSessionObjectFactory;
class TDBObjectFactory;
class TDBConvertObjectFactory;
class TConvertTypeOptions;
class TSessionManager;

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

// The application's session manager; null while no application object exists.
TSessionManager* AppSessionManager();
// True while the desktop window runs: lower layers ask it instead of the application object.
bool AppIsGUI();
// The program's path as the process was started; empty when unknown.
const std::string& AppProgramPath();
// The command-line program that started the desktop executable (an absolute
// path), for scripts that run sessions; empty when this process is that program.
const std::string& CommandLineProgram();

void SetSessionObjectFactory(TConvertSessionObjectFactory* factory);
void SetSourceDBObjectFactory(TDBObjectFactory* factory);
void SetDestDBObjectFactory(TDBObjectFactory* factory);
void SetSourceConvertObjectFactory(TDBConvertObjectFactory* factory);
void SetDestConvertObjectFactory(TDBConvertObjectFactory* factory);
void SetCurrentConvertType(TConvertTypeOptions* convertType);
void SetDBDatesAsText(bool value);
void SetAppSessionManager(TSessionManager* manager);
void SetAppIsGUI(bool value);
void SetAppProgramPath(std::string path);
void SetCommandLineProgram(std::string path);

}  // namespace tabulon
