// The settings dialog against the live settings: what it shows, what OK
// stores, what Cancel undoes, and a scan that follows what was stored.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/scan_engine.h"
#include "services/app_settings.h"
#include "services/language_controller.h"
#include "ui/dialogs/file_mask_editor.h"
#include "ui/dialogs/settings_form.h"
#include "ui/dialogs/settings_ignore_list.h"
#include "ui/main/bottom_band.h"
#include "ui/main/header_band.h"
#include "ui/main/main_form.h"
#include "ui/main/options_menu.h"
#include "ui/widgets/round_button.h"
#include "ui_test_support.h"

namespace nrv::ui::testing {
namespace {

// The scan mode as the main window sets it: in the settings and the engine.
void SetMode(int mode) {
  AppSettings().SetScanMode(mode);
  ScanEngine().SetScanMode(mode);
}

class SettingsFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The snapshot is taken before SetMode(0), so it holds the mode the run found, which TearDown
    // puts back.
    saved_ = AppSettings().AllSettings();
    SetMode(0);
  }
  void TearDown() override {
    // The wait runs only when a test opened a main window, since only then can a scan have been
    // started here.
    if (form_) {
      ASSERT_TRUE(ProcessUntil([] { return !ScanEngine().IsScanRunning(); }));
    }
    form_.reset();
    // English comes back first because one test switches to German and the later tests compare
    // English texts.
    AppSettings().SetCurrentLanguage("en");
    // SetMode puts the engine's mode back as well as the setting, and SetAllSettings then restores
    // every other stored value from the snapshot.
    SetMode(saved_.FScanMode);
    AppSettings().SetAllSettings(saved_);
  }

  // Finds a named descendant of w of type T; when none exists it records a failure that names it
  // and returns nullptr.
  template <class T = QWidget>
  static T* Child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
  }

  TSettings saved_;
  TTempDir dir_;
  // Only tests that open the main window set this, and TearDown checks it to decide whether to
  // wait for a scan.
  std::unique_ptr<TnrvMainForm> form_;
};

// From zero days the box opens unchecked with the spin box disabled, and checking it and entering
// 30 stores 30. Reopened, the box shows checked, and unchecking it resets the spin box to 0, which
// Store saves as 0.
TEST_F(SettingsFormTest, ZeroDaysOpenUncheckedAndAnUncheckedBoxStoresZero) {
  AppSettings().SetLoggingMaxDays(0);
  {
    // The inner scope destroys this form before the second one reads the settings, so the second
    // Fill sees only what Store wrote.
    TnrvSettingsForm form;
    form.Fill();
    EXPECT_FALSE(form.chkAutoDelete->isChecked());
    EXPECT_FALSE(form.DaysSpin->isEnabled());
    form.chkAutoDelete->setChecked(true);
    EXPECT_TRUE(form.DaysSpin->isEnabled());
    form.DaysSpin->setValue(30);
    form.Store();
    EXPECT_EQ(AppSettings().LoggingMaxDays(), 30);
  }
  TnrvSettingsForm form;
  form.Fill();
  EXPECT_TRUE(form.chkAutoDelete->isChecked());
  form.chkAutoDelete->setChecked(false);
  // Unchecking alone sets the value to 0, before Store runs.
  EXPECT_EQ(form.DaysSpin->value(), 0);
  form.Store();
  EXPECT_EQ(AppSettings().LoggingMaxDays(), 0);
}

