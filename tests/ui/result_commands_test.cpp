// The commands of step 3 on real windows over real scans of temporary trees:
// the bulk selection menu, delete into the trash (a real trash under the tests'
// own XDG data folder) and for good, link, move, rename, undo and the failure
// report, each answered through its real dialogs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/scan_engine.h"
#include "result_commands_fixture.h"
#include "services/app_settings.h"
#include "ui/dialogs/delete_selected_dialog.h"
#include "ui/dialogs/move_to_dialog.h"
#include "ui/dialogs/rename_dialog.h"
#include "ui/dialogs/select_custom_folder_dialog.h"
#include "ui/main/bottom_band.h"
#include "ui/main/header_band.h"
#include "ui/main/main_form.h"
#include "ui/results/result_commands.h"
#include "ui/results/result_menus.h"
#include "ui/results/results_columns.h"
#include "ui/results/results_grid.h"
#include "ui/results/results_model.h"
#include "ui/results/step3_page.h"
#include "ui/scan/step2_page.h"
#include "ui/widgets/outcome_notice.h"
#include "ui/widgets/round_button.h"
#include "ui_test_support.h"

namespace nrv::ui::testing {
namespace {

// Group 1: a/one.dat, b/one.dat, b/sub/one.dat (oldest to newest); group 2:
// a/two.dat, b/two.dat (older, newer); group 3: a/three.dat, c/three.dat, one time.
std::string RuleTree(const TTempDir& dir) {
  // All four folders are made first, b before b/sub, so that every file written below already has
  // its folder in place.
  for (const char* d : {"a", "b", "b/sub", "c"}) dir.MakeDir(d);
  // One base time two days back keeps every file's time in the past; the hour offsets below then
  // give the order. Example: a/one.dat gets base+1h, b/one.dat base+2h and b/sub/one.dat base+3h,
  // so b/sub/one.dat is the newest copy of group 1.
  const auto when = fs::file_time_type::clock::now() - std::chrono::hours(48);
  // `size` copies of `fill` make the content, so files that share fill and size are byte for byte
  // the same and end up in one group; the file's time is then set to the base plus `hours`.
  auto put = [&](const std::string& name, char fill, int size, int hours) {
    dir.WriteFile(name, std::string(static_cast<size_t>(size), fill));
    fs::last_write_time(dir / name, when + std::chrono::hours(hours));
  };
  put("a/one.dat", '1', 3000, 1);
  put("b/one.dat", '1', 3000, 2);
  put("b/sub/one.dat", '1', 3000, 3);
  put("a/two.dat", '2', 2000, 1);
  put("b/two.dat", '2', 2000, 2);
  // Both copies of group 3 get hour 5, so neither is newer than the other; the newest-in-group
  // rule therefore ticks nothing in this group.
  put("a/three.dat", '3', 1000, 5);
  put("c/three.dat", '3', 1000, 5);
  return dir.Path();
}

TEST_F(ResultCommandsTest, BulkRulesFromTheMenuTickTheirFiles) {
  ScanAndResolve(RuleTree(dir_));
  // Every fill and size pair occurs at least twice, so all seven files are duplicates and all
  // seven show as rows.
  ASSERT_EQ(ScanEngine().GetFiles().size(), 7u);
  TSelectMenu* menu = Commands()->SelectMenu();
  const std::set<std::string> all = {"a/one.dat", "b/one.dat",   "b/sub/one.dat", "a/two.dat",
                                     "b/two.dat", "a/three.dat", "c/three.dat"};
  // One menu rule: the item to trigger, the folder and subfolder choice for the custom-folder
  // dialog, and the whole set of ticked files expected afterwards. Any file ticked beyond that set
  // makes the comparison fail.
  struct TRow {
    QAction* item;
    const char* custom_folder;  // rule 14 only
    bool subfolders;
    std::set<std::string> ticked;
  };
  // In this order: "Reverse selection" works on what "Unselect all" left.
  const TRow rows[] = {
      {menu->miBulkUnselectAll, nullptr, false, {}},
      {menu->miBulkReverseSelection, nullptr, false, all},
      {menu->miBulkSelAllInFolder, nullptr, false, {"b/one.dat", "b/two.dat"}},
      {menu->miBulkKeepThisFolder,
       nullptr,
       false,
       {"a/one.dat", "b/sub/one.dat", "a/two.dat", "a/three.dat", "c/three.dat"}},
      {menu->miBulkKeepAllInCustomFolder, "b/", false, {"b/one.dat", "b/two.dat"}},
      {menu->miBulkKeepAllInCustomFolder, "b/", true, {"b/one.dat", "b/sub/one.dat", "b/two.dat"}},
      {menu->miBulkKeepNewestInGroup, nullptr, false, {"a/one.dat", "b/one.dat", "a/two.dat"}},
  };
  // Rows run in array order on one shared selection, so each expectation depends on the rows
  // before it.
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.item->objectName().toStdString() + (row.subfolders ? " with subfolders" : ""));
    // The focus goes to b/two.dat before each rule because the folder rules act on the focused
    // row's folder. With focus in b/, "keep this folder" ticks every file outside it, including
    // b/sub/one.dat, since only b/ itself counts.
    Focus("b/two.dat");
    // Only the custom-folder rows open a dialog. Its answer has to be queued before the trigger,
    // because the modal dialog opens inside the trigger call.
    if (row.custom_folder) {
      const std::string folder = dir_ / row.custom_folder;
      // The handler puts in the folder (the test folder joined with "b/") and the subfolder box
      // from the row, then confirms. With subfolders, b/sub/one.dat joins b/one.dat and b/two.dat.
      Answer({[folder, sub = row.subfolders](QWidget* w) {
        auto* d = qobject_cast<TfmSelectCustomFolder*>(w);
        ASSERT_NE(d, nullptr);
        d->SetSelectedFolder(folder);
        d->chkSubfoldes->setChecked(sub);
        d->btnOK->click();
      }});
    }
    // Keep newest, as a worked case: group 1 keeps b/sub/one.dat, group 2 keeps b/two.dat, and
    // group 3 has no newer copy. That leaves a/one.dat, b/one.dat and a/two.dat ticked.
    row.item->trigger();
    // Ticked() returns names relative to the test folder, so the sets compare directly.
    EXPECT_EQ(Ticked(), row.ticked);
    // The grid shows the marks the engine set.
    const int row_b = [&] {
      // The row is looked up in GetFiles order, the same order Focus uses for grid rows; -1 stays
      // when the file is not listed.
      const auto& files = ScanEngine().GetFiles();
      for (size_t r = 0; r < files.size(); ++r) {
        if (files[r]->GetFullName() == dir_ / "b/two.dat") return static_cast<int>(r);
      }
      return -1;
    }();
    // The grid's check column has to agree with the engine: Checked exactly when b/two.dat is in
    // the expected set.
    EXPECT_EQ(
        Grid()->model()->index(row_b, colCheck).data(Qt::CheckStateRole).toInt() == Qt::Checked,
        row.ticked.count("b/two.dat") == 1);
  }

