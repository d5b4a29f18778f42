/*
 * Builds the six-tab Settings dialog and moves values between it and the application settings.
 * Each check box with a TSettings field is recorded in bindings_, so Fill copies every bound field
 * into its box and Store copies it back in one loop; the music tag and email boxes are kept in the
 * order of their tables and matched by index. Scan-tab boxes carry a "feature" property, and
 * ApplyFeatures hides those the engine's current scanner lacks. ShowSettings keeps a copy of the
 * settings, calls Fill and runs the dialog; OK calls Store, which writes the settings and restarts
 * logging, while Cancel writes the copy back.
 */
#include "ui/dialogs/settings_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/scan_engine.h"
#include "platform/desktop_services.h"
#include "services/app_log.h"
#include "services/app_settings.h"
#include "services/language_controller.h"
#include "ui/dialogs/app_dialog.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/dialogs/modal_notify.h"  // ModalParent
#include "ui/dialogs/settings_ignore_list.h"
#include "ui/file_urls.h"
#include "ui/ui_text.h"

namespace nrv::ui {

namespace {

// Passed to IsAvaibableScanMode to decide whether the music and email tabs show.
constexpr int kMusicMode = 3;
constexpr int kEmailMode = 4;

// A check box of the scan settings tab: shown only while the current scan
// mode's scanner has the feature; without a field it is shown disabled.
struct TScanOption {
  const char* name;
  const char* text;
  // A member pointer into TSettings; null gives a disabled box that Fill and Store never touch.
  bool TSettings::*field;
  TScannerFeature feature;
  // An indented box is moved right by 24 pixels.
  bool indented = false;
};

using F = TScannerFeature;

// Left column first, then the right one. The texts name what the Linux scan
// really does (mount points, hard links, the trash, special files).
const TScanOption kScanOptions[] = {
    {"chkSkipSysAppFolders", "Skip system and application folders", &TSettings::FSkipSysAppFolders,
     F::sfSkipSysAppFolders},
    {"chkProtectSystemFiles", "Skip special files (devices, pipes, sockets)",
     &TSettings::FSkipSysFiles, F::sfSkipSysFiles},
    {"chkSkipTempFiles", "Skip temporary files and folders", &TSettings::FSkipTemporary,
     F::sfSkipTemporary},
    {"chkSkipZero", "Skip zero-size files", &TSettings::FSkipZeroSize, F::sfSkipZero},
    {"chkSkipCompressed", "Skip compressed files", &TSettings::FSkipCompressed,
     F::sfSkipCompressed},
    {"chkSkipNtfsJunction", "Skip other mounted file systems", &TSettings::FSkipJunctionPoints,
     F::sfSkipJunctionPoints},
    {"chkSkipNtfsHardLinks", "Skip hard links", &TSettings::FSkipHardLinks, F::sfSkipHardLinks},
    {"chkSkipSymbolicLinks", "Skip symbolic links", &TSettings::FSkipSymbolicLinks,
     F::sfSkipSymLinks},
    {"chkSkipRecycler", "Do NOT scan the trash", &TSettings::FSkipTrash, F::sfSkipRecycler},
    {"chkExcludeParentFolder", "Exclude parent folder", &TSettings::FExcludeContainer,
     F::sfExcludeContainer},
    {"chkIncludeFilename", "Include filename", &TSettings::FIncludeFileName, F::sfIncludeFileName},
    {"chkIncludeExtension", "Include extension", &TSettings::FIncludeExtension,
     F::sfIncludeExtension},
    {"chkIncludeFileSize", "Include file size", nullptr, F::sfIncludeFileSize},
    {"chkIncludeEXIF", "Include EXIF tags (JPEG files)", nullptr, F::sfIncludeEXIF},
    {"chkScanSubdirs", "Scan subdirectories", &TSettings::FScanSubdirectories, F::sfIncludeSubdirs},
    {"chkIncludeHidden", "Include hidden objects", &TSettings::FIncludeHidden, F::sfIncludeHidden},
    {"chkRemoveEmptyFolders", "Remove Empty Folders", &TSettings::FRemoveEmptyFolders,
     F::sfRemoveEmptyFolders},
    {"chkRemoveEmptyFiles", "Also Remove Empty Files", &TSettings::FRemoveEmptyFiles,
     F::sfRemoveEmptyFiles, true},
    {"chkShowDupInMediaLib", "Show duplicates in media libraries", nullptr,
     F::sfShowMediaLibraries},
    {"chkCacheFileInfo", "Cache file information", &TSettings::FCacheFileInfo, F::sfCacheFileInfo},
};
// Of the twenty options the first ten fill the left column and the other ten the right.
constexpr int kLeftColumnRows = 10;

// music_tags_[i] belongs to kTagBoxes[i]; Fill and Store pair them by that index, so the order of
// this table is the order of the boxes.
struct TTagBox {
  const char* name;
  const char* text;
  bool TMusicScanTags::*field;
};
// Left column: Album, Artist, Bitrate, Duration; right: Genre, Title, Track, Year.
const TTagBox kTagBoxes[] = {
    {"chkTagAlbum", "Album", &TMusicScanTags::FAlbum},
    {"chkTagArtist", "Artist", &TMusicScanTags::FArtist},
    {"chkTagBitrate", "Bitrate", &TMusicScanTags::FBitRate},
    {"chkTagDuration", "Duration", &TMusicScanTags::FDuration},
    {"chkTagGenre", "Genre", &TMusicScanTags::FGenre},
    {"chkTagTitle", "Title", &TMusicScanTags::FTitle},
    {"chkTagTrack", "Track", &TMusicScanTags::FTrack},
    {"chkTagYear", "Year", &TMusicScanTags::FYear},
};

// Same pairing as the tag boxes: email_boxes_[i] belongs to kEmailBoxes[i]. In the grid the first
// four fill the left column, the rest the right.
struct TEmailBox {
  const char* name;
  const char* text;
  bool TEmailScanInfo::*field;
};
const TEmailBox kEmailBoxes[] = {
    {"chkEmailAttachments", "Attachments", &TEmailScanInfo::FAttachments},
    {"chkEmailBodySize", "Content size", &TEmailScanInfo::FBodySize},
    {"chkEmailContent", "Content", &TEmailScanInfo::FContent},
    {"chkEmailFrom", "From", &TEmailScanInfo::FFrom},
    {"chkEmailTimeReceived", "Received time", &TEmailScanInfo::FTimeReceived},
    {"chkEmailTimeSent", "Sent time", &TEmailScanInfo::FTimeSent},
    {"chkEmailSubject", "Subject", &TEmailScanInfo::FSubject},
    {"chkEmailTo", "To", &TEmailScanInfo::FTo},
};

// Index equals the log level slider's value, 0 to 3.
const char* const kLogLevelMarks[] = {"Disable logging", "Error messages only",
                                      "Warnings + Error messages", "All messages"};

// A word-wrapped label with an object name for the style sheet.
QLabel* Note(const QString& text, QWidget* parent, const char* name) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  return label;
}

}  // namespace