// The setup values differ from what Restore Defaults gives: skip-zero is true against false,
// verify is off against on, and the log level is 1 against 3. Cancel must therefore undo every one
// of them.
TEST_F(SettingsFormTest, RestoreDefaultsThenCancelLeavesEverythingAsItWas) {
  SetMode(3);
  AppSettings().SetSkipZeroSize(true);
  AppSettings().SetLoggingLevel(1);
  AppSettings().SetIgnoreList({"/srv/keep/"});
  AppSettings().SetVerifyFileContents(false);
  const TSettings before = AppSettings().AllSettings();
  int mode_during = -1;
  bool zero_during = true;
  // The handler is registered before ShowSettings, whose modal dialog is handled inside it. The
  // live values are read between Restore Defaults and Cancel.
  WhenModal([&](QWidget* w) {
    auto* form = static_cast<TnrvSettingsForm*>(w);
    form->btnRestoreDefaults->click();
    mode_during = AppSettings().ScanMode();
    zero_during = AppSettings().SkipZeroSize();
    EXPECT_TRUE(Child<QCheckBox>(form, "chkVerifyFileContents")->isChecked());
    EXPECT_EQ(form->trkLogLevel->value(), 3);
    form->btnCancel->click();
  });
  TnrvSettingsForm::ShowSettings();
  EXPECT_FALSE(zero_during) << "Restore Defaults works on the live settings at once";
  EXPECT_EQ(mode_during, 3) << "the scan mode is the window's, not a preference";
  // After Cancel every changed value is back, and the ignore list and music scan options equal the
  // snapshot taken before the dialog.
  const TSettings after = AppSettings().AllSettings();
  EXPECT_EQ(after.FScanMode, 3);
  EXPECT_TRUE(after.FSkipZeroSize);
  EXPECT_EQ(after.FLoggingLevel, 1);
  EXPECT_FALSE(after.FVerifyFileContents);
  EXPECT_EQ(after.FIgnoreList, before.FIgnoreList);
  EXPECT_EQ(after.FScanSettings.FMusicScanInfo, before.FScanSettings.FMusicScanInfo);
}

// For each mode, the Scan Settings tab must show exactly the check boxes that are not in that
// mode's hidden set, and the always-hidden names are added to every case.
TEST_F(SettingsFormTest, TheScanOptionsShownAreThoseOfTheCurrentMode) {
  struct TCase {
    int mode;
    std::set<std::string> hidden;
  };
  // Symbolic links are never followed, so that box never shows.
  const std::set<std::string> always_hidden = {"chkSkipSymbolicLinks", "chkExcludeParentFolder",
                                               "chkIncludeFileSize",   "chkIncludeEXIF",
                                               "chkRemoveEmptyFiles",  "chkShowDupInMediaLib"};
  // Takes its set by value, so it adds the shared names to a copy and returns it.
  auto with = [&](std::set<std::string> more) {
    more.insert(always_hidden.begin(), always_hidden.end());
    return more;
  };
  const TCase cases[] = {
      {0, with({})},
      {2, with({"chkIncludeFilename", "chkCacheFileInfo"})},
      {3, with({"chkCacheFileInfo"})},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mode);
    SetMode(c.mode);
    TnrvSettingsForm form;
    form.Fill();
    // The form is shown so that isVisible reports real visibility; a child of an unshown form
    // reports false.
    form.show();
    QWidget* tab = Child(&form, "tabScanSettings");
    // The tab must be the current page, or every box on it counts as hidden through its parent.
    form.Pages->setCurrentWidget(tab);
    for (QCheckBox* box : tab->findChildren<QCheckBox*>()) {
      const std::string name = box->objectName().toStdString();
      EXPECT_EQ(box->isVisible(), c.hidden.count(name) == 0) << name;
    }
    EXPECT_EQ(Child<QCheckBox>(&form, "chkSkipNtfsJunction")->text(),
              "Skip other mounted file systems");
    EXPECT_EQ(Child<QCheckBox>(&form, "chkSkipRecycler")->text(), "Do NOT scan the trash");
    // The music tab shows in every mode, while the email tab follows whether the engine has mode 4
    // available.
    EXPECT_EQ(form.Pages->isTabVisible(form.Pages->indexOf(form.tabMusic)), true);
    EXPECT_EQ(form.Pages->isTabVisible(form.Pages->indexOf(form.tabEmail)),
              ScanEngine().IsAvaibableScanMode(4));
  }
}

