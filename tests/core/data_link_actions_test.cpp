// Space back without taking a file away: duplicates replaced by hard links to
// the kept copy (the replaced files go to the trash and come back on undo, also
// after a restart), and duplicates that share the kept copy's data blocks on
// real btrfs and XFS file systems, with the kernel comparing the bytes. A
// second scan presents nothing of either as space still to free.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "action_test_support.h"
#include "engine/action_journal.h"
#include "loop_mount.h"
#include "platform/data_sharing.h"
#include "platform/unique_fd.h"
#include "scanners/file_steps.h"

namespace nrv::testing {
namespace {

namespace fs = std::filesystem;

std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937_64 gen(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(gen());
  return s;
}

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

bool SameInode(const std::string& a, const std::string& b) {
  const struct stat x = StatOf(a), y = StatOf(b);
  return x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

bool SharesAll(const std::string& a, const std::string& b) {
  platform::TUniqueFd fa(open(a.c_str(), O_RDONLY | O_CLOEXEC));
  platform::TUniqueFd fb(open(b.c_str(), O_RDONLY | O_CLOEXEC));
  return fa.get() >= 0 && fb.get() >= 0 && platform::SharesAllData(fa.get(), fb.get());
}

// The engine's journal as a new process finds it: closed and opened again.
void Restart() {
  std::string why;
  const std::string path = ActionJournal().Path();
  ActionJournal().Close();
  ASSERT_TRUE(ActionJournal().Open(path, why)) << why;
}

class DataLinkTest : public ActionTest {
 protected:
  void TearDown() override { SetStepTestHook(nullptr); }

  // Scans `folders` (default: the test folder) with every member unchecked.
  void ScanFolders(std::vector<std::string> folders) {
    RunScan(engine, 0, ConfigFor(std::move(folders)));
    ASSERT_EQ(engine.GetStatus(), TScanStatus::ssFinished);
    engine.AutoSelect(1);
  }

  std::string FailureReason(size_t i = 0) {
    const auto& f = engine.GetLastActionFailures();
    return i < f.size() ? f[i].reason : std::string();
  }
};

// --- hard links (no root needed: the test folder's own file system) ---

TEST_F(DataLinkTest, HardLinksFreeTheDuplicatesAndUndoAfterARestartBringsEachFileBack) {
  const std::string content = RandomBytes(300000, 1);
  const std::string kept = Put(dir, "one/photo.jpg", content);
  const std::string dup1 = Put(dir, "two/photo.jpg", content);
  const std::string dup2 = Put(dir, "two/copy of photo.jpg", content);
  // Its own dates and mode, which a hard link gives up for the kept copy's.
  const timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, dup1.c_str(), old_times, 0), 0);
  ASSERT_EQ(chmod(dup1.c_str(), 0600), 0);
  const struct stat dup1_before = StatOf(dup1);
  Scan();
  Check({dup1, dup2});

  const TSpaceEstimate estimate = engine.EstimateSpaceFreed(TResolveAction::raReplaceWithHardLink);
  EXPECT_EQ(estimate.files, 2);
  EXPECT_EQ(estimate.bytes, (StatOf(dup1).st_blocks + StatOf(dup2).st_blocks) * 512);
  EXPECT_EQ(estimate.already_linked, 0);

  engine.HardLinkSelected(Recorder(), Waiter());
  EXPECT_TRUE(engine.GetLastActionFailures().empty()) << FailureReason();
  EXPECT_FALSE(foreign_thread_report);
  EXPECT_TRUE(SameInode(kept, dup1));
  EXPECT_TRUE(SameInode(kept, dup2));
  EXPECT_EQ(StatOf(kept).st_nlink, 3u);
  // The replaced files wait in the trash, whole.
  int in_trash = 0;
  for (const auto& e : fs::directory_iterator(data / "Trash/files")) {
    EXPECT_EQ(ReadAll(e.path()), content);
    ++in_trash;
  }
  EXPECT_EQ(in_trash, 2);

  // A second scan finds nothing left to free, and says why.
  TScanEngine again;
  RegisterScanModes(again);
  RunScan(again, 0, ConfigFor({dir.Path()}));
  EXPECT_EQ(again.GetProgress().DuplicatesSize, 0);
  EXPECT_EQ(again.GetProgress().DuplicateFiles, 2);
  int marked = 0;
  for (const auto& f : again.GetAllFiles()) marked += f->GetDataLink() == TDataLink::dlHardLink;
  EXPECT_EQ(marked, 2);