TnrvSettingsForm::TnrvSettingsForm(QWidget* parent) : QDialog(parent) {
  PrepareActionDialog(this, "nrvSettingsForm");
  setWindowTitle(Tx("Settings"));
  auto* column = MakeDialogColumn(this);

  auto* body = new QWidget(this);
  body->setObjectName("rectSettingsBody");
  body->setAttribute(Qt::WA_StyledBackground);
  auto* body_column = new QVBoxLayout(body);
  body_column->setContentsMargins(12, 12, 12, 12);
  Pages = new QTabWidget(body);
  Pages->setObjectName("Pages");
  body_column->addWidget(Pages);
  // The music and email builders set tabMusic and tabEmail, which indexOf needs below to find the
  // tabs.
  Pages->addTab(MakeGeneralTab(), Tx("General"));
  Pages->addTab(MakeScanTab(), Tx("Scan settings"));
  Pages->addTab(MakeMusicTab(), Tx("Music scan"));
  Pages->addTab(MakeEmailTab(), Tx("Email scan"));
  Pages->addTab(MakeLoggingTab(), Tx("Logging"));
  IgnoreList = new TIgnoreListTab(Pages);
  Pages->addTab(IgnoreList, Tx("Ignore List"));

  QHBoxLayout* row = nullptr;
  QWidget* buttons = MakeButtonBar(this, row);
  btnRestoreDefaults = new QPushButton(Tx("Restore Defaults"), buttons);
  btnRestoreDefaults->setObjectName("btnRestoreDefaults");
  // Measured in the style sheet's font, which applies once the button is polished.
  btnRestoreDefaults->ensurePolished();
  // At least 124 pixels, or the text's width plus 26; a 110-pixel text gives 136.
  btnRestoreDefaults->setMinimumWidth(std::max(
      124,
      btnRestoreDefaults->fontMetrics().horizontalAdvance(btnRestoreDefaults->text()) + 10 + 16));
  row->insertWidget(0, btnRestoreDefaults);  // left of the bar's stretch
  AddOkCancel(this, buttons, row, btnOK, btnCancel);
  column->addWidget(body, 1);
  column->addWidget(buttons);

  connect(btnRestoreDefaults, &QPushButton::clicked, this, &TnrvSettingsForm::RestoreDefaults);

  // What the current scan mode offers decides what shows.
  Pages->setTabVisible(Pages->indexOf(tabMusic), ScanEngine().IsAvaibableScanMode(kMusicMode));
  Pages->setTabVisible(Pages->indexOf(tabEmail), ScanEngine().IsAvaibableScanMode(kEmailMode));
  Pages->setCurrentIndex(0);
  // Run after every tab exists, because it searches all child check boxes and uses the music
  // blocks.
  ApplyFeatures();
  // At least the size the layout of the six tabs was drawn for; larger when
  // the texts of a language need it.
  setFixedSize(sizeHint().expandedTo(QSize(700, 480)));
}

