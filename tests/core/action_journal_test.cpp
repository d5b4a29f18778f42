// Actions that no race and no crash can turn into a loss: a file saved under a
// duplicate's name at the last moment survives; a process killed between any
// two stages of a step leaves a journal from which the next start puts every
// file in its state before or after the step; and the last action can be
// undone after a restart, with every identity checked first.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <fstream>
#include <map>

#include "action_test_support.h"
#include "engine/action_journal.h"
#include "platform/trash.h"
#include "scanners/file_steps.h"

namespace nrv::testing {
namespace {

namespace fs = std::filesystem;

enum class TAct { kDelete, kTrash, kLink, kMove, kRename, kHardLink };

const char* ActName(TAct a) {
  static const char* const kNames[] = {"Delete", "Trash", "Link", "Move", "Rename", "HardLink"};
  return kNames[static_cast<int>(a)];
}

const char* PointName(TStepHookPoint p) {
  static const char* const kNames[] = {"BeforeClaim", "Claimed", "AfterVerify", "Staged",
                                       "Replaced"};
  return kNames[static_cast<int>(p)];
}

// Every regular file's content below `folder`, with how often it occurs.
std::map<std::string, int> Contents(const std::string& folder) {
  std::map<std::string, int> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (it->is_regular_file() && !it->is_symlink()) ++out[*ReadAll(it->path().string())];
  }
  return out;
}

// Names an action holds a file under while it works; none may stay behind.
std::vector<std::string> PrivateNames(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (it->path().filename().string().rfind(".nrv-", 0) == 0) out.push_back(it->path());
  }
  return out;
}

class JournalTest : public ActionTest {
 protected:
  void TearDown() override { SetStepTestHook(nullptr); }

  void Run(TAct act) {
    switch (act) {
      case TAct::kDelete:
        engine.DeleteSelected(true, nullptr, {});
        break;
      case TAct::kTrash:
        engine.DeleteSelected(false, nullptr, {});
        break;
      case TAct::kLink:
        engine.ReplaceSelected(nullptr, {});
        break;
      case TAct::kMove:
        engine.MoveSelected(engine.GetScanner()->GetFolder(dest.Path() + "/"), false, nullptr, {});
        break;
      case TAct::kRename:
        engine.RenameSelected("copy of ", false, false, nullptr, {});
        break;
      case TAct::kHardLink:
        engine.HardLinkSelected(nullptr, {});
        break;
    }
  }

  // What editors and sync programs do: write a new version beside, then rename
  // it over the old name.
  static void SaveByRename(const std::string& path, const std::string& content) {
    const std::string temp = fs::path(path).parent_path() / ".new-version";
    std::ofstream(temp, std::ios::binary) << content;
    ASSERT_EQ(rename(temp.c_str(), path.c_str()), 0);
  }

  TTempDir dest;
};

// --- the race between the last check and the change ---

struct TRaceCase {
  TAct act;
  TStepHookPoint point;
};

class RaceTest : public JournalTest, public ::testing::WithParamInterface<TRaceCase> {};

