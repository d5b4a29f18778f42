// The scan setup of step 1 with real widgets, real folders and the real
// settings store: modes, folder lists, drops, masks and size limits.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/scan_engine.h"
#include "services/app_settings.h"
#include "ui/main/bottom_band.h"
#include "ui/main/main_form.h"
#include "ui/setup/scan_mode_button.h"
#include "ui/setup/step1_page.h"
#include "ui/widgets/folder_area.h"
#include "ui/widgets/folder_list_box.h"
#include "ui/widgets/round_button.h"
#include "ui_test_support.h"

namespace nrv::ui::testing {
namespace {

// Answers every modal dialog that opens while it lives with button `answer`,
// keeping the texts it showed; nothing is left behind for later tests.
class TDialogAnswers {
 public:
  // A timer fires every 10 ms and looks for the active modal widget. A dialog with a txtBody label
  // has its text recorded and button answer clicked. Any other modal is recorded by its window
  // title and, if it is a QDialog, rejected. The timer is a member, so polling stops when this
  // object leaves scope.
  explicit TDialogAnswers(int answer) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this, answer] {
      QWidget* modal = QApplication::activeModalWidget();
      // A modal that is not visible yet is left for a later tick.
      if (!modal || !modal->isVisible()) return;
      auto* body = modal->findChild<QLabel*>("txtBody");
      texts.push_back(body ? body->text() : modal->windowTitle());
      if (body) {
        ClickDialogButton(modal, answer);
      } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->reject();  // another window (a folder picker): cancelled
      }
    });
    timer_.start();
  }
  // One entry per tick that found a visible modal, in the order they came.
  std::vector<QString> texts;

 private:
  QTimer timer_;
};

class Step1PageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = AppSettings().AllSettings();
    // The engine's scan state is reset with a default-built config before the test opens a window.
    ScanEngine().InitializeScan(TScanConfig{});
  }
  void TearDown() override {
    if (form_) {
      ASSERT_TRUE(ProcessUntil([] { return !ScanEngine().IsScanRunning(); }));
    }
    form_.reset();
    // Each test starts from the settings the one before found.
    AppSettings().SetAllSettings(saved_);
    AppSettings().ExternalPaths();
    // The engine goes back to mode 0, since some tests switch modes through the menu.
    ScanEngine().SetScanMode(0);
  }

  // The command line is processed before the window is built, so the window reads it on creation.
  // An empty list leads to the stored folders, as the command-line test shows.
  TnrvMainForm& Open(const std::vector<std::string>& command_line = {}) {
    AppSettings().ProcessCommandLine(command_line);
    form_ = std::make_unique<TnrvMainForm>();
    form_->show();
    return *form_;
  }
  // The page belongs to the main form and is valid only while form_ lives.
  TStep1Page& Page() { return *form_->Step1Page(); }

  template <class T = QWidget>
  T* Child(const char* name) {
    T* w = form_->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  // Collects each row's stored path in display order, which the tests compare with Slash() applied
  // to the folder.
  static std::vector<std::string> Paths(const TFolderListBox* list) {
    std::vector<std::string> paths;
    for (int i = 0; i < list->count(); ++i) paths.push_back(list->PathAt(i));
    return paths;
  }

  // PrepareMenu builds the actions, so it runs first. The action whose data equals mode is then
  // triggered as a user's pick would be.
  void ChooseMode(int mode) {
    TScanModeButton* button = Page().ScanModeButton();
    button->PrepareMenu();
    for (QAction* a : button->Menu()->actions()) {
      if (a->data().toInt() == mode) a->trigger();
    }
  }

  // A drag of `uri_list` entering the area and dropped on it; answers whether
  // the area offered to take it.
  static bool Drop(TFolderArea* area, const QByteArray& uri_list, bool* animated = nullptr) {
    // Both events point at this stack object, and sendEvent delivers them synchronously, so it
    // outlives their use.
    QMimeData data;
    data.setData("text/uri-list", uri_list);
    const QPoint at = area->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(area, &enter);
    // Read right after the enter event, since the drop stops the arrows.
    if (animated) *animated = area->IsAnimating();
    // As in a real drag, no drop is sent after a refused enter.
    if (!enter.isAccepted()) return false;
    // Of the copy and link actions offered, the area must choose link.
    EXPECT_EQ(enter.dropAction(), Qt::LinkAction);
    QDropEvent drop(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area, &drop);
    EXPECT_FALSE(area->IsAnimating()) << "the arrows stop with the drop";
    return drop.isAccepted();
  }

  static QByteArray Uri(const std::string& path) {
    return "file://" + QByteArray::fromStdString(path).toPercentEncoding("/") + "\r\n";
  }

  TSettings saved_;
  TTempDir dir_;
  std::unique_ptr<TnrvMainForm> form_;
};