// A box with a field joins bindings_ and so takes part in Fill and Store; without one it is
// disabled and never read or written.
QCheckBox* TnrvSettingsForm::AddCheck(QWidget* parent, const char* name, const char* text,
                                      bool TSettings::*field) {
  auto* box = new QCheckBox(Tx(text), parent);
  box->setObjectName(name);
  if (field) {
    bindings_.push_back({box, field});
  } else {
    box->setEnabled(false);
  }
  return box;
}

QWidget* TnrvSettingsForm::MakeGeneralTab() {
  auto* tab = new QWidget;
  tab->setObjectName("tabGeneral");
  auto* column = new QVBoxLayout(tab);
  column->setContentsMargins(14, 12, 14, 12);
  column->setSpacing(8);
  auto* language_row = new QHBoxLayout;
  auto* lbLanguage = new QLabel(Tx("Language"), tab);
  lbLanguage->setObjectName("lbLanguage");
  cbLanguage = new QComboBox(tab);
  cbLanguage->setObjectName("cbLanguage");
  cbLanguage->setMinimumWidth(200);
  lbLanguage->setBuddy(cbLanguage);
  language_row->addWidget(lbLanguage);
  language_row->addWidget(cbLanguage);
  language_row->addStretch();
  column->addLayout(language_row);
  column->addSpacing(4);
  column->addWidget(AddCheck(tab, "chkCheckUpdates", "Check for updates on startup",
                             &TSettings::FCheckForUpdates));
  column->addWidget(AddCheck(tab, "chkMaximizeOnStartup", "Maximize window on startup",
                             &TSettings::FMaximizeOnStartup));
  column->addWidget(AddCheck(tab, "chkShowWelcome", "Show welcome screen on startup",
                             &TSettings::FShowWelcomeScreen));
  column->addWidget(
      AddCheck(tab, "chkDisableSafetyLock",
               "Disable original files protection (accidental deletion, movement or renaming)",
               &TSettings::FDisableSafetyLock));
  column->addWidget(AddCheck(tab, "chkVerifyFileContents",
                             "Verify file contents before removing duplicates",
                             &TSettings::FVerifyFileContents));
  column->addWidget(
      AddCheck(tab, "chkAutoRemoveResolved", "Auto-remove resolved duplicates", nullptr));
  chkAutoSaveResults =
      AddCheck(tab, "chkAutoSaveResults",
               "Automatically save scan results to:", &TSettings::FAutoSaveResults);
  column->addWidget(chkAutoSaveResults);
  auto* folder_row = new QHBoxLayout;
  folder_row->setContentsMargins(24, 0, 0, 0);
  edSaveRes = new QLineEdit(tab);
  edSaveRes->setObjectName("edSaveRes");
  // Read-only: the folder changes only through Browse, which keeps save_res_dir_ as the path's
  // bytes and shows it in the field.
  edSaveRes->setReadOnly(true);
  btnSaveResBrowse = new QPushButton(Tx("Browse"), tab);
  btnSaveResBrowse->setObjectName("btnSaveResBrowse");
  folder_row->addWidget(edSaveRes, 1);
  folder_row->addWidget(btnSaveResBrowse);
  column->addLayout(folder_row);
  column->addStretch();
  // toggled fires only on a change, so Fill also calls UpdateSaveResRow itself.
  connect(chkAutoSaveResults, &QCheckBox::toggled, this, [this] { UpdateSaveResRow(); });
  connect(btnSaveResBrowse, &QPushButton::clicked, this,
          [this] { Browse(edSaveRes, save_res_dir_, "Select Directory"); });
  return tab;
}

