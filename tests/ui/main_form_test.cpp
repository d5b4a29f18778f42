// The main window against its state table, with real scans of real folders.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "engine/message_bus.h"
#include "engine/messages.h"
#include "engine/scan_engine.h"
#include "services/app_settings.h"
#include "services/code_utils.h"
#include "ui/main/bottom_band.h"
#include "ui/main/header_band.h"
#include "ui/main/main_form.h"
#include "ui/main/options_menu.h"
#include "ui/setup/step1_page.h"
#include "ui/widgets/balloon_hint.h"
#include "ui/widgets/folder_list_box.h"
#include "ui/widgets/round_button.h"
#include "ui_test_support.h"

namespace nrv::ui::testing {
namespace {

// The step-2 controls whose visibility the state table decides.
const char* const kStep2Controls[] = {"lbPleaseReturn", "lbToStartScan",     "ltProgress",
                                      "ProgressPie",    "ltScanStats",       "ltActions",
                                      "lbEmptyResult",  "lbEmptyResultsNote"};

// A row of the state table. step is 1-based and must match the tcMain page index plus one. The
// step-2 controls are checked against shown only when step is 2.
struct TStateRow {
  const char* state;
  int step;
  const char* label;  // nullptr: the start button is hidden
  bool blue;
  std::set<std::string> shown;  // of kStep2Controls; the others are hidden
};

// Setup is the only row on step 1. Its start button is green and reads START SCAN.
const TStateRow kSetup{"Setup", 1, "START SCAN", false, {}};
const TStateRow kWaiting{"Waiting", 2, "GO BACK", false, {"lbPleaseReturn", "lbToStartScan"}};
// Scanning is the only row whose start button is filled blue.
const TStateRow kScanning{"Scanning", 2, "STOP SCAN", true, {"ltProgress", "ProgressPie"}};
const TStateRow kDoneFound{
    "Done, duplicates found", 2, "GO FIX THEM!", false, {"ltScanStats", "ltActions"}};
const TStateRow kDoneEmpty{"Done, nothing found",
                           2,
                           "GO BACK",
                           false,
                           {"ltScanStats", "lbEmptyResult", "lbEmptyResultsNote"}};
// Resolving moves to step 3, where the start button is hidden and the three step-3 buttons appear.
const TStateRow kResolving{"Resolving", 3, nullptr, false, {}};

class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each window starts from an engine without results, as at program start.
    ScanEngine().InitializeScan(TScanConfig{});
  }
  // Some tests leave a scan running, for example the balloon test's click. The window is only
  // destroyed after that scan has ended, so the next test's SetUp finds the engine idle.
  void TearDown() override {
    if (form_) {
      ASSERT_TRUE(ProcessUntil([] { return !ScanEngine().IsScanRunning(); }));
    }
    form_.reset();
  }

  // A window whose first scan walks `folder` (given as on the command line).
  TnrvMainForm& Open(const std::string& folder) {
    // The folder is handed to the settings before the window is built, so the new window starts
    // with it in its list.
    AppSettings().ProcessCommandLine({folder});
    form_ = std::make_unique<TnrvMainForm>();
    form_->show();
    return *form_;
  }