// A stored fingerprint choice shows only under a mode whose scanner reads fingerprints. Under mode
// 0 the form falls back to music tags, and Store then writes that fallback over the stored true.
TEST_F(SettingsFormTest, FingerprintNeedsAScannerThatHasIt) {
  TSettings s = AppSettings().AllSettings();
  s.FScanSettings.FMusicScanInfo.FUseFingerprint = true;
  AppSettings().SetAllSettings(s);
  {
    // The music scanner reads fingerprints: the choice shows as stored.
    SetMode(3);
    TnrvSettingsForm form;
    form.Fill();
    EXPECT_TRUE(form.rbFingerprint->isChecked());
    EXPECT_TRUE(form.trkSensitivity->isEnabled());
  }
  SetMode(0);
  TnrvSettingsForm form;
  form.Fill();
  EXPECT_TRUE(form.rbMusicTags->isChecked());
  EXPECT_FALSE(form.rbFingerprint->isChecked());
  // Store runs with nothing touched and still clears the flag, because it writes what the form
  // shows.
  form.Store();
  EXPECT_FALSE(AppSettings().ScanSettings().FMusicScanInfo.FUseFingerprint);
}

// These rules act live, without Store: unchecking empty folders clears and disables empty files,
// auto-save enables the path controls, the slider drives its label, and fingerprint disables the
// tag boxes.
TEST_F(SettingsFormTest, ControlRulesWhileTheDialogIsOpen) {
  AppSettings().SetRemoveEmptyFolders(true);
  AppSettings().SetRemoveEmptyFiles(true);
  AppSettings().SetAutoSaveResults(false);
  TnrvSettingsForm form;
  form.Fill();
  EXPECT_TRUE(form.chkRemoveEmptyFiles->isEnabled());
  form.chkRemoveEmptyFolders->setChecked(false);
  EXPECT_FALSE(form.chkRemoveEmptyFiles->isChecked());
  EXPECT_FALSE(form.chkRemoveEmptyFiles->isEnabled());
  form.chkRemoveEmptyFolders->setChecked(true);
  EXPECT_TRUE(form.chkRemoveEmptyFiles->isEnabled());

  EXPECT_FALSE(form.edSaveRes->isEnabled());
  form.chkAutoSaveResults->setChecked(true);
  EXPECT_TRUE(form.edSaveRes->isEnabled());
  EXPECT_TRUE(form.btnSaveResBrowse->isEnabled());

  form.trkSensitivity->setValue(93);
  // The slider value 93 shows as "93%".
  EXPECT_EQ(form.lbSensitivityValue->text(), "93%");
  form.rbFingerprint->setChecked(true);
  for (QCheckBox* tag : Child(&form, "ltMusicTags")->findChildren<QCheckBox*>()) {
    EXPECT_FALSE(tag->isEnabled()) << tag->objectName().toStdString();
  }
}

// AddFolders appends a slash and drops duplicates. "/srv/data" matches the stored "/srv/data/",
// and both forms of Cache yield one entry, while "/srv/Data" is kept. AddMask trims spaces and
// turns backslashes into slashes, so the second mask duplicates the first; a blank mask is
// ignored.
TEST_F(SettingsFormTest, TheIgnoreListAddsEachFolderOnceAndKeepsSlashesInMasks) {
  AppSettings().SetIgnoreList({"/srv/data/"});
  TnrvSettingsForm form;
  form.Fill();
  TIgnoreListTab* tab = form.IgnoreList;
  tab->AddFolders({"/srv/data", "/srv/Data", "/home/a/Cache", "/home/a/Cache/"});
  tab->AddMask(" *\\.cache\\ ");
  tab->AddMask("*/.cache/");
  tab->AddMask("   ");
  EXPECT_EQ(tab->Entries(),
            (std::vector<std::string>{"/srv/data/", "/srv/Data/", "/home/a/Cache/", "*/.cache/"}))
      << "names differ by letter case on Linux; a \"\\\" typed by habit is the separator";
  // This path already ends in a slash, so the stored entry must equal these bytes exactly.
  const std::string odd = std::string("/srv/caf\xe9/");  // not UTF-8
  tab->AddFolders({odd});
  form.Store();
  EXPECT_EQ(AppSettings().IgnoreList().back(), odd) << "the bytes stay as they were";
}