  // "Select all duplicates" keeps exactly one copy of each group; "Select all
  // originals" then ticks a copy in each group.
  menu->miBulkUnselectAll->trigger();
  // Afterwards the test counts the unticked files per group number; one per group means that
  // exactly one copy of each group was kept.
  menu->miBulkSelAllDuplicates->trigger();
  std::map<int32_t, int> unticked;
  for (const auto& f : ScanEngine().GetFiles()) unticked[f->GetGroupNo()] += !f->IsChecked();
  EXPECT_EQ(unticked, (std::map<int32_t, int>{{1, 1}, {2, 1}, {3, 1}}));
  menu->miBulkUnselectAll->trigger();
  // Starting from an empty selection, "Select all originals" only has to tick something in every
  // group. The set below checks which groups have a tick, not how many files.
  menu->miBulkSelectAllOriginals->trigger();
  std::set<int32_t> groups_ticked;
  for (const auto& f : ScanEngine().GetFiles()) {
    if (f->IsChecked()) groups_ticked.insert(f->GetGroupNo());
  }
  EXPECT_EQ(groups_ticked, (std::set<int32_t>{1, 2, 3}));
}

TEST_F(ResultCommandsTest, MenusShowTheirItemsForTheLocalScanner) {
  ScanAndResolve(RuleTree(dir_));
  // The menus set their items' visibility when prepared, so each Prepare call comes before its
  // items are read.
  Commands()->PrepareSelectMenu();
  EXPECT_TRUE(Commands()->SelectMenu()->miBulkSelAllOnDrive->isVisible());
  EXPECT_TRUE(Commands()->SelectMenu()->miBulkSelectAllOriginals->isVisible());
  Commands()->PrepareProcessMenu();
  TProcessMenu* p = Commands()->ProcessMenu();
  for (QAction* a : {p->miProcessMoveToFolder, p->miProcessLink, p->miProcessHardLink,
                     p->miProcessShareData, p->miProcessRename}) {
    EXPECT_TRUE(a->isVisible()) << a->objectName().toStdString();
  }
  // With no row focused, the items about the current file are shown but disabled.
  Grid()->setCurrentIndex({});
  Commands()->PrepareResultsMenu();
  TResultsMenu* r = Commands()->ResultsMenu();
  EXPECT_TRUE(r->miResultsOpen->isVisible());
  EXPECT_FALSE(r->miResultsOpen->isEnabled());
  EXPECT_FALSE(r->miResultsRemoveThisFolder->isEnabled());
  EXPECT_TRUE(r->miResultsClear->isEnabled());
  EXPECT_FALSE(r->miResultsDivider->isEnabled());
  // Once a row is focused and the menu is prepared again, the items about the current file become
  // enabled.
  Focus("a/one.dat");
  Commands()->PrepareResultsMenu();
  EXPECT_TRUE(r->miResultsOpen->isEnabled());
  EXPECT_TRUE(r->miResultsRemoveThisFolder->isEnabled());

  // "Remove this folder from results" takes the focused row's folder away.
  r->miResultsRemoveThisFolder->trigger();
  // Display paths end with a separator, so the comparison is with "a/" and not "a".
  for (const auto& f : ScanEngine().GetFiles()) EXPECT_NE(f->GetDisplayPath(), dir_ / "a/");
  // a/ held three of the seven files (one, two and three), so 7 - 3 = 4 remain.
  EXPECT_EQ(ScanEngine().GetFiles().size(), 4u);
}

// Two groups: keep/x and copy/x of a photo and of a text.
std::string KeepAndCopy(const TTempDir& dir) {
  // Each folder gets a 5000-byte photo of 'p' and a 700-byte text of 'n', which gives two groups
  // of two identical files.
  dir.MakeDir("keep");
  dir.MakeDir("copy");
  for (const char* d : {"keep", "copy"}) {
    dir.WriteFile(std::string(d) + "/photo.jpg", std::string(5000, 'p'));
    dir.WriteFile(std::string(d) + "/notes.txt", std::string(700, 'n'));
  }
  return dir.Path();
}

