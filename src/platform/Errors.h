// Exceptions of the platform layer. Every failure of the system is an exception
// carrying an English message; these are the kinds callers may want to tell apart.
#pragma once

#include <stdexcept>
#include <string>

namespace tabulon {

// Base of every failure raised by the system itself.
class EError : public std::runtime_error {
 public:
  explicit EError(const std::string& message) : std::runtime_error(message) {}
};

// The silent cancellation: raised to end an operation without any report.
// Handlers that show or log errors let it pass without a word.
class EAbort : public EError {
 public:
  EAbort() : EError("Operation aborted") {}
};

// A file or folder operation failed; the message names the path and the cause.
class EInOutError : public EError {
 public:
  explicit EInOutError(const std::string& message) : EError(message) {}
};

// The session is sound but its source could not be read or fetched while the
// session was loaded (missing, a device, a wrong encoding, a failed download):
// the item was tried and failed, which is not the same as a session that could
// not start.
class ESourceError : public EError {
 public:
  explicit ESourceError(const std::string& message) : EError(message) {}
};

// A file could not be opened.
class EFOpenError : public EInOutError {
 public:
  explicit EFOpenError(const std::string& message) : EInOutError(message) {}
};

// Text of the current errno, for messages ("No such file or directory").
std::string ErrnoText(int err);

}  // namespace tabulon
