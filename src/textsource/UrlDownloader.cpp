/*
 * Downloads a URL into a file with libcurl, which is loaded with dlopen on the first call of
 * Curl() and kept, loaded or failed, for the rest of the process. DownloadUrlToFile streams the
 * body into a ".part" file beside the target through WriteBody and reports progress or
 * cancellation through TransferInfo. The part file is moved onto the target name only once the
 * transfer, the HTTP status and the closing of the file have all succeeded, and any failure
 * deletes it. UrlForDisplay hides the password in a URL before the URL appears in messages.
 */
#include "textsource/UrlDownloader.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "platform/Errors.h"
#include "platform/FileUtil.h"

namespace tabulon {

namespace {

// libcurl is loaded when the first download starts: linked into the program, it
// and its TLS and protocol libraries were loaded by every run, downloads or not,
// and cost about a third of a command-line run's start.
struct TCurlApi {
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  // Stays empty when every function resolved; otherwise each call of Curl() throws it.
  std::string failure;  // why it could not be loaded
};

template <typename F>
bool Resolve(void* lib, const char* name, F& fn) {
  // decltype on curl's own declarations gives the exact pointer type, so calls through it use the
  // library's signatures.
  fn = reinterpret_cast<F>(::dlsym(lib, name));
  return fn != nullptr;
}

const TCurlApi& Curl() {
  // A function-local static is initialised once even with several threads, so dlopen and
  // curl_global_init run at most once. A failure is stored rather than thrown here, so every later
  // call reports the same reason.
  static const TCurlApi api = [] {
    TCurlApi a;
    void* lib = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      const char* why = ::dlerror();
      a.failure = std::string("Cannot download: the curl library (libcurl.so.4) cannot be loaded") +
                  (why ? std::string(": ") + why : std::string());
      return a;
    }
    if (!(Resolve(lib, "curl_global_init", a.global_init) && Resolve(lib, "curl_easy_init", a.easy_init) &&
          Resolve(lib, "curl_easy_setopt", a.easy_setopt) && Resolve(lib, "curl_easy_perform", a.easy_perform) &&
          Resolve(lib, "curl_easy_getinfo", a.easy_getinfo) && Resolve(lib, "curl_easy_cleanup", a.easy_cleanup) &&
          Resolve(lib, "curl_easy_strerror", a.easy_strerror))) {
      a.failure = "Cannot download: the curl library (libcurl.so.4) lacks a function this program uses";
      return a;
    }
    // Runs before any easy handle is created, as libcurl requires.
    a.global_init(CURL_GLOBAL_DEFAULT);
    return a;
  }();
  if (!api.failure.empty()) throw EError(api.failure);
  return api;
}

struct Sink {
  FILE* file = nullptr;
  bool failed = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  size_t n = size * count;
  if (std::fwrite(data, 1, n, sink->file) != n) {
    sink->failed = true;
    // The failed flag lets the caller report the file write instead of curl's generic write error.
    return 0;  // makes the transfer stop with a write error
  }
  return n;
}

}  // namespace

std::string UrlForDisplay(const std::string& url) {
  size_t scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  size_t start = scheme + 3;
  size_t end = url.find_first_of("/?#", start);
  if (end == std::string::npos) end = url.size();
  // The last '@' before the end of the host part is searched for, so an '@' in the path or query
  // is not mistaken for credentials.
  size_t at = url.rfind('@', end);
  if (at == std::string::npos || at < start) return url;
  size_t colon = url.find(':', start);
  if (colon == std::string::npos || colon > at) return url;
  return url.substr(0, colon + 1) + "***" + url.substr(at);
}

namespace {

struct TProgressHook {
  const TDownloadOptions* Options;
  bool Cancelled = false;
};

int TransferInfo(void* data, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto* hook = static_cast<TProgressHook*>(data);
  if (hook->Options->Progress && !hook->Options->Progress(static_cast<int64_t>(now), static_cast<int64_t>(total))) {
    hook->Cancelled = true;
    // A nonzero return aborts the transfer; Cancelled makes the caller report a cancellation
    // rather than curl's abort error.
    return 1;
  }
  return 0;
}

}  // namespace

void DownloadUrlToFile(const std::string& url, const std::string& fileName, const TDownloadOptions& options) {
  const TCurlApi& api = Curl();
  // The body goes to a side file, so the target is only ever replaced by a complete download.
  std::string tmp = fileName + ".part";
  Sink sink;
  sink.file = std::fopen(tmp.c_str(), "wb");
  if (!sink.file) throw EError("Cannot create file \"" + tmp + "\". " + ErrnoText(errno));

  CURL* curl = api.easy_init();
  if (!curl) {
    std::fclose(sink.file);
    ::unlink(tmp.c_str());
    throw EError("Cannot start the download");
  }
  char errorText[CURL_ERROR_SIZE] = {0};
  api.easy_setopt(curl, CURLOPT_URL, url.c_str());
  api.easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  api.easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
  api.easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  api.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  api.easy_setopt(curl, CURLOPT_MAXREDIRS, options.MaxRedirects);
  api.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, options.ConnectTimeoutSeconds);
  api.easy_setopt(curl, CURLOPT_TIMEOUT, options.TotalTimeoutSeconds);
  // With a limit of 1 byte per second, a transfer that moves nothing for StallSeconds times out
  // with a "too slow" message, which is reworded further down.
  api.easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  api.easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, options.StallSeconds);
  api.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // HTTP errors do not stop curl here; the response code is read after the transfer and turned
  // into the message for 400 and above.
  api.easy_setopt(curl, CURLOPT_FAILONERROR, 0L);
  // Only web protocols: a session's URL must not reach local files or other services.
  api.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  api.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  api.easy_setopt(curl, CURLOPT_USERAGENT, "Tabulon");
  TProgressHook hook{&options};
  if (options.Progress) {
    api.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, TransferInfo);
    api.easy_setopt(curl, CURLOPT_XFERINFODATA, &hook);
    api.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  }

  CURLcode rc = api.easy_perform(curl);
  long status = 0;
  // Stays 0 when no response arrived.
  api.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  api.easy_cleanup(curl);
  // The file is closed before the checks because buffered data may fail to write only at close.
  bool closeFailed = std::fclose(sink.file) != 0;

  std::string failure;
  std::string shown = UrlForDisplay(url);
  // Cancellation is checked first, then curl's error, then the HTTP status, then write failures,
  // so the first matching cause names the failure.
  if (hook.Cancelled) {
    failure = "Download cancelled";
  } else if (rc != CURLE_OK) {
    std::string text = errorText[0] ? errorText : api.easy_strerror(rc);
    if (rc == CURLE_OPERATION_TIMEDOUT && text.find("too slow") != std::string::npos)
      text = "the transfer stalled: no data for " + std::to_string(options.StallSeconds) + " seconds";
    failure = text + " (" + shown + ")";
  } else if (status >= 400)
    failure = "HTTP error " + std::to_string(status) + " for " + shown;
  else if (closeFailed || sink.failed)
    failure = "Cannot write file \"" + tmp + "\"";
  if (!failure.empty()) {
    ::unlink(tmp.c_str());
    throw EError(failure);
  }
  try {
    // If the move fails, the part file is deleted before the error is rethrown.
    MoveFileTo(tmp, fileName, true);
  } catch (...) {
    ::unlink(tmp.c_str());
    throw;
  }
}

}  // namespace tabulon
