// Snapshots of the disk for the deletion rounds, read with statx, readlink and readdir,
// and the comparisons between two of them.

#include "shell/tests/deletionrounds/disksnapshot.h"

#include <QByteArrayList>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#ifndef STATX_ATTR_MOUNT_ROOT
// Lets the code build with headers that lack the flag; statEntry asks at run time whether it is
// reported.
#define STATX_ATTR_MOUNT_ROOT 0x00002000
#endif

namespace zv::test::rounds
{

namespace
{

// One number that compares directly: 2 s and 5 ns give 2000000005.
qint64 nanoseconds(const struct statx_timestamp &t)
{
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The mask drops the permission bits, so mode 0100644 leaves S_IFREG and gives 'f'.
char kindOf(quint32 mode)
{
    switch (mode & S_IFMT) {
    case S_IFDIR:
        return 'd';
    case S_IFREG:
        return 'f';
    case S_IFLNK:
        return 'l';
    case S_IFIFO:
        return 'p';
    case S_IFSOCK:
        return 's';
    case S_IFCHR:
        return 'c';
    case S_IFBLK:
        return 'b';
    default:
        return '?';
    }
}

// A directory that cannot be opened gives an empty list, just as an empty one does.
QByteArrayList namesIn(const QByteArray &dir)
{
    QByteArrayList names;
    if (DIR *d = ::opendir(dir.constData())) {
        while (const dirent *e = ::readdir(d)) {
            const QByteArray name(e->d_name);
            if (name != "." && name != "..")
                names << name;
        }
        ::closedir(d);
    }
    // readdir promises no order; sorting makes each walk visit the names alike.
    std::sort(names.begin(), names.end());
    return names;
}

// Adds the entry itself, then recurses. A name that vanished since its directory was listed is
// skipped.
void addTree(Snapshot &snapshot, const QByteArray &path)
{
    Entry e;
    if (!statEntry(path, e))
        return;
    if (e.kind == 'f' && !e.mount)
        e.data = readBytes(path);
    else if (e.kind == 'l') {
        char target[4096];
        // readlink writes no terminating zero, so the length comes from n; a failure leaves the
        // target empty.
        const ssize_t n = ::readlink(path.constData(), target, sizeof target);
        e.data = QByteArray(target, n > 0 ? int(n) : 0);
    }
    // Decided before e is moved into the map.
    const bool descend = e.kind == 'd' && !e.mount;
    snapshot[path] = std::move(e);
    if (descend) {
        for (const QByteArray &name : namesIn(path))
            addTree(snapshot, path + '/' + name);
    }
}

} // namespace

Snapshot snapshotOf(const QByteArray &root)
{
    Snapshot s;
    addTree(s, root);
    return s;
}

// On failure `e` keeps what it held, since it is filled only after statx succeeded.
bool statEntry(const QByteArray &path, Entry &e)
{
    struct statx sx;
    if (::statx(AT_FDCWD, path.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_SYNC_AS_STAT,
            STATX_BASIC_STATS | STATX_BTIME, &sx)
        != 0)
        return false;
    e.kind = kindOf(sx.stx_mode);
    // The mask says whether the attribute is supported at all; without support the entry counts as
    // no mount.
    e.mount = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    e.dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    e.ino = sx.stx_ino;
    e.mode = sx.stx_mode;
    e.nlink = sx.stx_nlink;
    e.size = qint64(sx.stx_size);
    e.mtimeNs = nanoseconds(sx.stx_mtime);
    e.ctimeNs = nanoseconds(sx.stx_ctime);
    e.btimeNs = (sx.stx_mask & STATX_BTIME) ? nanoseconds(sx.stx_btime) : 0;
    return true;
}

QByteArray readBytes(const QByteArray &path)
{
    QByteArray out;
    // O_NONBLOCK keeps a FIFO without a writer from blocking the open, and O_NOFOLLOW makes a link
    // fail instead of reading its target.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return "(unreadable)";
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        out.append(buffer, n);
    }
    ::close(fd);
    return out;
}

QByteArray parentOf(const QByteArray &path)
{
    return path.left(path.lastIndexOf('/'));
}

// Without a slash lastIndexOf gives -1, so the whole path is returned.
QByteArray baseName(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// The slash test keeps "/a/bc" from counting as below "/a/b"; the size test comes first so that
// at() stays in range. `dir` must not end with a slash.
bool isBelow(const QByteArray &path, const QByteArray &dir)
{
    return path.size() > dir.size() && path.startsWith(dir) && path.at(dir.size()) == '/';
}

bool atOrBelow(const QByteArray &path, const QByteArray &dir)
{
    return path == dir || isBelow(path, dir);
}

// Bits add up: a regular file ".x" with mode 0444 gives 1 + 2 = 3. Only the owner's write bit
// decides read-only, and links and directories never get it.
std::uint8_t attributesOf(const QByteArray &path, const Entry &e)
{
    std::uint8_t attr = 0;
    if (e.kind != 'l' && e.kind != 'd' && !(e.mode & S_IWUSR))
        attr |= readOnlyBit;
    if (baseName(path).startsWith('.'))
        attr |= hiddenBit;
    if (e.kind == 'p' || e.kind == 's' || e.kind == 'c' || e.kind == 'b')
        attr |= systemBit;
    return attr;
}

// Expects a single bit; other values fall through to "system".
const char *attributeName(std::uint8_t bit)
{
    return bit == readOnlyBit ? "read-only" : bit == hiddenBit ? "hidden" : "system";
}

bool sameObject(const Entry &a, const Entry &b)
{
    return a.kind == b.kind && a.dev == b.dev && a.ino == b.ino;
}

// Inode numbers can be reused, hence the birth time. Where none is kept both are 0 and match.
bool sameIdentity(const Entry &a, const Entry &b)
{
    if (!sameObject(a, b) || a.btimeNs != b.btimeNs)
        return false;
    // A directory's size and modification time change as entries in it come and go, so they are
    // left out.
    return a.kind == 'd' || (a.size == b.size && a.mtimeNs == b.mtimeNs);
}

// The entry is copied, so the result outlives the snapshot.
std::optional<FileState> stateAt(const Snapshot &s, const QByteArray &path)
{
    const auto it = s.find(path);
    if (it == s.end())
        return std::nullopt;
    return FileState {it->second, attributesOf(path, it->second)};
}

// Two absent files are equal, one absent is not. Mode counts only through the attributes: 0644 to
// 0600 is no change, 0644 to 0444 is.
bool sameState(const std::optional<FileState> &a, const std::optional<FileState> &b)
{
    if (!a || !b)
        return !a && !b;
    return sameIdentity(a->entry, b->entry) && a->attr == b->attr;
}

// Drops the file type but keeps setuid, setgid and sticky: 0100644 gives "0644".
QString modeText(quint32 mode)
{
    return QString::number(mode & 07777, 8).rightJustified(4, u'0');
}

} // namespace zv::test::rounds
