// File operations of the platform layer: existence, size, times, copy, move,
// rename, delete, listing by mask, whole-file reading and writing. Paths are
// native ("/"), but a "\" typed by a user is accepted where paths are split.
// Failures raise EInOutError (EFOpenError for opening) naming the path and cause.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tabulon {

bool FileExists(const std::string& path);       // a regular file (or a link to one)
bool DirectoryExists(const std::string& path);
// What the path names, in words for a message: "a file", "a folder", "a device",
// "a named pipe (FIFO)", "a socket"; empty when nothing is there.
std::string PathKindText(const std::string& path);
uint64_t FileSize(const std::string& path);      // raises when the file cannot be examined
// Last write time in nanoseconds since the epoch; raises when the file cannot be examined.
int64_t FileLastWriteTime(const std::string& path);

// Copies src over dest (replacing it when `overwrite`; otherwise fails when dest exists).
// The copy is written under a temporary name and renamed, so dest is never half written.
// The copy gets the mode of `src`, without group and other bits when `ownerOnly`.
void CopyFileTo(const std::string& src, const std::string& dest, bool overwrite = true, bool ownerOnly = false);
// Moves a file, across file systems too; replaces dest when `overwrite`.
void MoveFileTo(const std::string& src, const std::string& dest, bool overwrite = false);
// Renames within one file system; fails when dest exists.
void RenameFile(const std::string& src, const std::string& dest);
// Deletes a file; answers false when it did not exist.
bool DeleteFileAt(const std::string& path);
// Creates a folder and its parents; raises EInOutError "Cannot create \"folder\"" on failure.
void ForceDirectories(const std::string& path);

// Names (not paths) of the regular files in `folder` that match `mask`
// ("*" and "?" wildcards; several masks may be separated by ";"), sorted.
// Masks match without regard to ASCII case, as users of file filters expect.
std::vector<std::string> ListFiles(const std::string& folder, std::string_view mask);
// Names of the sub-folders of `folder` (without "." and ".."), sorted.
std::vector<std::string> ListFolders(const std::string& folder);
bool MatchesMask(std::string_view name, std::string_view mask);

// Whole-file reading and writing of bytes.
std::string ReadFileBytes(const std::string& path);
// Writes through a temporary file and a rename, so readers never see half a file.
// `mode` applies to a newly created file; an existing file keeps its mode, except
// that `ownerOnly` takes every group and other bit away (a file holding a secret).
void WriteFileBytes(const std::string& path, std::string_view bytes, unsigned mode = 0644, bool ownerOnly = false);
void AppendFileBytes(const std::string& path, std::string_view bytes);

// Path pieces. Both "/" and "\" separate folders here.
std::string ExtractFileName(std::string_view path);
std::string ExtractFilePath(std::string_view path);  // folder with its trailing separator, or empty
std::string ExtractFileExt(std::string_view path);   // extension with its dot, or empty
std::string ChangeFileExt(std::string_view path, std::string_view ext);
std::string IncludeTrailingPathDelimiter(std::string_view path);
std::string ExcludeTrailingPathDelimiter(std::string_view path);
std::string JoinPath(std::string_view folder, std::string_view name);
std::string ExpandFileName(std::string_view path);    // absolute, without resolving links
std::string CurrentDirectory();
std::string TempFolder();
// The absolute path with links resolved as far as the path exists; the part that
// does not exist yet is kept as written ("." and ".." folded).
std::string RealPath(std::string_view path);
// Whether two paths name one file: the same file when both exist (links and hard
// links included), else the same real path. Empty paths name nothing.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace tabulon
