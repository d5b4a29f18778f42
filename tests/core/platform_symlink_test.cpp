// What a symbolic link that replaces a duplicate holds to reach the kept copy.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "platform/long_paths.h"
#include "platform/symlink.h"
#include "platform_test_support.h"

namespace nrv::platform::testing {
namespace {

// A target shorter than PATH_MAX is held as it is. A link cannot hold one of
// PATH_MAX bytes or more: below such a path it holds the way from its own
// folder, resolved, so that it also works when that folder was reached through
// a link.
TEST(LinkText, ShortTargetsStayAbsoluteLongOnesGoFromTheLinksFolder) {
  EXPECT_EQ(LinkText("/data/a/orig", "/data/b/dup"), "/data/a/orig");

  TTempDir dir;
  const std::string deep = MakeDeepFolder(dir.Path());
  ASSERT_EQ(MakeFolderPath(deep + "/a", 0755), 0);
  ASSERT_EQ(MakeFolderPath(deep + "/b", 0755), 0);
  ASSERT_EQ(SymlinkPath("b", deep + "/via"), 0);
  const std::string orig = deep + "/a/orig";
  for (const std::string& f : {orig, deep + "/b/dup"}) {
    const int fd = OpenPath(f, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  EXPECT_EQ(LinkText(orig, deep + "/via/dup"), "../a/orig");
}

}  // namespace
}  // namespace nrv::platform::testing
