/*
 * Forwards each shell operation to the desktop services installed by SetDesktopServices, which are
 * kept in one function-local shared pointer. Every operation runs through Call, which answers
 * false when no services are installed and turns an exception from the desktop into a log entry
 * and false. Empty paths and texts are refused before any call, and the two show-entry operations
 * first need the entry to exist.
 */
#include "platform/desktop_services.h"

#include <sys/stat.h>

#include <exception>
#include <utility>

#include "services/app_log.h"

namespace nrv::platform {

namespace {

// Set once at start-up on the windows' thread and read there only.
std::shared_ptr<IDesktopServices>& Installed() {
  // Built on first use, so it exists whenever any function here is first called.
  static std::shared_ptr<IDesktopServices> services;
  return services;
}

bool EntryExists(const std::string& path) {
  struct stat st {};
  // lstat, not stat: a symbolic link counts as existing even when its target is gone.
  return !path.empty() && lstat(path.c_str(), &st) == 0;
}

// Runs one operation of the installed services; false without them. A failure
// the desktop reports by an exception is logged under `failure_text`.
template <class F>
bool Call(const std::string& failure_text, F&& f) {
  // A copy, so the services stay alive while f runs even if SetDesktopServices replaces them
  // meanwhile.
  auto services = Installed();
  if (!services) return false;
  try {
    return f(*services);
  } catch (const std::exception& e) {
    AppLog().WriteLogException(failure_text, e);
    return false;
  }
}

}  // namespace

void SetDesktopServices(std::shared_ptr<IDesktopServices> services) {
  Installed() = std::move(services);
}

std::shared_ptr<IDesktopServices> GetDesktopServices() {
  return Installed();
}

bool SelectDirectories(const std::string& title, const std::string& initial_dir,
                       std::vector<std::string>& folders, bool multi_select) {
  folders.clear();
  const bool ok = Call("Failed to select folders", [&](IDesktopServices& s) {
    return s.SelectDirectories(title, initial_dir, folders, multi_select);
  });
  // The desktop may have filled some folders before failing or throwing; a false answer must come
  // with none.
  if (!ok) folders.clear();
  return ok;
}

bool OpenFile(const std::string& path) {
  if (path.empty()) return false;
  // OpenFileWith runs only when OpenFile answers false; an exception from OpenFile skips it and is
  // logged.
  return Call("Failed to open file " + path,
              [&](IDesktopServices& s) { return s.OpenFile(path) || s.OpenFileWith(path); });
}

bool OpenFileWith(const std::string& path) {
  if (path.empty()) return false;
  return Call("Failed to open file " + path,
              [&](IDesktopServices& s) { return s.OpenFileWith(path); });
}

bool OpenDocument(const std::string& url) {
  if (url.empty()) return false;
  return Call("Failed to open " + url, [&](IDesktopServices& s) { return s.OpenDocument(url); });
}

bool OpenFolder(const std::string& path) {
  if (path.empty()) return false;
  return Call("Failed to open folder " + path,
              [&](IDesktopServices& s) { return s.OpenFolder(path); });
}

bool ShowFileInFolder(const std::string& path) {
  if (!EntryExists(path)) return false;
  return Call("Failed to show file in folder " + path,
              [&](IDesktopServices& s) { return s.ShowItem(path); });
}

bool ShowFileProperties(const std::string& path) {
  if (!EntryExists(path)) return false;
  return Call("Failed to show File Properties for " + path,
              [&](IDesktopServices& s) { return s.ShowItemProperties(path); });
}

bool ShowRecycleBin() {
  return Call("Failed to display trash", [](IDesktopServices& s) { return s.ShowTrash(); });
}

bool ShowRefusal(const std::string& text) {
  if (text.empty()) return false;
  return Call("Failed to show a message", [&](IDesktopServices& s) { return s.ShowRefusal(text); });
}

}  // namespace nrv::platform