TEST_F(ResultCommandsTest, TrashThenUndoBringsEveryFileBack) {
  ScanAndResolve(KeepAndCopy(dir_));
  Focus("keep/photo.jpg");
  // With the focus in keep/, keeping that folder ticks both files in copy/.
  Commands()->SelectMenu()->miBulkKeepThisFolder->trigger();
  ASSERT_EQ(Ticked(), (std::set<std::string>{"copy/photo.jpg", "copy/notes.txt"}));

  // The delete dialog answer is queued before the click, and false picks the trash over a
  // permanent delete.
  Answer({DeleteBy(false)});
  Click("btnTrash");
  for (const char* f : {"copy/photo.jpg", "copy/notes.txt"}) {
    EXPECT_FALSE(Exists(dir_ / f)) << f;
    // Exactly one .trashinfo record naming the old path shows that the file went into the trash
    // once, not that it was only removed.
    EXPECT_EQ(TrashInfosFor(dir_ / f), 1) << f;
    EXPECT_TRUE(Item(f)->IsResolved());
  }
  EXPECT_TRUE(Exists(dir_ / "keep/photo.jpg"));
  EXPECT_EQ(Commands()->LastProgress().Failed, 0);
  // The size is 5000 + 700 = 5700 bytes, shown as "5 KB". The 668 test gives 5000 bytes as "4 KB",
  // so the notice divides by 1024 and drops the fraction.
  EXPECT_EQ(Notice(), "2 files (5 KB) moved to the trash");
  // The trashed rows are drawn red and struck through; the grid is back in front.
  EXPECT_FALSE(form_->Step3Page()->ShowsActionProgress());
  const auto& files = ScanEngine().GetFiles();
  for (size_t row = 0; row < files.size(); ++row) {
    const QModelIndex index = Grid()->model()->index(static_cast<int>(row), colFileName);
    const bool resolved = files[row]->IsResolved();
    // Each row's name cell is red exactly when its file is resolved, and struck out exactly when
    // it is resolved.
    EXPECT_EQ(index.data(Qt::ForegroundRole).value<QBrush>().color() == QColor(Qt::red), resolved);
    EXPECT_EQ(index.data(Qt::FontRole).value<QFont>().strikeOut(), resolved);
  }

  TSaid said;
  // Undo asks for confirmation first. Button 1 goes ahead, and the dialog's body names the action
  // being undone.
  Answer({Press(1, &said)});
  Click("btnUndo");
  EXPECT_NE(said.body.find(" - Move 2 items to the trash."), std::string::npos) << said.body;
  for (const char* f : {"copy/photo.jpg", "copy/notes.txt"}) {
    EXPECT_TRUE(Exists(dir_ / f)) << f;
    EXPECT_EQ(TrashInfosFor(dir_ / f), 0) << f;
    EXPECT_FALSE(Item(f)->IsResolved());
  }
  // The trash action was the only entry, so undoing it empties the stack.
  EXPECT_TRUE(ScanEngine().GetUndoStack().empty());
  EXPECT_EQ(Notice(), "2 files restored");
  // The notice speaks of step 3's results and goes with them.
  form_->SetCurrentStep(1);
  EXPECT_TRUE(form_->OutcomeNotice()->isHidden());
}

TEST_F(ResultCommandsTest, AMailCopyGoesToTheStoresTrashFolderAndUndoBringsItBack) {
  // The store path ends with "/", so the folder names below can be added to it directly.
  const std::string store = dir_ / "Maildir/";
  // The root and both subfolders each get cur, new and tmp. .Trash is the folder the trashed mail
  // is expected to land in.
  for (const char* folder : {"", ".Archive/", ".Trash/"}) {
    for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(store + folder + sub);
  }
  // The same text is written into two files, so the scan finds them as duplicates of each other.
  const char* mail =
      "From: Eva <eva@example.se>\nTo: Jo <jo@example.de>\nSubject: Plans\n"
      "Date: Wed, 02 Dec 2026 08:58:00 +0000\n\nHello\n";
  const std::string inbox = store + "cur/1790000000.K.host:2,S";
  const std::string archived = store + ".Archive/cur/1790000001.C.host:2,S";
  // Each temporary ofstream writes and closes at the end of its statement, before the scan starts.
  std::ofstream(inbox) << mail;
  std::ofstream(archived) << mail;
  // Scan mode 4 is used only in this test; the last line sets it back to 0, since the fixture's
  // SetUp does not reset the mode.
  AppSettings().SetScanMode(4);
  // Mails have no preview: the pane must not show up after the action either.
  AppSettings().SetEnablePreview(true);
  ScanAndResolve(store);
  ASSERT_EQ(ScanEngine().GetFiles().size(), 2u);
  auto* pane = form_->Step3Page()->findChild<QWidget*>("ltPreviewPane");
  ASSERT_NE(pane, nullptr);
  const std::string gone = archived;
  // Only the archived copy is ticked; the inbox copy is the one kept.
  for (const auto& f : ScanEngine().GetFiles()) f->SetChecked(f->GetFullName() == gone);

  Answer({DeleteBy(false)});
  Click("btnTrash");
  EXPECT_FALSE(Exists(gone));
  EXPECT_TRUE(Exists(inbox));
  // A mail program shows it in the store's trash folder, under its own name.
  const std::string in_trash = store + ".Trash/cur/" + fs::path(gone).filename().string();
  EXPECT_TRUE(Exists(in_trash));
  EXPECT_TRUE(pane->isHidden());
  // rfind at position 0 tests for a prefix only, so the size in brackets is left unchecked.
  EXPECT_EQ(Notice().rfind("1 message (", 0), 0u) << Notice();

  Answer({Press(1)});
  Click("btnUndo");
  EXPECT_TRUE(Exists(gone));
  EXPECT_FALSE(Exists(in_trash));
  EXPECT_TRUE(pane->isHidden());
  EXPECT_EQ(Notice(), "1 message restored");
  EXPECT_TRUE(ScanEngine().GetUndoStack().empty());
  AppSettings().SetScanMode(0);
}