TEST_P(RaceTest, AFileSavedUnderTheNameAtTheLastMomentIsNeverRemoved) {
  const TAct act = GetParam().act;
  const TStepHookPoint point = GetParam().point;
  const std::string kept = Put(dir, "one/a.txt", "alpha");
  const std::string dup = Put(dir, "two/a.txt", "alpha");
  Scan();
  Check({dup});
  SetStepTestHook([&](TStepHookPoint at, const std::string& path) {
    if (at == point && path == dup) SaveByRename(dup, "the new version");
  });

  Run(act);

  EXPECT_EQ(ReadAll(kept), "alpha");
  EXPECT_FALSE(IsSymlink(dup));
  EXPECT_EQ(ReadAll(dup), "the new version") << "the file saved last keeps its name";
  EXPECT_TRUE(PrivateNames(dir.Path()).empty());
  if (point == TStepHookPoint::kBeforeClaim) {
    // Taken, it proves to be another file than the scan's: it goes back at once.
    ASSERT_EQ(engine.GetLastActionFailures().size(), 1u);
    EXPECT_NE(engine.GetLastActionFailures()[0].reason.find("changed or replaced"),
              std::string::npos)
        << engine.GetLastActionFailures()[0].reason;
    EXPECT_FALSE(Item(dup)->IsResolved());
    EXPECT_EQ(Contents(dir.Path()).at("alpha"), 1);
  } else if (act == TAct::kLink || act == TAct::kHardLink) {
    // The checked duplicate is already away under its private name: the link
    // cannot take the name, and the duplicate comes back beside the new file.
    ASSERT_EQ(engine.GetLastActionFailures().size(), 1u);
    EXPECT_EQ(ReadAll(dir / "two/a (2).txt"), "alpha");
  } else {
    // The checked duplicate went; the new version was never touched.
    EXPECT_TRUE(engine.GetLastActionFailures().empty());
    EXPECT_EQ(Contents(dir.Path()).count("alpha"), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(, RaceTest,
                         ::testing::Values(TRaceCase{TAct::kDelete, TStepHookPoint::kBeforeClaim},
                                           TRaceCase{TAct::kTrash, TStepHookPoint::kBeforeClaim},
                                           TRaceCase{TAct::kLink, TStepHookPoint::kBeforeClaim},
                                           TRaceCase{TAct::kDelete, TStepHookPoint::kAfterVerify},
                                           TRaceCase{TAct::kTrash, TStepHookPoint::kAfterVerify},
                                           TRaceCase{TAct::kLink, TStepHookPoint::kAfterVerify},
                                           TRaceCase{TAct::kHardLink, TStepHookPoint::kBeforeClaim},
                                           TRaceCase{TAct::kHardLink, TStepHookPoint::kAfterVerify},
                                           TRaceCase{TAct::kHardLink, TStepHookPoint::kStaged}),
                         [](const auto& info) {
                           return std::string(ActName(info.param.act)) +
                                  PointName(info.param.point);
                         });

// An in-place write through a descriptor opened earlier (the same inode, its
// time put back) is caught: the content is compared on the taken file, so no
// write before the comparison can slip through.
TEST_F(JournalTest, AnInPlaceWriteIsCaughtByTheComparisonOnTheTakenFile) {
  const std::string kept = Put(dir, "one/a.txt", "alpha");
  const std::string dup = Put(dir, "two/a.txt", "alpha");
  Scan();
  Check({dup});
  SetStepTestHook([&](TStepHookPoint at, const std::string& path) {
    if (at != TStepHookPoint::kClaimed || path != dup) return;
    // Whoever still has it open writes: same inode, same size, time put back.
    const std::string claimed = PrivateNames(dir / "two").at(0);
    struct stat st {};
    ASSERT_EQ(stat(claimed.c_str(), &st), 0);
    std::fstream(claimed, std::ios::in | std::ios::out | std::ios::binary) << "ALPHA";
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, claimed.c_str(), times, 0), 0);
  });

  engine.DeleteSelected(true, nullptr, {});

  EXPECT_EQ(ReadAll(dup), "ALPHA");
  ASSERT_EQ(engine.GetLastActionFailures().size(), 1u);
}

// A name may take all of the 255 bytes a directory entry allows: the private
// name an action works under is short, so a link still replaces such a file;
// a rename that would make the name longer is refused with that reason.
TEST_F(JournalTest, NamesOfTheLongestLengthAreLinkedAndTooLongNewNamesRefused) {
  const std::string name = std::string(251, 'n') + ".txt";
  ASSERT_EQ(name.size(), 255u);
  const std::string kept = Put(dir, "one/" + name, "alpha");
  const std::string dup = Put(dir, "two/" + name, "alpha");
  Scan();
  Check({dup});
  engine.ReplaceSelected(nullptr, {});
  EXPECT_TRUE(engine.GetLastActionFailures().empty());
  EXPECT_TRUE(IsSymlink(dup));

  engine.UndoLastAction(nullptr, {});
  ASSERT_FALSE(IsSymlink(dup));
  Check({dup});
  engine.RenameSelected("copy of ", false, false, nullptr, {});
  ASSERT_EQ(engine.GetLastActionFailures().size(), 1u);
  EXPECT_NE(engine.GetLastActionFailures()[0].reason.find("at most 255"), std::string::npos)
      << engine.GetLastActionFailures()[0].reason;
  EXPECT_EQ(ReadAll(dup), "alpha");
}

// A file given back after a failed step is still the scan's file: the two
// renames moved its change time, yet a retry acts on it.
TEST_F(JournalTest, AFileGivenBackAfterAFailureCanBeActedOnByARetry) {
  Put(dir, "one/a.txt", "alpha");
  const std::string dup = Put(dir, "two/a.txt", "alpha");
  Scan();
  Check({dup});
  fs::create_directories(data / "Trash/files");
  std::ofstream(data / "Trash/info") << "in the way";

  engine.DeleteSelected(false, nullptr, {});
  ASSERT_EQ(engine.GetLastActionFailures().size(), 1u);
  EXPECT_EQ(ReadAll(dup), "alpha");

  fs::remove(data / "Trash/info");
  engine.DeleteSelected(false, nullptr, {});
  EXPECT_TRUE(engine.GetLastActionFailures().empty()) << engine.GetLastActionFailures()[0].reason;
  EXPECT_FALSE(PathExists(dup));
}

// Without a journal that can be written no file is touched, and each checked
// one is reported with the reason, as any failure is.
TEST_F(JournalTest, WithoutAJournalNoFileIsTouchedAndEachIsReported) {
  Put(dir, "one/a.txt", "alpha");
  const std::string dup = Put(dir, "two/a.txt", "alpha");
  Scan();
  Check({dup});
  const std::string path = ActionJournal().Path();
  ActionJournal().Close();
  const std::string blocker = Put(dir, "not-a-folder", "x");
  {
    TScopedEnv state{"XDG_STATE_HOME", blocker};
    engine.DeleteSelected(true, Recorder(), Waiter());
  }
  std::string why;
  ASSERT_TRUE(ActionJournal().Open(path, why)) << why;

  EXPECT_EQ(ReadAll(dup), "alpha");
  ASSERT_EQ(engine.GetLastActionFailures().size(), 1u);
  EXPECT_NE(engine.GetLastActionFailures()[0].reason.find("action journal"), std::string::npos);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(Last().Failed, 1);
}

// --- a crash between any two stages ---

struct TCrashCase {
  TAct act;
  TStepHookPoint point;
  bool other_file_system = false;
};

class CrashTest : public JournalTest, public ::testing::WithParamInterface<TCrashCase> {};

TEST_P(CrashTest, TheNextStartPutsEveryFileBeforeOrAfterItsStep) {
  const TCrashCase c = GetParam();
  if (c.other_file_system) {
    struct stat a {
    }, b{};
    if (stat("/dev/shm", &b) != 0 || stat(dir.Path().c_str(), &a) != 0 || a.st_dev == b.st_dev ||
        access("/dev/shm", W_OK) != 0) {
      GTEST_SKIP() << "no second file system to move to";
    }
  }
  std::string dest_path = dest.Path();
  if (c.other_file_system) {
    char templ[] = "/dev/shm/nrv-move-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dest_path = templ;
  }
  const std::string kept = Put(dir, "one/a.txt", "alpha");
  const std::string dup = Put(dir, "two/a.txt", "alpha");
  Put(dir, "two/other.txt", "beta");
  Scan();
  Check({dup});
  const auto before = Contents(dir.Path());

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(30);
    SetStepTestHook([&](TStepHookPoint at, const std::string&) {
      if (at == c.point) _exit(0);  // killed right here
    });
    if (c.act == TAct::kMove) {
      engine.MoveSelected(engine.GetScanner()->GetFolder(dest_path + "/"), false, nullptr, {});
    } else {
      Run(c.act);
    }
    _exit(3);  // the point was never reached
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the step never reached the point";

  const auto reports = RecoverJournal(ActionJournal());
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].ok) << reports[0].text;
  EXPECT_TRUE(ActionJournal().UnfinishedSteps().empty());
  EXPECT_TRUE(PrivateNames(dir.Path()).empty());
  EXPECT_TRUE(PrivateNames(dest_path).empty()) << "no partial copy stays";
  EXPECT_EQ(ReadAll(kept), "alpha");

  // Before or after, never between.
  const bool after = reports[0].step.state == TStepState::ssDone;
  if (!after) {
    EXPECT_EQ(reports[0].step.state, TStepState::ssRolledBack);
    EXPECT_EQ(ReadAll(dup), "alpha");
    EXPECT_EQ(Contents(dir.Path()), before);
  } else {
    switch (c.act) {
      case TAct::kTrash: {
        const std::string entry = reports[0].step.target;
        EXPECT_EQ(ReadAll(entry), "alpha");
        EXPECT_TRUE(PathExists(platform::TrashInfoPathOf(entry)));
        break;
      }
      case TAct::kMove:
        EXPECT_EQ(ReadAll(dest_path + "/a.txt"), "alpha");
        break;
      case TAct::kLink:
        EXPECT_TRUE(IsSymlink(dup));
        break;
      case TAct::kHardLink: {
        struct stat k {
        }, d{};
        ASSERT_EQ(stat(kept.c_str(), &k), 0);
        ASSERT_EQ(stat(dup.c_str(), &d), 0);
        EXPECT_EQ(k.st_ino, d.st_ino) << "the name leads to the kept copy's file";
        EXPECT_EQ(ReadAll(reports[0].step.trashed), "alpha") << "the replaced file is in the trash";
        break;
      }
      default:
        break;
    }
    if (c.act != TAct::kHardLink) {
      EXPECT_FALSE(PathExists(dup) && !IsSymlink(dup));
    }
  }
  // No trash record without its file, and no file without its record.
  for (const std::string sub : {"files", "info"}) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(data / ("Trash/" + sub), ec)) {
      const std::string name = e.path().filename();
      if (sub == "files") {
        EXPECT_TRUE(PathExists(data / ("Trash/info/" + name + ".trashinfo"))) << name;
      } else {
        EXPECT_TRUE(PathExists(data / ("Trash/files/" + name.substr(0, name.size() - 10)))) << name;
      }
    }
  }

  // And the last action can be undone, whichever way it went.
  if (after) {
    const auto last = ActionJournal().LastUndoable();
    ASSERT_TRUE(last);
    for (const auto& r : UndoJournalAction(ActionJournal(), last->id, false)) {
      EXPECT_TRUE(r.ok) << r.text;
    }
    EXPECT_EQ(ReadAll(dup), "alpha");
    EXPECT_FALSE(IsSymlink(dup));
    struct stat k {
    }, d{};
    if (stat(kept.c_str(), &k) == 0 && stat(dup.c_str(), &d) == 0) {
      EXPECT_NE(k.st_ino, d.st_ino) << "a file of its own again";
    }
  }
  if (c.other_file_system) fs::remove_all(dest_path);
}

