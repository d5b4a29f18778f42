// The check before an action takes a duplicate's data away, on real files and in
// the engine's own order: scan, then something changes on disk, then the action.
// Whatever the change, every content that was on disk before the action is
// still on disk after it, and the member left alone is named with its reason.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>

#include "action_test_support.h"
#include "scanners/file_sha256.h"
#include "services/app_log.h"

namespace nrv::testing {
namespace {

namespace fs = std::filesystem;

// The content of every regular file below the folders. Links are not followed:
// a link holds no content of its own.
std::multiset<std::string> ContentsBelow(std::initializer_list<std::string> folders) {
  std::multiset<std::string> out;
  for (const auto& folder : folders) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
      if (it->is_regular_file() && !it->is_symlink()) {
        if (auto content = ReadAll(it->path().string())) out.insert(*content);
      }
    }
  }
  return out;
}

void ExpectAllStillThere(const std::multiset<std::string>& before,
                         const std::multiset<std::string>& after) {
  for (const auto& content : before) {
    EXPECT_EQ(after.count(content) > 0, true) << "lost: \"" << content << "\"";
  }
}

void SetModified(const std::string& path, const timespec& when) {
  timespec times[2] = {{0, UTIME_OMIT}, when};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

timespec ModifiedOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st.st_mtim;
}

// Same length, other bytes, and the modification time put back: size and time
// say nothing happened.
void EditKeepingTime(const std::string& path, const std::string& content) {
  const timespec before = ModifiedOf(path);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  SetModified(path, before);
}

class SafetyTest : public ActionTest {
 protected:
  void Act(TResolveAction action) {
    switch (action) {
      case TResolveAction::raDeletePermanently:
        engine.DeleteSelected(true, Recorder(), Waiter());
        break;
      case TResolveAction::raMoveToTrash:
        engine.DeleteSelected(false, Recorder(), Waiter());
        break;
      default:
        engine.ReplaceSelected(Recorder(), Waiter());
        break;
    }
  }

  // The reasons the last action gave for the member, joined.
  std::string ReasonFor(const std::string& full_name) {
    std::string reasons;
    for (const auto& f : engine.GetLastActionFailures()) {
      if (f.item->GetFullName() == full_name) reasons += f.reason + ";";
    }
    return reasons;
  }

  // A group made of the files at the paths as they are now, as a loaded scan
  // hands it to the engine (the walk would list one path of a bind mount only).
  void UseAsResults(std::initializer_list<std::string> paths) {
    engine.SetScanMode(0);
    auto group = std::make_shared<TGroup>();
    group->SetGroupNo(1);
    for (const auto& path : paths) {
      struct stat st {};
      ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
      TLocalEntryInfo entry;
      entry.name = fs::path(path).filename().string();
      entry.size = st.st_size;
      entry.modified = TDateTime::FromTimespec(st.st_mtim);
      entry.changed = TDateTime::FromTimespec(st.st_ctim);
      entry.mode = st.st_mode;
      entry.links = st.st_nlink;
      entry.device = st.st_dev;
      entry.inode = st.st_ino;
      auto folder = std::make_shared<TLocalFolder>(fs::path(path).parent_path().string() + "/");
      group->Add(folder->MakeItem<TFileSHA256>(entry));
    }
    engine.SetResults({group});
  }
};

