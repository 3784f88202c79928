#include "platform/Uri.h"

namespace tabulon {

std::string UriWithoutPassword(const std::string& uri) {
  const size_t scheme = uri.find("://");
  if (scheme == std::string::npos) return uri;
  const size_t start = scheme + 3;
  const size_t at = uri.find('@', start);
  const size_t colon = uri.find(':', start);
  const size_t slash = uri.find('/', start);
  // An "@" after the path (in a query value) ends no user part.
  if (at == std::string::npos || colon == std::string::npos || colon > at || (slash != std::string::npos && slash < at))
    return uri;
  return uri.substr(0, colon + 1) + "***" + uri.substr(at);
}

}  // namespace tabulon
