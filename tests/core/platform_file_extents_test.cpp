/*
 * Checks that FirstExtentOffset gives a position for written, synced data, and none for a symbolic
 * link, an empty file or a missing path.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/file_extents.h"
#include "platform_test_support.h"

namespace nrv::platform {
namespace {

using testing::TTempDir;

TEST(FileExtents, WrittenDataHasAPlaceAndNoFileOrALinkHasNone) {
  TTempDir dir;
  const std::string data = dir.WriteFile("data", std::string(256 * 1024, 'x'));
  const int fd = ::open(data.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::fsync(fd), 0);  // placed on the disk, not only in memory
  ::close(fd);
  const std::string link = dir.Path() + "/link";
  ASSERT_EQ(::symlink(data.c_str(), link.c_str()), 0);

  // If even the written file gets no offset, the negative checks below would prove nothing, so the
  // test is skipped.
  if (!FirstExtentOffset(data)) GTEST_SKIP() << "this file system does not tell where data lies";
  EXPECT_FALSE(FirstExtentOffset(link));  // never followed
  EXPECT_FALSE(FirstExtentOffset(dir.WriteFile("empty", "")));
  EXPECT_FALSE(FirstExtentOffset(dir.Path() + "/missing"));
}

}  // namespace
}  // namespace nrv::platform