INSTANTIATE_TEST_SUITE_P(
    , CrashTest,
    ::testing::Values(TCrashCase{TAct::kDelete, TStepHookPoint::kClaimed},
                      TCrashCase{TAct::kDelete, TStepHookPoint::kAfterVerify},
                      TCrashCase{TAct::kTrash, TStepHookPoint::kClaimed},
                      TCrashCase{TAct::kTrash, TStepHookPoint::kAfterVerify},
                      TCrashCase{TAct::kTrash, TStepHookPoint::kStaged},
                      TCrashCase{TAct::kLink, TStepHookPoint::kClaimed},
                      TCrashCase{TAct::kLink, TStepHookPoint::kAfterVerify},
                      TCrashCase{TAct::kMove, TStepHookPoint::kClaimed},
                      TCrashCase{TAct::kMove, TStepHookPoint::kAfterVerify},
                      TCrashCase{TAct::kMove, TStepHookPoint::kAfterVerify, true},
                      TCrashCase{TAct::kMove, TStepHookPoint::kStaged, true},
                      TCrashCase{TAct::kRename, TStepHookPoint::kBeforeClaim},
                      TCrashCase{TAct::kHardLink, TStepHookPoint::kClaimed},
                      TCrashCase{TAct::kHardLink, TStepHookPoint::kAfterVerify},
                      TCrashCase{TAct::kHardLink, TStepHookPoint::kStaged},
                      TCrashCase{TAct::kHardLink, TStepHookPoint::kReplaced}),
    [](const auto& info) {
      return std::string(ActName(info.param.act)) + PointName(info.param.point) +
             (info.param.other_file_system ? "AcrossFileSystems" : "");
    });

