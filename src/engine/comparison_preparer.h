#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/file_info.h"
#include "engine/remaining_time.h"

namespace nrv {

// What a preparation reports to the scan while it works; safe from any thread.
class IPrepareProgress {
 public:
  virtual ~IPrepareProgress() = default;
  // `bytes` more of the data to process were analysed; `current` names the item.
  virtual void AddProcessed(int64_t bytes, const std::string& current) = 0;
  virtual bool StopRequested() const = 0;
  // For the remaining time: a stage of the preparation begins with what it
  // plans to do; then what it did, and the possible work it found needless.
  virtual void BeginStage(const TWorkPlan& /*plan*/) {}
  virtual void AddWork(const TWorkAmount& /*done*/, bool /*possible*/ = false) {}
  virtual void DropPossible(const TWorkAmount& /*dropped*/) {}
};

// A scanner that can compute, before the comparison sort and in parallel, what
// its comparison will ask for, so that the sort compares ready values and reads
// nothing. The results of the comparison stay exactly the same.
class IComparisonPreparer {
 public:
  virtual ~IComparisonPreparer() = default;
  // The walk is over (or the scan ended): whatever the scanner began beside
  // the walk stops before the file tests look at the items.
  virtual void WalkEnded() {}
  // `files` are the items left for the comparison, largest first.
  virtual void PrepareComparison(const std::vector<IFileInfo*>& files,
                                 IPrepareProgress& progress) = 0;
  // After PrepareComparison: the order (indices into `files`) in which a stable
  // sort by CompareFiles would leave them, computed from the prepared values
  // in an array of their own, so that the sort does not chase millions of
  // items through memory; empty when the scanner cannot tell it, and the
  // engine then sorts by CompareFiles.
  virtual std::vector<uint32_t> PreparedOrder(const std::vector<IFileInfo*>& files) {
    (void)files;
    return {};
  }
};

}  // namespace nrv