  Restart();
  const auto last = ActionJournal().LastUndoable();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->kind, "hardlink");
  for (const auto& r : UndoJournalAction(ActionJournal(), last->id, false)) {
    EXPECT_TRUE(r.ok) << r.text;
  }
  EXPECT_EQ(ReadAll(dup1), content);
  EXPECT_EQ(ReadAll(dup2), content);
  EXPECT_FALSE(SameInode(kept, dup1));
  EXPECT_FALSE(SameInode(kept, dup2));
  EXPECT_EQ(StatOf(kept).st_nlink, 1u);
  const struct stat dup1_after = StatOf(dup1);
  EXPECT_EQ(dup1_after.st_ino, dup1_before.st_ino) << "the very file that was replaced";
  EXPECT_EQ(dup1_after.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(dup1_after.st_mode & 07777, 0600u);
  EXPECT_TRUE(fs::is_empty(data / "Trash/files"));
  EXPECT_TRUE(fs::is_empty(data / "Trash/info"));
}

TEST_F(DataLinkTest, AMemberAlreadyLinkedIsDoneWithoutAChangeAndNothingToUndo) {
  const std::string kept = Put(dir, "one/a.txt", "alpha");
  const std::string linked = dir / "two/a.txt";
  fs::create_directories(dir / "two");
  ASSERT_EQ(link(kept.c_str(), linked.c_str()), 0);
  const std::string copy = Put(dir, "two/b.txt", "alpha");
  Scan();
  Check({linked, copy});

  const TSpaceEstimate e = engine.EstimateSpaceFreed(TResolveAction::raReplaceWithHardLink);
  EXPECT_EQ(e.files, 1);
  EXPECT_EQ(e.already_linked, 1);
  EXPECT_EQ(e.bytes, StatOf(copy).st_blocks * 512);

  engine.HardLinkSelected(nullptr, {});
  EXPECT_TRUE(engine.GetLastActionFailures().empty()) << FailureReason();
  EXPECT_TRUE(Item(linked)->IsResolved());
  EXPECT_TRUE(SameInode(kept, linked));
  EXPECT_TRUE(SameInode(kept, copy));
  // Only the copy went to the trash, and only it is in the undo entry.
  EXPECT_EQ(std::distance(fs::directory_iterator(data / "Trash/files"), fs::directory_iterator()),
            1);
  ASSERT_FALSE(engine.GetUndoStack().empty());
  ASSERT_EQ(engine.GetUndoStack().back().ItemsProcessed.size(), 1u);
  EXPECT_EQ(engine.GetUndoStack().back().ItemsProcessed[0]->GetFullName(), copy);

  engine.UndoLastAction(nullptr, {});
  EXPECT_TRUE(engine.GetLastActionFailures().empty()) << FailureReason();
  EXPECT_TRUE(SameInode(kept, linked)) << "it was a hard link before the action";
  EXPECT_FALSE(SameInode(kept, copy));

  // The file that came back, and the kept copy that lost a name again, are
  // still the scan's files: the action can be made once more.
  Check({copy});
  engine.HardLinkSelected(nullptr, {});
  EXPECT_TRUE(engine.GetLastActionFailures().empty()) << FailureReason();
  EXPECT_TRUE(SameInode(kept, copy));
}

// Two names of one file both replaced, undone, and replaced again: each undo
// moves the change time of every name of the file, which the others follow.
TEST_F(DataLinkTest, BothNamesOfAFileCanBeLinkedAgainAfterTheirUndo) {
  const std::string content = RandomBytes(50000, 8);
  const std::string kept = Put(dir, "one/a.bin", content);
  const std::string b = Put(dir, "two/b.bin", content);
  const std::string c = dir / "two/c.bin";
  ASSERT_EQ(link(b.c_str(), c.c_str()), 0);
  Scan();
  for (int round = 0; round < 2; ++round) {
    Check({b, c});
    engine.HardLinkSelected(nullptr, {});
    ASSERT_TRUE(engine.GetLastActionFailures().empty()) << round << ": " << FailureReason();
    EXPECT_TRUE(SameInode(kept, b));
    EXPECT_TRUE(SameInode(kept, c));
    engine.UndoLastAction(nullptr, {});
    ASSERT_TRUE(engine.GetLastActionFailures().empty()) << round << ": " << FailureReason();
    EXPECT_TRUE(SameInode(b, c));
    EXPECT_FALSE(SameInode(kept, b));
  }
}

// The name mode groups by name alone; a hard link would make the name show
// another content, so the contents are compared whatever the setting says.
TEST_F(DataLinkTest, TheNameModeLinksOnlyFilesOfEqualContentWhateverTheSetting) {
  const std::string kept = Put(dir, "keep/a.txt", "bravo");
  const std::string dup = Put(dir, "dup/a.txt", "alpha");
  auto config = ConfigFor({dir.Path()});
  config.VerifyFileContents = false;
  RunScan(engine, 2, config);
  engine.AutoSelect(1);
  Check({dup});

  engine.HardLinkSelected(nullptr, {});
  ASSERT_EQ(engine.GetLastActionFailures().size(), 1u);
  EXPECT_NE(FailureReason().find("differ"), std::string::npos) << FailureReason();
  EXPECT_EQ(ReadAll(dup), "alpha");
  EXPECT_FALSE(SameInode(kept, dup));
}

// Both names of one file count as one file: its blocks come free only when
// every name of it is replaced.
TEST_F(DataLinkTest, TheEstimateCountsAFilesBlocksOnlyWhenEveryNameOfItGoes) {
  const std::string content = RandomBytes(100000, 2);
  Put(dir, "one/a.bin", content);
  const std::string dup = Put(dir, "two/a.bin", content);
  const std::string dup_other_name = dir / "three/a.bin";
  fs::create_directories(dir / "three");
  ASSERT_EQ(link(dup.c_str(), dup_other_name.c_str()), 0);
  Scan();
  Check({dup});
  EXPECT_EQ(engine.EstimateSpaceFreed(TResolveAction::raReplaceWithHardLink).bytes, 0);
  Check({dup_other_name});
  EXPECT_EQ(engine.EstimateSpaceFreed(TResolveAction::raReplaceWithHardLink).bytes,
            StatOf(dup).st_blocks * 512);
}

TEST_F(DataLinkTest, AHardLinkCannotCrossFileSystemsAndTheFileStays) {
  TLoopMount other("tmpfs");
  NRV_NEED_MOUNT(other);
  const std::string kept = Put(dir, "a.txt", "alpha");
  const std::string dup = other.path() + "a.txt";
  std::ofstream(dup, std::ios::binary) << "alpha";
  ScanFolders({dir.Path(), other.path()});
  Item(kept)->SetChecked(false);
  Item(dup)->SetChecked(true);

  EXPECT_EQ(engine.EstimateSpaceFreed(TResolveAction::raReplaceWithHardLink).not_possible, 1);
  engine.HardLinkSelected(nullptr, {});
  ASSERT_EQ(engine.GetLastActionFailures().size(), 1u);
  EXPECT_NE(FailureReason().find("another file system"), std::string::npos) << FailureReason();
  EXPECT_EQ(ReadAll(dup), "alpha");
  EXPECT_FALSE(SameInode(kept, dup));
}

// --- shared data on real copy-on-write file systems ---

class ShareDataTest : public DataLinkTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ShareDataTest, EqualFilesShareTheirBlocksAndStayFilesOfTheirOwn) {
  TLoopMount m(GetParam());
  NRV_NEED_MOUNT(m);
  // Sizes that are not a multiple of a block, and one above a single request.
  const std::string big = RandomBytes(17 * 1024 * 1024 + 5, 3);
  const std::string small = RandomBytes(3 * 1024 * 1024 + 123, 4);
  const std::string root = m.path() + "photos/";
  fs::create_directories(root + "a");
  fs::create_directories(root + "b");
  std::ofstream(root + "a/big.jpg", std::ios::binary) << big;
  std::ofstream(root + "b/big.jpg", std::ios::binary) << big;
  std::ofstream(root + "a/small.jpg", std::ios::binary) << small;
  std::ofstream(root + "b/small copy.jpg", std::ios::binary) << small;
  ASSERT_EQ(chmod((root + "b/big.jpg").c_str(), 0640), 0);
  const timespec old_times[2] = {{1200000000, 0}, {1300000000, 500}};
  ASSERT_EQ(utimensat(AT_FDCWD, (root + "b/big.jpg").c_str(), old_times, 0), 0);
  const struct stat big_before = StatOf(root + "b/big.jpg");
  ASSERT_FALSE(SharesAll(root + "a/big.jpg", root + "b/big.jpg"));
  const uint64_t free_before = m.SyncedFreeBytes();

