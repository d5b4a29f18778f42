#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "engine/date_time.h"

namespace nrv {

// A regular file opened for reading by content comparisons. Opening never blocks
// and never reads anything but a regular file: a FIFO, socket or device found in
// a scanned folder is refused after the open, a symbolic link is not followed.
// Reading does not update the access time when the process may ask for that.
class TFileReader {
 public:
  TFileReader() = default;
  ~TFileReader();
  TFileReader(const TFileReader&) = delete;
  TFileReader& operator=(const TFileReader&) = delete;
  TFileReader(TFileReader&& other) noexcept;
  TFileReader& operator=(TFileReader&& other) noexcept;

  // Opens the file; on failure returns false and Error() says why.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // Reads up to n bytes, going on after interrupted and short reads, so that fewer
  // than n bytes come back only at the end of the file. Returns the bytes read,
  // or -1 on a read error (Error() says why).
  int64_t Read(void* buf, size_t n);

  // Goes on reading at `offset` (a file reopened where an earlier reader left it).
  bool SeekTo(int64_t offset);

  // Size and modification time as they were when the file was opened.
  int64_t Size() const { return size_; }
  TDateTime Modified() const { return modified_; }
  // The file's identity, from the open descriptor.
  dev_t Device() const { return device_; }
  ino_t Inode() const { return inode_; }
  // The inode's change time when opened.
  TDateTime Changed() const { return changed_; }
  // Some of what was read had to come from the disk (was not in memory).
  bool ReadFromDisk() const { return disk_from_ >= 0; }
  // On a rotating disk, reads take only what is in memory: one that would wait
  // for the disk fails, and NotInMemory() tells so. For reads beside another
  // user of the disk, which must not make its head seek.
  void MemoryOnlyOnRotatingDisk() { memory_only_ = true; }
  bool NotInMemory() const { return not_in_memory_; }

  // Hints for whole-file reads: read ahead generously, and afterwards drop the
  // pages this reader brought in from the disk, so that a large scan does not
  // push the user's data out of memory (pages that were there stay).
  void AdviseSequential();
  void DropCachedPages();

  const std::string& Error() const { return error_; }
  // The errno behind the last failure (0 when it was no system error).
  int ErrorCode() const { return error_code_; }
  int Fd() const { return fd_; }

 private:
  int fd_ = -1;
  std::mutex* disk_lock_ = nullptr;  // set for files on a rotating disk
  int64_t size_ = 0;
  int64_t pos_ = 0;         // bytes read so far
  int64_t disk_from_ = -1;  // first offset that had to come from the disk
  bool memory_only_ = false;
  bool not_in_memory_ = false;
  TDateTime modified_;
  TDateTime changed_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::string error_;
  int error_code_ = 0;
};

}  // namespace nrv