// Another mode's results never come back under the new mode's columns.
TEST_F(ResultCommandsTest, AModeChangeLeavesNothingOfTheOldResultsToUndo) {
  ScanAndResolve(KeepAndCopy(dir_));
  // Clear results leaves one undo entry. Asserting it here means the empty stack checked below can
  // only come from the mode change.
  Commands()->ProcessMenu()->miProcessClear->trigger();
  ASSERT_EQ(ScanEngine().GetUndoStack().size(), 1u);
  AppSettings().SetScanMode(1);
  // The mode change reaches the engine later, so the test waits until the engine reports mode 1.
  ASSERT_TRUE(ProcessUntil([] { return ScanEngine().CurrentScanMode() == 1; }));
  EXPECT_TRUE(ScanEngine().GetUndoStack().empty());
  EXPECT_FALSE(ScanEngine().HasResults());
  EXPECT_EQ(Grid()->model()->rowCount(), 0);
  AppSettings().SetScanMode(0);
  // The test switches back to mode 0 and waits for it, so the following tests start in the usual
  // mode.
  ASSERT_TRUE(ProcessUntil([] { return ScanEngine().CurrentScanMode() == 0; }));
}

TEST_F(ResultCommandsTest, ResultsHiddenByTheFileTypeFilterAreNotCalledEmpty) {
  ScanAndResolve(KeepAndCopy(dir_));
  // Neither a .jpg nor a .txt file passes the music filter, so every row is hidden while the
  // results still exist.
  ScanEngine().SetFilterCategory(TFileCategory::fcMusic);
  ASSERT_TRUE(ScanEngine().GetFiles().empty());
  form_->SetCurrentStep(2);
  // Step 2 must not show the empty-result label, and the start button still offers the fix,
  // because results exist behind the filter.
  EXPECT_TRUE(form_->Step2Page()->findChild<QLabel*>("lbEmptyResult")->isHidden());
  EXPECT_EQ(form_->BottomBand()->StartLabel().toStdString(), "GO FIX THEM!");
}

TEST_F(ResultCommandsTest, DeletePermanentlyLeavesNothingInTheTrash) {
  ScanAndResolve(KeepAndCopy(dir_));
  Tick({"copy/photo.jpg"});
  // The permanent choice is made in the same delete dialog, this time reached from the process
  // menu instead of the trash button.
  Answer({DeleteBy(true)});
  form_->Commands()->ProcessMenu()->miProcessDelete->trigger();
  EXPECT_FALSE(Exists(dir_ / "copy/photo.jpg"));
  EXPECT_EQ(TrashInfosFor(dir_ / "copy/photo.jpg"), 0);
  ASSERT_EQ(ScanEngine().GetUndoStack().size(), 1u);
  // A count of one gives the singular wording.
  EXPECT_EQ(TResultCommands::UndoDescription(ScanEngine().GetUndoStack().back()).toStdString(),
            "Delete 1 item permanently.");
}

TEST_F(ResultCommandsTest, CancellingTheDeleteDialogChangesNothing) {
  ScanAndResolve(KeepAndCopy(dir_));
  Tick({"copy/photo.jpg"});
  // The dialog is rejected, as Cancel would do.
  Answer({[](QWidget* w) { static_cast<QDialog*>(w)->reject(); }});
  Click("btnTrash");
  EXPECT_TRUE(Exists(dir_ / "copy/photo.jpg"));
  EXPECT_TRUE(Item("copy/photo.jpg")->IsChecked());
  // No fade was asked of the window, on top of the file and its tick being left as they were.
  EXPECT_EQ(form_->FadeRequests(), 0);
}

TEST_F(ResultCommandsTest, NothingTickedSaysSoForEachAction) {
  // ScanAndResolve leaves nothing ticked, so every action below has nothing to work on.
  ScanAndResolve(KeepAndCopy(dir_));
  TProcessMenu* p = Commands()->ProcessMenu();
  const std::pair<QAction*, const char*> cases[] = {
      {p->miProcessDelete, "No items selected. Nothing to delete."},
      {p->miProcessLink, "No items selected. Nothing to replace with symbolic link."},
      {p->miProcessHardLink, "No items selected. Nothing to replace with hard links."},
      {p->miProcessShareData, "No items selected. Nothing to share data with."},
      {p->miProcessMoveToFolder, "No items selected. Nothing to move."},
      {p->miProcessRename, "No items selected. Nothing to rename."},
      {p->miProcessExportSelected->actions().first(), "No items selected. Nothing to export."},
  };
  // Each action gets its own queued answer and its own TSaid, and the test compares the exact
  // message text.
  for (const auto& [item, text] : cases) {
    TSaid said;
    Answer({Press(1, &said)});
    item->trigger();
    EXPECT_EQ(said.body, text);
  }
  TSaid said;
  Answer({Press(1, &said)});
  // Undo with an empty stack gives its own message instead of a confirmation.
  Click("btnUndo");
  EXPECT_EQ(said.body, "There is nothing to undo at the moment.");
}