QWidget* TnrvSettingsForm::MakeScanTab() {
  auto* tab = new QWidget;
  tab->setObjectName("tabScanSettings");
  // Two columns of boxes; a box the scan mode lacks leaves no gap.
  auto* row = new QHBoxLayout(tab);
  row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(24);
  QVBoxLayout* columns[2] = {new QVBoxLayout, new QVBoxLayout};
  int index = 0;
  for (const TScanOption& o : kScanOptions) {
    QCheckBox* box = AddCheck(tab, o.name, o.text, o.field);
    // Read back by ApplyFeatures; only the scan-tab boxes have the property, so it leaves all
    // other check boxes as they are.
    box->setProperty("feature", static_cast<int>(o.feature));
    if (o.indented) box->setContentsMargins(24, 0, 0, 0);
    columns[index < kLeftColumnRows ? 0 : 1]->addWidget(box);
    ++index;
  }
  for (QVBoxLayout* c : columns) {
    c->setSpacing(8);
    c->addStretch();
    row->addLayout(c, 1);
  }
  // Found by the object names of kScanOptions, so those two names must stay as they are in the
  // table.
  chkRemoveEmptyFolders = tab->findChild<QCheckBox*>("chkRemoveEmptyFolders");
  chkRemoveEmptyFiles = tab->findChild<QCheckBox*>("chkRemoveEmptyFiles");
  // Empty files can be removed only together with empty folders: turning folders off also clears
  // and disables files.
  connect(chkRemoveEmptyFolders, &QCheckBox::toggled, this, [this](bool on) {
    if (!on) chkRemoveEmptyFiles->setChecked(false);
    chkRemoveEmptyFiles->setEnabled(on);
  });
  return tab;
}

