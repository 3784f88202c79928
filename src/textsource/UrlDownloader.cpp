#include "textsource/UrlDownloader.h"

#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "platform/Errors.h"
#include "platform/FileUtil.h"

namespace tabulon {

namespace {

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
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
    return 1;
  }
  return 0;
}

}  // namespace

void DownloadUrlToFile(const std::string& url, const std::string& fileName, const TDownloadOptions& options) {
  GlobalInit();
  std::string tmp = fileName + ".part";
  Sink sink;
  sink.file = std::fopen(tmp.c_str(), "wb");
  if (!sink.file) throw EError("Cannot create file \"" + tmp + "\". " + ErrnoText(errno));

  CURL* curl = curl_easy_init();
  if (!curl) {
    std::fclose(sink.file);
    ::unlink(tmp.c_str());
    throw EError("Cannot start the download");
  }
  char errorText[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, options.MaxRedirects);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, options.ConnectTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, options.TotalTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, options.StallSeconds);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 0L);
  // Only web protocols: a session's URL must not reach local files or other services.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "Tabulon");
  TProgressHook hook{&options};
  if (options.Progress) {
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, TransferInfo);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &hook);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  }

  CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  bool closeFailed = std::fclose(sink.file) != 0;

  std::string failure;
  std::string shown = UrlForDisplay(url);
  if (hook.Cancelled) {
    failure = "Download cancelled";
  } else if (rc != CURLE_OK) {
    std::string text = errorText[0] ? errorText : curl_easy_strerror(rc);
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
    MoveFileTo(tmp, fileName, true);
  } catch (...) {
    ::unlink(tmp.c_str());
    throw;
  }
}

}  // namespace tabulon
