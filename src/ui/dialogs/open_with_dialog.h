#pragma once
#include <QDialog>
#include <string>
#include <vector>

#include "ui/desktop_entries.h"

class QListWidget;
class QPushButton;

namespace nrv::ui {

// "Open with ...": lists the applications that declare the file's type and
// starts the chosen one with the file. Nothing is remembered for next time.
class TOpenWithDialog : public QDialog {
  Q_OBJECT
 public:
  TOpenWithDialog(QWidget* parent, const std::string& path, std::vector<TDesktopApp> apps);

  // Shows the dialog for `path` with the applications of the XDG data folders;
  // true when an application was started.
  static bool Run(const std::string& path);

  QListWidget* List() const { return lbApplications; }
  // Starts the application of the current row with the file; false (logged)
  // when it could not be started.
  bool StartChosen();

 private:
  std::string path_;
  std::vector<TDesktopApp> apps_;
  QListWidget* lbApplications;
  QPushButton* btnOpen;
};

}  // namespace nrv::ui