QWidget* TnrvSettingsForm::MakeMusicTab() {
  tabMusic = new QWidget;
  tabMusic->setObjectName("tabMusicScan");
  auto* column = new QVBoxLayout(tabMusic);
  column->setContentsMargins(14, 12, 14, 12);
  column->setSpacing(8);
  column->addWidget(Note(Tx("Note: \"Music scan\" mode should be enabled to use these options."),
                         tabMusic, "lbMusicNote"));
  // The two radio buttons have different parents, so only this group makes them exclude each
  // other.
  auto* group = new QButtonGroup(tabMusic);

  fingerprint_block_ = new QWidget(tabMusic);
  fingerprint_block_->setObjectName("ltFingerprint");
  auto* fp = new QVBoxLayout(fingerprint_block_);
  fp->setContentsMargins(0, 4, 0, 4);
  rbFingerprint = new QRadioButton(Tx("Fingerprint comparison"), fingerprint_block_);
  rbFingerprint->setObjectName("rbFingerprint");
  group->addButton(rbFingerprint);
  fp->addWidget(rbFingerprint);
  auto* sens_row = new QHBoxLayout;
  sens_row->setContentsMargins(24, 0, 0, 0);
  lbSensitivity_ = new QLabel(Tx("Sensitivity:"), fingerprint_block_);
  lbSensitivity_->setObjectName("lbSensitivity");
  trkSensitivity = new QSlider(Qt::Horizontal, fingerprint_block_);
  trkSensitivity->setObjectName("trkSensitivity");
  // Values are percentages from 50 to 100; the slider brings a stored value outside the range to
  // the nearest end, e.g. 30 becomes 50, which Store then writes.
  trkSensitivity->setRange(50, 100);
  trkSensitivity->setMinimumWidth(220);
  lbSensitivityValue = new QLabel("80%", fingerprint_block_);
  lbSensitivityValue->setObjectName("lbSensitivityValue");
  // Wide enough for "100%", so the label does not change width as the slider moves.
  lbSensitivityValue->setMinimumWidth(QFontMetrics(font()).horizontalAdvance("100%") + 4);
  sens_row->addWidget(lbSensitivity_);
  sens_row->addWidget(trkSensitivity);
  sens_row->addWidget(lbSensitivityValue);
  sens_row->addStretch();
  fp->addLayout(sens_row);
  lbFingerprintInfo_ = Note(
      Tx("An acoustic fingerprint is a condensed digital summary, deterministically generated "
         "from an audio signal, that can be used to identify an audio sample or quickly locate "
         "similar items in the search scope"),
      fingerprint_block_, "lbFingerprintInfo");
  lbFingerprintInfo_->setContentsMargins(24, 0, 0, 0);
  fp->addWidget(lbFingerprintInfo_);
  column->addWidget(fingerprint_block_);

  tags_block_ = new QWidget(tabMusic);
  tags_block_->setObjectName("ltMusicTags");
  auto* tg = new QVBoxLayout(tags_block_);
  tg->setContentsMargins(0, 4, 0, 4);
  rbMusicTags = new QRadioButton(Tx("Compare files by music tags"), tags_block_);
  rbMusicTags->setObjectName("rbMusicTags");
  group->addButton(rbMusicTags);
  tg->addWidget(rbMusicTags);
  lbTagsInfo_ = Note(
      Tx("Most digital audio files have tags - small bits of information contained in the file. "
         "These tags describe various characteristics of an audio file. You can use these tags "
         "to compare audio files."),
      tags_block_, "lbTagsInfo");
  lbTagsInfo_->setContentsMargins(24, 0, 0, 0);
  tg->addWidget(lbTagsInfo_);
  auto* tags = new QGridLayout;
  tags->setContentsMargins(24, 0, 0, 0);
  tags->setHorizontalSpacing(32);
  int i = 0;
  for (const TTagBox& t : kTagBoxes) {
    auto* box = new QCheckBox(Tx(t.text), tags_block_);
    box->setObjectName(t.name);
    music_tags_.push_back(box);
    tags->addWidget(box, i % 4, i / 4);
    ++i;
  }
  tags->setColumnStretch(2, 1);
  tg->addLayout(tags);
  column->addWidget(tags_block_);
  column->addStretch();

  connect(trkSensitivity, &QSlider::valueChanged, this,
          [this](int v) { lbSensitivityValue->setText(QString::number(v) + "%"); });
  // The buttons exclude each other, so rbFingerprint toggles on every change of the choice.
  connect(rbFingerprint, &QRadioButton::toggled, this, [this] { UpdateMusicBlocks(); });
  return tabMusic;
}

QWidget* TnrvSettingsForm::MakeEmailTab() {
  tabEmail = new QWidget;
  tabEmail->setObjectName("tabEmailScan");
  auto* column = new QVBoxLayout(tabEmail);
  column->setContentsMargins(14, 12, 14, 12);
  column->setSpacing(8);
  column->addWidget(Note(Tx("Note: \"Email scan\" mode should be enabled to use these options."),
                         tabEmail, "lbEmailNote"));
  auto* heading = new QLabel(Tx("Email comparison options:"), tabEmail);
  heading->setObjectName("lbEmailOptions");
  column->addWidget(heading);
  auto* grid = new QGridLayout;
  grid->setContentsMargins(24, 0, 0, 0);
  grid->setHorizontalSpacing(32);
  grid->setVerticalSpacing(6);
  int i = 0;
  for (const TEmailBox& e : kEmailBoxes) {
    auto* box = new QCheckBox(Tx(e.text), tabEmail);
    box->setObjectName(e.name);
    email_boxes_.push_back(box);
    grid->addWidget(box, i % 4, i / 4);
    ++i;
  }
  grid->setColumnStretch(2, 1);
  column->addLayout(grid);
  column->addStretch();
  return tabEmail;
}

