/*
 * Compares two files byte for byte, or hashes one, and copies a file while proving its digest.
 * CompareContents opens each path without following links and checks through fstat that the
 * descriptor is the file the scan recorded. It returns kDiffer at once on different recorded
 * sizes. Otherwise it reads both in 1 MiB chunks in step, hashing the first if asked. It checks
 * identities again after reading, so a file written during the read is reported kChanged instead
 * of kEqual. CopyWithDigest creates the target exclusively, writes and hashes in the same chunks,
 * and removes the target on any failure or digest mismatch.
 */
#include "scanners/content_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/long_paths.h"
#include "platform/unique_fd.h"
#include "scanners/file_hasher.h"

namespace nrv {

namespace {

using platform::TUniqueFd;

// Large enough to read at disk speed, small enough for any file size.
constexpr size_t kChunk = 1 << 20;

// Reads until `n` bytes or the end of the file; -1 on a read error.
ssize_t ReadFull(int fd, char* buf, size_t n) {
  // Returns fewer than `n` only at end of file; short reads and EINTR are retried. Callers rely on
  // this: a 2.5 MiB file gives 1 MiB, 1 MiB, 0.5 MiB and the short chunk ends the loop. A file of
  // exactly 1 MiB needs one more read that returns 0.
  size_t done = 0;
  while (done < n) {
    ssize_t r = read(fd, buf + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return static_cast<ssize_t>(done);
}

// A partial write advances `buf` and retries the rest.
bool WriteFull(int fd, const char* buf, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, buf, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    buf += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

std::string SystemText(const std::string& path) {
  return path + ": " + std::strerror(errno);
}

// Opens a regular file for reading without following a link and without
// blocking on whatever might have taken its place.
int OpenForReading(const std::string& path) {
  return platform::OpenPath(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

// The open file is `id`; opened anew, so that what is read is what was checked.
bool IsExpected(int fd, const TFileIdentity& id) {
  struct stat st {};
  // Not a regular file, a failed fstat, or an identity mismatch all count as not expected.
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && TFileIdentity::Of(st) == id;
}

// Sets the outcome kChanged, naming the file, when it is not `id`.
bool Unchanged(int fd, const std::string& path, const TFileIdentity& id,
               TContentComparison& result) {
  if (IsExpected(fd, id)) return true;
  result.outcome = TContentComparison::kChanged;
  result.error = path + " is not the file the scan found";
  return false;
}

}  // namespace

TContentComparison CompareContents(const std::string& first, const TFileIdentity& first_id,
                                   const std::string& second, const TFileIdentity& second_id,
                                   bool want_digest) {
  TContentComparison result;
  // An empty `second` selects digest-only mode; every `b` step below is skipped.
  const bool two = !second.empty();
  TUniqueFd a(OpenForReading(first));
  if (a.get() < 0) {
    // With O_NOFOLLOW, ELOOP means the path is now a symbolic link, so it counts as changed, not
    // unreadable.
    result.outcome =
        errno == ELOOP ? TContentComparison::kChanged : TContentComparison::kUnreadable;
    result.error = SystemText(first);
    return result;
  }
  TUniqueFd b(two ? OpenForReading(second) : -1);
  if (two && b.get() < 0) {
    result.outcome =
        errno == ELOOP ? TContentComparison::kChanged : TContentComparison::kUnreadable;
    result.error = SystemText(second);
    return result;
  }
  if (!Unchanged(a.get(), first, first_id, result) ||
      (two && !Unchanged(b.get(), second, second_id, result))) {
    return result;
  }
  // Both recorded sizes were just confirmed against the open files, so unequal sizes prove a
  // difference without reading.
  if (two && first_id.size != second_id.size) {
    result.outcome = TContentComparison::kDiffer;
    return result;
  }
  posix_fadvise(a.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  if (two) posix_fadvise(b.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

  std::unique_ptr<char[]> buf_a(new char[kChunk]);
  std::unique_ptr<char[]> buf_b(two ? new char[kChunk] : nullptr);
  TSha256 sha;
  for (;;) {
    const ssize_t na = ReadFull(a.get(), buf_a.get(), kChunk);
    // On a read error the outcome stays at its default, kUnreadable.
    if (na < 0) {
      result.error = SystemText(first);
      return result;
    }
    if (two) {
      const ssize_t nb = ReadFull(b.get(), buf_b.get(), kChunk);
      if (nb < 0) {
        result.error = SystemText(second);
        return result;
      }
      // `na != nb` catches one file ending before the other; memcmp covers only the `na` bytes
      // read.
      if (na != nb || std::memcmp(buf_a.get(), buf_b.get(), static_cast<size_t>(na)) != 0) {
        result.outcome = TContentComparison::kDiffer;
        return result;
      }
    }
    if (want_digest) sha.Update(buf_a.get(), static_cast<size_t>(na));
    // A short chunk means end of file; with equal sizes both files reach it in the same round.
    if (static_cast<size_t>(na) < kChunk) break;
  }
  // A write while reading moves the change time: what was read may mix two states.
  if (!Unchanged(a.get(), first, first_id, result) ||
      (two && !Unchanged(b.get(), second, second_id, result))) {
    return result;
  }
  if (want_digest) {
    result.digest = sha.FinalHex();
    // An empty hex string means the digest failed, and the outcome stays kUnreadable.
    if (result.digest.empty()) {
      result.error = "SHA-256 not available";
      return result;
    }
  }
  result.outcome = TContentComparison::kEqual;
  return result;
}

bool CopyWithDigest(const std::string& source, const std::string& target,
                    const std::string& expected_digest, std::string& why) {
  TUniqueFd in(OpenForReading(source));
  struct stat st {};
  // `fstat` runs only on a valid descriptor; either failure reports the source.
  if (in.get() < 0 || fstat(in.get(), &st) != 0) {
    why = SystemText(source);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    why = source + ": not a regular file";
    return false;
  }
  // O_EXCL fails if anything already exists at `target`. The 0600 mode holds only until the source
  // mode is applied after verification.
  TUniqueFd out(
      platform::OpenPath(target, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (out.get() < 0) {
    why = SystemText(target);
    return false;
  }
  std::unique_ptr<char[]> buf(new char[kChunk]);
  TSha256 sha;
  bool ok = true;
  for (;;) {
    const ssize_t n = ReadFull(in.get(), buf.get(), kChunk);
    if (n < 0) {
      why = SystemText(source);
      ok = false;
      break;
    }
    if (!WriteFull(out.get(), buf.get(), static_cast<size_t>(n))) {
      why = SystemText(target);
      ok = false;
      break;
    }
    sha.Update(buf.get(), static_cast<size_t>(n));
    if (static_cast<size_t>(n) < kChunk) break;
  }
  // The digest is checked before mode and times are set, so a mismatching copy never gets the
  // source's attributes.
  if (ok && sha.FinalHex() != expected_digest) {
    why = source + ": its content is not the content that was removed";
    ok = false;
  }
  if (ok) {
    // Access and modification times come from the fstat taken before copying.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (fchmod(out.get(), st.st_mode & 07777) != 0 || futimens(out.get(), times) != 0 ||
        fsync(out.get()) != 0) {
      why = SystemText(target);
      ok = false;
    }
  }
  // Runs only after this call created `target` through O_EXCL, so it removes our own file.
  if (!ok) platform::UnlinkPath(target);
  return ok;
}

}  // namespace nrv
