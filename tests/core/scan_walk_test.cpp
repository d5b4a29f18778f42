// The walk over real trees: which folders the user's lists leave out, folders
// named through links, files reached twice, and paths beyond the kernel's limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "engine/folder_filters.h"
#include "scan_test_support.h"

namespace nrv::testing {
namespace {

using G = std::vector<std::vector<std::string>>;

TEST(FolderFilters, ExcludeAndIgnoreListsRespectLetterCase) {
  struct TCase {
    std::string folder;
    std::vector<std::string> list;
    bool excluded;  // as an exclude folder
    bool ignored;   // as an ignore-list entry
  };
  const std::vector<TCase> cases = {
      {"/t3/Photos/", {"/t3/Photos"}, true, true},
      {"/t3/photos/", {"/t3/Photos"}, false, false},
      {"/t3/Photos/2020/", {"/t3/Photos"}, true, true},
      {"/t3/PhotosOld/", {"/t3/Photos"}, false, true},  // the ignore list is a prefix
      {"/srv/a/Cache/", {"*/Cache"}, false, true},      // wildcards still work
      {"/srv/a/cache/", {"*/Cache"}, false, false},
      {"/srv/a/tmp1/", {"/srv/?/tmp?"}, false, true},
      {"/srv/any/", {"*.*"}, false, true},
      {"/srv/any/", {""}, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsExcludedFolder(c.folder, c.list), c.excluded) << c.folder << " " << c.list[0];
    EXPECT_EQ(IsIgnoredFolder(c.folder, c.list), c.ignored) << c.folder << " " << c.list[0];
  }
}

TEST(ScanWalk, ExcludeFolderLeavesAFolderOfOtherCaseScanned) {
  TTempDir dir;
  TScanEngine engine;
  RegisterScanModes(engine);
  auto upper = dir.WriteFile((dir.MakeDir("Photos"), "Photos/a"), "same");
  auto lower = dir.WriteFile((dir.MakeDir("photos"), "photos/a"), "same");
  auto other = dir.WriteFile("b", "same");
  auto c = ConfigFor({dir.Path()});
  c.ExcludePaths = {dir / "Photos"};
  RunScan(engine, 0, c);
  EXPECT_EQ(GroupNames(engine), (G{{other, lower}}));
  c.ExcludePaths.clear();
  c.IgnoreList = {"*/Photos"};
  RunScan(engine, 0, c);
  EXPECT_EQ(GroupNames(engine), (G{{other, lower}}));
  (void)upper;
}

TEST(ScanWalk, IncludeFolderThatIsALinkIsScannedAtItsTarget) {
  TTempDir dir;
  TScanEngine engine;
  RegisterScanModes(engine);
  dir.MakeDir("real/sub");
  auto f1 = dir.WriteFile("real/x", "same");
  auto f2 = dir.WriteFile("real/sub/y", "same");
  ASSERT_EQ(symlink("sub", (dir / "real/link-inside").c_str()), 0);  // never followed
  ASSERT_EQ(symlink((dir / "real").c_str(), (dir / "link-to-real").c_str()), 0);
  for (const std::string& named : {dir / "link-to-real", dir / "link-to-real/"}) {
    for (int mode : {0, 1}) {
      RunScan(engine, mode, ConfigFor({named}));
      EXPECT_EQ(GroupNames(engine), (G{{f2, f1}})) << named << " mode " << mode;
      EXPECT_EQ(engine.GetProgress().TotalFiles, 2);
    }
  }
}

// Runs `body` in a child process with a mount namespace of its own; its exit
// status is the result (77: bind mounts are not allowed here).
int InOwnMountNamespace(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      _exit(77);
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ScanWalk, FileSeenTwiceThroughABindMountIsListedOnceHardLinksByTheSettings) {
  TTempDir dir;
  dir.MakeDir("a");
  dir.MakeDir("b");
  const auto only = dir.WriteFile("a/only", "content");
  const auto mounted = dir.WriteFile("b/mounted", "");
  const auto h1 = dir.WriteFile("a/h1", "other");
  ASSERT_EQ(link(h1.c_str(), (dir / "b/h2").c_str()), 0);
  const int rc = InOwnMountNamespace([&] {
    if (mount(only.c_str(), mounted.c_str(), nullptr, MS_BIND, nullptr) != 0) return 77;
    TScanEngine engine;
    RegisterScanModes(engine);
    // One file with one name: listed once. The hard link: both names, and with
    // the setting neither.
    RunScan(engine, 0, ConfigFor({dir.Path()}));
    if (engine.GetProgress().TotalFiles != 3) return 1;
    if (GroupNames(engine) != G{{h1, dir / "b/h2"}}) return 2;
    auto c = ConfigFor({dir.Path()});
    c.SkipHardLinks = true;
    RunScan(engine, 0, c);
    if (!engine.GetGroups().empty()) return 3;
    return 0;
  });
  if (rc == 77) GTEST_SKIP() << "bind mounts are not allowed here";
  EXPECT_EQ(rc, 0);
}

TEST(ScanWalk, FilesBelowAPathLongerThanTheKernelLimitAreCompared) {
  TTempDir dir;
  // Folders of 200 bytes each, deep enough that the full path exceeds PATH_MAX.
  const std::string name(200, 'd');
  int fd = open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  std::string deep = dir.Path();
  while (deep.size() < PATH_MAX + 300) {
    ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0);
    int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    close(fd);
    ASSERT_GE(next, 0);
    fd = next;
    deep += "/" + name;
  }
  for (const char* f : {"one", "two"}) {
    int out = openat(fd, f, O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(out, 0);
    ASSERT_EQ(write(out, "deep content", 12), 12);
    close(out);
  }
  close(fd);
  TScanEngine engine;
  RegisterScanModes(engine);
  for (int mode : {0, 1}) {
    RunScan(engine, mode, ConfigFor({dir.Path()}));
    EXPECT_EQ(GroupNames(engine), (G{{deep + "/one", deep + "/two"}})) << "mode " << mode;
    for (const auto& f : engine.GetAllFiles()) EXPECT_TRUE(f->Exists()) << "mode " << mode;
  }
  // The standard library's removal stops at the kernel's limit; rm does not.
  EXPECT_EQ(std::system(("rm -rf '" + dir.Path() + "/" + name + "'").c_str()), 0);
}

TEST(ScanWalk, DesktopChosenByTheUserStandsForItselfOnly) {
  TTempDir dir;
  TScopedEnv home("HOME", dir / "home");
  TScopedEnv config("XDG_CONFIG_HOME", dir / "config");  // no user-dirs file: ~/Desktop
  const std::string desktop = dir.MakeDir("home/Desktop");
  TScanEngine engine;
  RegisterScanModes(engine);
  engine.SetScanMode(0);
  engine.InitializeScan(ConfigFor({}));
  std::vector<IFolderPtr> folders = {engine.GetScanner()->GetFolderByName(desktop)};
  engine.OptimizeFolders(folders);
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(folders[0]->GetName(), desktop + "/");
}

}  // namespace
}  // namespace nrv::testing
