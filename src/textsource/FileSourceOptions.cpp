/*
 * Holds the options of a source that is one file: its session keys, an optional download from
 * SourceUrl when loading, and the file-name column settings handed to the reader. LoadFromFile
 * runs LoadFileKeys, then DownloadIfNeeded on SourceFile(). LoadFileKeys resolves the stored path
 * through PathAsWritten, which may set sessionReadAs_; PrepareReader then adds that code page to a
 * failure to open the source.
 */
#include "textsource/FileSourceOptions.h"

#include "core/AppGlobals.h"
#include "log/Log.h"
#include "platform/Errors.h"
#include "platform/AnsiCodePage.h"
#include "platform/FileUtil.h"
#include "platform/IniFile.h"
#include "platform/MyIniFile.h"
#include "platform/StopSignals.h"
#include "platform/Utf8.h"
#include "settings/DownloadSettings.h"
#include "textsource/FileReader.h"
#include "textsource/UrlDownloader.h"

namespace tabulon {

void TFileSourceOptions::SetSourceFile(const std::string& name) {
  sourceFile_ = name;
  // The item name is the file name without folder or extension: "C:/in/sales.csv" gives "sales".
  ItemName = ChangeFileExt(ExtractFileName(name), "");
}

void TFileSourceOptions::SetSourcePath(const std::string& path) {
  SetSourceFile(path);
  // SetSourceFile is virtual, so ItemName is set again here to keep it taken from the path
  // whatever an override does.
  ItemName = ChangeFileExt(ExtractFileName(path), "");
}

std::string TFileSourceOptions::SourceShortName() const { return ExtractFileName(SourceFile()); }

void TFileSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TSourceOptions::SaveToFile(fileName, section);
  TMyIniFile ini(fileName);
  ini.WriteString(section, "SourceFile", sourceFile_);
  ini.WriteString(section, "SourceUrl", SourceUrl);
}

void TFileSourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  LoadFileKeys(fileName, section);
  // The download target is what the getter answers, which a subclass may override, not the stored
  // key.
  DownloadIfNeeded(SourceFile());
}

void TFileSourceOptions::LoadFileKeys(const std::string& fileName, const std::string& section) {
  TSourceOptions::LoadFromFile(fileName, section);
  TMyIniFile ini(fileName);
  // The value read decides the fall-back, not the getter: a one-to-one text
  // source answers its file-page file there, which is not loaded yet.
  std::string file = ini.ReadString(section, "SourceFile", "");
  // An empty or missing SourceFile key falls back to the DataFile key.
  if (file.empty()) file = ini.ReadString(section, "DataFile", "");
  SetSourceFile(PathAsWritten(fileName, file));
  SourceUrl = ini.ReadString(section, "SourceUrl", "");
}

std::string TFileSourceOptions::PathAsWritten(const std::string& sessionFile, const std::string& path) {
  // Cleared first so a code page noted by an earlier load never sticks to this path.
  sessionReadAs_.clear();
  // An empty path, or one that already names a file or folder, is kept without reading the session
  // file.
  if (path.empty() || FileExists(path) || DirectoryExists(path)) return path;
  TIniEncoding encoding = TIniEncoding::ieUtf8;
  try {
    // Only the encoding the session file is detected in matters here; a session file that cannot
    // be read leaves the path as it is.
    DecodeIniBytes(ReadFileBytes(sessionFile), &encoding);
  } catch (const std::exception&) {
    return path;
  }
  // Only a session decoded from the ANSI code page can have turned a path's bytes into other
  // characters.
  if (encoding != TIniEncoding::ieAnsi) return path;
  std::string bytes = Utf8ToAnsi(path);
  // The converted bytes are taken only when they differ from the path and name an existing file or
  // folder.
  if (bytes != path && (FileExists(bytes) || DirectoryExists(bytes))) return bytes;
  // Neither form exists: the code page is kept so PrepareReader can name it if opening fails.
  sessionReadAs_ = AnsiCodePage().Name();
  return path;
}

void TFileSourceOptions::PrepareReader() {
  try {
    TSourceOptions::PrepareReader();
  } catch (const std::exception& e) {
    // Rethrown unchanged when no code page was noted.
    if (sessionReadAs_.empty()) throw;
    throw EError(std::string(e.what()) + " (the session file is not UTF-8 and was read as " + sessionReadAs_ + ")");
  }
}

void TFileSourceOptions::DownloadIfNeeded(const std::string& target) {
  if (SourceUrl.empty()) return;
  bool windowed = AppIsGUI();
  // With the window, an existing file is used as it is; without it, the URL is downloaded again on
  // each load.
  if (windowed && FileExists(target)) return;
  TLogger& log = TLog::GetLogger("cmdline");
  log.Info("Start download");
  log.Info("From " + UrlForDisplay(SourceUrl));
  log.Info("To " + target);
  try {
    // Thrown inside the try, so it too reaches the caller as "Download exception: ...".
    if (target.empty()) throw EError("SourceUrl is set but no SourceFile names the file to download to");
    TDownloadOptions options;
    options.StallSeconds = TDownloadSettings::StallSeconds;
    // The transfer asks at least once a second: a stop signal ends it there,
    // and the partial file goes with it.
    options.Progress = [](int64_t, int64_t) { return StopSignal() == 0; };
    DownloadUrlToFile(SourceUrl, target, options);
  } catch (const std::exception& e) {
    throw ESourceError(std::string("Download exception: ") + e.what());
  }
  log.Info("End download");
}

bool TFileSourceOptions::SameAs(const TDataConvertModel& other) const {
  if (!TSourceOptions::SameAs(other)) return false;
  auto* o = dynamic_cast<const TFileSourceOptions*>(&other);
  if (!o) return false;
  // When Is1To1 is false the base comparison alone decides; otherwise the URL must match when set,
  // else the source file.
  if (!Is1To1()) return true;
  if (!SourceUrl.empty()) return SourceUrl == o->SourceUrl;
  return SourceFile() == o->SourceFile();
}

TDataReader* TFileSourceOptions::ConfigReader() {
  // Only a TFileReader takes the file-name column settings; any other reader is returned
  // unchanged.
  auto* r = dynamic_cast<TFileReader*>(Reader());
  if (r) {
    r->AddFileNameColumn = AddFileNameColumn;
    r->FileNameWithoutExt = FileNameWithoutExt;
  }
  return Reader();
}

void TFileSourceOptions::SetParam(const std::string& name, const std::string& value) {
  // Only "url" (in any case) can be set; every other name is ignored.
  if (SameText(name, "url")) SourceUrl = value;
}

std::string TFileSourceOptions::GetParam(const std::string& name) const {
  if (SameText(name, "url")) return SourceUrl;
  // "datafile" can be read here but not set.
  if (SameText(name, "datafile")) return SourceFile();
  return std::string();
}

}  // namespace tabulon