// Each button of the ignore-list tab informs or asks before it acts, and nothing reaches the
// settings until Store.
TEST_F(SettingsFormTest, TheIgnoreListButtonsAskFirst) {
  AppSettings().SetIgnoreList({"/one/", "/two/"});
  TnrvSettingsForm form;
  form.Fill();
  TIgnoreListTab* tab = form.IgnoreList;
  QString info;
  WhenModal([&](QWidget* d) {
    // With no row selected, Remove only shows a notice, which button 1 closes.
    info = d->findChild<QLabel*>("txtBody")->text();
    ClickDialogButton(d, 1);
  });
  tab->btnRemove->click();
  EXPECT_EQ(info, "No items selected. Please select the folder you want to remove.");

  // Row 1 is "/two/": answering No keeps both entries, and Yes removes it.
  tab->lbIgnoreList->setCurrentRow(1);
  WhenModal([](QWidget* d) { ClickDialogButton(d, 2); });  // No
  tab->btnRemove->click();
  EXPECT_EQ(tab->Entries().size(), 2u);
  WhenModal([](QWidget* d) { ClickDialogButton(d, 1); });  // Yes
  tab->btnRemove->click();
  EXPECT_EQ(tab->Entries(), std::vector<std::string>{"/one/"});

  // The mask editor opens without a description field and with an Add button, and the backslash
  // typed in the mask is stored as a slash.
  WhenModal([](QWidget* d) {
    auto* editor = static_cast<TfmFileMaskEditor*>(d);
    EXPECT_FALSE(editor->edDescription->isVisible());
    EXPECT_EQ(editor->btnOK->text(), "Add");
    editor->edMask->setText("*\\node_modules");
    editor->btnOK->click();
  });
  tab->btnAddMask->click();
  EXPECT_EQ(tab->Entries(), (std::vector<std::string>{"/one/", "*/node_modules"}));

  QString question;
  WhenModal([&](QWidget* d) {
    question = d->findChild<QLabel*>("txtBody")->text();
    ClickDialogButton(d, 1);
  });
  tab->btnClear->click();
  EXPECT_TRUE(tab->Entries().empty());
  EXPECT_TRUE(question.startsWith("Are you sure you want to clear the exclusion list?"));
  // Remove, add and clear changed only the tab, so the store still holds the two entries from the
  // start.
  EXPECT_TRUE(AppSettings().IgnoreList().size() == 2) << "nothing stored before OK";
}

// Add opens a folder picker titled "Select Folders", then a confirmation answered with button 1,
// and the chosen folder is listed with a trailing slash.
TEST_F(SettingsFormTest, AddPicksFoldersAndAsksBeforeAdding) {
  const std::string picked = dir_.MakeDir("keep-out");
  TnrvSettingsForm form;
  form.Fill();
  QString title;
  WhenModal([&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    title = dialog->windowTitle();
    const QStringList want{QString::fromStdString(picked)};
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    // Each try clears any selection the picker's views hold and types the path into the name
    // field, until selectedFiles reports only the wanted folder. ProcessUntil lets events run
    // between tries.
    ASSERT_TRUE(ProcessUntil([&] {
      if (dialog->selectedFiles() != want) {
        for (auto* view : dialog->findChildren<QAbstractItemView*>()) {
          if (view->selectionModel()) view->selectionModel()->clearSelection();
        }
        name->setText(want[0]);
      }
      return dialog->selectedFiles() == want;
    }));
    // The confirmation opens only after the picker closes, so its handler is registered from
    // inside this one.
    QMetaObject::invokeMethod(dialog, "accept");
    WhenModal([](QWidget* d) { ClickDialogButton(d, 1); });
  });
  form.IgnoreList->btnAdd->click();
  EXPECT_EQ(title, "Select Folders");
  const auto entries = form.IgnoreList->Entries();
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.back(), picked + "/");
}

