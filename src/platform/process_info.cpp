#include "platform/process_info.h"

#include <fstream>
#include <sstream>
#include <string>

namespace nrv::platform {

uint64_t ProcessStartTime(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!in || !std::getline(in, line)) return 0;
  // The command name (field 2) may hold spaces and parentheses: the fields
  // after it start behind its last ")".
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(line.substr(close + 1));
  std::string field;
  // Fields 3 to 21, then the start time.
  for (int i = 3; i <= 21; ++i) {
    if (!(rest >> field)) return 0;
  }
  uint64_t start = 0;
  return rest >> start ? start : 0;
}

}  // namespace nrv::platform
