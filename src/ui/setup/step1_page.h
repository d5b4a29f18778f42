#pragma once
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/folder.h"
#include "engine/scan_records.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace nrv::ui {

class TFolderArea;
class TFolderListBox;
class TScanModeButton;

// The page of step 1, where a scan is set up: the include and exclude folder
// areas, the file masks and the size limits, and the scan-mode button that the
// window puts into its header. The page always shows the current scan mode's
// setup: the window fills it from the settings when the mode changes
// (LoadModeSettings) and writes it back before (SaveModeSettings). Folder
// lists, masks and the scanner's data are kept per mode; the size limits are
// shared by all modes.
class TStep1Page : public QWidget {
  Q_OBJECT
 public:
  explicit TStep1Page(QWidget* parent = nullptr);

  // The scan-mode button; the window places it in its header.
  TScanModeButton* ScanModeButton() const { return btnScanMode; }
  // The texts and controls that depend on the current mode: prompts, labels,
  // the mode button, whether masks apply.
  void ApplyScanMode();
  // Fills the controls from the settings of the current mode (the command
  // line's folders, handed out once, take the include list's place) and hands
  // the engine the resulting configuration.
  void LoadModeSettings();
  // Writes the controls into the settings of the current mode (in memory; the
  // settings file is written when the window closes).
  void SaveModeSettings();
  // The configuration of the next scan.
  TScanConfig ScanSettings() const;
  // The size limits in bytes, -1 when off.
  int64_t MinFileSize() const;
  int64_t MaxFileSize() const;
  // The translated name of the current scan mode.
  QString ScanModeName() const;
  // Checks before a scan; each shows its message and answers false when the
  // input is wrong.
  bool ValidateSizeFilter();
  bool ValidateFolderLists();
  // The wizard's answer: its masks replace the include masks, its folders the
  // include list; the exclude masks and folders are emptied and the size
  // limits turned off, so that nothing left from before narrows its scan.
  void ApplyWizard(const std::string& masks, const std::vector<std::string>& folders);

  // The folder lists: each entry turned into a folder of the current scanner.
  std::vector<IFolderPtr> GetListFolders(const TFolderListBox* list) const;
  void SetListFolders(TFolderListBox* list, const std::vector<IFolderPtr>& folders);
  int AddFolderItem(TFolderListBox* list, const IFolderPtr& folder);
  void UpdateListPrompt(TFolderListBox* list);
  // Lets the user pick folders for the list with the scanner's folder picker.
  void AddFoldersWithPicker(TFolderListBox* list);
  // Adds dropped paths to the list (when the scanner takes drops and the data).
  void DropFolders(TFolderListBox* list, const std::vector<std::string>& paths);
  // Removes the list's selected entries.
  void RemoveSelected(TFolderListBox* list);
  // Empties the exclude list (`exclude`) or the include list after asking;
  // nothing is asked for a list without entries.
  void ClearList(bool exclude);

  // The list tools of the include area: import, load and save a scan profile.
  QToolButton* ImportIcon() const { return imgImportList; }
  QToolButton* LoadProfileIcon() const { return imgLoadProfile; }
  QToolButton* SaveProfileIcon() const { return imgSaveProfile; }
  TFolderListBox* IncludeList() const { return lbInclude; }
  TFolderListBox* ExcludeList() const { return lbExclude; }
  TFolderArea* IncludeArea() const { return rectInclude; }
  TFolderArea* ExcludeArea() const { return rectExclude; }
  // The controls of the file-types balloon hint.
  QPushButton* IncludeMasksButton() const { return bIncFileTypes; }
  QLineEdit* IncludeMasksEdit() const { return edIncFileTypes; }

 protected:
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* MakeFileTypesBlock();
  QWidget* MakeSizeBlock();
  QToolButton* MakeToolIcon(const char* name, const char* picture);
  void RetranslateUi();
  // Enables a limit's number box and unit list with its check box, and gives
  // the number box the matching look.
  void UpdateSizeControls();
  void SelectIncludeMasks();
  void SelectExcludeMasks();
  std::vector<IFolderPtr> FoldersOf(const std::vector<std::string>& paths) const;

  TScanModeButton* btnScanMode;
  TFolderArea* rectInclude;
  TFolderArea* rectExclude;
  TFolderListBox* lbInclude;
  TFolderListBox* lbExclude;
  QToolButton* imgImportList;
  QToolButton* imgClearList;
  QToolButton* imgLoadProfile;
  QToolButton* imgSaveProfile;
  QWidget* ltFileTypes;
  QLabel* lbSelectFTypes;
  QLabel* txtInclude;
  QLabel* txtExclude;
  QLineEdit* edIncFileTypes;
  QLineEdit* edExcFileTypes;
  QPushButton* bIncFileTypes;
  QPushButton* bExcFileTypes;
  QWidget* layMinMaxFSize;
  QLabel* lbSelectFSize;
  QCheckBox* chkMinSize;
  QCheckBox* chkMaxSize;
  QDoubleSpinBox* nbMinSize;
  QDoubleSpinBox* nbMaxSize;
  QComboBox* cbMinSize;
  QComboBox* cbMaxSize;
  Qt::KeyboardModifiers clear_modifiers_;
};

}  // namespace nrv::ui
