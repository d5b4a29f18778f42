#pragma once
#include <cstdint>

#include "engine/comparison_preparer.h"
#include "scanners/read_ahead.h"
#include "scanners/scanner_local.h"

namespace nrv {

// A file compared byte by byte. FHash is the running CRC-32 once the file has
// been read to its end by a comparison (0 until then).
class TFileBBB : public TLocalFile {
 public:
  using TLocalFile::TLocalFile;
  bool IsReady() const override { return FHash != 0; }
  int64_t GetAnalyzed() const override { return analyzed_; }
  void SetAnalyzed(int64_t value) { analyzed_ = value; }
  uint32_t Hash() const { return FHash; }
  void SetHash(uint32_t value) { FHash = value; }
  // Files read together to their end and found equal share a content class;
  // 0 until the file has been classed.
  uint64_t ContentClass() const { return content_class_ & ~kHasFingerprint; }
  void SetContentClass(uint64_t value) {
    content_class_ = (content_class_ & kHasFingerprint) | value;
  }
  // A CRC-32 of the whole file, read beside the walk (or, for the files the
  // read-ahead missed, before the reading in step): files whose checksums differ
  // differ, and those whose checksums agree are still compared byte by byte.
  // Known only for small files, and only when the read-ahead ran.
  bool HasFingerprint() const { return (content_class_ & kHasFingerprint) != 0; }
  uint32_t Fingerprint() const { return fingerprint_; }
  void SetFingerprint(uint32_t value) {
    fingerprint_ = value;
    content_class_ |= kHasFingerprint;
  }
  // Reads the whole file (at most TReadAhead::kLargestSize bytes) for its
  // fingerprint; with `memory_only`, on a rotating disk only from memory. False,
  // and no fingerprint, when the file cannot be read or is no longer the one the
  // walk found: the reading in step then reads it again and says why.
  bool ReadFingerprint(bool memory_only);

 private:
  // Classes are counted from 1 and never come near the top bit, which tells
  // whether the fingerprint is known: an item of millions costs no more room.
  static constexpr uint64_t kHasFingerprint = uint64_t{1} << 63;
  uint32_t FHash = 0;
  uint32_t fingerprint_ = 0;
  uint64_t content_class_ = 0;
  int64_t analyzed_ = 0;
};

// The byte mode's read-ahead: each small file whose size repeats is read whole
// beside the walk for its fingerprint, so that a file whose fingerprint no
// other file of its size shares is known to be unique without reading it again.
class TBytesReadAhead : public TReadAhead {
 public:
  using TReadAhead::TReadAhead;
  ~TBytesReadAhead() override { Stop(false); }

 protected:
  void ReadBatch(const std::vector<TLocalFile*>& files, const std::function<bool()>& stop) override;
};

// Mode 1: files of equal size whose bytes are equal.
class TScannerBBB : public TScannerLocal, public IComparisonPreparer {
 public:
  using TScannerLocal::TScannerLocal;
  int CompareFiles(IFileInfo& left, IFileInfo& right) override;
  TSettingsInfo GetSettingsInfo() override;
  // Splits each set of candidates by the fingerprints read beside the walk, where
  // every member has one (a member alone with its fingerprint is unique), then
  // reads the files of each set in step, block by block, splitting the set as
  // contents diverge, so that each file is read at most once more.
  void PrepareComparison(const std::vector<IFileInfo*>& files, IPrepareProgress& progress) override;
  // Sorts each run of equal size by the content classes copied into an array of
  // its own; empty when names take part in the comparison or two files of one
  // size have no class (the comparison must read them).
  std::vector<uint32_t> PreparedOrder(const std::vector<IFileInfo*>& files) override;
  void WalkEnded() override { read_ahead_.Stop(/*finish=*/true); }
  // Small files read while the last walk went on.
  uint64_t FilesReadAhead() const { return read_ahead_.FilesRead(); }

 protected:
  IFileInfoPtr CreateFileItem(const TLocalFolderPtr& folder, const TLocalEntryInfo& entry) override;
  // Hands each file found to the read-ahead as well.
  bool AddFoundFile(const TLocalFolderPtr& folder, const TLocalEntryInfo& entry) override;

 private:
  TBytesReadAhead read_ahead_{engine_};
};

}  // namespace nrv