QWidget* TnrvSettingsForm::MakeLoggingTab() {
  auto* tab = new QWidget;
  tab->setObjectName("tabLogging");
  auto* column = new QVBoxLayout(tab);
  column->setContentsMargins(14, 12, 14, 12);
  column->setSpacing(10);
  auto* level = new QLabel(Tx("Logging level:"), tab);
  level->setObjectName("lbLogLevel");
  column->addWidget(level);
  trkLogLevel = new QSlider(Qt::Horizontal, tab);
  trkLogLevel->setObjectName("trkLogLevel");
  // Levels 0 to 3, one step per level, matching the indexes of kLogLevelMarks.
  trkLogLevel->setRange(0, 3);
  trkLogLevel->setSingleStep(1);
  trkLogLevel->setPageStep(1);
  trkLogLevel->setTickPosition(QSlider::TicksBelow);
  trkLogLevel->setTickInterval(1);
  column->addWidget(trkLogLevel);
  // The marks stand under the ticks (at 0, 1/3, 2/3 and 1 of the width): in
  // six equal columns the ends take one column each, the middle marks two.
  auto* marks = new QGridLayout;
  marks->setContentsMargins(0, 0, 0, 0);
  for (int c = 0; c < 6; ++c) marks->setColumnStretch(c, 1);
  const int first_column[] = {0, 1, 3, 5};
  for (int i = 0; i < 4; ++i) {
    auto* mark = new QLabel(Tx(kLogLevelMarks[i]), tab);
    mark->setObjectName(QString("lbLogLevel%1").arg(i));
    mark->setWordWrap(true);
    mark->setAlignment((i == 0   ? Qt::AlignLeft
                        : i == 3 ? Qt::AlignRight
                                 : Qt::AlignHCenter) |
                       Qt::AlignTop);
    marks->addWidget(mark, 0, first_column[i], 1, i == 0 || i == 3 ? 1 : 2);
  }
  column->addLayout(marks);

  auto* box = new QGroupBox(Tx(" Log directory "), tab);
  box->setObjectName("gbLogDir");
  auto* box_row = new QHBoxLayout(box);
  edLogDir = new QLineEdit(box);
  edLogDir->setObjectName("edLogDir");
  edLogDir->setReadOnly(true);
  btnLogDirBrowse = new QPushButton(Tx("Browse"), box);
  btnLogDirBrowse->setObjectName("btnLogDirBrowse");
  btnOpenLogs = new QPushButton(Tx("Open Logs"), box);
  btnOpenLogs->setObjectName("btnOpenLogs");
  box_row->addWidget(edLogDir, 1);
  box_row->addWidget(btnLogDirBrowse);
  box_row->addWidget(btnOpenLogs);
  column->addWidget(box);

  auto* days_row = new QHBoxLayout;
  chkAutoDelete = new QCheckBox(Tx("Automatically delete log files older than  "), tab);
  chkAutoDelete->setObjectName("chkAutoDelete");
  DaysSpin = new QSpinBox(tab);
  DaysSpin->setObjectName("DaysSpin");
  // 0 stands for no automatic deletion: Fill checks the box only for a value above 0, and Store
  // writes 0 when it is unchecked.
  DaysSpin->setRange(0, 365);
  auto* days = new QLabel(Tx("days"), tab);
  days->setObjectName("lbDays");
  days_row->addWidget(chkAutoDelete);
  days_row->addWidget(DaysSpin);
  days_row->addWidget(days);
  days_row->addStretch();
  column->addLayout(days_row);
  column->addStretch();

  // Unchecking also puts the days back to 0.
  connect(chkAutoDelete, &QCheckBox::toggled, this, [this](bool on) {
    if (!on) DaysSpin->setValue(0);
    DaysSpin->setEnabled(on);
  });
  connect(btnLogDirBrowse, &QPushButton::clicked, this,
          [this] { Browse(edLogDir, log_dir_, " Log directory "); });
  connect(btnOpenLogs, &QPushButton::clicked, this, [this] {
    // A failure is only logged; the user gets no message.
    if (!platform::OpenFolder(log_dir_)) {
      AppLog().WriteLog("Could not open the log folder " + log_dir_, 2);
    }
  });
  return tab;
}

