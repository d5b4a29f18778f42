#include "engine/remaining_time.h"

#include <algorithm>

namespace nrv {

void TRemainingTimeEstimator::Reset() {
  const TEstimateRules rules = rules_;
  *this = TRemainingTimeEstimator{};
  rules_ = rules;
}

void TRemainingTimeEstimator::BeginStage(TClock::time_point now, const TWorkPlan& plan) {
  Reset();
  running_ = true;
  start_ = now;
  AddPlanned(plan);
}

void TRemainingTimeEstimator::AddPlanned(const TWorkPlan& plan) {
  certain_total_ += Cost(plan.certain);
  possible_total_ += Cost(plan.possible);
  open_ended_ = open_ended_ || plan.open_ended;
}

void TRemainingTimeEstimator::AddDone(const TWorkAmount& done, bool possible) {
  (possible ? possible_done_ : certain_done_) += Cost(done);
}

void TRemainingTimeEstimator::DropPossible(const TWorkAmount& dropped) {
  possible_dropped_ += Cost(dropped);
}

std::chrono::milliseconds TRemainingTimeEstimator::Remaining(TClock::time_point now) const {
  using std::chrono::milliseconds;
  if (!running_ || open_ended_) return milliseconds{0};
  const double elapsed_ms =
      std::chrono::duration<double, std::milli>(std::max(now - start_, TClock::duration{0}))
          .count();
  const double done = certain_done_ + possible_done_;
  if (done <= 0 || elapsed_ms <= 0) return milliseconds{0};

  const double certain_left = std::max(0.0, certain_total_ - certain_done_);
  const double possible_left = std::max(0.0, possible_total_ - possible_done_ - possible_dropped_);
  const double decided = possible_done_ + possible_dropped_;
  // How much of the possible work will really be done: learned from the share
  // of it decided so far, or, before anything was learned, all of it, but only
  // while that cannot change the figure much.
  double possible_expected = 0;
  if (possible_left > 0) {
    if (decided > 0 && decided >= rules_.min_possible_decided * possible_total_) {
      possible_expected = possible_left * (possible_done_ / decided);
    } else if (possible_left <= rules_.unknown_possible_share * certain_left) {
      possible_expected = possible_left;
    } else {
      return milliseconds{0};
    }
  }
  const double left = certain_left + possible_expected;
  if (left <= 0) return milliseconds{0};

  const double fraction = done / (done + left);
  const bool enough = (elapsed_ms >= static_cast<double>(rules_.min_elapsed.count()) &&
                       fraction >= rules_.min_fraction) ||
                      elapsed_ms >= static_cast<double>(rules_.long_elapsed.count());
  if (!enough) return milliseconds{0};
  // The stage's own pace: what it did in the time it ran.
  const double ms = left * elapsed_ms / done;
  return milliseconds{static_cast<int64_t>(ms + 0.5)};
}

}  // namespace nrv
