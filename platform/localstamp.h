#pragma once
// Host modification times as DOS stamps of local time. The zone is looked up once per
// day of stamps and kept for the whole process, shared by every thread: the walk and the
// threads reading ahead of it pack most stamps, and the C library looks zones up under a
// lock of its own.

#include <cstdint>

namespace zv
{

// Packs a host modification time (seconds since the epoch) into the DOS date and time
// of local time, 2-second steps; a time outside 1980-2107 packs as 0.
std::uint32_t packDosTime(std::int64_t seconds);
// The packed local stamp of a modification time in nanoseconds, in whole seconds
// rounded down (also before 1970).
std::uint32_t packDosTimeNs(std::int64_t mtimeNs);
// The days of local time looked up so far are kept for the whole process; after the
// process changes its time zone (TZ and tzset), this starts them afresh. Not while a
// walk runs.
void forgetLocalZone();

} // namespace zv
