#include "platform/data_sharing.h"

#include <errno.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace nrv::platform {
namespace {

// btrfs takes at most 16 MiB in one deduplication request and quietly does
// less when asked for more; asking for no more than that keeps every file
// system on the same path. A multiple of every block size, so each piece but
// the last starts and ends on a block boundary.
constexpr uint64_t kPieceBytes = 16ull << 20;

// The header of <linux/magic.h> does not name bcachefs on every system.
constexpr uint32_t kBcachefsMagic = 0xca451a4e;

// Extents whose place on the device means nothing yet, or is not the place of
// plain file data: two such maps cannot be compared.
constexpr uint32_t kUnplacedFlags = FIEMAP_EXTENT_UNKNOWN | FIEMAP_EXTENT_DELALLOC |
                                    FIEMAP_EXTENT_DATA_INLINE | FIEMAP_EXTENT_NOT_ALIGNED |
                                    FIEMAP_EXTENT_ENCODED;

struct TExtent {
  uint64_t logical;
  uint64_t physical;
  uint64_t length;
  uint32_t flags;
};

std::optional<struct stat> StatFd(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return st;
}

// Whether one of the files no longer holds the range as two equal files would:
// shorter than the range, or of another size than the other. The kernel then
// refuses the request or shares only whole blocks short of the end, and the
// truthful answer is that the files differ, not that the file system cannot
// share.
bool SizesRuleOutSharing(int source_fd, int dest_fd, uint64_t length) {
  const auto src = StatFd(source_fd);
  const auto dst = StatFd(dest_fd);
  if (!src || !dst) return false;
  const auto src_size = static_cast<uint64_t>(src->st_size);
  const auto dst_size = static_cast<uint64_t>(dst->st_size);
  return src_size < length || dst_size < length || src_size != dst_size;
}

bool MeansUnsupported(int err) {
  // EINVAL: the destination's file system has no way to share (the source's
  // answers EOPNOTSUPP); ENOTTY: a kernel without the request; EXDEV: the two
  // files lie on different file systems or mounts.
  return err == EOPNOTSUPP || err == ENOTTY || err == EINVAL || err == EXDEV;
}

// The file's whole extent map, read in batches; nothing when the file system
// gives none. Delayed allocation is placed first (FIEMAP_FLAG_SYNC), so data
// written a moment ago has its real place.
std::optional<std::vector<TExtent>> ReadExtentMap(int fd) {
  constexpr uint32_t kBatch = 128;
  std::vector<unsigned char> buffer(sizeof(fiemap) + kBatch * sizeof(fiemap_extent));
  std::vector<TExtent> extents;
  uint64_t start = 0;
  uint32_t flags = FIEMAP_FLAG_SYNC;
  for (;;) {
    std::fill(buffer.begin(), buffer.end(), 0);
    auto* map = reinterpret_cast<fiemap*>(buffer.data());
    map->fm_start = start;
    map->fm_length = FIEMAP_MAX_OFFSET - start;
    map->fm_flags = flags;
    map->fm_extent_count = kBatch;
    if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0) return std::nullopt;
    flags = 0;  // placed once is enough
    if (map->fm_mapped_extents == 0) return extents;
    const uint32_t count = std::min(map->fm_mapped_extents, kBatch);
    for (uint32_t i = 0; i < count; ++i) {
      const fiemap_extent& e = map->fm_extents[i];
      extents.push_back({e.fe_logical, e.fe_physical, e.fe_length, e.fe_flags});
    }
    const TExtent& last = extents.back();
    if (last.flags & FIEMAP_EXTENT_LAST) return extents;
    const uint64_t next = last.logical + last.length;
    // A map that does not move forward would be asked for forever.
    if (next <= start || last.length == 0) return std::nullopt;
    start = next;
  }
}

// The extents cut to the file's size: blocks reserved beyond the end hold no
// data of the file, and two equal files need not have reserved the same.
std::vector<TExtent> DataExtents(std::vector<TExtent> extents, uint64_t size) {
  std::vector<TExtent> out;
  for (TExtent e : extents) {
    if (e.logical >= size) continue;
    e.length = std::min(e.length, size - e.logical);
    if (e.length > 0) out.push_back(e);
  }
  return out;
}

}  // namespace

