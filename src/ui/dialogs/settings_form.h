#pragma once
#include <QDialog>
#include <string>
#include <vector>

#include "services/settings_types.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QWidget;

namespace nrv::ui {

class TIgnoreListTab;

// The program-wide preferences in six tabs. The controls are written into the
// live settings only on OK; "Restore Defaults" resets the live settings at
// once, and every close but OK puts back what was there when the dialog
// opened. The settings file is written later, when the program ends.
class TnrvSettingsForm : public QDialog {
  Q_OBJECT
 public:
  explicit TnrvSettingsForm(QWidget* parent = nullptr);

  // Shows the dialog modally and keeps or discards the changes.
  static void ShowSettings();

  // Sets every control from the live settings.
  void Fill();
  // Writes every control into the live settings and restarts the log with
  // its new options.
  void Store();

  QTabWidget* Pages;
  QPushButton* btnRestoreDefaults;
  QPushButton* btnOK;
  QPushButton* btnCancel;

  // General
  QComboBox* cbLanguage;
  QCheckBox* chkAutoSaveResults;
  QLineEdit* edSaveRes;
  QPushButton* btnSaveResBrowse;
  // Scan settings
  QCheckBox* chkRemoveEmptyFolders;
  QCheckBox* chkRemoveEmptyFiles;
  // Music scan
  QWidget* tabMusic;
  QRadioButton* rbFingerprint;
  QRadioButton* rbMusicTags;
  QSlider* trkSensitivity;
  QLabel* lbSensitivityValue;
  // Email scan
  QWidget* tabEmail;
  // Logging
  QSlider* trkLogLevel;
  QLineEdit* edLogDir;
  QPushButton* btnLogDirBrowse;
  QPushButton* btnOpenLogs;
  QCheckBox* chkAutoDelete;
  QSpinBox* DaysSpin;
  // Ignore list
  TIgnoreListTab* IgnoreList;

 private:
  struct TBoolBinding {
    QCheckBox* check;
    bool TSettings::*field;
  };

  QWidget* MakeGeneralTab();
  QWidget* MakeScanTab();
  QWidget* MakeMusicTab();
  QWidget* MakeEmailTab();
  QWidget* MakeLoggingTab();
  QCheckBox* AddCheck(QWidget* parent, const char* name, const char* text, bool TSettings::*field);
  void ApplyFeatures();
  void UpdateMusicBlocks();
  void UpdateSaveResRow();
  void ShowFolder(QLineEdit* field, const std::string& folder);
  // Lets the user pick a folder for the field, creating it when it is missing.
  void Browse(QLineEdit* field, std::string& folder, const char* title);
  void RestoreDefaults();

  std::vector<TBoolBinding> bindings_;
  std::vector<QCheckBox*> music_tags_;
  std::vector<QCheckBox*> email_boxes_;
  QWidget* fingerprint_block_;
  QWidget* tags_block_;
  QLabel* lbFingerprintInfo_;
  QLabel* lbTagsInfo_;
  QLabel* lbSensitivity_;
  // The folders of the two folder fields as the file system spells them.
  std::string save_res_dir_;
  std::string log_dir_;
};

}  // namespace nrv::ui
