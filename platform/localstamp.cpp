#include "platform/localstamp.h"

#include "platform/dostypes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <ctime>
#include <limits>

namespace zv
{

namespace
{

// The civil date of a count of days since 1970-01-01 (proleptic Gregorian calendar).
void civilFromDays(std::int64_t days, int &year, int &month, int &day)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    day = int(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = int(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = int(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

// The days of local time looked up so far, each in one word: the day (32 bits), the
// offset in seconds plus 2^23 (24 bits), whether it holds all day, and whether it is
// known at all.
std::array<std::atomic<std::uint64_t>, 4096> zoneDays {};

// Local time of a stamp the way localtime_r gives it, with the zone looked up once per
// day of stamps: the offset from UTC changes a few times a year at most, so a day whose
// first and last second have the same offset has it throughout. Days of a change ask
// the C library for every stamp. The days looked up are shared by every thread (the
// threads reading ahead make most stamps), since the C library looks up zones under a
// lock of its own.
bool localTime(std::time_t t, struct tm &out)
{
    struct DayOffset {
        long offset = 0;
        bool uniform = false;
    };
    constexpr std::uint64_t knownBit = 1, uniformBit = 2;
    const std::int64_t day = (std::int64_t(t) >= 0 ? std::int64_t(t) : std::int64_t(t) - 86399) / 86400;
    std::atomic<std::uint64_t> &slot = zoneDays[std::size_t(day) & (zoneDays.size() - 1)];
    const std::uint64_t word = slot.load(std::memory_order_relaxed);
    DayOffset known;
    if ((word & knownBit) && std::int32_t(word >> 32) == day) {
        known.uniform = word & uniformBit;
        known.offset = long(std::int64_t((word >> 8) & 0xFFFFFF) - (std::int64_t(1) << 23));
    } else {
        struct tm first, last;
        const std::time_t start = std::time_t(day * 86400), end = start + 86399;
        known.uniform = ::localtime_r(&start, &first) && ::localtime_r(&end, &last) && first.tm_gmtoff == last.tm_gmtoff
            && first.tm_isdst == last.tm_isdst;
        known.offset = known.uniform ? first.tm_gmtoff : 0;
        // A zone that counts leap seconds is not plain arithmetic: the library answers.
        const std::int64_t local = std::int64_t(start) + known.offset;
        const std::int64_t second = local - (local >= 0 ? local : local - 86399) / 86400 * 86400;
        known.uniform = known.uniform && first.tm_hour == int(second / 3600) && first.tm_min == int(second / 60 % 60)
            && first.tm_sec == int(second % 60);
        // Days that fit the word are kept; any other is asked for again next time.
        const std::int64_t biased = std::int64_t(known.offset) + (std::int64_t(1) << 23);
        if (day >= std::numeric_limits<std::int32_t>::min() && day <= std::numeric_limits<std::int32_t>::max()
            && biased >= 0 && biased < (std::int64_t(1) << 24))
            slot.store((std::uint64_t(std::uint32_t(std::int32_t(day))) << 32) | (std::uint64_t(biased) << 8)
                    | (known.uniform ? uniformBit : 0) | knownBit,
                std::memory_order_relaxed);
    }
    if (!known.uniform)
        return ::localtime_r(&t, &out) != nullptr;
    const std::int64_t local = std::int64_t(t) + known.offset;
    const std::int64_t localDay = (local >= 0 ? local : local - 86399) / 86400;
    const std::int64_t second = local - localDay * 86400;
    int year, month, dayOfMonth;
    civilFromDays(localDay, year, month, dayOfMonth);
    out = {};
    out.tm_year = year - 1900;
    out.tm_mon = month - 1;
    out.tm_mday = dayOfMonth;
    out.tm_hour = int(second / 3600);
    out.tm_min = int(second / 60 % 60);
    out.tm_sec = int(second % 60);
    return true;
}

} // namespace

void forgetLocalZone()
{
    for (std::atomic<std::uint64_t> &slot : zoneDays)
        slot.store(0, std::memory_order_relaxed);
}

std::uint32_t packDosTimeNs(std::int64_t mtimeNs)
{
    std::int64_t seconds = mtimeNs / 1000000000;
    if (mtimeNs % 1000000000 < 0)
        --seconds;
    return packDosTime(seconds);
}

std::uint32_t packDosTime(std::int64_t seconds)
{
    // 1980-01-01 and 2108-01-01 in UTC, with two days of room for any local offset.
    constexpr std::int64_t earliest = 315532800 - 2 * 86400;
    constexpr std::int64_t latest = 4354819200 + 2 * 86400;
    if (seconds < earliest || seconds > latest)
        return 0;
    const std::time_t t = std::time_t(seconds);
    struct tm tm;
    if (!localTime(t, tm))
        return 0;
    const int year = tm.tm_year + 1900;
    if (year < 1980 || year > 2107)
        return 0;
    return packDosStamp(year, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, std::min(tm.tm_sec, 59));
}

} // namespace zv
