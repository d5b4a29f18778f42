#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>

#include "loop_mount.h"
#include "platform/data_sharing.h"
#include "platform/unique_fd.h"
#include "platform_test_support.h"

namespace nrv::platform {
namespace {

using nrv::testing::TLoopMount;
using testing::ReadAll;

constexpr uint64_t kMiB = 1 << 20;

std::string RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 gen(seed);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(gen());
  return out;
}

// Written in one go and forced to the device, as a file copied long ago would be.
void WriteSynced(const std::string& path, const std::string& content) {
  TUniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  ASSERT_GE(fd.get(), 0) << path;
  size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd.get(), content.data() + done, content.size() - done);
    ASSERT_GT(n, 0) << path << ": " << errno;
    done += static_cast<size_t>(n);
  }
  ASSERT_EQ(::fsync(fd.get()), 0);
}

TUniqueFd OpenRead(const std::string& path) {
  return TUniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

struct stat Stat(int fd) {
  struct stat st {};
  EXPECT_EQ(::fstat(fd, &st), 0);
  return st;
}

// btrfs and XFS with reflink: the file systems where equal files can share.
class DataSharingCow : public ::testing::TestWithParam<const char*> {};

TEST_P(DataSharingCow, EqualFilesShareTheirBlocksUntilOneIsWritten) {
  TLoopMount m(GetParam());
  NRV_NEED_MOUNT(m);
  const uint64_t size = 4 * kMiB;
  const std::string content = RandomBytes(size, 1);
  const std::string source = m.path() + "source", dest = m.path() + "dest";
  WriteSynced(source, content);
  WriteSynced(dest, content);
  TUniqueFd src = OpenRead(source);
  // Read-only: sharing must not need a writable descriptor (and so cannot
  // change the file's times by opening it for writing).
  TUniqueFd dst = OpenRead(dest);
  ASSERT_GE(src.get(), 0);
  ASSERT_GE(dst.get(), 0);

  EXPECT_TRUE(MayShareData(dst.get()));
  // Written separately, the two have blocks of their own.
  EXPECT_FALSE(SharesAllData(src.get(), dst.get()));
  EXPECT_GE(AllocatedBytes(dst.get()), size);
  EXPECT_EQ(UnsharedBytes(dst.get()), AllocatedBytes(dst.get()));

  // A request that cannot be made is a failure, never reported as done.
  const TShareResult bad = ShareData(src.get(), -1, size);
  EXPECT_EQ(bad.outcome, TShareOutcome::kFailed);
  EXPECT_EQ(bad.err, EBADF);

  const struct stat before = Stat(dst.get());
  const uint64_t free_before = m.SyncedFreeBytes();
  const TShareResult shared = ShareData(src.get(), dst.get(), size);
  ASSERT_EQ(shared.outcome, TShareOutcome::kShared) << "errno " << shared.err;
  EXPECT_EQ(shared.bytes_done, size);
  EXPECT_TRUE(SharesAllData(src.get(), dst.get()));
  EXPECT_TRUE(SharesAllData(dst.get(), src.get()));
  EXPECT_EQ(UnsharedBytes(dst.get()), 0u);
  EXPECT_EQ(UnsharedBytes(src.get()), 0u);

  // The destination is the same file with the same data: only its blocks moved.
  const struct stat after = Stat(dst.get());
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_TRUE(ReadAll(source) == content);
  EXPECT_TRUE(ReadAll(dest) == content);
  // The destination's own blocks went back to the file system.
  const uint64_t free_after = m.SyncedFreeBytes();
  EXPECT_GE(free_after, free_before + size * 3 / 4) << free_before << " -> " << free_after;
  EXPECT_LE(free_after, free_before + size * 5 / 4) << free_before << " -> " << free_after;

  // A second equal pair sharing between themselves: every extent on both
  // sides is marked shared, but not with the first pair's blocks.
  const std::string copy = m.path() + "copy", copy2 = m.path() + "copy2";
  WriteSynced(copy, content);
  WriteSynced(copy2, content);
  TUniqueFd cp = OpenRead(copy);
  TUniqueFd cp2 = OpenRead(copy2);
  ASSERT_EQ(ShareData(cp.get(), cp2.get(), size).outcome, TShareOutcome::kShared);
  EXPECT_EQ(UnsharedBytes(cp2.get()), 0u);
  EXPECT_FALSE(SharesAllData(dst.get(), cp2.get()));
  EXPECT_FALSE(SharesAllData(cp.get(), src.get()));

  // A write to the destination copies the blocks it touches; the source keeps
  // what it had.
  {
    TUniqueFd w(::open(dest.c_str(), O_WRONLY | O_CLOEXEC));
    ASSERT_GE(w.get(), 0);
    const std::string block(4096, 'Z');
    ASSERT_EQ(::pwrite(w.get(), block.data(), block.size(), 1 * kMiB), 4096);
    ASSERT_EQ(::fsync(w.get()), 0);
  }
  std::string changed = content;
  changed.replace(1 * kMiB, 4096, std::string(4096, 'Z'));
  EXPECT_TRUE(ReadAll(source) == content);
  EXPECT_TRUE(ReadAll(dest) == changed);
  EXPECT_FALSE(SharesAllData(src.get(), dst.get()));
  EXPECT_GT(UnsharedBytes(dst.get()), 0u);
  EXPECT_LT(UnsharedBytes(dst.get()), size);
}

struct TShareCase {
  const char* what;
  uint64_t size;
  bool last_byte_differs;
  int dest_size_change;  // bytes added to (or taken from) the destination's end
  TShareOutcome expected;
};

TEST_P(DataSharingCow, SharesOnlyWhatIsEqualToTheLastByte) {
  TLoopMount m(GetParam());
  NRV_NEED_MOUNT(m);
  const TShareCase cases[] = {
      {"two empty files", 0, false, 0, TShareOutcome::kShared},
      {"an end inside a block", 5 * kMiB + 123, false, 0, TShareOutcome::kShared},
      {"more than one request's worth", 20 * kMiB + 1, false, 0, TShareOutcome::kShared},
      {"the last byte differs", 5 * kMiB + 123, true, 0, TShareOutcome::kDiffers},
      {"the last byte differs after a whole request", 20 * kMiB + 1, true, 0,
       TShareOutcome::kDiffers},
      {"the destination is one byte shorter", 5 * kMiB + 123, false, -1, TShareOutcome::kDiffers},
      // Equal over the whole range, but the destination goes on: its last
      // block cannot be shared, so the files count as different.
      {"the destination is one byte longer", 5 * kMiB + 123, false, 1, TShareOutcome::kDiffers},
  };

  uint32_t seed = 10;
  for (const TShareCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string content = RandomBytes(c.size, ++seed);
    std::string other = content;
    if (c.last_byte_differs) other.back() = static_cast<char>(other.back() ^ 1);
    if (c.dest_size_change < 0) other.pop_back();
    if (c.dest_size_change > 0) other.push_back('x');
    const std::string source = m.path() + "source", dest = m.path() + "dest";
    WriteSynced(source, content);
    WriteSynced(dest, other);
    {
      TUniqueFd src = OpenRead(source);
      TUniqueFd dst = OpenRead(dest);
      ASSERT_GE(src.get(), 0);
      ASSERT_GE(dst.get(), 0);
      const TShareResult r = ShareData(src.get(), dst.get(), c.size);
      EXPECT_EQ(r.outcome, c.expected) << "errno " << r.err;
      if (c.expected == TShareOutcome::kShared) {
        EXPECT_EQ(r.bytes_done, c.size);
        EXPECT_TRUE(SharesAllData(src.get(), dst.get()));
        EXPECT_EQ(UnsharedBytes(dst.get()), 0u);
      } else {
        EXPECT_LT(r.bytes_done, c.size);
        EXPECT_FALSE(SharesAllData(src.get(), dst.get()));
      }
    }
    // Whatever the outcome, neither file's content changed.
    EXPECT_TRUE(ReadAll(source) == content);
    EXPECT_TRUE(ReadAll(dest) == other);
    ASSERT_EQ(::unlink(source.c_str()), 0);
    ASSERT_EQ(::unlink(dest.c_str()), 0);
    m.SyncedFreeBytes();  // hands the blocks back before the next, larger pair
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, DataSharingCow, ::testing::Values("btrfs", "xfs"),
                         [](const auto& info) { return std::string(info.param); });

// File systems that never share data: the request says so and changes nothing.
class DataSharingNone : public ::testing::TestWithParam<const char*> {};

TEST_P(DataSharingNone, RequestIsUnsupportedAndChangesNothing) {
  TLoopMount m(GetParam());
  NRV_NEED_MOUNT(m);
  const uint64_t size = 1 * kMiB + 5;
  const std::string content = RandomBytes(size, 7);
  const std::string source = m.path() + "source", dest = m.path() + "dest";
  WriteSynced(source, content);
  WriteSynced(dest, content);
  TUniqueFd src = OpenRead(source);
  TUniqueFd dst = OpenRead(dest);
  ASSERT_GE(src.get(), 0);
  ASSERT_GE(dst.get(), 0);

  EXPECT_FALSE(MayShareData(dst.get()));
  const TShareResult r = ShareData(src.get(), dst.get(), size);
  EXPECT_EQ(r.outcome, TShareOutcome::kUnsupported) << "errno " << r.err;
  EXPECT_NE(r.err, 0);
  EXPECT_EQ(r.bytes_done, 0u);
  EXPECT_FALSE(SharesAllData(src.get(), dst.get()));
  EXPECT_EQ(UnsharedBytes(dst.get()), AllocatedBytes(dst.get()));
  EXPECT_TRUE(ReadAll(source) == content);
  EXPECT_TRUE(ReadAll(dest) == content);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DataSharingNone, ::testing::Values("ext4", "tmpfs"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace nrv::platform