// The window may be in the middle of an action while the command line starts
// (or the other way round): the steps of a process that still runs are that
// process's, and a start never settles them.
TEST_F(JournalTest, AStartLeavesTheStepsOfARunningProcessAlone) {
  const std::string claimed = Put(dir, ".nrv-000000000000", "being trashed");
  TActionJournal& journal = ActionJournal();
  const int64_t action = journal.BeginAction("trash", "norvalis");  // this very process
  TJournalStep step;
  step.action_id = action;
  step.op = TJournalOp::joTrash;
  step.folder = dir.Path() + "/";
  step.name = "a.txt";
  step.claimed = ".nrv-000000000000";
  journal.AddStep(step);

  EXPECT_TRUE(RecoverJournal(journal).empty());
  EXPECT_EQ(ReadAll(claimed), "being trashed");
  EXPECT_FALSE(PathExists(dir / "a.txt"));
  step.state = TStepState::ssRolledBack;
  journal.UpdateStep(step);
  journal.FinishAction(action);
}

// A journal written before actions recorded their process gains the columns.
TEST(ActionJournalFile, AnEarlierLayoutIsCompletedWhenOpened) {
  TTempDir state;
  const std::string path = state / "actions.db";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "create table actions(id integer primary key, kind text not null, "
                         "program text not null, started integer not null, finished integer not "
                         "null default 0, undone integer not null default 0);"
                         "insert into actions(kind, program, started) values('trash', 'x', 1)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  TActionJournal journal;
  std::string why;
  ASSERT_TRUE(journal.Open(path, why)) << why;
  EXPECT_GT(journal.BeginAction("delete", "test"), 1);
  EXPECT_TRUE(journal.UnfinishedSteps().empty());
  EXPECT_EQ(journal.History(5).size(), 2u);
}

