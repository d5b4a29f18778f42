// The remaining-time estimate on its own, with the times given by the test.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/remaining_time.h"

namespace nrv {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using TClock = TRemainingTimeEstimator::TClock;

// Bytes only, so that the cost is the byte count.
TWorkAmount Bytes(int64_t n) {
  return {0, n};
}

struct TCase {
  std::string what;
  TWorkPlan plan;
  // Applied after the stage began.
  std::function<void(TRemainingTimeEstimator&)> work;
  seconds at;
  milliseconds expected;
};

TEST(RemainingTime, FiguresRestOnTheWorkDoneAndLeftInTheStage) {
  const TWorkPlan hundred{Bytes(100'000'000), {}, false};
  const TCase cases[] = {
      {"half done in 10 s: 10 s left", hundred, [](auto& e) { e.AddDone(Bytes(50'000'000)); },
       seconds(10), seconds(10)},
      {"a quarter done in 10 s: 30 s left", hundred, [](auto& e) { e.AddDone(Bytes(25'000'000)); },
       seconds(10), seconds(30)},
      {"files count as well as bytes",
       {{100, 0}, {}, false},
       [](auto& e) {
         e.AddDone({25, 0});
       },
       seconds(10),
       seconds(30)},
      {"nothing done yet: no figure", hundred, [](auto&) {}, seconds(10), milliseconds(0)},
      {"too early: no figure", hundred, [](auto& e) { e.AddDone(Bytes(50'000'000)); }, seconds(1),
       milliseconds(0)},
      {"too little done: no figure", hundred, [](auto& e) { e.AddDone(Bytes(1'000'000)); },
       seconds(10), milliseconds(0)},
      {"a little done, but for long: a figure", hundred,
       [](auto& e) { e.AddDone(Bytes(1'000'000)); }, seconds(40), seconds(3960)},
      {"work of unknown size follows: no figure",
       {Bytes(100'000'000), {}, true},
       [](auto& e) { e.AddDone(Bytes(50'000'000)); },
       seconds(10),
       milliseconds(0)},
      {"everything done: no figure", hundred, [](auto& e) { e.AddDone(Bytes(100'000'000)); },
       seconds(10), milliseconds(0)},
      {"more planned on the way", hundred,
       [](auto& e) {
         e.AddDone(Bytes(50'000'000));
         e.AddPlanned({Bytes(50'000'000), {}, false});
       },
       seconds(10), seconds(20)},
      // Possible work nothing is known of yet: counted in full while small ...
      {"small undecided possible work counts in full",
       {Bytes(100'000'000), Bytes(10'000'000)},
       [](auto& e) { e.AddDone(Bytes(50'000'000)); },
       seconds(10),
       seconds(12)},
      // ... and while large, no figure: it may be read or not.
      {"large undecided possible work: no figure",
       {Bytes(100'000'000), Bytes(900'000'000)},
       [](auto& e) { e.AddDone(Bytes(50'000'000)); },
       seconds(10),
       milliseconds(0)},
      // Once enough of it was decided, its share that was read is expected of
      // the rest: 100 of 400 decided bytes were read, so 1/4 of the 500 left.
      {"decided possible work teaches its share",
       {Bytes(100'000'000), Bytes(900'000'000)},
       [](auto& e) {
         e.AddDone(Bytes(100'000'000));
         e.AddDone(Bytes(100'000'000), true);
         e.DropPossible(Bytes(300'000'000));
       },
       seconds(20),
       milliseconds(12'500)},
  };
  for (const auto& c : cases) {
    TRemainingTimeEstimator e;
    const TClock::time_point start{};
    e.BeginStage(start, c.plan);
    c.work(e);
    EXPECT_EQ(e.Remaining(start + c.at), c.expected) << c.what;
  }
}

TEST(RemainingTime, ANewStageMeasuresItsOwnPace) {
  TRemainingTimeEstimator e;
  const TClock::time_point start{};
  // A slow first stage must not make the second look slow.
  e.BeginStage(start, {Bytes(1000), {}, false});
  e.AddDone(Bytes(500));
  EXPECT_EQ(e.Remaining(start + seconds(100)), seconds(100));
  e.BeginStage(start + seconds(100), {Bytes(1'000'000), {}, false});
  e.AddDone(Bytes(500'000));
  EXPECT_EQ(e.Remaining(start + seconds(104)), seconds(4));
  // Without further reports the pace falls as time passes, and the figure grows.
  EXPECT_EQ(e.Remaining(start + seconds(108)), seconds(8));
  e.Reset();
  EXPECT_EQ(e.Remaining(start + seconds(108)), milliseconds(0));
}

TEST(RemainingTime, RulesSayWhenAFigureIsTrusted) {
  TRemainingTimeEstimator e;
  TEstimateRules rules;
  rules.min_elapsed = milliseconds(0);
  rules.min_fraction = 0.5;
  e.SetRules(rules);
  const TClock::time_point start{};
  e.BeginStage(start, {Bytes(100), {}, false});
  e.AddDone(Bytes(40));
  EXPECT_EQ(e.Remaining(start + milliseconds(400)), milliseconds(0));
  e.AddDone(Bytes(10));
  EXPECT_EQ(e.Remaining(start + milliseconds(400)), milliseconds(400));
  // Rules outlive a reset and a new stage.
  e.Reset();
  e.BeginStage(start, {Bytes(100), {}, false});
  e.AddDone(Bytes(50));
  EXPECT_EQ(e.Remaining(start + milliseconds(100)), milliseconds(100));
}

}  // namespace
}  // namespace nrv