  ScanFolders({root});
  EXPECT_GT(engine.GetProgress().DuplicatesSize, 0);
  Check({root + "b/big.jpg", root + "b/small copy.jpg"});
  const TSpaceEstimate e = engine.EstimateSpaceFreed(TResolveAction::raShareData);
  EXPECT_EQ(e.files, 2);
  EXPECT_GE(e.bytes, static_cast<int64_t>(big.size() + small.size()));

  engine.ShareSelected(nullptr, {});
  ASSERT_TRUE(engine.GetLastActionFailures().empty()) << FailureReason();
  EXPECT_TRUE(SharesAll(root + "a/big.jpg", root + "b/big.jpg"));
  EXPECT_TRUE(SharesAll(root + "a/small.jpg", root + "b/small copy.jpg"));
  EXPECT_EQ(ReadAll(root + "b/big.jpg"), big);
  EXPECT_EQ(ReadAll(root + "b/small copy.jpg"), small);
  const struct stat big_after = StatOf(root + "b/big.jpg");
  EXPECT_EQ(big_after.st_ino, big_before.st_ino);
  EXPECT_EQ(big_after.st_mode, big_before.st_mode);
  EXPECT_EQ(big_after.st_mtim.tv_sec, big_before.st_mtim.tv_sec);
  EXPECT_EQ(big_after.st_mtim.tv_nsec, big_before.st_mtim.tv_nsec);
  EXPECT_EQ(big_after.st_nlink, 1u);
  // Most of what was estimated is back (metadata takes a little).
  const uint64_t free_after = m.SyncedFreeBytes();
  EXPECT_GT(free_after, free_before + (big.size() + small.size()) * 9 / 10);