// Rechecks every child check box, not only the scan tab's; boxes without the "feature" property
// are skipped.
void TnrvSettingsForm::ApplyFeatures() {
  const TScannerFeatures features = ScanEngine().GetSupportedFeatures();
  for (QCheckBox* box : findChildren<QCheckBox*>()) {
    const QVariant feature = box->property("feature");
    if (feature.isValid()) {
      box->setVisible(features.Contains(static_cast<TScannerFeature>(feature.toInt())));
    }
  }
  // Without music comparison both music blocks are disabled, which also disables everything inside
  // them.
  const bool music = features.Contains(F::sfCompareMusic);
  fingerprint_block_->setEnabled(music);
  tags_block_->setEnabled(music);
  // Without a fingerprint reader only the tags can be compared.
  rbFingerprint->setEnabled(features.Contains(F::sfAudioFingerprint));
}

// The fingerprint side is enabled while its button is checked and the tag side otherwise; a
// disabled block keeps its children disabled either way.
void TnrvSettingsForm::UpdateMusicBlocks() {
  const bool fingerprint = rbFingerprint->isChecked();
  lbFingerprintInfo_->setEnabled(fingerprint);
  lbSensitivity_->setEnabled(fingerprint);
  trkSensitivity->setEnabled(fingerprint);
  lbSensitivityValue->setEnabled(fingerprint);
  lbTagsInfo_->setEnabled(!fingerprint);
  for (QCheckBox* box : music_tags_) box->setEnabled(!fingerprint);
}

void TnrvSettingsForm::UpdateSaveResRow() {
  const bool on = chkAutoSaveResults->isChecked();
  edSaveRes->setEnabled(on);
  btnSaveResBrowse->setEnabled(on);
}

// The cursor goes to the start so a long path shows its beginning.
void TnrvSettingsForm::ShowFolder(QLineEdit* field, const std::string& folder) {
  field->setText(PathText(folder));
  field->setCursorPosition(0);
}

void TnrvSettingsForm::Fill() {
  const TAppSettings& settings = AppSettings();
  const TSettings s = settings.AllSettings();

  // The list is rebuilt on each Fill; the entry whose code matches the current language is chosen,
  // else the first. Each entry carries its code, which Store reads back.
  cbLanguage->clear();
  const std::string current = settings.CurrentLanguage();
  int selected = 0;
  for (const auto& [code, name] : LanguageController().SupportedLanguages()) {
    if (code == current) selected = cbLanguage->count();
    cbLanguage->addItem(QString::fromStdString(name), QString::fromStdString(code));
  }
  cbLanguage->setCurrentIndex(selected);

  IgnoreList->SetEntries(s.FIgnoreList);

  for (const TBoolBinding& b : bindings_) b.check->setChecked(s.*(b.field));
  // Loading can leave the two boxes unchanged, and toggled fires only on a change, so the
  // empty-files rule is applied here directly.
  chkRemoveEmptyFiles->setEnabled(chkRemoveEmptyFolders->isChecked());
  if (!chkRemoveEmptyFolders->isChecked()) chkRemoveEmptyFiles->setChecked(false);

  const TMusicScanInfo& music = s.FScanSettings.FMusicScanInfo;
  // Fingerprints are chosen only when stored and supported by the engine; otherwise the tags
  // button is checked, and OK then saves fingerprints as off.
  const bool fingerprint =
      music.FUseFingerprint && ScanEngine().GetSupportedFeatures().Contains(F::sfAudioFingerprint);
  rbFingerprint->setChecked(fingerprint);
  rbMusicTags->setChecked(!fingerprint);
  trkSensitivity->setValue(music.FSimilarityThreshold);
  lbSensitivityValue->setText(QString::number(trkSensitivity->value()) + "%");
  for (size_t i = 0; i < music_tags_.size(); ++i) {
    music_tags_[i]->setChecked(music.FTags.*(kTagBoxes[i].field));
  }
  UpdateMusicBlocks();
  const TEmailScanInfo& email = s.FScanSettings.FEmailScanInfo;
  for (size_t i = 0; i < email_boxes_.size(); ++i) {
    email_boxes_[i]->setChecked(email.*(kEmailBoxes[i].field));
  }

  // Runs after the bound boxes, chkAutoSaveResults among them, have their values.
  UpdateSaveResRow();
  save_res_dir_ = s.FSaveResultsDirectory;
  ShowFolder(edSaveRes, save_res_dir_);

  trkLogLevel->setValue(s.FLoggingLevel);
  DaysSpin->setValue(s.FLoggingMaxDays);
  log_dir_ = s.FLogDirectory;
  ShowFolder(edLogDir, log_dir_);
  // Setting the box to the state it already has fires no toggled, so the spin box's enabled state
  // is set explicitly.
  chkAutoDelete->setChecked(DaysSpin->value() > 0);
  DaysSpin->setEnabled(chkAutoDelete->isChecked());
}