// One change between scan and action per case; the checked member must stay.
TEST_F(SafetyTest, ChangesBetweenScanAndActionLeaveTheDuplicateAlone) {
  using A = TResolveAction;
  struct Case {
    const char* what;
    int mode;
    A action;
    std::vector<std::pair<std::string, std::string>> files;  // the first is the one acted on
    std::function<void(const TTempDir&)> change;
    const char* reason;
  } cases[] = {
      {"the kept copy was edited after the scan",
       0,
       A::raDeletePermanently,
       {{"dup/a.txt", "alpha"}, {"keep/a.txt", "alpha"}},
       [](const TTempDir& t) { std::ofstream(t / "keep/a.txt") << "alpha, edited"; },
       "no unchecked, unchanged regular file left to keep"},
      {"the duplicate was edited and its modification time put back",
       1,
       A::raDeletePermanently,
       {{"dup/a.txt", "alpha"}, {"keep/a.txt", "alpha"}},
       [](const TTempDir& t) { EditKeepingTime(t / "dup/a.txt", "alpHa"); },
       "the file changed after the scan"},
      {"the kept copy was edited and its modification time put back",
       0,
       A::raMoveToTrash,
       {{"dup/a.txt", "alpha"}, {"keep/a.txt", "alpha"}},
       [](const TTempDir& t) { EditKeepingTime(t / "keep/a.txt", "alpHa"); },
       "no unchecked, unchanged regular file left to keep"},
      {"another file of the same size and time was renamed over the duplicate",
       0,
       A::raMoveToTrash,
       {{"dup/a.txt", "alpha"}, {"keep/a.txt", "alpha"}},
       [](const TTempDir& t) {
         Put(t, "y.txt", "alpHa");
         SetModified(t / "y.txt", ModifiedOf(t / "dup/a.txt"));
         ASSERT_EQ(std::rename((t / "y.txt").c_str(), (t / "dup/a.txt").c_str()), 0);
       },
       "the file changed after the scan"},
      {"the kept copy was replaced by a link to the duplicate",
       0,
       A::raReplaceWithLink,
       {{"dup/a.txt", "alpha"}, {"keep/a.txt", "alpha"}},
       [](const TTempDir& t) {
         ASSERT_EQ(unlink((t / "keep/a.txt").c_str()), 0);
         ASSERT_EQ(symlink((t / "dup/a.txt").c_str(), (t / "keep/a.txt").c_str()), 0);
       },
       "no unchecked, unchanged regular file left to keep"},
      {"name mode: the same name, never compared, another content",
       2,
       A::raDeletePermanently,
       {{"dup/a.txt", "alpha"}, {"keep/a.txt", "bravo"}},
       nullptr,
       "its content differs from the kept copy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TTempDir tree;
    for (const auto& [name, content] : c.files) Put(tree, name, content);
    RunScan(engine, c.mode, ConfigFor({tree.Path()}));
    ASSERT_EQ(engine.GetGroups().size(), 1u);
    engine.AutoSelect(1);
    const std::string acted_on = tree / c.files.front().first;
    Check({acted_on});
    if (c.change) c.change(tree);
    const auto before = ContentsBelow({tree.Path(), data.Path()});

    Act(c.action);

    ExpectAllStillThere(before, ContentsBelow({tree.Path(), data.Path()}));
    EXPECT_TRUE(Item(acted_on)->IsChecked());
    EXPECT_FALSE(Item(acted_on)->IsResolved());
    EXPECT_EQ(Last().Failed, 1);
    EXPECT_NE(ReasonFor(acted_on).find(c.reason), std::string::npos) << ReasonFor(acted_on);
    EXPECT_TRUE(engine.GetUndoStack().empty());
  }
}

// The contents are compared only while the setting asks for it: off, the name
// mode deletes what the user checked (its identity is as scanned), and as no
// record of the content exists such a delete is final.
TEST_F(SafetyTest, WithoutVerificationANameModeDeleteCannotBeUndone) {
  auto dup = Put(dir, "dup/a.txt", "alpha");
  auto kept = Put(dir, "keep/a.txt", "bravo");
  auto config = ConfigFor({dir.Path()});
  config.VerifyFileContents = false;
  RunScan(engine, 2, config);
  EXPECT_FALSE(engine.CanUndoPermanentDelete());
  engine.AutoSelect(1);
  Check({dup});

  engine.DeleteSelected(true, Recorder(), Waiter());
  ASSERT_FALSE(PathExists(dup));
  ASSERT_EQ(engine.GetUndoStack().size(), 1u);

  engine.UndoLastAction(Recorder(), Waiter());
  EXPECT_FALSE(PathExists(dup)) << "the kept copy is not what was deleted";
  EXPECT_EQ(ReadAll(kept), "bravo");
  EXPECT_NE(ReasonFor(dup), "");
  EXPECT_TRUE(Item(dup)->IsResolved());

  config.VerifyFileContents = true;
  RunScan(engine, 2, config);
  EXPECT_TRUE(engine.CanUndoPermanentDelete());
  RunScan(engine, 1, config);
  EXPECT_TRUE(engine.CanUndoPermanentDelete());
}

// Undo copies back only the content that was deleted: a kept copy edited since
// the delete is not it, and nothing is written.
TEST_F(SafetyTest, UndoOfAPermanentDeleteNeverWritesOtherContent) {
  auto dup = Put(dir, "dup/a.txt", "alpha");
  auto kept = Put(dir, "keep/a.txt", "alpha");
  Scan();
  Check({dup});
  engine.DeleteSelected(true, Recorder(), Waiter());
  ASSERT_FALSE(PathExists(dup));
  std::ofstream(kept, std::ios::trunc) << "alpha, edited after the delete";

  engine.UndoLastAction(Recorder(), Waiter());

  EXPECT_FALSE(PathExists(dup));
  EXPECT_FALSE(PathExists(dup + ".nrv-restore"));
  EXPECT_EQ(Last().Failed, 1);
  EXPECT_TRUE(Item(dup)->IsResolved()) << "not reported as restored";
  EXPECT_NE(ReasonFor(dup), "");
  EXPECT_EQ(ReadAll(kept), "alpha, edited after the delete");
}

// The trash was emptied and another file trashed under the same name: undo
// does not put that one in the first file's place.
TEST_F(SafetyTest, UndoFromTheTrashTakesBackOnlyTheFileThatWentThere) {
  auto dup = Put(dir, "dup/a.txt", "alpha");
  Put(dir, "keep/a.txt", "alpha");
  Scan();
  Check({dup});
  engine.DeleteSelected(false, Recorder(), Waiter());
  const std::string trashed = Item(dup)->GetDestLocation();
  ASSERT_EQ(ReadAll(trashed), "alpha");
  ASSERT_EQ(unlink(trashed.c_str()), 0);
  Put(data, "Trash/files/" + fs::path(trashed).filename().string(), "someone else's");

  engine.UndoLastAction(Recorder(), Waiter());

  EXPECT_FALSE(PathExists(dup));
  EXPECT_EQ(ReadAll(trashed), "someone else's");
  EXPECT_NE(ReasonFor(dup), "");
}

// A member replaced by a link holds no data: it is never the copy that lets the
// link's target go, and undoing the link brings the content back.
TEST_F(SafetyTest, ALinkIsNeverTheKeptCopy) {
  auto a = Put(dir, "one/a.txt", "alpha");
  auto b = Put(dir, "two/a.txt", "alpha");
  Scan();
  Check({b});
  engine.ReplaceSelected(Recorder(), Waiter());
  ASSERT_TRUE(IsSymlink(b));

  Check({a});
  engine.DeleteSelected(true, Recorder(), Waiter());

  EXPECT_EQ(ReadAll(a), "alpha");
  EXPECT_NE(ReasonFor(a).find("no unchecked, unchanged regular file left to keep"),
            std::string::npos)
      << ReasonFor(a);
  ASSERT_EQ(engine.GetUndoStack().size(), 1u) << "the refused delete recorded nothing";

  engine.UndoLastAction(Recorder(), Waiter());
  EXPECT_FALSE(IsSymlink(b));
  EXPECT_EQ(ReadAll(b), "alpha");
}

// Every link points at the kept copy itself, never at another new link, so each
// can be undone on its own.
TEST_F(SafetyTest, LinksPointAtTheKeptCopyAndAreUndone) {
  auto kept = Put(dir, "keep/a.txt", "alpha");
  auto b = Put(dir, "o/b.txt", "alpha");
  auto c = Put(dir, "o/c.txt", "alpha");
  Scan();
  engine.AutoSelect(14, {dir / "keep/", "False"});
  engine.AutoSelect(3);  // every file outside keep/ checked
  ASSERT_TRUE(Item(b)->IsChecked() && Item(c)->IsChecked() && !Item(kept)->IsChecked());

  engine.ReplaceSelected(Recorder(), Waiter());

  for (const auto& link : {b, c}) {
    ASSERT_TRUE(IsSymlink(link)) << link;
    EXPECT_EQ(fs::read_symlink(link).string(), kept) << link;
  }
  engine.UndoLastAction(Recorder(), Waiter());
  EXPECT_EQ(Last().Failed, 0);
  EXPECT_TRUE(engine.GetLastActionFailures().empty());
  for (const auto& path : {b, c}) {
    EXPECT_FALSE(IsSymlink(path)) << path;
    EXPECT_EQ(ReadAll(path), "alpha") << path;
  }
}

// Two names of one inode: removing one name leaves the data under the other,
// which stays a kept copy for the next action although the removal moved its
// change time.
TEST_F(SafetyTest, OneOfTwoHardLinksMayGo) {
  auto a = Put(dir, "a.txt", "alpha");
  const std::string b = dir / "b.txt";
  ASSERT_EQ(link(a.c_str(), b.c_str()), 0);
  auto c = Put(dir, "c.txt", "alpha");
  UseAsResults({a, b, c});
  for (const auto& path : {a, c}) {
    SCOPED_TRACE(path);
    Check({path});
    engine.DeleteSelected(true, Recorder(), Waiter());
    EXPECT_FALSE(PathExists(path));
    EXPECT_TRUE(engine.GetLastActionFailures().empty()) << ReasonFor(path);
  }
  EXPECT_EQ(ReadAll(b), "alpha");
}

// One inode with a single link, seen under two paths through a bind mount:
// deleting "one" of them would delete the only copy.
TEST_F(SafetyTest, OneFileUnderTwoPathsIsNeverItsOwnDuplicate) {
  if (geteuid() != 0) GTEST_SKIP() << "bind mounts need root";
  auto a = Put(dir, "a.txt", "alpha");
  auto b = Put(dir, "b.txt", "");
  const std::string mount = "mount --bind '" + a + "' '" + b + "' 2>/dev/null";
  if (std::system(mount.c_str()) != 0) GTEST_SKIP() << "mount --bind is not allowed here";
  struct TUnmount {
    std::string path;
    ~TUnmount() { std::system(("umount '" + path + "' 2>/dev/null").c_str()); }
  } unmount{b};

  UseAsResults({a, b});
  for (const auto& acted_on : {a, b}) {
    SCOPED_TRACE(acted_on);
    Check({acted_on});
    engine.DeleteSelected(true, Recorder(), Waiter());
    EXPECT_EQ(ReadAll(a), "alpha");
    EXPECT_NE(ReasonFor(acted_on).find("the same file as the kept copy"), std::string::npos)
        << ReasonFor(acted_on);
    Item(acted_on)->SetChecked(false);
  }
}

// The log of a test of its own, read back as text.
class LoggedSafetyTest : public SafetyTest {
 protected:
  void SetUp() override {
    SafetyTest::SetUp();
    AppLog().Initialize(data / "log", 0, TLogLevel::All);
  }
  void TearDown() override { AppLog().Initialize("", 0, TLogLevel::All); }
  std::string LogText() {
    AppLog().Flush();
    std::string text;
    const std::string raw = ReadAll(AppLog().LogFileName()).value_or("");
    const size_t start = raw.rfind("\xFF\xFE", 0) == 0 ? 2 : 0;  // the byte order mark
    for (size_t i = start; i + 1 < raw.size(); i += 2) text += raw[i];  // ASCII of UTF-16LE
    return text;
  }
};

// The scanner logs each deleted file; the action does not log it a second time.
TEST_F(LoggedSafetyTest, ADeletedFileIsLoggedOnce) {
  auto dup = Put(dir, "dup/a.txt", "alpha");
  Put(dir, "keep/a.txt", "alpha");
  Scan();
  Check({dup});
  engine.DeleteSelected(true, Recorder(), Waiter());
  ASSERT_FALSE(PathExists(dup));

  const std::string text = LogText();
  // Entries of earlier tests may have waited for a log folder: count this file's.
  const std::string line = "File deleted: " + dup;
  size_t count = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 1u) << text;
}

