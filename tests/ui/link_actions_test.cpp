// The hard link and shared-data actions on real windows over real scans of
// temporary trees: the menu items per scan mode, the confirmation that tells
// what the action frees before anything changes, the action with its trash and
// undo, the failure report where the file system cannot share, the outcome
// texts, and the grid's mark on members that already hold their data together.
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAction>
#include <QBrush>
#include <QIcon>
#include <filesystem>
#include <string>

#include "engine/scan_engine.h"
#include "result_commands_fixture.h"
#include "services/app_settings.h"
#include "services/language_controller.h"
#include "ui/progress_texts.h"
#include "ui/results/action_outcome_text.h"
#include "ui/results/link_action_texts.h"
#include "ui/results/result_menus.h"
#include "ui/results/results_model.h"
#include "ui_test_support.h"

namespace nrv::ui::testing {
namespace {

namespace fs = std::filesystem;

// lstat describes a symbolic link itself, not its target. On failure the path is reported and the
// zeroed stat is still returned.
struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

// Two names are the same file exactly when both the device and the inode match, which is what a
// hard link gives.
bool SameFile(const std::string& a, const std::string& b) {
  const struct stat sa = StatOf(a);
  const struct stat sb = StatOf(b);
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The bytes the file system gives back when the file's last name goes.
int64_t BlockBytes(const std::string& path) {
  // st_blocks counts 512-byte units whatever the file system's block size. For example, 20000
  // bytes stored in 4 KB blocks take 5 blocks, which is 40 units or 20480 bytes.
  return static_cast<int64_t>(StatOf(path).st_blocks) * 512;
}

class LinkActionsTest : public ResultCommandsTest {
 protected:
  // Two groups: keep/x and copy/x of a picture and of a text.
  void KeepAndCopy() {
    // Both folders get identical contents, so each name forms a group of two: keep/x and copy/x.
    dir_.MakeDir("keep");
    dir_.MakeDir("copy");
    for (const char* d : {"keep", "copy"}) {
      dir_.WriteFile(std::string(d) + "/photo.jpg", std::string(20000, 'p'));
      dir_.WriteFile(std::string(d) + "/notes.txt", std::string(700, 'n'));
    }
  }
  // Finds the row by full path in the engine's file list. Cell uses the same index on the grid's
  // model, so it relies on the grid keeping the engine's file order. A missing file adds a failure
  // and yields -1.
  int RowOf(const std::string& relative) {
    const auto& files = ScanEngine().GetFiles();
    for (size_t row = 0; row < files.size(); ++row) {
      if (files[row]->GetFullName() == dir_ / relative) return static_cast<int>(row);
    }
    ADD_FAILURE() << "no row for " << relative;
    return -1;
  }
  QModelIndex Cell(const std::string& relative, int column) {
    return Grid()->model()->index(RowOf(relative), column);
  }
};

// For each mode, the setting is changed and the test waits until the engine reports it, because
// the menu is prepared from the engine's current mode. The final 0 checks that both items return
// after the mail mode hid them.
TEST_F(LinkActionsTest, TheMenuOffersBothForFilesAndNeitherForMail) {
  form_ = std::make_unique<TnrvMainForm>();
  TProcessMenu* p = Commands()->ProcessMenu();
  struct TCase {
    int mode;
    bool offered;
  };
  // The four file modes, the mail mode, and back to files.
  for (const TCase c : {TCase{0, true}, TCase{1, true}, TCase{2, true}, TCase{3, true},
                        TCase{4, false}, TCase{0, true}}) {
    SCOPED_TRACE(c.mode);
    AppSettings().SetScanMode(c.mode);
    ASSERT_TRUE(ProcessUntil([&] { return ScanEngine().CurrentScanMode() == c.mode; }));
    Commands()->PrepareProcessMenu();
    EXPECT_EQ(p->miProcessHardLink->isVisible(), c.offered);
    EXPECT_EQ(p->miProcessShareData->isVisible(), c.offered);
  }
  // Right after the symbolic link, in this order.
  const QList<QAction*> items = p->actions();
  // indexOf gives -1 when an item is missing, and value() returns null out of range, so a
  // misplaced item fails the comparison instead of crashing.
  const qsizetype link = items.indexOf(p->miProcessLink);
  ASSERT_GE(link, 0);
  EXPECT_EQ(items.value(link + 1), p->miProcessHardLink);
  EXPECT_EQ(items.value(link + 2), p->miProcessShareData);
  EXPECT_EQ(p->miProcessHardLink->text(), "Replace with hard link");
  EXPECT_EQ(p->miProcessShareData->text(), "Share data with the kept copy");
}

TEST_F(LinkActionsTest, HardLinksTellWhatTheyFreeThenLinkAndUndoBringsTheFilesBack) {
  KeepAndCopy();
  const std::string photo = dir_ / "copy/photo.jpg";
  const std::string notes = dir_ / "copy/notes.txt";
  // The space freed is measured in blocks before anything is linked, as the confirmation counts
  // it.
  const int64_t freed = BlockBytes(photo) + BlockBytes(notes);
  ASSERT_GT(freed, 0);
  ScanAndResolve(dir_.Path());
  Tick({"copy/photo.jpg", "copy/notes.txt"});

  TSaid said;
  Answer({Press(1, &said)});
  Commands()->ProcessMenu()->miProcessHardLink->trigger();
  EXPECT_EQ(said.header, "Replace selected with hard links?");
  const std::string expected =
      "This frees " + FormatBytes(freed).toStdString() +
      " once the replaced files are emptied from the trash.\n\nEach replaced file becomes "
      "another name of the kept copy: from then on they are one file, with one content, owner, "
      "permissions and dates, and a change made through one name shows through every "
      "name.\n\nYou will be able to undo this action until you do the next scan.";
  EXPECT_EQ(said.body, expected);
  // The box was left alone: the next link asks again.
  EXPECT_TRUE(AppSettings().ConfirmReplace());

  for (const char* f : {"photo.jpg", "notes.txt"}) {
    const std::string copy = dir_ / (std::string("copy/") + f);
    EXPECT_TRUE(SameFile(copy, dir_ / (std::string("keep/") + f))) << f;
    EXPECT_EQ(TrashInfosFor(copy), 1) << f;
    EXPECT_TRUE(Item(std::string("copy/") + f)->IsResolved());
  }
  // After linking, the kept photo has two names: its own and copy/photo.jpg.
  EXPECT_EQ(StatOf(dir_ / "keep/photo.jpg").st_nlink, 2u);
  // The notice counts the files' sizes, 20000 + 700 = 20700 bytes, not the block bytes that the
  // confirmation named.
  EXPECT_EQ(Notice(),
            "2 files (" + FormatBytes(20700).toStdString() + ") replaced with hard links");

  // Undo asks first, and the question lists the action it will take back.
  Answer({Press(1, &said)});
  Click("btnUndo");
  EXPECT_NE(said.body.find(" - Replace 2 items with hard links."), std::string::npos) << said.body;
  for (const char* f : {"photo.jpg", "notes.txt"}) {
    const std::string copy = dir_ / (std::string("copy/") + f);
    EXPECT_FALSE(SameFile(copy, dir_ / (std::string("keep/") + f))) << f;
    EXPECT_EQ(TrashInfosFor(copy), 0) << f;
    EXPECT_FALSE(Item(std::string("copy/") + f)->IsResolved());
  }
  EXPECT_EQ(Content(photo), std::string(20000, 'p'));
  EXPECT_EQ(Content(notes), std::string(700, 'n'));
  // After undo, the copy is a separate file again, so the kept photo is back to one name.
  EXPECT_EQ(StatOf(dir_ / "keep/photo.jpg").st_nlink, 1u);
  EXPECT_EQ(Notice(), "2 files restored");
}

// a.txt and its hard link b.txt are one file; c.txt is a copy of its own.
TEST_F(LinkActionsTest, TheGridMarksAHardLinkTheScanFoundAndTheEstimateLeavesItOut) {
  // a.txt and b.txt are two names of one inode, and c.txt has the same content; all three end up
  // in one group.
  dir_.WriteFile("a.txt", std::string(9000, 'x'));
  ASSERT_EQ(link((dir_ / "a.txt").c_str(), (dir_ / "b.txt").c_str()), 0);
  dir_.WriteFile("c.txt", std::string(9000, 'x'));
  ScanAndResolve(dir_.Path());
  ASSERT_EQ(ScanEngine().GetFiles().size(), 3u);

  const QString why =
      "Another name of the same file as a copy above: removing or linking it frees no space";
  // Of the two names of one file, the one further down the group is marked
  // (which that is depends on the order the folder lists them in).
  const std::string second = RowOf("a.txt") < RowOf("b.txt") ? "b.txt" : "a.txt";
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    SCOPED_TRACE(name);
    const bool marked = name == second;
    const QModelIndex file = Cell(name, colFileName);
    const QModelIndex size = Cell(name, colSize);
    // The mark shows in four places: an icon on the name cell, the kLinkedSizeText colour on the
    // size, the reason at the end of both tooltips, and the reason in parentheses after the name a
    // screen reader hears.
    EXPECT_EQ(!file.data(Qt::DecorationRole).value<QIcon>().isNull(), marked);
    EXPECT_EQ(size.data(Qt::ForegroundRole).value<QBrush>().color() ==
                  QColor::fromRgba(TResultsModel::kLinkedSizeText),
              marked);
    EXPECT_EQ(file.data(Qt::ToolTipRole).toString().endsWith("\n" + why), marked);
    EXPECT_EQ(size.data(Qt::ToolTipRole).toString().endsWith(why), marked);
    // What a screen reader hears of the cell.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(Grid());
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->tableInterface(), nullptr);
    QAccessibleInterface* cell = table->tableInterface()->cellAt(file.row(), file.column());
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name),
              marked ? QString(name) + " (" + why + ")" : QString(name));
  }

  // Keeping a.txt: b.txt is its file already, only c.txt frees anything.
  // "No": nothing changes.
  Tick({"b.txt", "c.txt"});
  TSaid said;
  Answer({Press(2, &said)});
  Commands()->ProcessMenu()->miProcessHardLink->trigger();
  // rfind from position 0 tests that the body starts with this text. The estimate counts only
  // c.txt's blocks, because b.txt already is a.txt.
  EXPECT_EQ(said.body.rfind(
                "This frees " + FormatBytes(BlockBytes(dir_ / "c.txt")).toStdString() + " once", 0),
            0u)
      << said.body;
  EXPECT_NE(said.body.find("\n\n1 file is already linked to its kept copy and stays as it is.\n\n"),
            std::string::npos)
      << said.body;
  // Answering No (button 2) leaves the disk, the notice and the undo stack untouched.
  EXPECT_FALSE(SameFile(dir_ / "c.txt", dir_ / "a.txt"));
  EXPECT_TRUE(Notice().empty());
  EXPECT_TRUE(ScanEngine().GetUndoStack().empty());
}