// The lists hold folders with a trailing slash, so "/x/photos" is expected as "/x/photos/".
std::string Slash(const std::string& path) {
  return path + "/";
}

// Folder lists and include masks are kept per mode and return on switching back. A switch also
// clears the engine's results and the performed-scan flag, and changes the prompts and button
// texts.
TEST_F(Step1PageTest, EachModeKeepsItsOwnFoldersAndMasksAndAChangeClearsTheResults) {
  const std::string photos = dir_.MakeDir("photos");
  const std::string skip = dir_.MakeDir("photos/skip");
  const std::string master = dir_.MakeDir("master");
  dir_.WriteFile("photos/a.jpg", std::string(3000, 'a'));
  dir_.WriteFile("photos/b.jpg", std::string(3000, 'a'));
  Open({photos});
  EXPECT_TRUE(Drop(Page().ExcludeArea(), Uri(skip)));
  Child<QLineEdit>("edIncFileTypes")->setText("*.jpg");

  // A scan in mode 0 produces results, so the switch has something to clear.
  Child<TRoundButton>("btnStartScan")->click();
  ASSERT_TRUE(ProcessUntil([&] { return form_->WasScanPerformed(); }));
  ASSERT_FALSE(ScanEngine().GetFiles().empty());

  ChooseMode(5);
  EXPECT_EQ(AppSettings().ScanMode(), 5);
  EXPECT_EQ(ScanEngine().CurrentScanMode(), 5);
  EXPECT_TRUE(ScanEngine().GetFiles().empty()) << "the other mode's results are cleared";
  EXPECT_FALSE(form_->WasScanPerformed());
  EXPECT_EQ(Page().IncludeList()->count(), 0);
  EXPECT_EQ(Page().ExcludeList()->count(), 0);
  // Mode 5 starts with its own default mask, not the "*.jpg" typed under mode 0.
  EXPECT_EQ(Child<QLineEdit>("edIncFileTypes")->text(), "*.*") << "the mode's default masks";
  EXPECT_EQ(Child<QLabel>("lbPromptInclude")->text(), "Drop MASTER folders here to scan");
  EXPECT_EQ(Child<QLabel>("lbPromptExclude")->text(),
            "Drop folders here to compare with the Master Folder");
  EXPECT_EQ(Page().IncludeArea()->AddText(), "Add Master folder");
  EXPECT_EQ(Page().ExcludeArea()->AddText(), "Add target folder to compare with the Master folder");
  EXPECT_EQ(Page().ScanModeName(), "Folder Comparison");
  EXPECT_TRUE(Drop(Page().IncludeArea(), Uri(master)));
  Child<QLineEdit>("edIncFileTypes")->setText("*.png");

  // Back in mode 0, the dropped folders and typed mask from before the switch are restored.
  ChooseMode(0);
  EXPECT_EQ(Paths(Page().IncludeList()), std::vector<std::string>{Slash(photos)});
  EXPECT_EQ(Paths(Page().ExcludeList()), std::vector<std::string>{Slash(skip)});
  EXPECT_EQ(Child<QLineEdit>("edIncFileTypes")->text(), "*.jpg");
  EXPECT_EQ(Child<QLabel>("lbPromptExclude")->text(), "Drop folders here to EXCLUDE from the scan");
  EXPECT_EQ(Page().IncludeArea()->AddText(), "Add a Folder to Include in the Scan");

  // Mode 5 in turn kept its master folder and "*.png".
  ChooseMode(5);
  EXPECT_EQ(Paths(Page().IncludeList()), std::vector<std::string>{Slash(master)});
  EXPECT_EQ(Child<QLineEdit>("edIncFileTypes")->text(), "*.png");
  ChooseMode(0);
  EXPECT_EQ(Paths(Page().IncludeList()), std::vector<std::string>{Slash(photos)});
}

