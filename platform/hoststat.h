#pragma once
// The stat call every part of the file services makes: one statx that never follows a
// link nor mounts anything, reduced to what the DOS view needs. Shared by the walk's
// own calls and the threads that read directories ahead of it, so both see an entry
// exactly alike.

#include "platform/dostypes.h"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#ifndef STATX_ATTR_MOUNT_ROOT
#define STATX_ATTR_MOUNT_ROOT 0x00002000
#endif

namespace zv
{

// The parts of an lstat the DOS view needs.
struct HostStat {
    std::uint32_t mode = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t allocated = 0; // bytes of disk space taken: the allocated 512-byte blocks
    std::int64_t mtimeNs = 0;
    std::int64_t btimeNs = 0; // 0 where the file system keeps no birth time
    std::uint32_t links = 1;
    std::uint32_t owner = 0; // the user who owns it
    bool mountRoot = false;
    struct timespec changed = {}; // the change and modification stamps as fstat gives them
    struct timespec modified = {};
};

// Nanoseconds since the epoch; stamps beyond what 64 bits reach (year 2262) saturate.
inline std::int64_t stampNs(const struct statx_timestamp &t)
{
    std::int64_t ns = 0;
    if (__builtin_mul_overflow(std::int64_t(t.tv_sec), std::int64_t(1000000000), &ns)
        || __builtin_add_overflow(ns, std::int64_t(t.tv_nsec), &ns))
        ns = t.tv_sec < 0 ? INT64_MIN : INT64_MAX;
    return ns;
}

inline bool sameStamp(const struct timespec &a, const struct timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

inline std::int64_t nanoseconds(const struct timespec &t)
{
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// How long after a directory's last change its listing must have been taken for the
// change stamps to prove it still current: many ticks of the coarse clock the stamps
// come from.
constexpr std::int64_t listingSettledNs = 100 * 1000 * 1000;

inline bool statAt(int dirFd, const char *name, int flags, HostStat &out)
{
    struct statx sx;
    if (::statx(dirFd, name, flags | AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_SYNC_AS_STAT,
            STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_UID | STATX_INO | STATX_SIZE | STATX_BLOCKS | STATX_MTIME
                | STATX_CTIME | STATX_BTIME,
            &sx)
        != 0)
        return false;
    out.mode = sx.stx_mode;
    out.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    out.inode = sx.stx_ino;
    out.size = std::int64_t(sx.stx_size);
    out.allocated = (sx.stx_mask & STATX_BLOCKS) ? std::int64_t(sx.stx_blocks) * 512 : 0;
    // Saturated stamps pack as "no valid stamp" anyway.
    out.mtimeNs = stampNs(sx.stx_mtime);
    out.changed = {sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec};
    out.modified = {sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec};
    out.btimeNs = (sx.stx_mask & STATX_BTIME) ? stampNs(sx.stx_btime) : 0;
    if (out.btimeNs == 0 && (sx.stx_mask & STATX_BTIME))
        out.btimeNs = 1; // born at the epoch itself: still a known birth time
    out.links = (sx.stx_mask & STATX_NLINK) ? sx.stx_nlink : 1;
    out.owner = sx.stx_uid;
    out.mountRoot = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    return true;
}

inline FileIdentity identityOf(const HostStat &st)
{
    return FileIdentity {st.device, st.inode, st.size, st.mtimeNs, st.btimeNs};
}

} // namespace zv
