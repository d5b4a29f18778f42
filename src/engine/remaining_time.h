#pragma once
// The remaining time of a scan, estimated from the work done and the work left
// in the stage that runs now: files to test, files to open and bytes to read.
// Plain C++ without clocks of its own: the caller passes the time, so the
// window, the command line and the tests all see the same figures.
#include <chrono>
#include <cstdint>

namespace nrv {

// An amount of work: files to open (or test) and bytes to read.
struct TWorkAmount {
  int64_t files = 0;
  int64_t bytes = 0;

  TWorkAmount& operator+=(const TWorkAmount& o) {
    files += o.files;
    bytes += o.bytes;
    return *this;
  }
};

// What a stage is going to do. `certain` is done in any case. `possible` is an
// upper bound of work that may follow or may turn out unnecessary (the rest of
// a file whose first block already tells it apart). `open_ended`: more work of
// unknown size follows within this stage (no figure can be given).
struct TWorkPlan {
  TWorkAmount certain;
  TWorkAmount possible;
  bool open_ended = false;
};

// When a figure is trusted enough to be shown.
struct TEstimateRules {
  // The stage must have run this long and done this share of its work ...
  std::chrono::milliseconds min_elapsed{2000};
  double min_fraction = 0.02;
  // ... or have run this long with any progress at all.
  std::chrono::milliseconds long_elapsed{30000};
  // Possible work that nothing has been learned about yet is counted in full
  // when it is at most this share of the certain work left; more, and the
  // figure waits until enough of it was decided (done or dropped).
  double unknown_possible_share = 0.25;
  double min_possible_decided = 0.10;
};

class TRemainingTimeEstimator {
 public:
  using TClock = std::chrono::steady_clock;

  // Opening a file costs about as much as reading this many bytes (between a
  // cached SSD read and a seek on a spinning disk); work counts in bytes.
  static constexpr int64_t kFileCostBytes = 64 * 1024;

  void SetRules(const TEstimateRules& rules) { rules_ = rules; }
  const TEstimateRules& Rules() const { return rules_; }

  // No stage runs: no figure.
  void Reset();
  // A new stage starts at `now`: what it measured so far no longer says
  // anything about the pace of the new one.
  void BeginStage(TClock::time_point now, const TWorkPlan& plan);
  // More work joins the running stage.
  void AddPlanned(const TWorkPlan& plan);
  // Work done; `possible` when it came out of the possible work.
  void AddDone(const TWorkAmount& done, bool possible = false);
  // Possible work that turned out unnecessary.
  void DropPossible(const TWorkAmount& dropped);

  // The estimated time left at `now`; zero when no figure should be shown yet.
  std::chrono::milliseconds Remaining(TClock::time_point now) const;

  static double Cost(const TWorkAmount& w) {
    return static_cast<double>(w.bytes) + static_cast<double>(w.files) * kFileCostBytes;
  }

 private:
  TEstimateRules rules_;
  bool running_ = false;
  bool open_ended_ = false;
  TClock::time_point start_{};
  double certain_total_ = 0, certain_done_ = 0;
  double possible_total_ = 0, possible_done_ = 0, possible_dropped_ = 0;
};

}  // namespace nrv