// A journal whose opening is put off is loaded by a query only once its file
// exists (another process may have made it) and created by the first action;
// one that cannot be created then refuses the action and counts as closed.
TEST(ActionJournalFile, APutOffJournalIsCreatedByTheFirstActionOnly) {
  TTempDir state;
  const std::string path = state / "norvalis/actions.db";
  TActionJournal journal;
  journal.OpenWhenNeeded(path);
  EXPECT_TRUE(journal.IsOpen());
  EXPECT_TRUE(journal.History(5).empty());
  EXPECT_FALSE(journal.LastUndoable());
  EXPECT_TRUE(journal.UnfinishedSteps().empty());
  EXPECT_FALSE(PathExists(path));

  {
    TActionJournal other;  // as another process would
    std::string why;
    ASSERT_TRUE(other.Open(path, why)) << why;
    other.FinishAction(other.BeginAction("trash", "other"));
  }
  ASSERT_EQ(journal.History(5).size(), 1u);
  EXPECT_EQ(journal.History(5).front().program, "other");

  TTempDir fresh;
  TActionJournal first;
  first.OpenWhenNeeded(fresh / "actions.db");
  EXPECT_GT(first.BeginAction("delete", "test"), 0);
  EXPECT_TRUE(PathExists(fresh / "actions.db"));

  const std::string blocked = fresh / "a-file";
  std::ofstream(blocked) << "not a folder";
  TActionJournal refused;
  refused.OpenWhenNeeded(blocked + "/actions.db");
  EXPECT_THROW(refused.BeginAction("delete", "test"), std::runtime_error);
  EXPECT_FALSE(refused.IsOpen());
}

