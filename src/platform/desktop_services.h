#pragma once
#include <memory>
#include <string>
#include <vector>

namespace nrv::platform {

// What only a desktop can do: let the user pick folders, open files and web
// addresses with the programs the desktop associates with them, and show files
// in the desktop's file manager. The core declares it and never implements it;
// the window installs its implementation at start-up. The command line installs
// none: every operation below then does nothing and answers false (or no folder).
//
// Paths are byte strings as the file system gives them. Called on the thread
// that runs the windows.
class IDesktopServices {
 public:
  virtual ~IDesktopServices() = default;

  // Lets the user choose folders, starting in `initial_dir`. True with the
  // chosen paths in `folders` when the user confirmed; false with `folders`
  // empty when the user cancelled or no picker could be shown.
  virtual bool SelectDirectories(const std::string& title, const std::string& initial_dir,
                                 std::vector<std::string>& folders, bool multi_select) = 0;
  // Opens the file with the program the desktop associates with its type;
  // false when no program took it.
  virtual bool OpenFile(const std::string& path) = 0;
  // Lets the user choose the program that opens the file.
  virtual bool OpenFileWith(const std::string& path) = 0;
  // Opens a file or a web address with the desktop's default handler.
  virtual bool OpenDocument(const std::string& url) = 0;
  // Opens a folder in the file manager.
  virtual bool OpenFolder(const std::string& path) = 0;
  // Shows the file manager with the entry (a file or a folder) selected.
  virtual bool ShowItem(const std::string& path) = 0;
  // Shows the file manager's properties of the entry.
  virtual bool ShowItemProperties(const std::string& path) = 0;
  // Opens the user's trash.
  virtual bool ShowTrash() = 0;
  // Tells the user why something they asked for was not done (a picked folder
  // that a scan mode cannot take, for one); `text` is translated already. A
  // desktop that has no message window of its own keeps this default, which
  // shows nothing (callers log what they refuse).
  virtual bool ShowRefusal(const std::string& text) {
    (void)text;
    return false;
  }
};

// Installs the desktop's services (none: removes them). Call before the first
// window opens; later calls are for tests.
void SetDesktopServices(std::shared_ptr<IDesktopServices> services);
// The installed services, or none.
std::shared_ptr<IDesktopServices> GetDesktopServices();

// The shell operations the scanners and windows call. Each does nothing and
// answers false when no desktop services are installed.
bool SelectDirectories(const std::string& title, const std::string& initial_dir,
                       std::vector<std::string>& folders, bool multi_select);
// For a non-empty path: opens it; when no program takes it, lets the user choose one.
bool OpenFile(const std::string& path);
bool OpenFileWith(const std::string& path);
bool OpenDocument(const std::string& url);
bool OpenFolder(const std::string& path);
// For an existing file or folder: the file manager shows it selected. Nothing
// for a path that does not exist.
bool ShowFileInFolder(const std::string& path);
// For an existing file or folder: its properties in the file manager.
bool ShowFileProperties(const std::string& path);
bool ShowRecycleBin();
// For a non-empty text: shows it to the user.
bool ShowRefusal(const std::string& text);

}  // namespace nrv::platform
