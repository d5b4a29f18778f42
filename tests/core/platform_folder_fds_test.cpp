// Opening files relative to kept folder descriptors gives the same answers as
// opening them by their whole path.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/folder_fds.h"
#include "platform_test_support.h"

namespace nrv::platform {
namespace {

using testing::TTempDir;

std::string ReadAll(int fd) {
  std::string out;
  char buf[64];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  return out;
}

TEST(FolderFds, OpensTheSameFilesAsTheWholePathInAndOutsideAScope) {
  TTempDir dir;
  // More folders than a thread keeps, visited twice, so kept descriptors are
  // both reused and replaced.
  for (int i = 0; i < 12; ++i) {
    dir.MakeDir("d" + std::to_string(i));
    dir.WriteFile("d" + std::to_string(i) + "/f", "content " + std::to_string(i));
  }
  dir.WriteFile("d0/target", "target");
  ASSERT_EQ(::symlink((dir.Path() + "/d0/target").c_str(), (dir.Path() + "/d0/link").c_str()), 0);

  for (bool scoped : {false, true}) {
    SCOPED_TRACE(scoped ? "in a scope" : "without a scope");
    std::optional<TFolderFdScope> scope;
    if (scoped) scope.emplace();
    for (int round = 0; round < 2; ++round) {
      for (int i = 0; i < 12; ++i) {
        const int fd = OpenReading(dir.Path() + "/d" + std::to_string(i) + "/f", O_RDONLY);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(ReadAll(fd), "content " + std::to_string(i));
        ::close(fd);
      }
    }
    errno = 0;
    EXPECT_EQ(OpenReading(dir.Path() + "/d0/missing", O_RDONLY), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(OpenReading(dir.Path() + "/gone/f", O_RDONLY), -1);
    EXPECT_EQ(errno, ENOENT);
    // A link as the last component is not followed with O_NOFOLLOW.
    EXPECT_EQ(OpenReading(dir.Path() + "/d0/link", O_RDONLY | O_NOFOLLOW), -1);
    EXPECT_EQ(errno, ELOOP);
  }
}

}  // namespace
}  // namespace nrv::platform