// Each menu action is visible exactly when the engine has that mode available, and only mode 0,
// set by the fixture, is ticked.
TEST_F(Step1PageTest, TheModeMenuOffersTheRegisteredModesWithTheCurrentOneTicked) {
  Open();
  TScanModeButton* button = Page().ScanModeButton();
  EXPECT_TRUE(button->isVisible()) << "in the header of step 1";
  button->PrepareMenu();
  for (QAction* a : button->Menu()->actions()) {
    const int mode = a->data().toInt();
    EXPECT_EQ(a->isVisible(), ScanEngine().IsAvaibableScanMode(mode)) << mode;
    EXPECT_EQ(a->isChecked(), mode == 0) << mode;
  }
  EXPECT_EQ(Child<QAction>("miScanFolderComparison")->text(), "Folder Comparison");
  EXPECT_TRUE(Child<QAction>("miScanMusic")->isVisible());
  // The button sits in step 1's header and hides on step 2.
  form_->SetCurrentStep(2);
  EXPECT_FALSE(button->isVisible());
}

// A stored mode the engine does not register becomes 0 on opening, in the settings and the engine
// alike.
TEST_F(Step1PageTest, AStoredModeThatIsNotAvailableBecomesModeZero) {
  // The lambda edits a copy of all settings, so only the mode changes.
  AppSettings().SetAllSettings([] {
    TSettings s = AppSettings().AllSettings();
    s.FScanMode = 7;  // no scanner registers this number
    return s;
  }());
  Open();
  EXPECT_EQ(AppSettings().ScanMode(), 0);
  EXPECT_EQ(ScanEngine().CurrentScanMode(), 0);
  EXPECT_EQ(Page().ScanModeName(), "SHA256 Checksum + FileSize");
}

// Command-line folders replace the stored include list and leave the exclude list empty. Without
// them, both stored lists are read back.
TEST_F(Step1PageTest, CommandLineFoldersFillTheIncludeListAndEmptyTheExcludeList) {
  const std::string given = dir_.MakeDir("given");
  const std::string stored = dir_.MakeDir("stored");
  const std::string excluded = dir_.MakeDir("stored/excluded");
  // The section and key names come from the engine's current mode, so the folders are saved where
  // the page reads them.
  const TSettingsInfo info = ScanEngine().GetSettingsInfo();
  AppSettings().SaveFolders({stored}, info.SectionName, info.IncludeFoldersName);
  AppSettings().SaveFolders({excluded}, info.SectionName, info.ExcludeFoldersName);
  Open({given});
  EXPECT_EQ(Paths(Page().IncludeList()), std::vector<std::string>{Slash(given)});
  EXPECT_EQ(Page().ExcludeList()->count(), 0);

  form_.reset();
  Open();  // without folders the stored ones come back
  EXPECT_EQ(Paths(Page().IncludeList()), std::vector<std::string>{Slash(stored)});
  EXPECT_EQ(Paths(Page().ExcludeList()), std::vector<std::string>{Slash(excluded)});
}

