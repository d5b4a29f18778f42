#pragma once
#include <QWidget>
#include <string>
#include <vector>

#include "engine/scan_records.h"

class QLabel;
class QListWidget;

namespace nrv::ui {

// The page of step 1: where the scan is set up. For now it only shows the
// folders the next scan will walk: the folders given on the command line and
// the stored include folders of the SHA-256 mode (mode 0). The folder areas,
// the mode button, masks and size limits take this page's place later; the
// window already talks to it through the operations they will need.
class TStep1Page : public QWidget {
  Q_OBJECT
 public:
  explicit TStep1Page(QWidget* parent = nullptr);

  // Fills the page from the settings of the current mode (and the command
  // line's folders, which are handed out once).
  void LoadModeSettings();
  // Writes the page's inputs into the settings of the current mode. Nothing to
  // write yet: the page has no inputs.
  void SaveModeSettings();
  // The configuration of the next scan.
  TScanConfig ScanSettings() const;
  // Checks before a scan; each shows its message and answers false when the
  // input is wrong.
  bool ValidateSizeFilter();
  bool ValidateFolderLists();

  const std::vector<std::string>& IncludeFolders() const { return include_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void RetranslateUi();

  std::vector<std::string> include_;
  std::vector<std::string> exclude_;
  std::vector<std::string> external_;
  QLabel* lbIncludeTitle;
  QListWidget* lbInclude;
  QLabel* lbPromptInclude;
};

}  // namespace nrv::ui
