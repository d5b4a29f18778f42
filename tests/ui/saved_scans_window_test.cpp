// Saved scans, the last scan, profiles and imports from the window, over real
// scans of temporary trees and real files: each import rescans the listed
// files and shows their groups; nothing to import is said, not done.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "engine/export_data.h"
#include "engine/saved_scans.h"
#include "engine/scan_data_file.h"
#include "engine/scan_engine.h"
#include "services/app_settings.h"
#include "ui/main/bottom_band.h"
#include "ui/main/main_form.h"
#include "ui/main/saved_scan_commands.h"
#include "ui/setup/step1_page.h"
#include "ui/widgets/folder_list_box.h"
#include "ui/widgets/round_button.h"
#include "ui_test_support.h"

namespace nrv::ui::testing {
namespace {

namespace fs = std::filesystem;

// The fixture saves every setting in SetUp and puts them back in TearDown. The tree holds two
// pairs of equal files and one unique file.
class SavedScansWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = AppSettings().AllSettings();
    AppSettings().SetScanMode(0);
    AppSettings().SetEnablePreview(false);
    // a/one.txt matches b/one.txt and a/two.txt matches b/two.txt; alone.txt has no copy and never
    // appears in results.
    for (const char* d : {"a", "b"}) tree_.MakeDir(d);
    tree_.WriteFile("a/one.txt", "same one");
    tree_.WriteFile("b/one.txt", "same one");
    tree_.WriteFile("a/two.txt", "same two");
    tree_.WriteFile("b/two.txt", "same two");
    tree_.WriteFile("a/alone.txt", "unique");
  }
  void TearDown() override {
    // Each ExpectMessage raises pending_ and the dialog handler lowers it again, so a count left
    // above 0 means an expected dialog never appeared.
    EXPECT_EQ(pending_, 0) << "a dialog the test expected never opened";
    if (form_) {
      ASSERT_TRUE(ProcessUntil([] { return !ScanEngine().IsScanRunning(); }));
    }
    form_.reset();
    AppSettings().SetAllSettings(saved_);
  }

  // A window that has scanned the tree (or `folder`).
  void ScanTree(const std::string& folder = {}) {
    // An empty argument scans the whole tree.
    AppSettings().ProcessCommandLine({folder.empty() ? tree_.Path() : folder});
    form_ = std::make_unique<TnrvMainForm>();
    form_->show();
    form_->BottomBand()->StartButton()->click();
    WaitForScan();
  }
  void WaitForScan() {
    ASSERT_TRUE(
        ProcessUntil([&] { return !ScanEngine().IsScanRunning() && form_->WasScanPerformed(); }));
  }
  // Runs an import; true when it started a scan, which is then waited for (a
  // scan counts as running until its end is handled on this thread).
  bool Imported(const std::function<void()>& import) {
    // Results are cleared and the window is put on step 1 first, so an import that starts nothing
    // leaves Found() empty and the step unchanged.
    ScanEngine().ClearResults();
    form_->SetCurrentStep(1);
    import();
    // No running scan right after the call means the import started nothing, so there is nothing
    // to wait for.
    if (!ScanEngine().IsScanRunning()) return false;
    WaitForScan();
    return true;
  }
  std::set<std::string> Found() {
    std::set<std::string> names;
    for (const auto& f : ScanEngine().GetFiles()) {
      // Each full name has the tree path and one separator cut off, e.g. <tree>/a/one.txt gives
      // "a/one.txt".
      names.insert(f->GetFullName().substr(tree_.Path().size() + 1));
    }
    return names;
  }
  // The next message dialog: its body kept, answered with OK.
  void ExpectMessage(std::string* body) {
    ++pending_;
    WhenModal([this, body](QWidget* dialog) {
      --pending_;
      // A dialog without the body label yields an empty body instead of failing.
      auto* label = dialog->findChild<QLabel*>("txtBody");
      *body = label ? label->text().toStdString() : std::string();
      // Button 1 is the OK answer.
      ClickDialogButton(dialog, 1);
    });
  }
  TSavedScanCommands* Commands() { return form_->SavedScans(); }

  TSettings saved_;
  TTempDir tree_, out_;
  std::unique_ptr<TnrvMainForm> form_;
  int pending_ = 0;
};

const std::set<std::string> kDuplicates = {"a/one.txt", "b/one.txt", "a/two.txt", "b/two.txt"};

TEST_F(SavedScansWindowTest, EachFinishedScanIsKeptAsTheLastScanAndImportsAgain) {
  // With automatic saving on, each finished scan is written as LastScan.nrvssc in the results
  // directory.
  AppSettings().SetAutoSaveResults(true);
  AppSettings().SetSaveResultsDirectory(out_ / "results");
  ScanTree();
  const std::string last = out_ / "results/LastScan.nrvssc";
  ASSERT_TRUE(fs::exists(last));
  ASSERT_EQ(Found(), kDuplicates);

  // One pair is no longer a pair: the import scans what is there now.
  fs::remove(tree_ / "b/two.txt");
  // Automatic saving is switched off so this import's scan does not overwrite the last-scan file.
  AppSettings().SetAutoSaveResults(false);
  ASSERT_TRUE(Imported([&] { Commands()->ImportLastScan(); }));
  EXPECT_EQ(Found(), (std::set<std::string>{"a/one.txt", "b/one.txt"}));
  // After a successful import the window shows step 2.
  EXPECT_EQ(form_->CurrentStep(), 2);

  // Without a last scan the window says how to get one.
  fs::remove(last);
  std::string body;
  ExpectMessage(&body);
  EXPECT_FALSE(Imported([&] { Commands()->ImportLastScan(); }));
  EXPECT_NE(body.find("automatic saving"), std::string::npos) << body;
}

