/*
 * Finds Maildir stores in the usual places, and says why a picked directory cannot be added as a
 * mail folder. Both rest on HoldsMail, a depth-limited search that stops at the first Maildir
 * folder it meets. KnownMailStores takes candidates from $MAILDIR and $HOME, brings each to folder
 * form with FolderPath, and drops repeats before testing them.
 */
#include "scanners/mail/mail_locations.h"

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "scanners/mail/maildir_layout.h"

namespace nrv::maildir {

namespace {

// A Maildir folder, or a directory with one at most `depth` levels below.
bool HoldsMail(const std::string& dir, int depth) {
  if (IsMaildirFolder(dir)) return true;
  if (depth == 0) return false;
  // closedir runs when d leaves scope, including the early return from inside the loop.
  std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.c_str()), closedir);
  if (!d) return false;
  while (dirent* e = readdir(d.get())) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    // sub keeps a trailing "/", so the recursive call joins names onto a folder path just as
    // callers pass one.
    const std::string sub = dir + std::string(name) + "/";
    // With depth 2, the directory, its children and its grandchildren are checked, e.g.
    // ~/.mail/account/Inbox.
    if (IsDirectory(sub) && HoldsMail(sub, depth - 1)) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> KnownMailStores() {
  std::vector<std::string> places;
  if (const char* maildir = std::getenv("MAILDIR"); maildir && *maildir) places.push_back(maildir);
  if (const char* home = std::getenv("HOME"); home && *home) {
    const std::string h = FolderPath(home);
    for (const char* p :
         {"Maildir", ".mail", ".local/share/evolution/mail/local", ".local/share/local-mail"}) {
      places.push_back(h + p);
    }
  }
  std::vector<std::string> stores;
  for (const auto& p : places) {
    const std::string folder = FolderPath(p);
    // Compared after FolderPath, so a $MAILDIR that equals ~/Maildir is listed once, at its first
    // place.
    if (std::find(stores.begin(), stores.end(), folder) != stores.end()) continue;
    if (IsDirectory(folder) && HoldsMail(folder, 2)) stores.push_back(folder);
  }
  return stores;
}

std::string MailFolderProblem(const std::string& directory, bool folder_only) {
  const std::string folder = FolderPath(directory);
  if (!IsDirectory(folder)) return "The folder does not exist.";
  if (folder_only && !IsMaildirFolder(folder)) {
    return "This is not a mail folder: it has no cur, new and tmp folders.";
  }
  // Reached when folder_only is false or the folder already passed; a Maildir folder passes
  // HoldsMail at once.
  if (!HoldsMail(folder, 2)) {
    return "This is not a mail folder: it has no cur, new and tmp folders, and no mail folders "
           "inside it.";
  }
  return {};
}

}  // namespace nrv::maildir
