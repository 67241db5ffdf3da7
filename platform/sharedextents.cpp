// What deleting a file gives back where its file system shares extents between files
// (reflinked copies, snapshots): the extents marked shared stay for the other files.

#include "platform/fileservices.h"

#include "platform/dirhandle.h"
#include "platform/entryattributes.h"
#include "platform/fd.h"
#include "platform/hoststat.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace zv
{

namespace
{

// The bytes of the first `size` bytes of the open file that lie in extents marked
// shared; empty where the file system maps no extents or the map fails.
std::optional<std::int64_t> sharedBytesOf(int fd, std::int64_t size)
{
    constexpr std::size_t batch = 64; // extents asked for at once
    // The map's header and its extents, in one buffer as the call takes them.
    alignas(struct fiemap) unsigned char buffer[sizeof(struct fiemap) + batch * sizeof(struct fiemap_extent)];
    auto *map = reinterpret_cast<struct fiemap *>(buffer);
    std::int64_t shared = 0;
    std::uint64_t start = 0;
    // Every round maps extents past the last one, so a file of n extents takes about
    // n / batch rounds; the bound only guards against a map that does not move on.
    for (int round = 0; round < (1 << 20) && start < std::uint64_t(size); ++round) {
        std::memset(buffer, 0, sizeof buffer);
        map->fm_start = start;
        map->fm_length = FIEMAP_MAX_OFFSET - start;
        map->fm_extent_count = batch;
        if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0)
            return std::nullopt;
        const std::uint32_t mapped = std::min<std::uint32_t>(map->fm_mapped_extents, batch);
        if (mapped == 0)
            break; // nothing but holes from here on
        bool last = false;
        std::uint64_t next = start;
        for (std::uint32_t i = 0; i < mapped; ++i) {
            const struct fiemap_extent &extent = map->fm_extents[i];
            const std::uint64_t begin = std::max<std::uint64_t>(extent.fe_logical, start);
            const std::uint64_t end = std::min<std::uint64_t>(extent.fe_logical + extent.fe_length, size);
            // Data kept inline in the metadata, delayed or unknown extents belong to this
            // file alone unless marked shared.
            if ((extent.fe_flags & FIEMAP_EXTENT_SHARED) && end > begin)
                shared += std::int64_t(end - begin);
            next = std::max<std::uint64_t>(next, extent.fe_logical + extent.fe_length);
            last = last || (extent.fe_flags & FIEMAP_EXTENT_LAST);
        }
        if (last || next <= start)
            break;
        start = next;
    }
    return std::min(shared, size);
}

// Whether the file system of the open directory can share extents between files
// (reflinks, snapshots). Elsewhere no extent is shared, and no file needs opening to
// tell.
bool mayShareExtents(int dirFd)
{
    struct statfs fs {
    };
    if (::fstatfs(dirFd, &fs) != 0)
        return true; // not known: the map tells
    switch (static_cast<unsigned long>(fs.f_type)) {
    case BTRFS_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case 0x7461636fUL: // OCFS2
    case 0xca451a4eUL: // bcachefs
        return true;
    default:
        return false;
    }
}

} // namespace

std::int64_t FileServices::unsharedBytesOfHost(const QByteArray &hostPath, const FileIdentity &expected)
{
    const std::int64_t whole = std::max<std::int64_t>(expected.size, 0);
    const int lastError = m_lastError; // a question asked aside: the last operation's reason stays
    QByteArray leaf;
    const auto dir = openParentOfHost(hostPath, leaf);
    m_lastError = lastError;
    if (!dir || !isValidName(leaf) || isDots(leaf))
        return whole;
    HandleUse use(*dir);
    if (!use || !mayShareExtents(use.fd()))
        return whole;
    // Stated before it is opened, so that opening never reaches a device or a pipe.
    HostStat st;
    if (!statAt(use.fd(), leaf.constData(), 0, st) || !S_ISREG(st.mode) || !isSameFile(expected, identityOf(st)))
        return whole;
    const Fd file(::openat(use.fd(), leaf.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file || !statAt(file.get(), "", AT_EMPTY_PATH, st) || !S_ISREG(st.mode)
        || !isSameFile(expected, identityOf(st)))
        return whole;
    const std::optional<std::int64_t> shared = sharedBytesOf(file.get(), whole);
    return shared ? whole - *shared : whole;
}

} // namespace zv
