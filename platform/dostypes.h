#pragma once
// The DOS-shaped vocabulary that the file services hand out: attribute bits,
// packed stamps, an entry's identity and its place on a drive.

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <cstdint>
#include <stdexcept>

namespace zv
{

// Attribute bits of a directory entry.
inline constexpr std::uint8_t faReadOnly = 0x01;
inline constexpr std::uint8_t faHidden = 0x02;
inline constexpr std::uint8_t faSysFile = 0x04;
inline constexpr std::uint8_t faVolumeID = 0x08;
inline constexpr std::uint8_t faDirectory = 0x10;
inline constexpr std::uint8_t faArchive = 0x20;
inline constexpr std::uint8_t faAnyFile = 0x3F;

// Attribute masks of the walks: sub-directories and plain entries only, and every entry.
inline constexpr std::uint8_t maskDirectories = 16;
inline constexpr std::uint8_t maskAnyEntry = 63;

// The fields of a packed DOS stamp: the date in the high 16 bits (years since 1980 in 7,
// the month in 4, the day in 5), the time in the low 16 (hours in 5, minutes in 6, and
// seconds in 5, counted in 2-second steps).
constexpr unsigned stampYear(std::uint32_t stamp)
{
    return 1980 + (stamp >> 25);
}
constexpr unsigned stampMonth(std::uint32_t stamp)
{
    return (stamp >> 21) & 0x0F;
}
constexpr unsigned stampDay(std::uint32_t stamp)
{
    return (stamp >> 16) & 0x1F;
}
constexpr unsigned stampHours(std::uint32_t stamp)
{
    return (stamp >> 11) & 0x1F;
}
constexpr unsigned stampMinutes(std::uint32_t stamp)
{
    return (stamp >> 5) & 0x3F;
}
constexpr unsigned stampSeconds(std::uint32_t stamp)
{
    return (stamp & 0x1F) * 2;
}

// Packs a date and time into a DOS stamp. Each part is cut to the width of its field, so
// a part out of range cannot spill into its neighbour; seconds go in 2-second steps.
constexpr std::uint32_t packDosStamp(int year, int month, int day, int hours, int minutes, int seconds)
{
    const auto field = [](int value, std::uint32_t bits) { return std::uint32_t(value) & ((1u << bits) - 1); };
    const std::uint32_t date = field(year - 1980, 7) << 9 | field(month, 4) << 5 | field(day, 5);
    const std::uint32_t time = field(hours, 5) << 11 | field(minutes, 6) << 5 | field(seconds / 2, 5);
    return date << 16 | time;
}

// What a later deletion checks to be sure an entry is still the one that was listed.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0; // modification time, nanoseconds since the epoch
    // Birth time, nanoseconds since the epoch; 0 where the file system keeps none. File
    // systems hand a deleted entry's inode number to the next one made, so device and
    // inode alone do not tell a directory from the one made in its place.
    std::int64_t btimeNs = 0;

    bool operator==(const FileIdentity &) const = default;
};

// Whether a directory seen now is the one that was listed. Its size and stamp change
// whenever its contents do, so it is told by device, inode and, where both sides know
// it, birth time.
inline bool isSameDirectory(const FileIdentity &listed, const FileIdentity &now)
{
    return listed.device == now.device && listed.inode == now.inode
        && (listed.btimeNs == 0 || now.btimeNs == 0 || listed.btimeNs == now.btimeNs);
}

// Whether a file seen now is the one that was listed: the same device, inode, size and
// modification time, and the same birth time where both sides know one.
inline bool isSameFile(const FileIdentity &listed, const FileIdentity &now)
{
    return listed.device == now.device && listed.inode == now.inode && listed.size == now.size
        && listed.mtimeNs == now.mtimeNs && (listed.btimeNs == 0 || now.btimeNs == 0 || listed.btimeNs == now.btimeNs);
}

// A place on a drive of the drive table: the letter and the exact name bytes of each
// directory below its root. Names may hold any byte but '/' and NUL, so a backslash
// inside a name stays part of that name.
struct DosPath {
    char drive = 'C';
    QByteArrayList names;

    // "C:\" for a root, else "C:\DIR\SUB" (names shown with invalid UTF-8 replaced).
    QString text() const;
    bool isRoot() const { return names.isEmpty(); }
    DosPath parent() const;
    DosPath child(const QByteArray &name) const;
    bool operator==(const DosPath &) const = default;
};

// Shows a host name to the user: UTF-8, with invalid sequences replaced.
QString displayName(const QByteArray &hostName);

// The conversion-error kind of failure (a text that is not what it should be).
class EConvertError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace zv
