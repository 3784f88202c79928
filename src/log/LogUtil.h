// Log-file helpers: the one line writer behind every log file, the application
// data folder and the exception log's place.
#pragma once

#include <string>
#include <string_view>

namespace tabulon {

// "yyyy-mm-dd hh:mm:ss:zzz" of the current local time.
std::string LogTimeStamp();

// Appends "[" + time stamp + "] " + text + CR LF to the file, creating it when
// missing, in UTF-8. An empty file name discards the line. One lock,
// shared by all callers, is held around open, write and close. A file that cannot
// be opened or written raises EInOutError.
void WriteLogLine(const std::string& fileName, std::string_view text);
// The same with a time stamp taken earlier (a line that was held back).
void WriteLogLine(const std::string& fileName, const std::string& stamp, std::string_view text);

// The user's application-data folder + Name + "/", created when missing. Fails with
// "Cannot create " + the folder in double quotes when it cannot be created.
std::string AppDataFolder(std::string_view name);

// AppDataFolder(Name) + "exception.log".
std::string ExceptionLogFile(std::string_view name);

}  // namespace tabulon
