#pragma once
#include "engine/comparison_preparer.h"
#include "scanners/read_ahead.h"
#include "scanners/scanner_local.h"

namespace nrv {

// Mode 0: files of equal size whose SHA-256 digests are equal.
class TScannerSHA256 : public TScannerLocal, public IComparisonPreparer {
 public:
  using TScannerLocal::TScannerLocal;
  int CompareFiles(IFileInfo& left, IFileInfo& right) override;
  TSettingsInfo GetSettingsInfo() override;
  TScannerFeatures SupportedFeatures() override;
  // Computes, in parallel, the first-block digests of the items that share their
  // size (and names, when asked), then the whole-file digests of those whose
  // first-block digest is shared, taking the cache in batches.
  void PrepareComparison(const std::vector<IFileInfo*>& files, IPrepareProgress& progress) override;
  // Sorts each run of equal size by the digests copied into an array of its
  // own; empty when names take part in the comparison or a digest the sort
  // would need is missing (a stop, or a file left for the comparison to read).
  std::vector<uint32_t> PreparedOrder(const std::vector<IFileInfo*>& files) override;
  void WalkEnded() override { read_ahead_.Stop(/*finish=*/true); }
  // First blocks read while the last walk went on.
  uint64_t FilesReadAhead() const { return read_ahead_.FilesRead(); }

 protected:
  IFileInfoPtr CreateFileItem(const TLocalFolderPtr& folder, const TLocalEntryInfo& entry) override;
  // Hands each file found to the read-ahead as well.
  bool AddFoundFile(const TLocalFolderPtr& folder, const TLocalEntryInfo& entry) override;

 private:
  TSha256ReadAhead read_ahead_{engine_};
};

}  // namespace nrv
