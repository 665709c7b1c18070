#pragma once

#include <string>

namespace ferrox {

/// The stand-in for the roaming application-data folder: ${XDG_CONFIG_HOME:-$HOME/.config}
/// (a relative XDG_CONFIG_HOME is ignored, as the XDG rules say), without a trailing "/".
std::string AppDataRoot();

/// The user's documents folder: XDG_DOCUMENTS_DIR from the environment, else from
/// AppDataRoot()/user-dirs.dirs (XDG_DOCUMENTS_DIR="$HOME/..."), else $HOME/Documents.
/// Without a trailing "/".
std::string DocumentsFolder();

/// AppDataRoot() + "/" + name + "/", created when missing. Throws ferrox::Error
/// "Cannot create \"<path>\"" when it cannot be created.
std::string GetAppDataFolder(const std::string& name);

/// DocumentsFolder() + "/" + name + "/", created when missing; the same error as above.
std::string GetDocumentsSubFolder(const std::string& name);

/// Creates a folder and its missing parents. Throws ferrox::Error "Cannot create \"<path>\""
/// when that fails or something other than a folder stands in the way.
void ForceDirectories(const std::string& path);

}  // namespace ferrox