// The first steps of a new user: German, no empty files, one folder left
// alone; the next scan follows all three.
TEST_F(SettingsFormTest, OkIsFollowedByTheWindowAndTheNextScan) {
  // The two 1024-byte files are equal, as are the two empty files and the two 512-byte files under
  // private. After OK only the first pair may remain.
  dir_.MakeDir("tree/private");
  dir_.WriteFile("tree/a1.txt", std::string(1024, 'a'));
  dir_.WriteFile("tree/a2.txt", std::string(1024, 'a'));
  dir_.WriteFile("tree/empty1.txt", "");
  dir_.WriteFile("tree/empty2.txt", "");
  dir_.WriteFile("tree/private/b1.txt", std::string(512, 'b'));
  dir_.WriteFile("tree/private/b2.txt", std::string(512, 'b'));
  const std::string tree = dir_ / "tree";
  // Empty files count in the first scan, so checking the box has an effect to observe.
  AppSettings().SetSkipZeroSize(false);

  // Clicks Start on the bottom band, waits until the engine is idle and the window has recorded a
  // scan, and returns the names of the files found.
  auto scan = [&]() {
    form_->BottomBand()->StartButton()->click();
    EXPECT_TRUE(
        ProcessUntil([&] { return !ScanEngine().IsScanRunning() && form_->WasScanPerformed(); }));
    std::set<std::string> names;
    for (const auto& f : ScanEngine().GetFiles()) names.insert(f->GetName());
    return names;
  };
  // The tree is given as the command-line folder, so the new window's include list holds only it.
  AppSettings().ProcessCommandLine({tree});
  form_ = std::make_unique<TnrvMainForm>();
  form_->show();
  const std::set<std::string> before = scan();
  EXPECT_EQ(before.count("empty1.txt"), 1u) << "empty files are duplicates of each other";
  EXPECT_EQ(before.count("b1.txt"), 1u);
  form_->SetCurrentStep(1);

  WhenModal([&](QWidget* w) {
    auto* form = qobject_cast<TnrvSettingsForm*>(w);
    ASSERT_NE(form, nullptr);
    // While the dialog is open the window has one fade request, and after OK the count is back to
    // 0.
    EXPECT_EQ(form_->FadeRequests(), 1) << "the window is dimmed while the dialog is open";
    // German is picked by its item data "de", empty files are skipped, and private is added to the
    // ignore list, all applied by one OK.
    form->cbLanguage->setCurrentIndex(form->cbLanguage->findData("de"));
    Child<QCheckBox>(form, "chkSkipZero")->setChecked(true);
    form->IgnoreList->AddFolders({tree + "/private"});
    form->btnOK->click();
  });
  // Triggering the menu item opens the dialog modally, and the handler above runs inside it.
  form_->OptionsMenu()->miHelpSettings->trigger();
  EXPECT_EQ(form_->FadeRequests(), 0);
  EXPECT_EQ(AppSettings().CurrentLanguage(), "de");
  QCoreApplication::processEvents();  // Qt posts the language change to each widget
  EXPECT_EQ(form_->HeaderBand()->StepButton(1)->text(), "Schritt 1: Ordner wählen");
  EXPECT_TRUE(AppSettings().SkipZeroSize());

  const std::set<std::string> after = scan();
  // Only a1 and a2 remain, because empty files are now skipped and private is ignored.
  EXPECT_EQ(after, (std::set<std::string>{"a1.txt", "a2.txt"}));
}

}  // namespace
}  // namespace nrv::ui::testing
