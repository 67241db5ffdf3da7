#pragma once
// A directory's listing as the kernel hands it out (getdents64 records): reading it whole,
// and going through its records. The walk's find and the threads that read ahead of it
// both read listings here, so that what is read ahead is exactly what the walk would
// have read.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <sys/types.h>
#include <vector>

namespace zv
{

// One record of a listing: its type (DT_DIR, DT_REG, ..., DT_UNKNOWN) and its name, which
// points into the listing.
struct DirRecord {
    unsigned char type = DT_UNKNOWN;
    const char *name = nullptr;
    std::size_t length = 0;
};

// Reads the record at `pos` of the listing `records` (`size` bytes) and moves `pos` past
// it. False at the end, and at a record cut short (one whose length runs past the end, or
// leaves no room for a name): the listing ends there for every reader.
inline bool nextRecord(const char *records, std::size_t size, std::size_t &pos, DirRecord &out)
{
    constexpr std::size_t nameOffset = offsetof(struct dirent64, d_name);
    if (pos + nameOffset >= size)
        return false;
    const char *record = records + pos;
    unsigned short length;
    std::memcpy(&length, record + offsetof(struct dirent64, d_reclen), sizeof length);
    if (length <= nameOffset || pos + length > size)
        return false;
    pos += length;
    out.type = static_cast<unsigned char>(record[offsetof(struct dirent64, d_type)]);
    out.name = record + nameOffset;
    out.length = ::strnlen(out.name, length - nameOffset);
    return true;
}

// Every record of a listing in order, with its index among them: visit(index, record).
template <typename Visit>
void forEachRecord(const std::vector<char> &records, Visit visit)
{
    std::size_t pos = 0;
    DirRecord record;
    for (std::uint32_t index = 0; nextRecord(records.data(), records.size(), pos, record); ++index)
        visit(index, record);
}

// The records of a listing up to its end or to one cut short, the dot entries among them.
inline std::uint32_t recordCount(const std::vector<char> &records)
{
    std::uint32_t count = 0;
    forEachRecord(records, [&](std::uint32_t, const DirRecord &) { ++count; });
    return count;
}

// The entries "." and "..", and a record without a name: none of them is an entry of the
// directory to report.
inline bool isDotName(const char *name, std::size_t length)
{
    return length == 0 || (name[0] == '.' && (length == 1 || (length == 2 && name[1] == '.')));
}

// Reads the listing of the directory open at `fd`, from where its offset stands to its
// end, into `records` from `used` on (`used` grows with it); the buffer doubles whenever
// less than 16 KiB of it is free. Stops, returning false, as soon as `keepGoing(used)`
// says no. A read failing halfway ends the listing there: what was read is listed.
template <typename KeepGoing>
bool readRecords(int fd, std::vector<char> &records, std::size_t &used, KeepGoing keepGoing)
{
    constexpr std::size_t leastFree = 16384;
    if (records.size() < 2 * leastFree)
        records.resize(2 * leastFree);
    for (;;) {
        if (records.size() - used < leastFree)
            records.resize(records.size() * 2);
        const ssize_t n = ::getdents64(fd, records.data() + used, records.size() - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return true;
        used += std::size_t(n);
        if (!keepGoing(used))
            return false;
    }
}

} // namespace zv