TEST_F(SavedScansWindowTest, ASavedScanReopensAndABrokenFileIsReportedNotScanned) {
  ScanTree();
  const std::string file = out_ / "kept.scandata";
  std::string body;
  ExpectMessage(&body);
  ASSERT_TRUE(Commands()->SaveScanTo(file));
  EXPECT_EQ(body, "Saved successfully.");

  ASSERT_TRUE(Imported([&] { Commands()->ImportSavedScanFile(file); }));
  EXPECT_EQ(Found(), kDuplicates);

  // Both a file that is not zlib data and an empty file count as damaged.
  for (const std::string& content : {std::string("not a zlib stream"), std::string()}) {
    const std::string broken = out_ / "broken.scandata";
    std::ofstream(broken, std::ios::binary) << content;
    ExpectMessage(&body);
    EXPECT_FALSE(Imported([&] { Commands()->ImportSavedScanFile(broken); }));
    EXPECT_NE(body.find("The selected file is damaged"), std::string::npos) << body;
    EXPECT_TRUE(Found().empty());
  }
}

// A saved scan whose mode refuses its settings (mail, comparing no property)
// starts nothing, and the window says why rather than doing nothing.
TEST_F(SavedScansWindowTest, ASavedScanWhoseScanCannotStartSaysWhy) {
  ScanTree();
  const std::vector<IFileInfoPtr> files = ScanEngine().GetFiles();
  TScanSettings limits = AppSettings().ScanSettings();
  // Mail mode with no property to compare cannot start, so the saved file carries settings that
  // block the scan.
  limits.FEmailScanInfo.FFrom = limits.FEmailScanInfo.FSubject = limits.FEmailScanInfo.FContent =
      false;
  AppSettings().SetScanSettings(limits);
  AppSettings().SetScanMode(4);
  std::string block;
  // The settings block and the scanned files are written together as a scan data file.
  ASSERT_TRUE(AppSettings().SaveToStream(block));
  const std::string file = out_ / "mail.scandata";
  WriteScanDataFile(file, block, files);

  std::string body;
  ExpectMessage(&body);
  EXPECT_FALSE(Imported([&] { Commands()->ImportSavedScanFile(file); }));
  EXPECT_NE(body.find("The imported scan cannot start."), std::string::npos) << body;
  EXPECT_NE(body.find("Select at least one mail property to compare in the settings."),
            std::string::npos)
      << body;
  EXPECT_TRUE(Found().empty());
  // A scan that cannot start keeps the window on step 1.
  EXPECT_EQ(form_->CurrentStep(), 1);
}

TEST_F(SavedScansWindowTest, AnExcelListBecomesTheIncludeFoldersAndItsFilesAreScanned) {
  ScanTree();
  const std::string xls = out_ / "list.xls";
  ASSERT_EQ(ExportResults(ScanEngine(), TExportFormat::efXls, false, xls),
            TExportOutcome::eoWritten);
  // The include list is emptied first so that the folder seen afterwards must come from the Excel
  // list.
  form_->Step1Page()->SetListFolders(form_->Step1Page()->IncludeList(), {});

  ASSERT_TRUE(Imported([&] { Commands()->ImportExcelFile(xls); }));
  EXPECT_EQ(Found(), kDuplicates);
  TFolderListBox* include = form_->Step1Page()->IncludeList();
  ASSERT_EQ(include->count(), 1);
  // Paths are compared after lexical normalisation, with the tree path given a trailing separator.
  EXPECT_EQ(fs::path(include->PathAt(0)).lexically_normal(),
            fs::path(tree_.Path() + "/").lexically_normal());
}

TEST_F(SavedScansWindowTest, AProfileBringsBackItsFoldersAndMasks) {
  ScanTree();
  TStep1Page* step1 = form_->Step1Page();
  const std::string profile = out_ / "mine.nrvsp";
  std::string body;
  ExpectMessage(&body);
  ASSERT_TRUE(Commands()->SaveProfileTo(profile));
  EXPECT_EQ(body, "Saved successfully.");

  // The list is cleared and the mode settings are saved, so the loaded profile is the only source
  // of the folder.
  step1->SetListFolders(step1->IncludeList(), {});
  form_->SaveModeSettings();
  ASSERT_TRUE(Commands()->LoadProfileFrom(profile));
  ASSERT_EQ(step1->IncludeList()->count(), 1);
  EXPECT_EQ(fs::path(step1->IncludeList()->PathAt(0)).lexically_normal(),
            fs::path(tree_.Path() + "/").lexically_normal());

  ExpectMessage(&body);
  // Loading a missing profile reports it by file name and leaves the include list as it was.
  EXPECT_FALSE(Commands()->LoadProfileFrom(out_ / "missing.nrvsp"));
  EXPECT_NE(body.find("missing.nrvsp"), std::string::npos) << body;
  EXPECT_EQ(step1->IncludeList()->count(), 1) << "a profile that cannot be used changes nothing";
}

TEST_F(SavedScansWindowTest, TheImportMenuOffersExcelOutsideFolderComparisonOnly) {
  ScanTree();
  TImportMenu* menu = Commands()->ImportMenu();
  Commands()->PrepareImportMenu();
  EXPECT_TRUE(menu->miImportFromExcel->isEnabled());
  EXPECT_TRUE(menu->miImportLastScan->isEnabled());
  // In mode 5, folder comparison, the Excel import is turned off while the saved scan import stays
  // on.
  AppSettings().SetScanMode(5);
  Commands()->PrepareImportMenu();
  EXPECT_FALSE(menu->miImportFromExcel->isEnabled());
  EXPECT_TRUE(menu->miImportSavedScan->isEnabled());
  // The mode is put back before TearDown restores every setting.
  AppSettings().SetScanMode(0);
}

}  // namespace
}  // namespace nrv::ui::testing
