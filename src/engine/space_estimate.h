#pragma once
// What an action on the checked members would give back, told before it runs.
#include <cstdint>
#include <string>

namespace nrv {

struct TSpaceEstimate {
  // The bytes the file system would get back, by its own block usage: the
  // blocks of a file only when every name of it goes, and for shared data only
  // the blocks not shared already.
  int64_t bytes = 0;
  // Members the action would change.
  int32_t files = 0;
  // Members that already hold their data together with the kept copy (a hard
  // link of it, or all their blocks shared with it): done without a change.
  int32_t already_linked = 0;
  // Members the action cannot take (another file system, no support there, no
  // kept copy); `reason` names the first such reason.
  int32_t not_possible = 0;
  std::string reason;
};

}  // namespace nrv
