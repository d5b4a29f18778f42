// Copies and renames that never replace a file, on real files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <system_error>

#include "platform/file_copy.h"
#include "platform_test_support.h"

namespace nrv::platform::testing {
namespace {

TEST(FileCopy, CopyKeepsModeAndTimesAndNeverReplaces) {
  TTempDir dir;
  // 3 MiB of one byte value, enough to need several reads of the buffer.
  const std::string big(3 << 20, 'z');  // more than one read buffer
  const std::string src = dir.WriteFile("src", big);
  ASSERT_EQ(chmod(src.c_str(), 0640), 0);
  // Access time 1000000 s and modification time 2000000 s plus 500 ns, set on the source so the
  // copy can be checked for them.
  const timespec times[2] = {{1000000, 0}, {2000000, 500}};
  ASSERT_EQ(utimensat(AT_FDCWD, src.c_str(), times, 0), 0);

  CopyFileNoReplace(src, dir / "copy");
  EXPECT_EQ(ReadAll(dir / "copy"), big);
  struct stat st {};
  ASSERT_EQ(stat((dir / "copy").c_str(), &st), 0);
  // Masking with 07777 keeps only the permission and special bits, so 0640 must come through
  // exactly.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_mtim.tv_sec, 2000000);

  const std::string other = dir.WriteFile("other", "keep");
  // The target exists, so the copy throws and the rename returns false; both files keep their
  // contents.
  EXPECT_THROW(CopyFileNoReplace(src, other), std::system_error);
  EXPECT_FALSE(RenameNoReplace(src, other));
  EXPECT_EQ(ReadAll(other), "keep");
  EXPECT_EQ(ReadAll(src), big);
}

}  // namespace
}  // namespace nrv::platform::testing