TEST_F(ResultCommandsTest, UnsafeSelectionWarnsAndItsBoxSwitchesProtectionOffEvenOnCancel) {
  ScanAndResolve(RuleTree(dir_));
  // Every copy of group 1 ticked.
  Tick({"a/one.dat", "b/one.dat", "b/sub/one.dat"});
  // All three copies of group 1 are ticked, so no copy would be left.
  TSaid said;
  // Button 2 does not go on with the delete: a/one.dat still exists afterwards, and the lock
  // setting is unchanged.
  Answer({Press(2, &said)});
  Click("btnTrash");
  EXPECT_EQ(said.header, "Are You sure you want to continue?");
  EXPECT_EQ(said.body.rfind("ALL items in group #1 are either selected for deletion or have "
                            "already been deleted.\n\nAt least ONE item",
                            0),
            0u)
      << said.body;
  EXPECT_FALSE(AppSettings().DisableSafetyLock());
  EXPECT_TRUE(Exists(dir_ / "a/one.dat"));

  // Three groups ticked whole: the first is named, two more are counted. The
  // box ticked and "Cancel" pressed: protection is off all the same.
  ScanEngine().AutoSelect(2);
  // The third argument ticks the dialog's check box before button 2 is pressed.
  Answer({Press(2, &said, true)});
  Click("btnTrash");
  EXPECT_EQ(said.body.rfind("ALL items in group #1 (and in 2 more groups) are either", 0), 0u)
      << said.body;
  // The box takes effect even though the delete was cancelled, and the selection is left as it
  // was.
  EXPECT_TRUE(AppSettings().DisableSafetyLock());
  EXPECT_EQ(Ticked().size(), 7u);

  // Without protection no warning comes: straight to the delete dialog.
  Answer({[](QWidget* w) {
    // The first modal to open has to be the delete dialog, which proves the warning was skipped;
    // rejecting it leaves the files as they are.
    ASSERT_NE(qobject_cast<TfmDeleteSelected*>(w), nullptr);
    static_cast<QDialog*>(w)->reject();
  }});
  Click("btnTrash");
  AppSettings().SetDisableSafetyLock(false);
}

TEST_F(ResultCommandsTest, AFileChangedAfterTheScanIsKeptAndNamedInTheReport) {
  ScanAndResolve(KeepAndCopy(dir_));
  Tick({"copy/photo.jpg", "copy/notes.txt"});
  // Same size, other bytes: only the check just before the delete can tell.
  dir_.WriteFile("copy/notes.txt", std::string(700, 'N'));
  // The text keeps its 700-byte size but gets other bytes, so only a check of the content can
  // notice the change.
  TSaid said;
  // Two modals come in order: the delete dialog with the permanent choice, then the failure
  // report, answered with button 2, which leaves the changed file untried.
  Answer({DeleteBy(true), Press(2, &said)});
  Click("btnTrash");
  // One failure out of two files sets the header's counts.
  EXPECT_EQ(said.header, "1 of 2 files were not deleted");
  EXPECT_NE(said.body.find(dir_ / "copy/notes.txt" + " — the file changed after the scan"),
            std::string::npos)
      << said.body;
  EXPECT_NE(said.body.find("The most common reasons are: \n ● file changed or was removed after "
                           "the scan\n ● missing required permissions (access rights) for file"),
            std::string::npos)
      << said.body;
  // The changed file keeps its new content, stays ticked and is not resolved, so it can be dealt
  // with again.
  EXPECT_EQ(Content(dir_ / "copy/notes.txt"), std::string(700, 'N'));
  EXPECT_TRUE(Item("copy/notes.txt")->IsChecked());
  EXPECT_FALSE(Item("copy/notes.txt")->IsResolved());
  EXPECT_FALSE(Exists(dir_ / "copy/photo.jpg"));
  // The single deleted photo of 5000 bytes shows as 4 KB, with the failure counted after it.
  EXPECT_EQ(Notice(), "1 file (4 KB) deleted permanently, 1 failed");
  // The notice's "partial" property marks that some of the action failed.
  EXPECT_TRUE(form_->OutcomeNotice()->property("partial").toBool());
}

TEST_F(ResultCommandsTest, RetryAfterTheCauseIsFixedTrashesTheRest) {
  ScanAndResolve(KeepAndCopy(dir_));
  Tick({"copy/photo.jpg", "copy/notes.txt"});
  // The trash cannot take anything while a plain file stands where its record
  // folder belongs (a read-only folder would not stop a test run as root).
  const std::string info = TrashFolder() + "/info";
  // Both trash folders are made first, so the rename below has an info folder to move aside.
  fs::create_directories(TrashFolder() + "/files");
  fs::create_directories(info);
  // The real info folder is moved aside and a plain file takes its name. The trash then cannot
  // write its records, so every file fails on the first try.
  fs::rename(info, info + ".aside");
  std::ofstream(info) << "in the way";
  TSaid said;
  // The report opens while the way is still blocked; it is cleared, then Retry.
  Answer({DeleteBy(false), [&](QWidget* report) {
            // The report opens while the way is still blocked. Its texts are kept, the info folder
            // is put back, and only then is button 1 (Retry) pressed.
            said = {LabelText(report, "txtHeader"), LabelText(report, "txtBody")};
            fs::remove(info);
            fs::rename(info + ".aside", info);
            ClickDialogButton(report, 1);
          }});
  // The click returns only after the report and the retry, so the checks below see the final
  // state.
  Click("btnTrash");
  EXPECT_EQ(said.header, "2 of 2 files were not deleted");
  EXPECT_NE(said.body.find(dir_ / "copy/photo.jpg"), std::string::npos) << said.body;
  for (const char* f : {"copy/photo.jpg", "copy/notes.txt"}) {
    EXPECT_FALSE(Exists(dir_ / f)) << f;
    EXPECT_EQ(TrashInfosFor(dir_ / f), 1) << f;
  }
  // LastProgress counts the retry alone, and the retry had no failures.
  EXPECT_EQ(Commands()->LastProgress().Failed, 0);
  // Both tries together: nothing was left in the end.
  EXPECT_EQ(Notice(), "2 files (5 KB) moved to the trash");
  // Since the retry left nothing undone, the notice is not marked partial.
  EXPECT_FALSE(form_->OutcomeNotice()->property("partial").toBool());
}