void TnrvSettingsForm::Store() {
  TAppSettings& settings = AppSettings();
  settings.SetIgnoreList(IgnoreList->Entries());
  // The new language shows at once in every open window.
  const std::string code = cbLanguage->currentData().toString().toStdString();
  // Nothing is set when no entry is chosen or the language is unchanged.
  if (!code.empty() && code != settings.CurrentLanguage()) settings.SetCurrentLanguage(code);

  // Starts from the current settings, so fields this dialog does not show keep their values.
  TSettings s = settings.AllSettings();
  for (const TBoolBinding& b : bindings_) s.*(b.field) = b.check->isChecked();
  s.FSaveResultsDirectory = save_res_dir_;
  TMusicScanInfo& music = s.FScanSettings.FMusicScanInfo;
  music.FUseFingerprint = rbFingerprint->isChecked();
  music.FSimilarityThreshold = trkSensitivity->value();
  for (size_t i = 0; i < music_tags_.size(); ++i) {
    music.FTags.*(kTagBoxes[i].field) = music_tags_[i]->isChecked();
  }
  TEmailScanInfo& email = s.FScanSettings.FEmailScanInfo;
  for (size_t i = 0; i < email_boxes_.size(); ++i) {
    email.*(kEmailBoxes[i].field) = email_boxes_[i]->isChecked();
  }
  s.FLoggingLevel = trkLogLevel->value();
  // An unchecked box writes 0 whatever the spin box holds.
  s.FLoggingMaxDays = chkAutoDelete->isChecked() ? DaysSpin->value() : 0;
  s.FLogDirectory = log_dir_;
  settings.SetAllSettings(s);
  // The level is brought into 0..3 before the cast; logging restarts with the new folder, age
  // limit and level.
  AppLog().Initialize(s.FLogDirectory, s.FLoggingMaxDays,
                      static_cast<TLogLevel>(std::clamp(s.FLoggingLevel, 0, 3)));
}

// The chooser starts at the current folder; a cancel or an empty pick changes nothing.
void TnrvSettingsForm::Browse(QLineEdit* field, std::string& folder, const char* title) {
  std::vector<std::string> picked;
  if (!platform::SelectDirectories(Tx(title).toStdString(), folder, picked, false) ||
      picked.empty()) {
    return;
  }
  std::error_code ec;
  // Creates the folder and any missing parents; the error-code form reports a failure instead of
  // throwing.
  std::filesystem::create_directories(std::filesystem::path(picked.front()), ec);
  // On failure the folder and the field keep their old value.
  if (ec) {
    AppLog().WriteLog("Failed to create folder " + picked.front() + "\n" + ec.message(), 1);
    TAppDialog::ShowMsgDialog(TMsgDlgType::mtError, "The folder could not be created.", {"OK"}, 1);
    return;
  }
  // The path is kept as bytes; the field only shows it.
  folder = picked.front();
  ShowFolder(field, folder);
}

void TnrvSettingsForm::RestoreDefaults() {
  // The preferences only: the scan mode is the main window's, not this dialog's.
  AppSettings().ResetPreferences();
  // ResetPreferences has already written the defaults, so Cancel in ShowSettings is what undoes
  // them.
  Fill();
}

void TnrvSettingsForm::ShowSettings() {
  TnrvSettingsForm form(ModalParent());
  // Copied before Fill and exec, so Cancel can undo anything written meanwhile, Restore Defaults
  // included.
  const TSettings saved = AppSettings().AllSettings();
  form.Fill();
  // The main window dims itself around this call (its options menu opens it).
  if (form.exec() == QDialog::Accepted) {
    form.Store();
  } else {
    AppSettings().SetAllSettings(saved);
  }
}

}  // namespace nrv::ui