// Reports whether the folder's file system is Btrfs or XFS; a failing statfs counts as neither.
bool CanShareData(const std::string& path) {
  struct statfs info {};
  return statfs(path.c_str(), &info) == 0 &&
         (info.f_type == BTRFS_SUPER_MAGIC || info.f_type == XFS_SUPER_MAGIC);
}

// On a file system that cannot share, the confirmation says nothing will be freed and why. The
// report lists each file with its reason, and after Abort nothing is recorded for undo.
TEST_F(LinkActionsTest, WhereTheFileSystemCannotShareTheConfirmationAndTheReportSaySo) {
  if (CanShareData(dir_.Path())) GTEST_SKIP() << "the temporary folder can share data";
  KeepAndCopy();
  ScanAndResolve(dir_.Path());
  Tick({"copy/photo.jpg", "copy/notes.txt"});
  const struct stat before = StatOf(dir_ / "copy/photo.jpg");

  TSaid confirm;
  TSaid report;
  Answer({Press(1, &confirm), Press(2, &report)});  // "Yes", then "Abort"
  Commands()->ProcessMenu()->miProcessShareData->trigger();
  EXPECT_EQ(confirm.header, "Share the data of selected with their kept copies?");
  EXPECT_EQ(confirm.body,
            "Nothing is left to free: every checked file already shares its data with its kept "
            "copy or cannot share it.\n\nEach file stays a file of its own, with its own name, "
            "permissions and dates; the system compares the contents itself and leaves any file "
            "that differs as it is.\n\n2 files cannot share their data: this file system cannot "
            "share data between files.\n\nNo file's content changes, so there will be nothing to "
            "restore afterwards.");

  EXPECT_EQ(report.header, "2 of 2 files do not share data with their kept copies");
  for (const char* f : {"copy/photo.jpg", "copy/notes.txt"}) {
    EXPECT_NE(report.body.find(dir_ / f + " — this file system cannot share data between files"),
              std::string::npos)
        << report.body;
  }
  EXPECT_NE(report.body.find("The most common reasons are: \n ● this file system cannot share "
                             "data between files\n ● the kept copy is on another file system"),
            std::string::npos)
      << report.body;
  EXPECT_EQ(Notice(), "2 files could not be changed");
  EXPECT_TRUE(ScanEngine().GetUndoStack().empty());
  // The same inode and mtime show that the copy was neither replaced nor rewritten, and it stays
  // checked for another attempt.
  const struct stat after = StatOf(dir_ / "copy/photo.jpg");
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(Content(dir_ / "copy/photo.jpg"), std::string(20000, 'p'));
  EXPECT_TRUE(Item("copy/photo.jpg")->IsChecked());
}

