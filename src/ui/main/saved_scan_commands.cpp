#include "ui/main/saved_scan_commands.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>

#include "engine/date_time.h"
#include "engine/saved_scans.h"
#include "engine/scan_engine.h"
#include "services/app_settings.h"
#include "ui/dialogs/app_dialog.h"
#include "ui/file_urls.h"
#include "ui/main/main_form.h"
#include "ui/main/popup_position.h"
#include "ui/setup/step1_page.h"
#include "ui/ui_text.h"

namespace nrv::ui {

namespace {

constexpr int kFolderComparisonMode = 5;

// "NRV scan data (*.scandata)|*.scandata" as a file dialog takes it, translated.
QString DialogFilter(const char* filter) {
  return Tx(QString::fromUtf8(filter).section('|', 0, 0).toStdString());
}

// A file to read; empty when the user cancelled.
std::string AskOpen(QWidget* parent, const char* filter) {
  return PathFromText(
      QFileDialog::getOpenFileName(parent, Tx("Import..."), QString(), DialogFilter(filter)));
}

// A file to write, with `extension` added when the name has none of it;
// empty when the user cancelled.
std::string AskSave(QWidget* parent, const char* title, const char* filter, const char* extension,
                    const std::string& proposed) {
  QString chosen = QFileDialog::getSaveFileName(
      parent, Tx(title),
      proposed.empty() ? QString() : QDir::home().filePath(QString::fromStdString(proposed)),
      DialogFilter(filter));
  if (chosen.isEmpty()) return {};
  const QString ext = "." + QString::fromUtf8(extension);
  if (!chosen.endsWith(ext, Qt::CaseInsensitive)) chosen += ext;
  return PathFromText(chosen);
}

void Inform(const std::string& text) {
  TAppDialog::ShowMsgDialog(TMsgDlgType::mtInformation, text, {"OK"}, 1);
}

// A failure the user asked for and would otherwise not notice: the log has
// the details, the message names the file.
void ShowFailure(const char* what, const std::string& file, const std::string& why = {}) {
  QString text = Tx(what) + " " + PathText(file);
  if (!why.empty()) text += "\n" + QString::fromStdString(why);
  TAppDialog::ShowMsgDialog(TMsgDlgType::mtError, text.toStdString(), {"OK"}, 1);
}

// `refusal`: why the scan could not start (ioRefused), in the scan mode's words.
void ShowOutcome(TImportOutcome outcome, const std::string& refusal) {
  if (outcome == TImportOutcome::ioStarted) return;
  TAppDialog::ShowMsgDialog(outcome == TImportOutcome::ioFailed ||
                                    outcome == TImportOutcome::ioDamaged ||
                                    outcome == TImportOutcome::ioRefused
                                ? TMsgDlgType::mtError
                                : TMsgDlgType::mtWarning,
                            ImportOutcomeMessage(outcome, refusal), {"OK"}, 1);
}

}  // namespace

TImportMenu::TImportMenu(QWidget* parent) : QMenu(parent) {
  setObjectName("pmImport");
  auto add = [this](const char* name, const char* english) {
    QAction* a = addAction(english);
    a->setObjectName(name);
    return a;
  };
  miImportLastScan = add("miImportLastScan", "Import last scan");
  miImportSavedScan = add("miImportSavedScan", "Import saved scan...");
  miImportFromExcel = add("miImportFromExcel", "Import from Excel...");
}

TSavedScanCommands::TSavedScanCommands(TnrvMainForm* form)
    : QObject(form), form_(form), pmImport(new TImportMenu(form)) {
  setObjectName("SavedScanCommands");
  connect(pmImport, &QMenu::aboutToShow, this, &TSavedScanCommands::PrepareImportMenu);
  connect(pmImport->miImportLastScan, &QAction::triggered, this,
          &TSavedScanCommands::ImportLastScan);
  connect(pmImport->miImportSavedScan, &QAction::triggered, this,
          &TSavedScanCommands::ImportSavedScanCommand);
  connect(pmImport->miImportFromExcel, &QAction::triggered, this,
          &TSavedScanCommands::ImportFromExcelCommand);
}

void TSavedScanCommands::PopupImportMenu(QWidget* anchor) {
  if (!anchor) return;
  PopupAtButton(pmImport, anchor);
}

void TSavedScanCommands::PrepareImportMenu() {
  TranslateMenuItems(pmImport);
  pmImport->miImportFromExcel->setEnabled(AppSettings().ScanMode() != kFolderComparisonMode);
}

bool TSavedScanCommands::Busy() const {
  return ScanEngine().IsScanRunning();
}

void TSavedScanCommands::ImportLastScan() {
  if (Busy()) return;
  const std::string file = LastScanPath(AppSettings());
  if (file.empty() || !QFile::exists(PathText(file))) {
    Inform(kNoLastScanText);
    return;
  }
  ImportSavedScanFile(file);
}

void TSavedScanCommands::ImportSavedScanCommand() {
  if (Busy()) return;
  const std::string file = AskOpen(form_, kScanDataFilter);
  if (!file.empty()) ImportSavedScanFile(file);
}

void TSavedScanCommands::ImportFromExcelCommand() {
  if (Busy()) return;
  const std::string file = AskOpen(form_, kExcelListFilter);
  if (!file.empty()) ImportExcelFile(file);
}

void TSavedScanCommands::ImportSavedScanFile(const std::string& file) {
  if (Busy()) return;
  TStep1Page* step1 = form_->Step1Page();
  // The file has replaced the settings, its scan mode included: step 1 shows
  // what it brought, and the scan runs with that.
  std::string refusal;
  const TImportOutcome outcome = ImportSavedScan(
      ScanEngine(), AppSettings(), file,
      [step1](const TScanImportData&) {
        step1->LoadModeSettings();
        return step1->ScanSettings();
      },
      &refusal);
  ShowOutcome(outcome, refusal);
}

void TSavedScanCommands::ImportExcelFile(const std::string& file) {
  if (Busy()) return;
  TStep1Page* step1 = form_->Step1Page();
  std::string refusal;
  const TImportOutcome outcome = ImportFromExcel(
      ScanEngine(), AppSettings(), file,
      [step1](const TScanImportData& data) {
        // The list's folders become the include folders; the exclude list stays.
        std::vector<IFolderPtr> folders;
        for (const std::string& path : data.IncludePaths) {
          if (IFolderPtr f = ScanEngine().GetFolderByName(path)) folders.push_back(f);
        }
        if (!folders.empty()) step1->SetListFolders(step1->IncludeList(), folders);
        return step1->ScanSettings();
      },
      &refusal);
  ShowOutcome(outcome, refusal);
}

void TSavedScanCommands::SaveScanCommand() {
  if (Busy()) return;
  const std::string file = AskSave(form_, "Save Scan", kScanDataFilter, kScanDataExtension,
                                   ProposedScanDataFileName(TDateTime::Now()));
  if (!file.empty()) SaveScanTo(file);
}

bool TSavedScanCommands::SaveScanTo(const std::string& file) {
  if (Busy()) return false;
  form_->SaveModeSettings();
  std::string why;
  if (!SaveScanDataFile(ScanEngine(), AppSettings(), file, &why)) {
    ShowFailure("The scan could not be saved:", file, why);
    return false;
  }
  Inform(kSavedText);
  return true;
}

void TSavedScanCommands::SaveProfileCommand() {
  const std::string file =
      AskSave(form_, "Save scan profile", kProfileFilter, kProfileExtension, std::string());
  if (!file.empty()) SaveProfileTo(file);
}

bool TSavedScanCommands::SaveProfileTo(const std::string& file) {
  form_->SaveModeSettings();
  if (!SaveScanProfile(AppSettings(), file)) {
    ShowFailure("The scan profile could not be saved:", file);
    return false;
  }
  Inform(kSavedText);
  return true;
}

void TSavedScanCommands::LoadProfileCommand() {
  if (Busy()) return;
  const std::string file = AskOpen(form_, kProfileFilter);
  if (!file.empty()) LoadProfileFrom(file);
}

bool TSavedScanCommands::LoadProfileFrom(const std::string& file) {
  if (Busy()) return false;
  // The profile sets the scan mode too; the window follows it through the
  // settings' mode message, then step 1 shows the profile's folders and masks.
  const bool loaded = LoadScanProfile(AppSettings(), file);
  form_->Step1Page()->LoadModeSettings();
  if (!loaded) ShowFailure("The scan profile could not be used:", file);
  return loaded;
}

void TSavedScanCommands::AutoSaveLastScan() {
  TAppSettings& settings = AppSettings();
  if (!settings.AutoSaveResults()) return;
  form_->SaveModeSettings();
  // A failure is logged by the core; nobody asked for this file just now.
  SaveLastScan(ScanEngine(), settings);
}

}  // namespace nrv::ui