// --- undo after a restart ---

class UndoAfterRestartTest : public JournalTest {
 protected:
  // Trashes the duplicate two/a.txt of one/a.txt, then "restarts": the engine's
  // memory is gone, only the journal is left.
  void TrashAndRestart() {
    Put(dir, "one/a.txt", "alpha");
    dup = Put(dir, "two/a.txt", "alpha");
    Scan();
    Check({dup});
    engine.DeleteSelected(false, nullptr, {});
    ASSERT_FALSE(PathExists(dup));
    std::string why;
    const std::string path = ActionJournal().Path();
    ActionJournal().Close();
    ASSERT_TRUE(ActionJournal().Open(path, why)) << why;
    const auto last = ActionJournal().LastUndoable();
    ASSERT_TRUE(last);
    action = last->id;
  }

  std::vector<TStepReport> Undo() { return UndoJournalAction(ActionJournal(), action, false); }

  std::string dup;
  int64_t action = 0;
};

TEST_F(UndoAfterRestartTest, RestoresFromTheJournalAloneOnce) {
  TrashAndRestart();
  const auto dry = UndoJournalAction(ActionJournal(), action, true);
  ASSERT_EQ(dry.size(), 1u);
  EXPECT_FALSE(PathExists(dup)) << "a dry run changes nothing";

  const auto reports = Undo();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].ok) << reports[0].text;
  EXPECT_EQ(ReadAll(dup), "alpha");
  EXPECT_TRUE(fs::is_empty(data / "Trash/info"));
  EXPECT_FALSE(ActionJournal().LastUndoable()) << "one level of undo";
}

TEST_F(UndoAfterRestartTest, AFileThatTookTheNameStaysAndTheRestoredOneComesBackBeside) {
  TrashAndRestart();
  Put(dir, "two/a.txt", "written since");

  const auto reports = Undo();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].ok);
  EXPECT_NE(reports[0].text.find("a (2).txt"), std::string::npos) << reports[0].text;
  EXPECT_EQ(ReadAll(dup), "written since");
  EXPECT_EQ(ReadAll(dir / "two/a (2).txt"), "alpha");
}

TEST_F(UndoAfterRestartTest, AnotherFileInTheTrashUnderItsNameIsNotRestored) {
  TrashAndRestart();
  // The trash was emptied and another file trashed under the same name.
  const std::string entry = ActionJournal().StepsOf(action).at(0).target;
  fs::remove(entry);
  std::ofstream(entry) << "someone else's";

  const auto reports = Undo();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_FALSE(reports[0].ok);
  EXPECT_FALSE(PathExists(dup));
  EXPECT_EQ(ReadAll(entry), "someone else's");
}

TEST_F(UndoAfterRestartTest, AFolderReplacedByALinkIsRefusedAndTheUndoCanBeRetried) {
  TrashAndRestart();
  TTempDir elsewhere;
  fs::rename(dir / "two", dir / "two-moved");
  fs::create_directory_symlink(elsewhere.Path(), dir / "two");

  auto reports = Undo();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_FALSE(reports[0].ok);
  EXPECT_NE(reports[0].text.find("link"), std::string::npos) << reports[0].text;
  EXPECT_TRUE(fs::is_empty(elsewhere.Path())) << "nothing went through the link";
  ASSERT_TRUE(ActionJournal().LastUndoable()) << "a failed undo stays to be retried";
  EXPECT_EQ(ActionJournal().StepsOf(action).at(0).state, TStepState::ssUndoFailed);

  fs::remove(dir / "two");
  fs::rename(dir / "two-moved", dir / "two");
  reports = Undo();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].ok) << reports[0].text;
  EXPECT_EQ(ReadAll(dup), "alpha");
}

}  // namespace
}  // namespace nrv::testing
