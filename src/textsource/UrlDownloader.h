// Downloading a source file given by URL before a run (HTTP and HTTPS).
// The body goes to a temporary file beside the target, which replaces the target
// only when the transfer completed; a failed, stalled or partial download never
// leaves a file in the target's place, nor the temporary file. Redirects are
// followed (at most 10).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tabulon {

struct TDownloadOptions {
  long ConnectTimeoutSeconds = 30;
  long TotalTimeoutSeconds = 1800;
  // No byte received for this long (also while waiting for the answer) fails the
  // transfer, so a server that stops sending cannot hold a scheduled run for ever.
  long StallSeconds = 30;
  long MaxRedirects = 10;
  // Called from the transfer every so often with the bytes received and the total
  // (0 while unknown); answering false cancels the download, which then fails with
  // "Download cancelled" and leaves no file. Runs on the downloading thread.
  std::function<bool(int64_t received, int64_t total)> Progress;
};

// Raises EError with the transfer's message on failure: an unreachable host, a
// timeout, an HTTP status of 400 or more ("HTTP error 404 for <url>"), a target
// that cannot be written, a transfer that stalled. Messages name the URL with any
// password in it hidden.
void DownloadUrlToFile(const std::string& url, const std::string& fileName, const TDownloadOptions& options = {});

// The URL as it may be shown or logged: a password in its user part becomes "***".
std::string UrlForDisplay(const std::string& url);

}  // namespace tabulon
