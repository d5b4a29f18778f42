#pragma once
#include <string>
#include <vector>

namespace nrv::platform {

// The user's standard folders from the XDG user-dirs configuration
// ($XDG_CONFIG_HOME/user-dirs.dirs), else the home folder; each ends with "/".
std::string GetDocumentsPath();
std::string GetVideosPath();
std::string GetMusicPath();
std::string GetPicturesPath();
// A standard user folder offered as a choice of its own ("DOCUMENTS",
// "VIDEOS", "MUSIC" or "PICTURES"): the XDG user folder, else the folder of
// the usual name in the home folder, with a trailing "/". Empty when it does not
// exist or is the home folder itself (where user-dirs points a folder the user
// turned off): offering the whole home as "Pictures" would mislead.
std::string GetExistingUserFolder(const std::string& xdg_name);
// The desktop folder, else ~/Desktop/.
std::string GetDesktopPath();

// The default ignore list: folders never scanned. Kernel and boot folders, the
// application folders that exist, and last the mask "*/lost+found".
std::vector<std::string> GetSystemExcludeFolders();

// What a folder chosen by the user stands for: an existing folder for itself
// (with trailing "/"), anything else for nothing. (No folder stands for all
// drives: the desktop is an ordinary folder.)
std::vector<std::string> ExpandSpecialFolder(const std::string& name);

}  // namespace nrv::platform
