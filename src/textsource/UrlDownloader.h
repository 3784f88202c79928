// Downloading a source file given by URL before a run (HTTP and HTTPS).
// The body goes to a temporary file beside the target, which replaces the target
// only when the transfer completed; a failed or partial download never leaves a
// file in the target's place. Redirects are followed (at most 10).
#pragma once

#include <string>

namespace tabulon {

struct TDownloadOptions {
  long ConnectTimeoutSeconds = 30;
  long TotalTimeoutSeconds = 1800;
  long MaxRedirects = 10;
};

// Raises EError with the transfer's message on failure: an unreachable host, a
// timeout, an HTTP status of 400 or more ("HTTP error 404 for <url>"), a target
// that cannot be written.
void DownloadUrlToFile(const std::string& url, const std::string& fileName, const TDownloadOptions& options = {});

}  // namespace tabulon
