// TFileSourceOptions: a source that is one file, possibly downloaded from a URL
// first, with the optional extra file-name column.
#pragma once

#include <string>

#include "textsource/SourceOptions.h"

namespace tabulon {

class TFileSourceOptions : public TSourceOptions {
 public:
  std::string SourceUrl;
  bool AddFileNameColumn = false;
  bool FileNameWithoutExt = false;

  virtual std::string SourceFile() const { return sourceFile_; }
  // Stores the name; the plain file class also takes the item name from it.
  virtual void SetSourceFile(const std::string& name);

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  // Reads the keys and, when a URL is set and the program runs without its window
  // or the file is missing, downloads the URL to the source file. A failed
  // download raises "Download exception: " + the failure's message.
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  TDataReader* ConfigReader() override;

  std::string SourceName() const override { return SourceUrl.empty() ? SourceFile() : SourceUrl; }
  std::string SourceShortName() const override;
  void SetSourcePath(const std::string& path) override;
  void SetParam(const std::string& name, const std::string& value) override;
  std::string GetParam(const std::string& name) const override;

 protected:
  // The keys of this class and its base, without the download.
  void LoadFileKeys(const std::string& fileName, const std::string& section);
  // Downloads SourceUrl, when set, to target (see LoadFromFile).
  void DownloadIfNeeded(const std::string& target);
  // A path read from a session file that is not UTF-8 was decoded from the ANSI
  // code page; when no file has that name, the path's own bytes may name one
  // (a file name in Latin-1 bytes): the path that exists, else the path as read,
  // remembering the code page for the message.
  std::string PathAsWritten(const std::string& sessionFile, const std::string& path);
  // Adds to a failure to open the source which encoding the session was read in.
  void PrepareReader() override;
  std::string sourceFile_;
  std::string sessionReadAs_;  // the code page a non-UTF-8 session was read in, when its path was not found
};

}  // namespace tabulon
