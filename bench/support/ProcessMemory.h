#pragma once

#include <QtGlobal>

namespace zw::bench {

// A process's memory as Linux reports it in /proc/<pid>/status, for this process when pid
// is 0: a field such as "VmRSS:" (resident now), "VmHWM:" (resident at its peak) or
// "VmSize:" (address space), in bytes; -1 when it cannot be read.
long long statusBytes(const char *field, qint64 pid = 0);

// Sets the process's peak resident size to the present (Linux 4.0 and later).
void resetResidentPeak(qint64 pid = 0);

} // namespace zw::bench
