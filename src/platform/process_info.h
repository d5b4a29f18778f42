#pragma once
#include <sys/types.h>

#include <cstdint>

namespace nrv::platform {

// When the process `pid` started, in clock ticks after the boot (field 22 of
// /proc/PID/stat); 0 when there is no such process. With its pid it names one
// process: a pid used again later belongs to a process with another start.
uint64_t ProcessStartTime(pid_t pid);

}  // namespace nrv::platform