TEST_F(Step1PageTest, SizeLimitsAreCheckedAndCountedInWholeUnits) {
  Open();
  struct TCase {
    bool min_on;
    double min;
    int min_unit;
    bool max_on;
    double max;
    int max_unit;
    bool passes;
    int64_t min_bytes;
    int64_t max_bytes;
  };
  const TCase cases[] = {
      {true, 10, 1, true, 1, 2, true, 10 * 1024, 1024 * 1024},
      {true, 2, 2, true, 1, 2, false, 2 * 1024 * 1024, 1024 * 1024},
      {true, 5.9, 1, false, 1, 2, true, 5 * 1024, -1},
      {false, 2, 2, true, 1, 2, true, -1, 1024 * 1024},
      {true, 3, 3, true, 3, 3, true, int64_t{3} << 30, int64_t{3} << 30},
      {true, 2000, 0, true, 1, 1, false, 2000, 1024},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.min);
    Child<QCheckBox>("chkMinSize")->setChecked(c.min_on);
    Child<QDoubleSpinBox>("nbMinSize")->setValue(c.min);
    Child<QComboBox>("cbMinSize")->setCurrentIndex(c.min_unit);
    Child<QCheckBox>("chkMaxSize")->setChecked(c.max_on);
    Child<QDoubleSpinBox>("nbMaxSize")->setValue(c.max);
    Child<QComboBox>("cbMaxSize")->setCurrentIndex(c.max_unit);
    // Each value box and unit box is enabled only while its check box is on.
    EXPECT_EQ(Child("nbMinSize")->isEnabled(), c.min_on);
    EXPECT_EQ(Child("cbMaxSize")->isEnabled(), c.max_on);
    EXPECT_EQ(Page().MinFileSize(), c.min_bytes);
    EXPECT_EQ(Page().MaxFileSize(), c.max_bytes);
    // The scan config carries the same minimum as the page.
    EXPECT_EQ(Page().ScanSettings().MinFileSize, c.min_bytes);
    // Built inside the loop, so each case starts with an empty text list. A refused range shows
    // exactly one message, answered with button 1.
    TDialogAnswers answers(1);
    EXPECT_EQ(Page().ValidateSizeFilter(), c.passes);
    if (c.passes) {
      EXPECT_TRUE(answers.texts.empty());
    } else {
      ASSERT_EQ(answers.texts.size(), 1u);
      EXPECT_EQ(answers.texts[0],
                "Maximum file size must be greater than or equal to the minimum file size. "
                "Please correct values in search filter.");
    }
  }
}

// A minimum of 2 MiB over a maximum of 1 MiB shows the message and stops before a scan: the engine
// stays idle and the window stays on step 1.
TEST_F(Step1PageTest, ARefusedSizeRangeStartsNoScan) {
  const std::string folder = dir_.MakeDir("f");
  Open({folder});
  Child<QCheckBox>("chkMinSize")->setChecked(true);
  Child<QDoubleSpinBox>("nbMinSize")->setValue(2);
  Child<QComboBox>("cbMinSize")->setCurrentIndex(2);
  Child<QCheckBox>("chkMaxSize")->setChecked(true);
  Child<QDoubleSpinBox>("nbMaxSize")->setValue(1);
  Child<QComboBox>("cbMaxSize")->setCurrentIndex(2);
  TDialogAnswers answers(1);
  Child<TRoundButton>("btnStartScan")->click();
  EXPECT_EQ(answers.texts.size(), 1u);
  EXPECT_FALSE(ScanEngine().IsScanRunning());
  EXPECT_EQ(form_->CurrentStep(), 1);
}

// With subfolders scanned, a dropped child of a listed folder is already covered and is not added.
// Without them, it is listed after its parent.
TEST_F(Step1PageTest, ADroppedSubfolderStaysOnlyWhenSubfoldersAreNotScanned) {
  const std::string parent = dir_.MakeDir("parent");
  const std::string child = dir_.MakeDir("parent/child");
  for (bool subfolders : {true, false}) {
    SCOPED_TRACE(subfolders);
    AppSettings().SetScanSubdirectories(subfolders);
    Open({parent});
    // Drop reads IsAnimating right after the enter event, so this turns true only if the arrows
    // started.
    bool animated = false;
    EXPECT_TRUE(Drop(Page().IncludeArea(), Uri(child), &animated));
    EXPECT_TRUE(animated) << "the arrows move while a folder is dragged over the area";
    const std::vector<std::string> expected =
        subfolders ? std::vector<std::string>{Slash(parent)}
                   : std::vector<std::string>{Slash(parent), Slash(child)};
    EXPECT_EQ(Paths(Page().IncludeList()), expected);
    // The window is closed each round, so the next Open reads the changed setting.
    form_.reset();
  }
}