// Each expected line must appear as a whole line of the estimate text. That is why the text is
// wrapped in newlines and searched for "\n" + line + "\n". Zero bytes with no files reads as
// nothing to free, while a file that frees 0 B is still counted.
TEST(LinkActionTextsTest, TheEstimateInWords) {
  using A = TResolveAction;
  struct TCase {
    A action;
    int64_t bytes;
    int32_t files, already_linked, not_possible;
    const char* reason;
    const char* language;
    std::vector<std::string> lines;  // the paragraphs' lines that must be there
  };
  const TCase cases[] = {
      {A::raReplaceWithHardLink,
       0,
       0,
       0,
       0,
       "",
       "en",
       {"Nothing is left to free: every checked file is already linked to its kept copy or "
        "cannot be linked."}},
      {A::raReplaceWithHardLink,
       4096,
       3,
       2,
       1,
       "no member of its group is left as the copy to keep",
       "en",
       {"This frees 4 KB once the replaced files are emptied from the trash.",
        "2 files are already linked to their kept copies and stay as they are.",
        "1 file cannot be linked: no member of its group is left as the copy to keep."}},
      // Files to change that free nothing (other names stay) are not "nothing to free".
      {A::raReplaceWithHardLink,
       0,
       1,
       0,
       0,
       "",
       "en",
       {"This frees 0 B once the replaced files are emptied from the trash."}},
      {A::raShareData,
       8192,
       1,
       1,
       0,
       "",
       "en",
       {"This frees 8 KB: only the blocks a file does not share yet.",
        "1 file already shares all its data with its kept copy and stays as it is."}},
      // The engine's reason comes in English and is shown in the window's language.
      {A::raShareData,
       0,
       0,
       0,
       2,
       "the kept copy is on another file system; data is shared only within one",
       "de",
       {"2 Dateien können ihre Daten nicht teilen: die behaltene Kopie liegt auf einem anderen "
        "Dateisystem; Daten werden nur innerhalb eines Dateisystems geteilt."}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.lines.front());
    // The language is set per case and put back to English after the loop, so later tests see
    // English texts.
    LanguageController().SetCurrentLanguage(c.language);
    TSpaceEstimate estimate;
    estimate.bytes = c.bytes;
    estimate.files = c.files;
    estimate.already_linked = c.already_linked;
    estimate.not_possible = c.not_possible;
    estimate.reason = c.reason;
    const std::string text = SpaceEstimateText(c.action, estimate).toStdString();
    for (const std::string& line : c.lines) {
      EXPECT_NE(("\n" + text + "\n").find("\n" + line + "\n"), std::string::npos) << text;
    }
  }
  LanguageController().SetCurrentLanguage("en");
}