  // An edit through one name leaves the other as it was.
  {
    std::fstream f(root + "b/big.jpg", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(4096);
    f.write("edited", 6);
  }
  EXPECT_EQ(ReadAll(root + "a/big.jpg"), big);

  // A second scan finds the unedited pair sharing and nothing there to free.
  TScanEngine again;
  RegisterScanModes(again);
  RunScan(again, 0, ConfigFor({root}));
  EXPECT_EQ(again.GetProgress().DuplicateFiles, 1);
  EXPECT_EQ(again.GetProgress().DuplicatesSize, 0);
  int shared = 0;
  for (const auto& f : again.GetAllFiles()) shared += f->GetDataLink() == TDataLink::dlSharedData;
  EXPECT_EQ(shared, 1);

  // Undo, also after a restart, has nothing to restore and says so.
  Restart();
  const auto last = ActionJournal().LastUndoable();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->kind, "share");
  for (const auto& r : UndoJournalAction(ActionJournal(), last->id, false)) {
    EXPECT_TRUE(r.ok) << r.text;
    EXPECT_NE(r.text.find("nothing to restore"), std::string::npos) << r.text;
  }
  EXPECT_EQ(ReadAll(root + "a/big.jpg"), big);
}

TEST_P(ShareDataTest, AFileWrittenAfterItsLastCheckIsLeftAsTheKernelFoundIt) {
  TLoopMount m(GetParam());
  NRV_NEED_MOUNT(m);
  const std::string content = RandomBytes(1024 * 1024, 5);
  const std::string kept = m.path() + "a.bin";
  const std::string dup = m.path() + "b.bin";
  std::ofstream(kept, std::ios::binary) << content;
  std::ofstream(dup, std::ios::binary) << content;
  ScanFolders({m.path()});
  Check({dup});
  // Another program writes into the file in place, at the last moment, and
  // puts its date back: only the kernel's own comparison can tell.
  SetStepTestHook([&](TStepHookPoint at, const std::string& path) {
    if (at != TStepHookPoint::kAfterVerify || path != dup) return;
    const struct stat st = StatOf(dup);
    platform::TUniqueFd fd(open(dup.c_str(), O_WRONLY | O_CLOEXEC));
    ASSERT_EQ(pwrite(fd.get(), "X", 1, 700000), 1);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(fd.get(), times);
  });

  engine.ShareSelected(nullptr, {});
  ASSERT_EQ(engine.GetLastActionFailures().size(), 1u);
  EXPECT_NE(FailureReason().find("different"), std::string::npos) << FailureReason();
  std::string written = content;
  written[700000] = 'X';
  EXPECT_EQ(ReadAll(dup), written);
  EXPECT_EQ(ReadAll(kept), content);
  EXPECT_FALSE(Item(dup)->IsResolved());
}

INSTANTIATE_TEST_SUITE_P(, ShareDataTest, ::testing::Values("btrfs", "xfs"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(DataLinkTest, AFileSystemThatCannotShareSaysSoForEachFile) {
  TLoopMount m("ext4");
  NRV_NEED_MOUNT(m);
  const std::string kept = m.path() + "a.bin";
  const std::string dup = m.path() + "b.bin";
  std::ofstream(kept, std::ios::binary) << RandomBytes(50000, 6);
  fs::copy_file(kept, dup);
  ScanFolders({m.path()});
  Check({dup});

  const TSpaceEstimate e = engine.EstimateSpaceFreed(TResolveAction::raShareData);
  EXPECT_EQ(e.files, 0);
  EXPECT_EQ(e.not_possible, 1);
  EXPECT_EQ(e.reason, "this file system cannot share data between files");
  engine.ShareSelected(nullptr, {});
  ASSERT_EQ(engine.GetLastActionFailures().size(), 1u);
  EXPECT_EQ(FailureReason(), "this file system cannot share data between files");
  EXPECT_EQ(ReadAll(dup), ReadAll(kept));
}

}  // namespace
}  // namespace nrv::testing