  template <class T = QWidget>
  T* Child(const char* name) {
    T* w = form_->findChild<T*>(name);
    // EXPECT rather than ASSERT is used, so a missing child is reported by name and the loop over
    // the other names goes on.
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  QString Text(const char* name) { return Child<QLabel>(name)->text(); }
  TRoundButton* Start() { return form_->BottomBand()->StartButton(); }
  void ClickStart() { Start()->click(); }
  // Both conditions are required. The engine must be idle and the window must have recorded that a
  // scan took place.
  bool Finished() { return !ScanEngine().IsScanRunning() && form_->WasScanPerformed(); }

  void ExpectState(const TStateRow& row) {
    SCOPED_TRACE(row.state);
    EXPECT_EQ(form_->CurrentStep(), row.step);
    EXPECT_EQ(Child<QStackedWidget>("tcMain")->currentIndex(), row.step - 1);
    if (row.label) {
      EXPECT_TRUE(Start()->isVisible());
      EXPECT_EQ(form_->BottomBand()->StartLabel(), row.label);
      EXPECT_EQ(Start()->FillColors(), row.blue ? kBlueFill : kGreenFill);
    } else {
      EXPECT_FALSE(Start()->isVisible());
    }
    // Each of these buttons must be visible exactly when the row is on step 3.
    for (const char* name : {"btnSelect", "btnProcess", "btnTrash"}) {
      EXPECT_EQ(Child(name)->isVisible(), row.step == 3) << name;
    }
    // On other steps the step-2 page is not current, so its controls are hidden anyway and are not
    // checked.
    if (row.step == 2) {
      for (const char* name : kStep2Controls) {
        // A control listed in shown must be visible, and every other listed step-2 control must be
        // hidden.
        EXPECT_EQ(Child(name)->isVisible(), row.shown.count(name) == 1) << name;
      }
    }
  }

  TTempDir dir_;
  std::unique_ptr<TnrvMainForm> form_;
};

// Three copies of one file, two of another and one file of its own.
std::string TreeWithDuplicates(const TTempDir& dir) {
  // The tree holds three identical 2048-byte files, two identical 1024-byte files and one unique
  // 100-byte file: 6 files in all. Two extra copies of a and one extra copy of b make 3
  // duplicates. Those duplicates take 2*2048 + 1024 = 5120 bytes.
  dir.MakeDir("tree/sub/deeper");
  dir.WriteFile("tree/a1.jpg", std::string(2048, 'a'));
  dir.WriteFile("tree/sub/a2.jpg", std::string(2048, 'a'));
  dir.WriteFile("tree/sub/deeper/a3.jpg", std::string(2048, 'a'));
  dir.WriteFile("tree/b1.txt", std::string(1024, 'b'));
  dir.WriteFile("tree/sub/b2.txt", std::string(1024, 'b'));
  dir.WriteFile("tree/c.txt", std::string(100, 'c'));
  return dir / "tree";
}

TEST_F(MainFormTest, WalksThroughTheStatesOfAScanThatFindsDuplicates) {
  Open(TreeWithDuplicates(dir_));
  ExpectState(kSetup);

  // Clicking the step-2 tab before any scan leads to Waiting, where the start button reads GO
  // BACK.
  form_->HeaderBand()->StepButton(2)->click();
  ExpectState(kWaiting);
  ClickStart();  // GO BACK
  ExpectState(kSetup);

  ClickStart();  // START SCAN
  ExpectState(kScanning);
  // A click on the step-1 tab during a scan must leave the window on step 2.
  form_->HeaderBand()->StepButton(1)->click();
  EXPECT_EQ(form_->CurrentStep(), 2) << "the tabs ignore clicks while a scan runs";
  for (const char* name : {"btnStep2Rescan", "btnStep2ImportScan", "btnTopRightMenu"}) {
    EXPECT_FALSE(Child(name)->isEnabled()) << name;
  }

  ASSERT_TRUE(ProcessUntil([&] { return Finished(); }));
  ExpectState(kDoneFound);
  for (const char* name : {"btnStep2Rescan", "btnStep2ImportScan", "btnTopRightMenu"}) {
    EXPECT_TRUE(Child(name)->isEnabled()) << name;
  }
  // These figures follow from TreeWithDuplicates: 6 files scanned and 3 duplicates found.
  EXPECT_EQ(Text("txtFilesScanned"), "6");
  EXPECT_EQ(Text("txtDuplicatesFound"), "3");
  int unit = 3;
  // The space label is compared with what FormatSize returns for the 5120 duplicate bytes, and the
  // unit label must read KB.
  EXPECT_EQ(Text("txtSpaceUsed").toStdString(), FormatSize(2 * 2048 + 1024, unit));
  EXPECT_EQ(Text("txtUnit"), "KB");
  EXPECT_EQ(Text("txtProgress"), "100%");
  EXPECT_TRUE(form_->StatusText().isEmpty());

  ClickStart();  // GO FIX THEM!
  ExpectState(kResolving);
  // The undo button is shown only when the engine supports undo.
  EXPECT_EQ(Child("btnUndo")->isVisible(), ScanEngine().SupportsUndo());
  // The status line reads "<selected> of <total> items selected", using the engine's selection
  // count and file count.
  EXPECT_EQ(form_->StatusText(), QString("%1 of %2 items selected")
                                     .arg(ScanEngine().GetSelectionInfo().Count)
                                     .arg(ScanEngine().GetFiles().size()));
}

TEST_F(MainFormTest, AScanThatFindsNothingLeadsBackToStepOne) {
  // The two files are 3 and 7 bytes long, so no size matches and nothing counts as a duplicate.
  dir_.MakeDir("plain");
  dir_.WriteFile("plain/one.txt", "one");
  dir_.WriteFile("plain/two.txt", "two two");
  Open(dir_ / "plain");
  ClickStart();
  ASSERT_TRUE(ProcessUntil([&] { return Finished(); }));
  ExpectState(kDoneEmpty);
  EXPECT_EQ(Text("txtFilesScanned"), "2");
  EXPECT_EQ(Text("txtDuplicatesFound"), "0");
  EXPECT_EQ(Text("lbEmptyResult"), "No duplicate files were found.");
  // In the nothing-found state, GO BACK returns to step 1.
  ClickStart();  // GO BACK
  ExpectState(kSetup);
}

TEST_F(MainFormTest, TheStartButtonCannotBePressedWhileTheScanStops) {
  Open(TreeWithDuplicates(dir_));
  ClickStart();  // START SCAN
  ASSERT_TRUE(ScanEngine().IsScanRunning());
  // The stop is announced on this thread right away, so both the button and its label are disabled
  // before any event runs. They are enabled again only when the scan has fully ended, and the
  // window stays on step 2.
  ClickStart();  // STOP SCAN: the engine announces the stop on this thread at once
  EXPECT_FALSE(Start()->isEnabled());
  EXPECT_FALSE(Child<QLabel>("lbStartScanBtn")->isEnabled());
  ASSERT_TRUE(ProcessUntil([&] { return Finished(); }));
  EXPECT_TRUE(Start()->isEnabled());
  EXPECT_TRUE(Child<QLabel>("lbStartScanBtn")->isEnabled());
  EXPECT_EQ(form_->CurrentStep(), 2);
  EXPECT_FALSE(ScanEngine().IsScanRunning());
}

// The scan thread's last work (sorting, selection, the result-set message) is
// done before its end is announced on this thread; until then the scan runs, so
// the window cannot start a second scan that the first one's end would disturb.
TEST_F(MainFormTest, AScanRunsUntilItsEndIsAnnouncedHere) {
  Open(TreeWithDuplicates(dir_));
  std::mutex m;
  std::condition_variable cv;
  bool results_sent = false;
  const auto main_thread = std::this_thread::get_id();
  // The scan thread's message, not the one InitializeScan sends on this thread.
  auto id = MessageBus().Subscribe<TResultSetChanged>([&](const TResultSetChanged&) {
    if (std::this_thread::get_id() == main_thread) return;
    std::lock_guard lock(m);
    results_sent = true;
    cv.notify_all();
  });
  ClickStart();
  {
    std::unique_lock lock(m);
    // The main thread blocks here without pumping events, so no queued end-of-scan announcement
    // can run. The wait is capped at 60 seconds.
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(60), [&] { return results_sent; }));
  }
  // The subscription is removed before the locals it captures go out of scope.
  MessageBus().Unsubscribe(id);
  // The scan thread has already sent its results, yet the window must still count the scan as
  // running, with a blue STOP button.
  EXPECT_TRUE(ScanEngine().IsScanRunning()) << "no event has run: the end is not announced yet";
  EXPECT_EQ(Start()->FillColors(), kBlueFill);
  ASSERT_TRUE(ProcessUntil([&] { return Finished(); }));
  ExpectState(kDoneFound);
}