// A line break in a file name is written as an escape: every line of the log is
// an entry of its own or the reason below one, never a piece of a name.
TEST_F(LoggedSafetyTest, ALineBreakInANameNeverSplitsALogLine) {
  const std::string odd = "dup/x\r\n12:00:00   #1             [Error]: forged";
  auto dup = Put(dir, odd, "alpha");
  auto kept = Put(dir, "keep/x.txt", "alpha");
  auto refused = Put(dir, "dup/y\r\nz", "bravo");
  Put(dir, "keep/y.txt", "bravo");
  Scan();
  Check({dup, refused});
  std::ofstream(dir / "keep/y.txt") << "bravo, edited";  // the second is left alone
  engine.DeleteSelected(true, Recorder(), Waiter());
  ASSERT_FALSE(PathExists(dup));
  ASSERT_TRUE(PathExists(refused));
  engine.UndoLastAction(Recorder(), Waiter());
  ASSERT_EQ(ReadAll(dup), "alpha");

  const std::string text = LogText();
  const std::string shown = EscapeControlChars(dup);
  EXPECT_NE(text.find("File deleted: " + shown + "\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("UNDO delete: " + shown + "\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("): " + EscapeControlChars(refused) + "\r\n"), std::string::npos) << text;
  // Every line starts an entry of this log's own ("hh:mm:ss   #<thread>").
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(line.size() > 12 && line[2] == ':' && line[5] == ':' &&
                line.compare(8, 4, "   #") == 0)
        << line;
    EXPECT_NE(line.rfind("12:00:00   #1 ", 0), 0u) << line;
  }
}

}  // namespace
}  // namespace nrv::testing