TEST_F(ResultCommandsTest, LinkAsksOnceUntilToldNotToAndUndoBringsTheFileBack) {
  ScanAndResolve(KeepAndCopy(dir_));
  Tick({"copy/photo.jpg"});
  TSaid said;
  // The third argument ticks "Do not show again" and button 1 confirms the link.
  Answer({Press(1, &said, true)});  // "Do not show again", "Yes"
  Commands()->ProcessMenu()->miProcessLink->trigger();
  EXPECT_EQ(said.header, "Replace selected with symbolic links?");
  // The ticked box switches the replace confirmation off in the settings.
  EXPECT_FALSE(AppSettings().ConfirmReplace());
  ASSERT_TRUE(IsLink(dir_ / "copy/photo.jpg"));
  // The link points at the kept copy's full path.
  EXPECT_EQ(fs::read_symlink(dir_ / "copy/photo.jpg").string(), dir_ / "keep/photo.jpg");

  Answer({Press(1)});
  Click("btnUndo");
  EXPECT_FALSE(IsLink(dir_ / "copy/photo.jpg"));
  // Undo brings back a regular file with the original 5000 bytes, not just a file at the same
  // name.
  EXPECT_EQ(Content(dir_ / "copy/photo.jpg"), std::string(5000, 'p'));

  // Asked not to, the next link asks nothing: no dialog is answered here.
  Tick({"copy/notes.txt"});
  // No answer is queued: with confirmation off, the link has to go ahead without any dialog.
  Commands()->ProcessMenu()->miProcessLink->trigger();
  EXPECT_TRUE(IsLink(dir_ / "copy/notes.txt"));
  // The setting is put back for the rest of the test run.
  AppSettings().SetConfirmReplace(true);
}

// The three link actions share the warning; each ends it with its own reason.
TEST_F(ResultCommandsTest, LinkWarnsAboutAGroupWithoutAKeptCopy) {
  ScanAndResolve(KeepAndCopy(dir_));
  // Both copies of the photo are ticked, so its group keeps no copy to link to.
  Tick({"copy/photo.jpg", "keep/photo.jpg"});
  // The file's inode before the actions is kept, to show afterwards that the file itself was not
  // replaced.
  const struct stat before = [&] {
    struct stat st {};
    lstat((dir_ / "copy/photo.jpg").c_str(), &st);
    return st;
  }();
  TProcessMenu* p = Commands()->ProcessMenu();
  const std::pair<QAction*, const char*> cases[] = {
      {p->miProcessLink, "Otherwise, it will not be possible to create a symbolic link."},
      {p->miProcessHardLink, "Otherwise, it will not be possible to create a hard link."},
      {p->miProcessShareData, "Otherwise, it will not be possible to share its data."},
  };
  for (const auto& [item, last] : cases) {
    SCOPED_TRACE(item->objectName().toStdString());
    TSaid said;
    // Button 2 declines each warning.
    Answer({Press(2, &said)});
    item->trigger();
    // The header is empty, as LabelText also returns empty for a hidden label.
    EXPECT_EQ(said.header, "");
    EXPECT_NE(said.body.find("are either selected for replacement or have been deleted.\n\nAt "
                             "least ONE item"),
              std::string::npos)
        << said.body;
    // The body has to end with the sentence that belongs to each action.
    EXPECT_EQ(said.body.substr(said.body.size() - std::string(last).size()), last);
    struct stat after {};
    ASSERT_EQ(lstat((dir_ / "copy/photo.jpg").c_str(), &after), 0);
    EXPECT_TRUE(S_ISREG(after.st_mode));
    // A regular file with the same inode means that the declined action left the file untouched.
    EXPECT_EQ(after.st_ino, before.st_ino);
  }
}

