// Texts of URIs (scheme://user:password@host/...), for showing them.
#pragma once

#include <string>

namespace tabulon {

// The URI with its password (between "user:" and the "@" that ends the user
// part) replaced by "***"; unchanged when it holds none.
std::string UriWithoutPassword(const std::string& uri);

}  // namespace tabulon