TEST_F(MainFormTest, TheProgressTickShowsStageCountsAndTimesWithoutDays) {
  Open(dir_.Path());
  TScanProgressInfo p;
  p.Status = TScanStatus::ssProcessing;
  p.Progress = 37.9f;
  p.SkippedFiles = 2;
  p.TotalFiles = 1234;
  p.CurrentPath = "/photos/x.jpg";
  p.Elapsed = std::chrono::hours(25) + std::chrono::minutes(3) + std::chrono::seconds(4);
  p.Remaining = std::chrono::seconds(75);
  form_->ShowProgress(p);
  EXPECT_EQ(Text("txtProgressInfo"), "PROCESSING");
  // 37.9 is shown as 37%, so the fraction is cut off, not rounded.
  EXPECT_EQ(Text("txtProgress"), "37%");
  EXPECT_EQ(Text("txtInfo"), "01:03:04");
  EXPECT_EQ(Text("txtRemaining"), "00:01:15");
  // The status line combines the skipped and total counts with the current path.
  EXPECT_EQ(form_->StatusText(), "Processing: (2 out of 1234 files skipped) /photos/x.jpg");

  // In the finishing stage the remaining time is blank and the status line is a fixed text.
  p.Status = TScanStatus::ssFinishing;
  form_->ShowProgress(p);
  EXPECT_EQ(Text("txtProgressInfo"), "FINISHING SCAN");
  EXPECT_EQ(form_->StatusText(), "Finishing...");
  EXPECT_EQ(Text("txtRemaining"), "");
}