TEST_F(ResultCommandsTest, MoveWithAndWithoutFolderStructureAndItsUndo) {
  ScanAndResolve(KeepAndCopy(dir_));
  // A second temporary folder serves as the destination, apart from the scanned tree.
  TTempDir dest;
  // Each pass ticks the photo again, since the undo at its end brings the file back unresolved.
  for (const bool structure : {false, true}) {
    SCOPED_TRACE(structure ? "keeping the folder structure" : "flat");
    Tick({"copy/photo.jpg"});
    // The handler puts in the destination and the structure box, then continues.
    Answer({[&](QWidget* w) {
      auto* d = qobject_cast<TfmMoveTo*>(w);
      ASSERT_NE(d, nullptr);
      d->edMoveDups->setText(QString::fromStdString(dest.Path()));
      d->chkKeepFolderStruct->setChecked(structure);
      d->btnContinue->click();
    }});
    Commands()->ProcessMenu()->miProcessMoveToFolder->trigger();
    // With the structure, the path below the mount point stands below the destination.
    const std::string moved =
        structure ? dest / platform::testing::BelowMountPoint(dir_ / "copy/photo.jpg")
                  : dest / "photo.jpg";
    // Flat, the file lands as dest/photo.jpg; with the structure, it lands at the destination
    // joined with the file's path below its mount point.
    EXPECT_TRUE(Exists(moved)) << moved;
    EXPECT_FALSE(Exists(dir_ / "copy/photo.jpg"));
    EXPECT_TRUE(Item("copy/photo.jpg")->IsResolved());
    EXPECT_EQ(AppSettings().KeepFolderStructure(), structure);
    // The destination is kept in the settings. Only a prefix is checked, so an added trailing
    // separator still passes.
    EXPECT_EQ(AppSettings().FolderToMoveDups().rfind(dest.Path(), 0), 0u);

    TSaid said;
    Answer({Press(1, &said)});
    Click("btnUndo");
    // The undo confirmation names the move with its count of one.
    EXPECT_NE(said.body.find(" - Move 1 item to the specified folder."), std::string::npos);
    EXPECT_TRUE(Exists(dir_ / "copy/photo.jpg"));
    EXPECT_FALSE(Exists(moved));
  }
}

TEST_F(ResultCommandsTest, RenameByPrefixSuffixAndOriginalNameAndItsUndo) {
  dir_.MakeDir("keep");
  dir_.MakeDir("copy");
  dir_.WriteFile("keep/photo.jpg", std::string(5000, 'p'));
  // The copy's name carries " (1)", which lets the original-name option show its effect.
  dir_.WriteFile("copy/photo (1).jpg", std::string(5000, 'p'));
  ScanAndResolve(dir_.Path());
  struct TCase {
    const char* text;
    bool suffix;
    bool as_original;
    const char* renamed;
  };
  // With prefix "_old" the name becomes "_oldphoto (1).jpg"; as a suffix, "_old" goes before the
  // extension. Using the original name gives "photo_x.jpg", without the " (1)".
  const TCase cases[] = {{"_old", false, false, "copy/_oldphoto (1).jpg"},
                         {"_old", true, false, "copy/photo (1)_old.jpg"},
                         {"_x", true, true, "copy/photo_x.jpg"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.renamed);
    Tick({"copy/photo (1).jpg"});
    Answer({[&](QWidget* w) {
      auto* d = qobject_cast<TfmRename*>(w);
      ASSERT_NE(d, nullptr);
      d->edTextToAdd->setText(c.text);
      (c.suffix ? d->rbSuffix : d->rbPrefix)->setChecked(true);
      d->chkUseOriginalName->setChecked(c.as_original);
      d->btnContinue->click();
    }});
    // The handler above sets the text, places it before or after the name, and sets the
    // original-name box, then continues.
    Commands()->ProcessMenu()->miProcessRename->trigger();
    EXPECT_TRUE(Exists(dir_ / c.renamed));
    EXPECT_FALSE(Exists(dir_ / "copy/photo (1).jpg"));
    // Every case is undone, so the next one starts again from "photo (1).jpg".
    Answer({Press(1)});
    Click("btnUndo");
    EXPECT_TRUE(Exists(dir_ / "copy/photo (1).jpg"));
    EXPECT_FALSE(Exists(dir_ / c.renamed));
  }
}

TEST_F(ResultCommandsTest, UndoOfClearResultsNamesItWithoutACount) {
  ScanAndResolve(KeepAndCopy(dir_));
  Commands()->ProcessMenu()->miProcessClear->trigger();
  EXPECT_TRUE(ScanEngine().GetFiles().empty());
  TSaid said;
  Answer({Press(1, &said)});
  Click("btnUndo");
  // Clear results gets no count in its description, unlike every other kind.
  EXPECT_EQ(said.body,
            "You are about to undo the following action:\n\n - Clear results.\n\nDo you want "
            "to proceed?");
  // Undo brings back all four results.
  EXPECT_EQ(ScanEngine().GetFiles().size(), 4u);
}

TEST_F(ResultCommandsTest, UndoDescriptionsByKindOfAction) {
  using A = TResolveAction;
  struct TCase {
    A kind;
    size_t count;
    const char* text;
  };
  const TCase cases[] = {
      {A::raDeletePermanently, 3, "Delete 3 items permanently."},
      {A::raDeletePermanently, 1, "Delete 1 item permanently."},
      {A::raMoveToTrash, 14, "Move 14 items to the trash."},
      {A::raMoveToTrash, 1, "Move 1 item to the trash."},
      {A::raRemoveResolved, 3, "Remove 3 resolved items from results."},
      {A::raClearResults, 3, "Clear results."},
      {A::raMoveToFolder, 3, "Move 3 items to the specified folder."},
      {A::raReplaceWithLink, 3, "Replace 3 items with symbolic links."},
      {A::raReplaceWithLink, 1, "Replace 1 item with a symbolic link."},
      {A::raReplaceWithHardLink, 2, "Replace 2 items with hard links."},
      {A::raReplaceWithHardLink, 1, "Replace 1 item with a hard link."},
      {A::raShareData, 2, "Share the data of 2 items with their kept copies."},
      {A::raShareData, 1, "Share the data of 1 item with its kept copy."},
      {A::raRename, 3, "Rename 3 items."},
      {A::raRename, 1, "Rename 1 item."},
      {A::raRemoveByFileType, 3, "Remove 3 items from results."},
      {A::raRemoveByFolder, 1, "Remove 1 item from results."},
      {static_cast<A>(42), 3, "Unknown action: 3 items."},
  };
  for (const TCase& c : cases) {
    // The entry holds c.count empty pointers; the expected texts depend only on the kind and the
    // count. A kind cast from 42, which the list does not name, gives the "Unknown action" text.
    TActionInfo entry{c.kind, std::vector<IFileInfoPtr>(c.count)};
    EXPECT_EQ(TResultCommands::UndoDescription(entry).toStdString(), c.text);
  }
}