// Judging by the texts, an outcome holds the action, whether it is an undo, the files changed, the
// files failed and the bytes. A count above zero in the failed field adds ", N failed", and an
// undo of a share reports that nothing needed restoring.
TEST(LinkActionTextsTest, TheOutcomeBandAfterTheActionsAndTheirUndo) {
  using A = TResolveAction;
  struct TCase {
    TActionOutcome outcome;
    const char* text;
  };
  const TCase cases[] = {
      {{A::raReplaceWithHardLink, false, 1, 0, 2048}, "1 file (2 KB) replaced with a hard link"},
      {{A::raReplaceWithHardLink, false, 3, 1, 2048},
       "3 files (2 KB) replaced with hard links, 1 failed"},
      {{A::raShareData, false, 1, 0, 2048}, "1 file (2 KB) shares its data with its kept copy"},
      {{A::raShareData, false, 2, 0, 2048},
       "2 files (2 KB) share their data with their kept copies"},
      {{A::raReplaceWithHardLink, true, 2, 0, 2048}, "2 files restored"},
      // A share's undo puts nothing back on disk.
      {{A::raShareData, true, 2, 0, 2048},
       "2 files needed nothing restored: they kept their content throughout"},
      {{A::raShareData, true, 1, 0, 2048},
       "1 file needed nothing restored: it kept its content throughout"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ActionOutcomeText(c.outcome).toStdString(), c.text);
  }
}

}  // namespace
}  // namespace nrv::ui::testing