// Writing "stale" between two equal calls reveals whether the second call redrew the label. At 0
// and 100 the redraw happens anyway. For 42.2 and then 42.8 the whole number stays 42, so nothing
// is redrawn.
TEST_F(MainFormTest, TheRingIsRedrawnAtExactlyZeroAndHundred) {
  Open(dir_.Path());
  auto* percent = Child<QLabel>("txtProgress");
  for (float value : {0.0f, 100.0f}) {
    form_->SetPieProgress(value);
    percent->setText("stale");
    form_->SetPieProgress(value);  // the same whole number, drawn again
    EXPECT_EQ(percent->text(), QString("%1%").arg(static_cast<int>(value)));
  }
  form_->SetPieProgress(42.2f);
  percent->setText("stale");
  form_->SetPieProgress(42.8f);  // same whole number: nothing is drawn
  EXPECT_EQ(percent->text(), "stale");
  // No ShowProgress has run in this window, so the stage text is empty and is shown as SCANNING.
  EXPECT_EQ(Text("txtProgressInfo"), "SCANNING") << "an empty stage text becomes SCANNING";
}

// Fade keeps a count. Two starts need two ends before the dim rectangle hides, and an extra end
// leaves the count at 0 instead of going negative, so one start afterwards shows it again.
TEST_F(MainFormTest, NestedFadesKeepTheWindowDimmedUntilTheLastEnds) {
  Open(dir_.Path());
  QWidget* fade = Child("FadeRect");
  EXPECT_FALSE(fade->isVisible());
  form_->Fade(true);
  form_->Fade(true);
  EXPECT_TRUE(fade->isVisible());
  // The dim rectangle covers the whole window.
  EXPECT_EQ(fade->geometry(), form_->rect());
  form_->Fade(false);
  EXPECT_TRUE(fade->isVisible());
  form_->Fade(false);
  EXPECT_FALSE(fade->isVisible());
  form_->Fade(false);  // one too many
  EXPECT_EQ(form_->FadeRequests(), 0);
  form_->Fade(true);
  EXPECT_TRUE(fade->isVisible()) << "the extra end did not go below zero";
  form_->Fade(false);
}

