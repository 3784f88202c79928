// The per-user folders, from the XDG variables:
//   application data  $XDG_DATA_HOME   (default ~/.local/share)
//   documents         $XDG_DOCUMENTS_DIR, else the user-dirs file, else ~/Documents
//   configuration     $XDG_CONFIG_HOME (default ~/.config)
// Each answers a path ending in "/". The product folders are created on first use.
#pragma once

#include <string>

namespace tabulon {

std::string HomeFolder();
// The base folders, not created.
std::string UserDataBaseFolder();
std::string UserDocumentsBaseFolder();
std::string UserConfigBaseFolder();

// The documents folder + "Tabulon/", created when missing.
std::string DocumentsFolder();
// The configuration folder + "Tabulon/", created when missing (holds the per-user store).
std::string UserConfigFolder();

}  // namespace tabulon
