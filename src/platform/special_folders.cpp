/*
 * Locates the user's standard folders and builds the default list of folders a scan skips. Each
 * user-folder getter asks XdgUserDir for the user-dirs entry and falls back to the home folder, or
 * to a folder of the usual name inside it. FolderExists is the shared existence test for
 * candidates, for the application folders in the ignore list and for folders the user picks.
 */
#include "platform/special_folders.h"

#include <sys/stat.h>

#include <utility>

#include "platform/folder_classes.h"
#include "platform/path_forms.h"
#include "platform/xdg_paths.h"

namespace nrv::platform {

namespace {

bool FolderExists(const std::string& path) {
  // stat follows symbolic links, so a link to a folder counts as a folder; an empty path is
  // rejected before any stat call.
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string UserDirOrHome(const char* name) {
  std::string dir = XdgUserDir(name);
  return dir.empty() ? IncludeTrailingSeparator(HomeDir()) : dir;
}

}  // namespace

std::string GetDocumentsPath() {
  return UserDirOrHome("DOCUMENTS");
}
std::string GetVideosPath() {
  return UserDirOrHome("VIDEOS");
}
std::string GetMusicPath() {
  return UserDirOrHome("MUSIC");
}
std::string GetPicturesPath() {
  return UserDirOrHome("PICTURES");
}

std::string GetExistingUserFolder(const std::string& xdg_name) {
  static const std::pair<const char*, const char*> kUsualNames[] = {{"DOCUMENTS", "Documents"},
                                                                    {"VIDEOS", "Videos"},
                                                                    {"MUSIC", "Music"},
                                                                    {"PICTURES", "Pictures"}};
  const std::string home = IncludeTrailingSeparator(HomeDir());
  std::string dir = XdgUserDir(xdg_name);
  if (dir.empty()) {
    for (const auto& [name, usual] : kUsualNames) {
      // Only the four listed names have a fallback: with home "/home/u/" and no user-dirs entry,
      // "MUSIC" gives "/home/u/Music/", while any other name keeps dir empty and ends as "".
      if (xdg_name == name) dir = home + usual + "/";
    }
  }
  // The text must equal home exactly, trailing "/" included, for this test to reject a user-dirs
  // entry that names the home folder.
  if (dir.empty() || dir == home || !FolderExists(dir)) return {};
  return dir;
}

std::string GetDesktopPath() {
  std::string dir = XdgUserDir("DESKTOP");
  return dir.empty() ? IncludeTrailingSeparator(HomeDir()) + "Desktop/" : dir;
}

std::vector<std::string> GetSystemExcludeFolders() {
  std::vector<std::string> list = {"/proc/", "/sys/", "/dev/", "/run/", "/boot/"};
  for (const auto& folder : AppFolders()) {
    if (FolderExists(folder)) list.push_back(folder);
  }
  // A mask rather than a folder, and it is added after the existence checks, so it is kept whether
  // or not any such folder exists.
  list.emplace_back("*/lost+found");
  return list;
}

std::vector<std::string> ExpandSpecialFolder(const std::string& name) {
  if (name.empty()) return {};
  // No folder stands for the drives on Linux: the desktop is a folder like any
  // other, and adding it must scan only what it holds.
  const std::string folder = IncludeTrailingSeparator(name);
  // A trailing "/" is added first, so "/data" comes back as "/data/" when it is a folder; a file
  // or a missing path gives an empty list.
  if (FolderExists(folder)) return {folder};
  return {};
}

}  // namespace nrv::platform