TEST_F(MainFormTest, ClosingAsksAfterTheSettingsAreWritten) {
  const std::string file = AppSettings().SettingsFileName();
  // The settings file is deleted first, so finding it inside the dialog callback proves it was
  // written before the question was asked.
  std::filesystem::remove(file);
  Open(dir_.Path());
  bool dimmed_while_asking = false;
  QString question;
  WhenModal([&](QWidget* dialog) {
    dimmed_while_asking = Child("FadeRect")->isVisible();
    question = dialog->findChild<QLabel*>("txtBody")->text();
    EXPECT_TRUE(std::filesystem::exists(file)) << "written before the question";
    // Button 2 answers No. close then returns false, the window stays open and the dimming is
    // removed.
    ClickDialogButton(dialog, 2);  // No
  });
  EXPECT_FALSE(form_->close());
  EXPECT_TRUE(form_->isVisible());
  EXPECT_TRUE(dimmed_while_asking);
  EXPECT_FALSE(Child("FadeRect")->isVisible());
  EXPECT_EQ(question, "Are you sure you want to close the application?");
  EXPECT_TRUE(std::filesystem::exists(file));

  // Button 1 answers Yes, and the window closes.
  WhenModal([](QWidget* dialog) { ClickDialogButton(dialog, 1); });  // Yes
  EXPECT_TRUE(form_->close());
}

TEST_F(MainFormTest, BalloonHintsShowOnlyWithTipsOnAndGoWhenThePointerLeaves) {
  Open(dir_.Path());
  TBalloonHint* balloon = form_->Balloon();
  QWidget* start = Start();
  // sendEvent delivers the Enter and Leave events at once on this thread, so the balloon's state
  // can be checked right after each call.
  auto enter = [&] {
    QEvent e(QEvent::Enter);
    QCoreApplication::sendEvent(start, &e);
  };
  auto leave = [&] {
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(start, &e);
  };
  // The tips setting is shared, so it is saved here and written back at the end.
  const bool tips = AppSettings().ShowTips();
  AppSettings().SetShowTips(false);
  enter();
  EXPECT_FALSE(balloon->isVisible());
  leave();

  AppSettings().SetShowTips(true);
  enter();
  EXPECT_TRUE(balloon->isVisible());
  EXPECT_EQ(balloon->Title(), "Start Scan");
  EXPECT_EQ(balloon->Text(), "Click here to start scanning selected folders for duplicate files.");
  leave();
  EXPECT_FALSE(balloon->isVisible());
  enter();
  EXPECT_TRUE(balloon->isVisible()) << "back over the button, the balloon returns";
  // The click also starts a scan. TearDown waits for that scan to end.
  ClickStart();  // a click hides it as well (and starts a scan)
  EXPECT_FALSE(balloon->isVisible());
  AppSettings().SetShowTips(tips);
}

TEST_F(MainFormTest, TheTipsItemShowsAndTogglesTheSetting) {
  Open(dir_.Path());
  TOptionsMenu* menu = form_->OptionsMenu();
  const bool tips = AppSettings().ShowTips();
  // The menu refreshes its check mark on aboutToShow, which is emitted here by hand because the
  // menu is never actually opened.
  emit menu->aboutToShow();
  EXPECT_EQ(menu->miHelpTips->isChecked(), tips);
  // Triggering the item flips the setting itself, not just the check mark.
  menu->miHelpTips->trigger();
  EXPECT_EQ(AppSettings().ShowTips(), !tips);
  emit menu->aboutToShow();
  EXPECT_EQ(menu->miHelpTips->isChecked(), !tips);
  EXPECT_TRUE(menu->miOnlineHelp->isVisible());
  AppSettings().SetShowTips(tips);
}

TEST_F(MainFormTest, AScanWithoutFoldersIsRefusedWithAMessage) {
  // Open is not used, so no folder is passed on the command line. The assert below confirms that
  // the include list is empty.
  form_ = std::make_unique<TnrvMainForm>();  // nothing on the command line, nothing stored
  form_->show();
  ASSERT_EQ(form_->Step1Page()->IncludeList()->count(), 0);
  QString message;
  WhenModal([&](QWidget* dialog) {
    message = dialog->findChild<QLabel*>("txtBody")->text();
    ClickDialogButton(dialog, 1);
  });
  ClickStart();
  // Only the start of the message is checked.
  EXPECT_TRUE(message.startsWith("No folders added!")) << message.toStdString();
  EXPECT_FALSE(ScanEngine().IsScanRunning());
  ExpectState(kSetup);
}

}  // namespace
}  // namespace nrv::ui::testing