// A plain file, a missing path and a non-file URL are each refused at the enter event. No arrows
// start, and the list stays empty with its prompt shown.
TEST_F(Step1PageTest, DataWithoutAnExistingFolderIsNotTaken) {
  const std::string file = dir_.WriteFile("plain.txt", "x");
  Open();
  // Only the first drop reports animation; starting true shows that its enter event set the flag
  // false.
  bool animated = true;
  EXPECT_FALSE(Drop(Page().IncludeArea(), Uri(file), &animated));
  EXPECT_FALSE(Drop(Page().IncludeArea(), Uri(dir_ / "gone")));
  EXPECT_FALSE(Drop(Page().IncludeArea(), "http://example.org/folder/\r\n"));
  EXPECT_FALSE(animated);
  EXPECT_EQ(Page().IncludeList()->count(), 0);
  EXPECT_TRUE(Child("lbPromptInclude")->isVisible());
}

// The folder and file names that are not UTF-8 must pass byte for byte through the URI, the list,
// the scan config and the scan results.
TEST_F(Step1PageTest, AFolderWhoseNameIsNotUtf8IsListedAndScannedUnderItsExactName) {
  const std::string odd = dir_.MakeDir("caf\xff");
  // Two 5000-byte files with equal content, so the scan reports both.
  dir_.WriteFile("caf\xff/one.bin", std::string(5000, 'z'));
  dir_.WriteFile("caf\xff/two\xfe.bin", std::string(5000, 'z'));
  Open();
  ASSERT_TRUE(Drop(Page().IncludeArea(), Uri(odd)));
  EXPECT_EQ(Paths(Page().IncludeList()), std::vector<std::string>{Slash(odd)});
  EXPECT_EQ(Page().ScanSettings().IncludePaths, std::vector<std::string>{Slash(odd)});

  Child<TRoundButton>("btnStartScan")->click();
  ASSERT_TRUE(ProcessUntil([&] { return form_->WasScanPerformed(); }));
  std::vector<std::string> found;
  for (const auto& f : ScanEngine().GetFiles()) found.push_back(f->GetFullName());
  // Sorted, because the order in which the engine reports files is not what is checked.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{Slash(odd) + "one.bin", Slash(odd) + "two\xfe.bin"}));
}

// Delete removes the current row, and a click on a remove icon removes every selected row. The
// clear button asks before emptying a non-empty list, and with Shift it targets the exclude list.
TEST_F(Step1PageTest, EntriesAreRemovedByKeyOrIconAndListsClearedAfterAsking) {
  std::vector<std::string> folders;
  for (const char* name : {"a", "b", "c"}) folders.push_back(dir_.MakeDir(name));
  Open(folders);
  TFolderListBox* list = Page().IncludeList();
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->selectedItems().size(), 1) << "the last entry added is selected";

  list->setCurrentRow(1);
  // Row 1, folder b, is removed, and a and c remain.
  QTest::keyClick(list, Qt::Key_Delete);
  EXPECT_EQ(Paths(list), (std::vector<std::string>{Slash(folders[0]), Slash(folders[2])}));
  EXPECT_TRUE(list->item(1)->isSelected()) << "the last remaining entry is selected";

  // Ctrl+A selects both rows, so one icon click removes both.
  QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(list->selectedItems().size(), 2);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->RemoveIconRect(0).center());
  EXPECT_EQ(list->count(), 0);
  EXPECT_TRUE(Child("lbPromptInclude")->isVisible());
  // With the list empty it lets mouse events pass, so clicks land on the area beneath it.
  EXPECT_TRUE(list->testAttribute(Qt::WA_TransparentForMouseEvents))
      << "a click on the empty area reaches the area";

  {
    TDialogAnswers answers(1);
    // A disabled control hands its click to the area around it.
    auto* import = Child<QToolButton>("imgImportList");
    import->setEnabled(false);
    TFolderArea* area = Page().IncludeArea();
    // The icon's centre is mapped into the area's coordinates and clicked there while the icon is
    // disabled.
    QTest::mouseClick(area, Qt::LeftButton, {}, import->mapTo(area, import->rect().center()));
    import->setEnabled(true);
    EXPECT_TRUE(answers.texts.empty()) << "a greyed icon's click opens nothing, no picker either";
  }
  auto* clear = Child<QToolButton>("imgClearList");
  {
    TDialogAnswers answers(1);
    // The exclude list is empty too, so the Shift-click clears it with no question.
    QTest::mouseClick(clear, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_TRUE(answers.texts.empty()) << "an empty list is cleared without asking";
  }
  // Folder b goes to the exclude list and a to the include list, giving each list one entry.
  ASSERT_TRUE(Drop(Page().ExcludeArea(), Uri(folders[1])));
  ASSERT_TRUE(Drop(Page().IncludeArea(), Uri(folders[0])));
  {
    TDialogAnswers answers(2);  // No
    // A plain click asks about the include list, and answering No keeps its entry.
    QTest::mouseClick(clear, Qt::LeftButton);
    ASSERT_EQ(answers.texts.size(), 1u);
    EXPECT_EQ(answers.texts[0], "Are you sure you want to clear the \"include in the scan\" list?");
    EXPECT_EQ(list->count(), 1);
  }
  {
    TDialogAnswers answers(1);  // Yes
    // A Shift-click asks about the exclude list instead, and answering Yes empties it.
    QTest::mouseClick(clear, Qt::LeftButton, Qt::ShiftModifier);
    ASSERT_EQ(answers.texts.size(), 1u);
    EXPECT_EQ(answers.texts[0],
              "Are you sure you want to clear the \"exclude from the scan\" list?");
    EXPECT_EQ(Page().ExcludeList()->count(), 0);
    EXPECT_EQ(list->count(), 1) << "the include list stays";
  }
}

