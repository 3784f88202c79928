/*
 * Wraps POSIX file calls into path helpers that raise EInOutError or EFOpenError, each message
 * carrying the quoted path and the errno text. Whole-file writes and copies go to a randomly named
 * temporary beside the target. That temporary is renamed over the target only after all bytes are
 * written, and unlinked on any failure. Path strings are handled as text, with '/' or '\' as
 * separators; masks, listings and identity checks consult the file system.
 */
#include "platform/FileUtil.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "platform/Errors.h"
#include "platform/Utf8.h"

namespace tabulon {

namespace {

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

[[noreturn]] void Fail(const std::string& what, const std::string& path, int err) {
  throw EInOutError(what + " " + Quoted(path) + ". " + ErrnoText(err));
}

// Closes the descriptor on scope exit, so every throw below releases it.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

void WriteAll(int fd, std::string_view bytes, const std::string& path) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    // write may accept fewer bytes than asked; the loop resumes after the part written and retries
    // after a signal interruption.
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("Cannot write file", path, errno);
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
}

std::string TempNameBeside(const std::string& path) {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  char buf[32];
  // Appends six hex digits from 24 random bits, as in "data.csv.tmp00a3f1". O_EXCL then refuses a
  // name that already exists.
  std::snprintf(buf, sizeof buf, ".tmp%06x", static_cast<unsigned>(rng() & 0xFFFFFF));
  return path + buf;
}

bool IsSep(char c) { return c == '/' || c == '\\'; }

bool MatchOne(std::string_view name, std::string_view mask) {
  // Iterative wildcard match with single back-tracking point for "*".
  size_t n = 0, m = 0, starM = std::string_view::npos, starN = 0;
  auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
  while (n < name.size()) {
    // A literal mask character matches one byte, with ASCII-only case folding, while '?' consumes
    // a whole UTF-8 character, so "?" matches "é".
    if (m < mask.size() && (mask[m] == '?' || fold(mask[m]) == fold(name[n]))) {
      if (mask[m] == '?') {
        // "?" stands for one character, not one byte.
        size_t pos = n;
        NextCodePoint(name, pos);
        n = pos;
      } else {
        ++n;
      }
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      starM = m++;
      starN = n;
    } else if (starM != std::string_view::npos) {
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

}  // namespace

bool FileExists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string PathKindText(const std::string& path) {
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::string();
  if (S_ISREG(st.st_mode)) return "a file";
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
  if (S_ISFIFO(st.st_mode)) return "a named pipe (FIFO)";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "not a file";
}

bool DirectoryExists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

uint64_t FileSize(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) Fail("Cannot examine file", path, errno);
  return static_cast<uint64_t>(st.st_size);
}

int64_t FileLastWriteTime(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) Fail("Cannot examine file", path, errno);
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

void CopyFileTo(const std::string& src, const std::string& dest, bool overwrite, bool ownerOnly) {
  if (!overwrite && FileExists(dest)) throw EInOutError("Cannot copy to " + Quoted(dest) + ". File exists");
  Fd in;
  in.fd = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in.fd < 0) throw EFOpenError("Cannot open file " + Quoted(src) + ". " + ErrnoText(errno));
  struct stat st;
  if (::fstat(in.fd, &st) != 0) Fail("Cannot examine file", src, errno);
  // The temporary sits in the destination's folder, so the final rename stays on one file system.
  std::string tmp = TempNameBeside(dest);
  {
    Fd out;
    // Copies the source's permission bits, or only its owner bits when ownerOnly is set, so 0644
    // becomes 0600. The umask may still clear bits at creation.
    unsigned mode = st.st_mode & (ownerOnly ? 0700 : 07777);
    out.fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (out.fd < 0) throw EFOpenError("Cannot create file " + Quoted(dest) + ". " + ErrnoText(errno));
    std::string buf(1 << 20, '\0');
    try {
      while (true) {
        ssize_t n = ::read(in.fd, buf.data(), buf.size());
        if (n < 0) {
          if (errno == EINTR) continue;
          Fail("Cannot read file", src, errno);
        }
        if (n == 0) break;
        WriteAll(out.fd, std::string_view(buf.data(), static_cast<size_t>(n)), dest);
      }
      // The data is synced before the rename makes it visible under the destination name.
      if (::fsync(out.fd) != 0) Fail("Cannot write file", dest, errno);
    } catch (...) {
      ::unlink(tmp.c_str());
      throw;
    }
  }
  if (::rename(tmp.c_str(), dest.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    Fail("Cannot copy to", dest, err);
  }
}

void MoveFileTo(const std::string& src, const std::string& dest, bool overwrite) {
  if (!FileExists(src)) Fail("Cannot move file", src, ENOENT);
  if (!overwrite && FileExists(dest)) throw EInOutError("Cannot move to " + Quoted(dest) + ". File exists");
  if (::rename(src.c_str(), dest.c_str()) == 0) return;
  // EXDEV means the two paths lie on different file systems, so the file is copied, overwriting,
  // and the source is then deleted.
  if (errno != EXDEV) Fail("Cannot move file", src, errno);
  CopyFileTo(src, dest, true);
  if (::unlink(src.c_str()) != 0) Fail("Cannot delete file", src, errno);
}

void RenameFile(const std::string& src, const std::string& dest) {
  struct stat st;
  // lstat also sees a dangling symbolic link, so even that blocks the rename, which would
  // otherwise replace dest.
  if (::lstat(dest.c_str(), &st) == 0) throw EInOutError("Cannot rename to " + Quoted(dest) + ". File exists");
  if (::rename(src.c_str(), dest.c_str()) != 0) Fail("Cannot rename file", src, errno);
}

bool DeleteFileAt(const std::string& path) {
  if (::unlink(path.c_str()) == 0) return true;
  if (errno == ENOENT) return false;
  Fail("Cannot delete file", path, errno);
}

void ForceDirectories(const std::string& path) {
  std::string p = ExcludeTrailingPathDelimiter(path);
  // Recursion ends at an existing folder, at "/", or at a relative name with no folder part.
  if (p.empty() || DirectoryExists(p)) return;
  std::string parent = ExcludeTrailingPathDelimiter(ExtractFilePath(p));
  if (!parent.empty() && parent != p) {
    try {
      ForceDirectories(parent);
    } catch (const EInOutError&) {
      throw EInOutError("Cannot create " + Quoted(p));
    }
  }
  // EEXIST is accepted when the folder appeared meanwhile, but not when a file holds the name.
  if (::mkdir(p.c_str(), 0777) != 0 && !(errno == EEXIST && DirectoryExists(p)))
    throw EInOutError("Cannot create " + Quoted(p));
}

bool MatchesMask(std::string_view name, std::string_view mask) {
  size_t start = 0;
  while (true) {
    size_t p = mask.find(';', start);
    // Each ';'-separated item is trimmed. "*.*" matches any name, even one without a dot; an empty
    // item matches only when the whole mask is empty.
    std::string one = Trim(mask.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
    if (one.empty() || one == "*.*") {
      if (one == "*.*" || mask.empty()) return true;
    } else if (MatchOne(name, one)) {
      return true;
    }
    if (p == std::string_view::npos) return false;
    start = p + 1;
  }
}

namespace {
std::vector<std::string> ListEntries(const std::string& folder, bool wantDirs, std::string_view mask) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) Fail("Cannot list folder", folder, errno);
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string full = JoinPath(folder, name);
    bool isDir = DirectoryExists(full);
    // Files must be regular and folders must be folders, following symbolic links; a folder
    // listing ignores the mask. Names are sorted bytewise.
    if (wantDirs ? !isDir : (isDir || !FileExists(full))) continue;
    if (!wantDirs && !MatchesMask(name, mask)) continue;
    names.push_back(std::move(name));
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}
}  // namespace

std::vector<std::string> ListFiles(const std::string& folder, std::string_view mask) {
  return ListEntries(folder, false, mask);
}

std::vector<std::string> ListFolders(const std::string& folder) { return ListEntries(folder, true, ""); }

std::string ReadFileBytes(const std::string& path) {
  Fd in;
  in.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in.fd < 0) throw EFOpenError("Cannot open file " + Quoted(path) + ". " + ErrnoText(errno));
  std::string data;
  struct stat st;
  if (::fstat(in.fd, &st) == 0 && st.st_size > 0) data.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  while (true) {
    ssize_t n = ::read(in.fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("Cannot read file", path, errno);
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  return data;
}

void WriteFileBytes(const std::string& path, std::string_view bytes, unsigned mode, bool ownerOnly) {
  struct stat st;
  // An existing file keeps its permissions and a new one gets mode; ownerOnly then strips the
  // group and other bits.
  unsigned keepMode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : mode;
  if (ownerOnly) keepMode &= 0700;
  std::string tmp = TempNameBeside(path);
  {
    Fd out;
    // Created as 0600 and set with fchmod afterwards, so the umask does not alter the final mode
    // and others get no access during the write.
    out.fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out.fd < 0) throw EFOpenError("Cannot create file " + Quoted(path) + ". " + ErrnoText(errno));
    try {
      WriteAll(out.fd, bytes, path);
      if (::fchmod(out.fd, keepMode) != 0) Fail("Cannot write file", path, errno);
    } catch (...) {
      ::unlink(tmp.c_str());
      throw;
    }
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    Fail("Cannot write file", path, err);
  }
}

void AppendFileBytes(const std::string& path, std::string_view bytes) {
  Fd out;
  // O_APPEND puts each write at the current end even after other writers; a new file gets 0644
  // less the umask.
  out.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (out.fd < 0) throw EFOpenError("Cannot open file " + Quoted(path) + ". " + ErrnoText(errno));
  WriteAll(out.fd, bytes, path);
}

std::string ExtractFileName(std::string_view path) {
  size_t i = path.size();
  while (i > 0 && !IsSep(path[i - 1])) --i;
  return std::string(path.substr(i));
}

std::string ExtractFilePath(std::string_view path) {
  size_t i = path.size();
  while (i > 0 && !IsSep(path[i - 1])) --i;
  return std::string(path.substr(0, i));
}

std::string ExtractFileExt(std::string_view path) {
  std::string name = ExtractFileName(path);
  // The extension keeps its dot and comes from the name alone, so "a.b/c" has none and ".bashrc"
  // gives ".bashrc".
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
  std::string folder = ExtractFilePath(path);
  std::string name = ExtractFileName(path);
  size_t dot = name.rfind('.');
  // Only the last extension is replaced: "archive.tar.gz" with ".zip" gives "archive.tar.zip". A
  // name without a dot simply gets ext appended.
  if (dot != std::string::npos) name.resize(dot);
  return folder + name + std::string(ext);
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
  std::string r(path);
  if (r.empty() || !IsSep(r.back())) r += '/';
  return r;
}

std::string ExcludeTrailingPathDelimiter(std::string_view path) {
  std::string r(path);
  while (r.size() > 1 && IsSep(r.back())) r.pop_back();
  return r;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  return IncludeTrailingPathDelimiter(folder) + std::string(name);
}

std::string CurrentDirectory() {
  char buf[PATH_MAX];
  // Answers "." when the working folder cannot be read, for example when it was removed.
  if (!::getcwd(buf, sizeof buf)) return ".";
  return buf;
}

std::string ExpandFileName(std::string_view path) {
  std::string p(path);
  if (p.empty()) return CurrentDirectory();
  // Folds by text alone, without following links: "/a/b/../c/./d" becomes "/a/c/d", and ".." above
  // the root is dropped, so "/.." gives "/".
  if (p[0] != '/') p = JoinPath(CurrentDirectory(), p);
  // Fold "." and ".." lexically.
  std::vector<std::string> parts;
  size_t start = 1;
  while (start <= p.size()) {
    size_t e = p.find('/', start);
    if (e == std::string::npos) e = p.size();
    std::string seg = p.substr(start, e - start);
    if (seg == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!seg.empty() && seg != ".") {
      parts.push_back(seg);
    }
    start = e + 1;
  }
  std::string r;
  for (auto& s : parts) r += "/" + s;
  return r.empty() ? "/" : r;
}

std::string TempFolder() {
  const char* t = std::getenv("TMPDIR");
  return IncludeTrailingPathDelimiter(t && *t ? t : "/tmp");
}

std::string RealPath(std::string_view path) {
  std::string full = ExpandFileName(path);
  // Resolve the longest existing prefix, then add the rest unchanged.
  std::string head = full, tail;
  while (!head.empty() && head != "/") {
    char buf[PATH_MAX];
    if (::realpath(head.c_str(), buf)) {
      std::string real = buf;
      if (tail.empty()) return real;
      return real == "/" ? "/" + tail : real + "/" + tail;
    }
    size_t slash = head.rfind('/');
    std::string name = head.substr(slash + 1);
    tail = tail.empty() ? name : name + "/" + tail;
    head = slash == 0 ? "/" : head.substr(0, slash);
  }
  // When no prefix above the root resolves, the expanded path comes back unchanged.
  return tail.empty() ? std::string("/") : "/" + tail;
}

bool SameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  struct stat sa, sb;
  // Two existing paths are the same when device and inode agree, which also catches hard links;
  // otherwise the resolved paths are compared as text.
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return RealPath(a) == RealPath(b);
}

}  // namespace tabulon
