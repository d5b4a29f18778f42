// Actions and their undo on files whose full path exceeds the kernel's limit for
// one call (PATH_MAX): the scan reaches them, so every action must as well.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "action_test_support.h"
#include "platform/long_paths.h"
#include "platform/unique_fd.h"

namespace nrv::testing {
namespace {

using platform::TUniqueFd;

// The content of the regular file at a path of any length, or nothing.
std::optional<std::string> ReadLong(const std::string& path) {
  // The flags ask that a link in the file's own place not be followed, so only a regular file's
  // content comes back; a failed open gives nothing.
  TUniqueFd fd(platform::OpenPath(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  std::string out;
  char buf[4096];
  // Reads until end of file or an error; content read before an error is still returned.
  for (ssize_t n; (n = read(fd.get(), buf, sizeof buf)) > 0;) out.append(buf, n);
  return out;
}

bool EntryAt(const std::string& path) {
  struct stat st {};
  // false stats the entry itself, as the link checks below show, so a dangling link still counts
  // as an entry.
  return platform::StatPath(path, st, false);
}

void WriteLong(const std::string& path, const std::string& content) {
  // O_EXCL makes the write fail if anything already stands at the path, so each file is new.
  TUniqueFd fd(platform::OpenPath(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  ASSERT_GE(fd.get(), 0) << std::strerror(errno);
  ASSERT_EQ(write(fd.get(), content.data(), content.size()), static_cast<ssize_t>(content.size()));
}

using LongPathActionTest = ActionTest;

TEST_F(LongPathActionTest, RemovalsAndTheirUndoReachFilesBelowAVeryLongPath) {
  using A = TResolveAction;
  const std::string deep = platform::testing::MakeDeepFolder(dir.Path());
  const std::string kept = deep + "/one", acted_on = deep + "/two";
  WriteLong(kept, "deep content");
  WriteLong(acted_on, "deep content");
  // Each action is undone before the next, so every round starts from the same two files and scans
  // them again.
  for (A action : {A::raDeletePermanently, A::raMoveToTrash, A::raReplaceWithLink}) {
    SCOPED_TRACE(static_cast<int>(action));
    Scan();
    Check({acted_on});
    switch (action) {
      case A::raReplaceWithLink:
        engine.ReplaceSelected(Recorder(), Waiter());
        break;
      default:
        // true deletes permanently and false moves to the trash.
        engine.DeleteSelected(action == A::raDeletePermanently, Recorder(), Waiter());
    }
    EXPECT_EQ(Last().Failed, 0);
    EXPECT_TRUE(Item(acted_on)->IsResolved());
    EXPECT_EQ(ReadLong(kept), "deep content");
    struct stat st {};
    if (action == A::raReplaceWithLink) {
      // The link reaches the kept copy although its path is too long for a link.
      ASSERT_TRUE(platform::StatPath(acted_on, st, false));
      EXPECT_TRUE(S_ISLNK(st.st_mode));
      struct stat kept_st {};
      // true follows the link: the inode it reaches must be the kept file's own.
      ASSERT_TRUE(platform::StatPath(acted_on, st, true));
      ASSERT_TRUE(platform::StatPath(kept, kept_st, false));
      EXPECT_EQ(st.st_ino, kept_st.st_ino);
    } else {
      EXPECT_FALSE(EntryAt(acted_on));
    }
    // Exactly one undo entry, so the undo below reverses this action and nothing older.
    ASSERT_EQ(engine.GetUndoStack().size(), 1u);

    engine.UndoLastAction(Recorder(), Waiter());

    EXPECT_EQ(Last().Failed, 0);
    ASSERT_TRUE(platform::StatPath(acted_on, st, false));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ReadLong(acted_on), "deep content");
    EXPECT_EQ(ReadLong(kept), "deep content");
    EXPECT_FALSE(Item(acted_on)->IsResolved());
    // The empty stack keeps the size check above true in the next round.
    EXPECT_TRUE(engine.GetUndoStack().empty());
  }
  // Nothing is left in the trash, nothing beside the two files.
  EXPECT_FALSE(EntryAt(data / "Trash/files/two"));
  EXPECT_FALSE(EntryAt(acted_on + ".nrv-restore"));
}

TEST_F(LongPathActionTest, MoveAndRenameReachFilesBelowAVeryLongPath) {
  const std::string deep = platform::testing::MakeDeepFolder(dir.Path());
  const std::string kept = deep + "/one", acted_on = deep + "/two";
  WriteLong(kept, "deep content");
  WriteLong(acted_on, "deep content");
  // The destination lies below the deep folder, so the moved file's path is just as long.
  const std::string dest = deep + "/moved/";
  ASSERT_EQ(platform::MakeFolderPath(dest, 0755), 0);

  Scan();
  Check({acted_on});
  engine.MoveSelected(engine.GetFolderByName(dest), false, Recorder(), Waiter());
  EXPECT_EQ(Last().Failed, 0);
  EXPECT_EQ(ReadLong(dest + "two"), "deep content");
  EXPECT_FALSE(EntryAt(acted_on));
  engine.UndoLastAction(Recorder(), Waiter());
  EXPECT_EQ(ReadLong(acted_on), "deep content");
  EXPECT_FALSE(EntryAt(dest + "two"));

  // Checked again: the undo leaves the item unchecked for the next action.
  Check({acted_on});
  // The result "two_old" shows the text is added to the end of the name.
  engine.RenameSelected("_old", false, true, Recorder(), Waiter());
  EXPECT_EQ(Last().Failed, 0);
  EXPECT_EQ(ReadLong(deep + "/two_old"), "deep content");
  engine.UndoLastAction(Recorder(), Waiter());
  EXPECT_EQ(ReadLong(acted_on), "deep content");
  EXPECT_FALSE(EntryAt(deep + "/two_old"));
  EXPECT_EQ(ReadLong(kept), "deep content");
}

}  // namespace
}  // namespace nrv::testing