// Checks every value of the page's config after one pass through AppSettings, the page's controls
// and a loaded settings file.
TEST_F(Step1PageTest, TheScanConfigurationCarriesEverySetting) {
  const std::string in = dir_.MakeDir("in");
  const std::string out = dir_.MakeDir("in/out");
  // Both lines of the file's section come back in ScanData as written, without their CRLF endings.
  const std::string settings_file =
      dir_.WriteFile("settings.ini", "[SHA256.Settings.Data]\r\nWindow=tall\r\nColumns=3\r\n");
  TAppSettings& s = AppSettings();
  s.LoadFromFile(settings_file);
  // Every switch the other way round from its default.
  struct TSwitch {
    void (TAppSettings::*set)(const bool&);
    bool TScanConfig::*field;
  };
  // Each entry pairs a setter with the config field it feeds, so one table both sets and checks
  // all 17 switches.
  const TSwitch switches[] = {
      {&TAppSettings::SetSkipSysAppFolders, &TScanConfig::SkipSysAppFolders},
      {&TAppSettings::SetSkipJunctionPoints, &TScanConfig::SkipJunctionPoints},
      {&TAppSettings::SetSkipTemporary, &TScanConfig::SkipTemporary},
      {&TAppSettings::SetSkipTrash, &TScanConfig::SkipTrash},
      {&TAppSettings::SetSkipSymbolicLinks, &TScanConfig::SkipSymbolicLinks},
      {&TAppSettings::SetSkipHardLinks, &TScanConfig::SkipHardLinks},
      {&TAppSettings::SetSkipZeroSize, &TScanConfig::SkipZeroSize},
      {&TAppSettings::SetSkipSysFiles, &TScanConfig::SkipSysFiles},
      {&TAppSettings::SetSkipCompressed, &TScanConfig::SkipCompressed},
      {&TAppSettings::SetIncludeHidden, &TScanConfig::IncludeHidden},
      {&TAppSettings::SetIncludeFileName, &TScanConfig::IncludeFileName},
      {&TAppSettings::SetIncludeExtension, &TScanConfig::IncludeExtension},
      {&TAppSettings::SetScanSubdirectories, &TScanConfig::ScanSubdirectories},
      {&TAppSettings::SetExcludeContainer, &TScanConfig::ExcludeContainer},
      {&TAppSettings::SetRemoveEmptyFolders, &TScanConfig::RemoveEmptyFolders},
      {&TAppSettings::SetRemoveEmptyFiles, &TScanConfig::RemoveEmptyFiles},
      {&TAppSettings::SetCacheFileInfo, &TScanConfig::CacheFileInfo},
  };
  const TScanConfig defaults;
  // Each setting gets the negation of the default-built config's field, so a field that ignored
  // its setting would keep its default and fail below.
  for (const TSwitch& sw : switches) (s.*sw.set)(!(defaults.*sw.field));
  s.SetIgnoreList({"*/cache", "/srv/old"});
  // Starts from the stored scan settings, so only the two changed values differ.
  TScanSettings limits = s.ScanSettings();
  limits.FMusicScanInfo.FSimilarityThreshold = 61;
  limits.FEmailScanInfo.FTo = true;
  s.SetScanSettings(limits);

  Open({in});
  ASSERT_TRUE(Drop(Page().ExcludeArea(), Uri(out)));
  Child<QLineEdit>("edIncFileTypes")->setText("*.jpg;*.png");
  Child<QLineEdit>("edExcFileTypes")->setText("*.tmp");
  Child<QCheckBox>("chkMaxSize")->setChecked(true);
  Child<QDoubleSpinBox>("nbMaxSize")->setValue(4);
  Child<QComboBox>("cbMaxSize")->setCurrentIndex(2);

  const TScanConfig c = Page().ScanSettings();
  for (const TSwitch& sw : switches) EXPECT_EQ(c.*sw.field, !(defaults.*sw.field));
  EXPECT_EQ(c.IgnoreList, (std::vector<std::string>{"*/cache", "/srv/old"}));
  EXPECT_EQ(c.MusicScanSettings.FSimilarityThreshold, 61);
  EXPECT_TRUE(c.EmailScanSettings.FTo);
  EXPECT_EQ(c.IncludeMasks, "*.jpg;*.png");
  EXPECT_EQ(c.ExcludeMasks, "*.tmp");
  // The minimum check box is off, so the minimum is -1; the maximum of 4 at index 2 is 4 MiB.
  EXPECT_EQ(c.MinFileSize, -1);
  EXPECT_EQ(c.MaxFileSize, 4 * 1024 * 1024);
  EXPECT_EQ(c.IncludePaths, std::vector<std::string>{Slash(in)});
  EXPECT_EQ(c.ExcludePaths, std::vector<std::string>{Slash(out)});
  EXPECT_EQ(c.ScanData, (std::vector<std::string>{"Window=tall", "Columns=3"}));

  // A blank include field falls back to "*.*".
  Child<QLineEdit>("edIncFileTypes")->setText(" ");
  EXPECT_EQ(Page().ScanSettings().IncludeMasks, "*.*")
      << "an empty include field means the mode's masks, not no file at all";
}