TShareResult ShareData(int source_fd, int dest_fd, uint64_t length) {
  TShareResult result;
  if (length == 0) {
    result.outcome = TShareOutcome::kShared;
    return result;
  }
  // The request with room for one destination after its header.
  std::vector<unsigned char> buffer(sizeof(file_dedupe_range) + sizeof(file_dedupe_range_info));
  while (result.bytes_done < length) {
    std::fill(buffer.begin(), buffer.end(), 0);
    auto* request = reinterpret_cast<file_dedupe_range*>(buffer.data());
    const uint64_t offset = result.bytes_done;
    // The last piece runs to the end of the range, which for two equal files
    // is the end of both: there the kernel accepts a piece that ends inside a
    // block.
    request->src_offset = offset;
    request->src_length = std::min(kPieceBytes, length - offset);
    request->dest_count = 1;
    file_dedupe_range_info& info = request->info[0];
    info.dest_fd = dest_fd;
    info.dest_offset = offset;

    int rc;
    do {
      rc = ::ioctl(source_fd, FIDEDUPERANGE, request);
    } while (rc != 0 && errno == EINTR);
    const int err = rc != 0 ? errno : (info.status < 0 ? -info.status : 0);
    if (err != 0) {
      result.err = err;
      if (err == EINVAL && SizesRuleOutSharing(source_fd, dest_fd, length)) {
        result.outcome = TShareOutcome::kDiffers;
      } else {
        result.outcome =
            MeansUnsupported(err) ? TShareOutcome::kUnsupported : TShareOutcome::kFailed;
      }
      return result;
    }
    if (info.status == FILE_DEDUPE_RANGE_DIFFERS) {
      result.outcome = TShareOutcome::kDiffers;
      return result;
    }
    if (info.status != FILE_DEDUPE_RANGE_SAME) {  // a status this code does not know
      result.outcome = TShareOutcome::kFailed;
      result.err = EIO;
      return result;
    }
    if (info.bytes_deduped == 0) {
      // Equal, yet nothing done: asking again would loop forever. Files of
      // different sizes may end like this (short of a file's end only whole
      // blocks are shared).
      if (SizesRuleOutSharing(source_fd, dest_fd, length)) {
        result.outcome = TShareOutcome::kDiffers;
      } else {
        result.outcome = TShareOutcome::kFailed;
        result.err = EIO;
      }
      return result;
    }
    result.bytes_done += std::min<uint64_t>(info.bytes_deduped, length - offset);
  }
  // A range that ends inside a block can share its last block only where it
  // ends both files. When one file goes on past it, the kernel still answers
  // "equal" for the whole piece but keeps that block apart; the files are not
  // equal then (one has bytes the other lacks), and only the whole blocks
  // before it are shared.
  struct statfs fs {};
  if (::fstatfs(dest_fd, &fs) == 0 && fs.f_bsize > 0) {
    const auto block = static_cast<uint64_t>(fs.f_bsize);
    if (length % block != 0 && SizesRuleOutSharing(source_fd, dest_fd, length)) {
      result.outcome = TShareOutcome::kDiffers;
      result.bytes_done = length - length % block;
      return result;
    }
  }
  result.outcome = TShareOutcome::kShared;
  return result;
}

bool SharesAllData(int a_fd, int b_fd) {
  const auto a_stat = StatFd(a_fd);
  const auto b_stat = StatFd(b_fd);
  if (!a_stat || !b_stat || a_stat->st_size != b_stat->st_size) return false;
  const auto size = static_cast<uint64_t>(a_stat->st_size);
  if (size == 0) return true;
  const auto a_map = ReadExtentMap(a_fd);
  const auto b_map = ReadExtentMap(b_fd);
  if (!a_map || !b_map) return false;
  const std::vector<TExtent> a = DataExtents(*a_map, size);
  const std::vector<TExtent> b = DataExtents(*b_map, size);
  for (const auto* map : {&a, &b}) {
    for (const TExtent& e : *map) {
      if (e.flags & kUnplacedFlags) return false;
    }
  }
  // The two maps may cut the same data into extents differently, so they are
  // walked together by logical position: at every position both must have
  // data (or both a hole), on the same physical bytes, marked shared in b.
  size_t i = 0, j = 0;
  uint64_t a_done = 0, b_done = 0;  // bytes of a[i] and b[j] already compared
  while (i < a.size() && j < b.size()) {
    const TExtent& ea = a[i];
    const TExtent& eb = b[j];
    if (ea.logical + a_done != eb.logical + b_done) return false;  // holes differ
    if (ea.physical + a_done != eb.physical + b_done) return false;
    if (!(eb.flags & FIEMAP_EXTENT_SHARED)) return false;
    const uint64_t step = std::min(ea.length - a_done, eb.length - b_done);
    a_done += step;
    b_done += step;
    if (a_done == ea.length) ++i, a_done = 0;
    if (b_done == eb.length) ++j, b_done = 0;
  }
  return i == a.size() && j == b.size();
}

uint64_t UnsharedBytes(int fd) {
  const uint64_t allocated = AllocatedBytes(fd);
  const auto map = ReadExtentMap(fd);
  if (!map) return allocated;
  uint64_t unshared = 0;
  for (const TExtent& e : *map) {
    if (!(e.flags & FIEMAP_EXTENT_SHARED)) unshared += e.length;
  }
  return std::min(unshared, allocated);
}

uint64_t AllocatedBytes(int fd) {
  const auto st = StatFd(fd);
  return st ? static_cast<uint64_t>(st->st_blocks) * 512 : 0;
}

bool MayShareData(int fd) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return false;
  // f_type is signed on some architectures; the magic numbers are 32 bits.
  const auto type = static_cast<uint32_t>(fs.f_type);
  // XFS counts even when made without reflink: the request then answers that
  // it cannot share, which costs one call.
  static constexpr uint32_t kSharingFileSystems[] = {BTRFS_SUPER_MAGIC, XFS_SUPER_MAGIC,
                                                     kBcachefsMagic, OCFS2_SUPER_MAGIC};
  return std::find(std::begin(kSharingFileSystems), std::end(kSharingFileSystems), type) !=
         std::end(kSharingFileSystems);
}

}  // namespace nrv::platform
