/*
 * Builds the step-1 page as a title, the include folder list and a prompt shown in the list's
 * place while it is empty, and keeps the folder paths as byte strings in include_ and exclude_.
 * LoadModeSettings fills those lists from the settings section the scan engine names, with the
 * command line's folders first. ScanSettings builds the scan configuration from the settings plus
 * those lists, so it reflects the last load. The two checks show a message and answer false for a
 * scan that cannot run.
 */
#include "ui/step1_page.h"

#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/scan_engine.h"
#include "services/app_settings.h"
#include "services/scan_config_from_settings.h"
#include "ui/dialogs/app_dialog.h"
#include "ui/ui_text.h"

namespace nrv::ui {

TStep1Page::TStep1Page(QWidget* parent) : QWidget(parent) {
  setObjectName("rectStep1");
  setAttribute(Qt::WA_StyledBackground);
  lbIncludeTitle = new QLabel(this);
  lbIncludeTitle->setObjectName("lbIncludeTitle");
  lbInclude = new QListWidget(this);
  lbInclude->setObjectName("lbInclude");
  lbInclude->setSelectionMode(QAbstractItemView::NoSelection);
  lbPromptInclude = new QLabel(this);
  lbPromptInclude->setObjectName("lbPromptInclude");
  lbPromptInclude->setWordWrap(true);
  lbPromptInclude->setAlignment(Qt::AlignCenter);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(40, 26, 40, 26);
  column->setSpacing(10);
  column->addWidget(lbIncludeTitle);
  // Both rows get stretch 1, but LoadModeSettings shows only one of them at a time, so the visible
  // one takes all the free height.
  column->addWidget(lbInclude, 1);
  column->addWidget(lbPromptInclude, 1);
  // Runs last because it sets texts on labels that must already exist.
  RetranslateUi();
}

void TStep1Page::LoadModeSettings() {
  TAppSettings& settings = AppSettings();
  // The command line's folders come once; they stay the first of the list.
  if (settings.HasExternalPaths()) external_ = settings.ExternalPaths();
  const TSettingsInfo info = ScanEngine().GetSettingsInfo();
  // external_ is only replaced when new command-line folders arrive, so later loads keep them
  // first; e.g. external {"/a"} and stored {"/b","/a"} give {"/a","/b"}, since the stored copy of
  // "/a" is skipped as a duplicate.
  include_ = external_;
  for (const std::string& f : settings.GetFolders(info.SectionName, info.IncludeFoldersName)) {
    if (std::find(include_.begin(), include_.end(), f) == include_.end()) include_.push_back(f);
  }
  exclude_ = settings.GetFolders(info.SectionName, info.ExcludeFoldersName);
  // Cleared first so rows from the previous mode don't remain.
  lbInclude->clear();
  for (const std::string& f : include_) {
    // A name that is not UTF-8 shows with replacement marks; the path itself is
    // kept as bytes in include_.
    lbInclude->addItem(QFile::decodeName(QByteArray::fromStdString(f)));
  }
  lbInclude->setVisible(!include_.empty());
  lbPromptInclude->setVisible(include_.empty());
}

void TStep1Page::SaveModeSettings() {}

TScanConfig TStep1Page::ScanSettings() const {
  TAppSettings& settings = AppSettings();
  TScanConfig config = ScanConfigFromSettings(settings);
  const TSettingsInfo info = ScanEngine().GetSettingsInfo();
  std::string masks = settings.GetMasks(info.SectionName, info.IncludeMasksName);
  // Empty stored include masks fall back to the mode's defaults; exclude masks have none, so empty
  // means nothing is excluded.
  config.IncludeMasks = masks.empty() ? info.DefaultIncludeMasks : masks;
  config.ExcludeMasks = settings.GetMasks(info.SectionName, info.ExcludeMasksName);
  config.IncludePaths = include_;
  config.ExcludePaths = exclude_;
  config.SetScanData(settings.GetScanData(info.DataSectionName));
  return config;
}

bool TStep1Page::ValidateSizeFilter() {
  const TScanConfig config = ScanSettings();
  const auto& limits = AppSettings().ScanSettings();
  // A conflict needs both limits on; equal limits pass, while min 10 and max 5 fail.
  if (limits.FCheckMinFileSize && limits.FCheckMaxFileSize &&
      config.MaxFileSize < config.MinFileSize) {
    TAppDialog::ShowMsgDialog(TMsgDlgType::mtInformation,
                              "Maximum file size must be greater than or equal to the minimum "
                              "file size. Please correct values in search filter.",
                              {"OK"}, 1);
    return false;
  }
  return true;
}

bool TStep1Page::ValidateFolderLists() {
  // Only the include list matters; exclude folders alone give nothing to scan.
  if (!include_.empty()) return true;
  TAppDialog::ShowMsgDialog(TMsgDlgType::mtInformation,
                            "No folders added! Please add the folders you want to scan to the "
                            "Include to Scan area and try again.\nYou can also use the Wizard to "
                            "walk you through the process.",
                            {"OK"}, 1);
  return false;
}

void TStep1Page::RetranslateUi() {
  lbIncludeTitle->setText(Tx("Include to Scan"));
  lbPromptInclude->setText(
      Tx("No folders added yet. Start Norvalis with the folders to scan, "
         "for example: norvalis ~/Pictures"));
}

void TStep1Page::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) RetranslateUi();
  QWidget::changeEvent(event);
}

}  // namespace nrv::ui