// Closing the main window, confirmed with button 1, writes the folders, mask and size limit;
// LoadSettings then reads the file as a new start would.
TEST_F(Step1PageTest, TheSetupIsStoredAtClosingAndComesBack) {
  const std::string in = dir_.MakeDir("keep");
  const std::string out = dir_.MakeDir("keep/not");
  Open({in});
  ASSERT_TRUE(Drop(Page().ExcludeArea(), Uri(out)));
  Child<QLineEdit>("edIncFileTypes")->setText("*.jpg");
  Child<QCheckBox>("chkMinSize")->setChecked(true);
  Child<QDoubleSpinBox>("nbMinSize")->setValue(12);
  Child<QComboBox>("cbMinSize")->setCurrentIndex(2);
  {
    TDialogAnswers answers(1);  // Yes, close
    EXPECT_TRUE(form_->close());
  }
  form_.reset();

  // A new start reads the file written at closing.
  AppSettings().LoadSettings();
  Open();
  EXPECT_EQ(Paths(Page().IncludeList()), std::vector<std::string>{Slash(in)});
  EXPECT_EQ(Paths(Page().ExcludeList()), std::vector<std::string>{Slash(out)});
  EXPECT_EQ(Child<QLineEdit>("edIncFileTypes")->text(), "*.jpg");
  EXPECT_TRUE(Child<QCheckBox>("chkMinSize")->isChecked());
  // A minimum of 12 at index 2 is 12 MiB.
  EXPECT_EQ(Page().MinFileSize(), 12 * 1024 * 1024);
  // Later tests start without this setup on disk.
  std::filesystem::remove(AppSettings().SettingsFileName());
}

}  // namespace
}  // namespace nrv::ui::testing
