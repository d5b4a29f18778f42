#pragma once
#include <string>
#include <vector>

#include "platform/desktop_services.h"

namespace nrv::ui {

// The desktop services of the window, with Qt and the freedesktop.org
// interfaces: Qt's folder dialog, QDesktopServices for opening, the file
// manager's org.freedesktop.FileManager1 D-Bus interface for showing an item
// or its properties (the item's folder is opened when no file manager
// answers), our own "Open with" dialog, and trash:/// for the trash.
class TQtDesktopServices : public platform::IDesktopServices {
 public:
  bool SelectDirectories(const std::string& title, const std::string& initial_dir,
                         std::vector<std::string>& folders, bool multi_select) override;
  bool OpenFile(const std::string& path) override;
  bool OpenFileWith(const std::string& path) override;
  bool OpenDocument(const std::string& url) override;
  bool OpenFolder(const std::string& path) override;
  bool ShowItem(const std::string& path) override;
  bool ShowItemProperties(const std::string& path) override;
  bool ShowTrash() override;
  // A warning in the program's message dialog.
  bool ShowRefusal(const std::string& text) override;
};

// Installs TQtDesktopServices for the core's shell operations; call once at start-up.
void InstallDesktopServices();

// While one lives, the folder picker carries this title (an English text,
// translated when the picker opens) instead of the scanner's own: the window
// knows which list the picked folders go to, the scanner does not.
class TPickerTitle {
 public:
  explicit TPickerTitle(std::string english);
  ~TPickerTitle();
  TPickerTitle(const TPickerTitle&) = delete;
  TPickerTitle& operator=(const TPickerTitle&) = delete;

 private:
  std::string previous_;
};

}  // namespace nrv::ui