TEST_F(ResultCommandsTest, AReportListsTenFilesThenHowManyMore) {
  ScanAndResolve(KeepAndCopy(dir_));
  const IFileInfoPtr item = Item("copy/photo.jpg");
  // Thirteen failures of the same file with the same reason are made, which is more than the
  // report lists.
  std::vector<TActionFailure> failures(13, TActionFailure{item, "the file is no longer there"});
  const std::string text =
      TResultCommands::FailureReportText(TResultCommands::TReport::rpLink, failures).toStdString();
  // Each place where the path occurs in the text counts as one listed failure.
  size_t lines = 0;
  for (size_t at = text.find(dir_ / "copy/photo.jpg"); at != std::string::npos;
       at = text.find(dir_ / "copy/photo.jpg", at + 1)) {
    ++lines;
  }
  // Ten are listed, and the remaining 13 - 10 = 3 are only counted.
  EXPECT_EQ(lines, 10u);
  // A link report adds two link reasons to the two reasons every report has.
  EXPECT_NE(text.find("…and 3 more\n\nThe most common reasons are: \n ● file changed or was "
                      "removed after the scan\n ● missing required permissions (access rights) "
                      "for file\n ● missing required permissions (access rights) to create "
                      "symbolic links\n ● target file system does not support symbolic links"),
            std::string::npos)
      << text;
}

TEST_F(ResultCommandsTest, RemoveAllNowRunsTheDeleteCommand) {
  ScanAndResolve(KeepAndCopy(dir_));
  form_->SetCurrentStep(2);
  Tick({"copy/notes.txt"});
  Answer({DeleteBy(false)});
  // The step-2 button runs the same delete dialog, which is answered with the trash.
  form_->findChild<QPushButton*>("lbRemoveAllNow")->click();
  // The window moves on to step 3 for the action.
  EXPECT_EQ(form_->CurrentStep(), 3);
  EXPECT_FALSE(Exists(dir_ / "copy/notes.txt"));
}

// Runs `act` each time the progress ring appears over the grid, that is while
// an action runs and its worker may be changing the results.
class TWhileRunning : public QObject {
 public:
  // The watcher counts each Show event of the ring and runs `act` at that moment, while the action
  // is still running.
  TWhileRunning(QWidget* ring, std::function<void()> act) : act_(std::move(act)) {
    // The filter lives on the ring; Qt removes it when the watcher object is destroyed at the end
    // of the test.
    ring->installEventFilter(this);
  }
  int times = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // Only Show counts; other events of the ring pass by unseen.
    if (event->type() == QEvent::Show) {
      ++times;
      act_();
    }
    // Returning false lets the Show event still reach the ring.
    return false;
  }

 private:
  std::function<void()> act_;
};

TEST_F(ResultCommandsTest, WhileAnActionRunsTheWindowTakesNoInputAndClosingWaits) {
  ScanAndResolve(KeepAndCopy(dir_));
  Tick({"copy/photo.jpg"});
  auto* step1 = form_->HeaderBand()->findChild<QPushButton*>("cbStep1");
  ASSERT_NE(step1, nullptr);
  // The ring watched is step 2's progress block, which is the one shown over the grid while the
  // action runs.
  TWhileRunning during(form_->Step2Page()->ProgressBlock(), [&] {
    EXPECT_TRUE(Commands()->IsActionRunning());
    EXPECT_TRUE(form_->Step3Page()->ShowsActionProgress());
    // A click on a step tab and a key on the grid go nowhere.
    QTest::mouseClick(step1, Qt::LeftButton);
    QTest::keyClick(Grid(), Qt::Key_Space);
    // The close is asked for during the action and has to wait until the action ends.
    form_->close();
  });
  TSaid said;
  // Two modals are expected in order: the delete dialog, then the close confirmation, which button
  // 2 declines.
  Answer({DeleteBy(false), Press(2, &said)});  // then "No" to closing
  Click("btnTrash");
  // The close question appears only once the action has finished, so the test waits for its body
  // to be filled in.
  ASSERT_TRUE(ProcessUntil([&] { return !said.body.empty(); }));
  // The ring was shown once, so `act` ran during this one action only.
  EXPECT_EQ(during.times, 1);
  // The click on the step 1 tab during the action had no effect.
  EXPECT_EQ(form_->CurrentStep(), 3);
  EXPECT_FALSE(Exists(dir_ / "copy/photo.jpg"));
  // The close asked for during the action came once it had ended.
  EXPECT_EQ(said.body, "Are you sure you want to close the application?");
  // Declining the close keeps the window open.
  EXPECT_TRUE(form_->isVisible());
}

}  // namespace
}  // namespace nrv::ui::testing
