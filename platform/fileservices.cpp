// The DOS view of the host file system. Everything goes through directory handles: the
// current directory of each drive is a chain of handles from the drive's root, a find
// lists the directory behind one of them, and every change, stat, delete and remove is
// relative to a handle with links never followed. A pool keeps the open descriptors
// within a budget at any depth; a handle whose descriptor was given back reopens it
// from its parent by name, only as the very same directory.

#include "platform/fileservices.h"

#include "platform/filecontent.h"
#include "platform/trash.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/dirrecords.h"
#include "platform/fd.h"
#include "platform/hoststat.h"
#include "platform/readahead.h"

namespace zv
{

namespace
{

std::uint8_t kindOfMode(std::uint32_t mode)
{
    if (S_ISDIR(mode))
        return faDirectory;
    if (S_ISREG(mode))
        return faArchive;
    if (S_ISLNK(mode))
        return 0; // a link is a plain file entry of its own
    return faSysFile; // FIFO, socket, device node
}

std::uint8_t kindOfType(unsigned char type)
{
    switch (type) {
    case DT_DIR:
        return faDirectory;
    case DT_REG:
        return faArchive;
    case DT_LNK:
        return 0;
    default:
        return faSysFile;
    }
}

bool isReadOnly(std::uint32_t mode)
{
    return !S_ISLNK(mode) && !(mode & S_IWUSR);
}

bool isDots(const QByteArray &name)
{
    return !name.isEmpty() && isDotName(name.constData(), std::size_t(name.size()));
}

// The attributes of an entry of this name and mode.
std::uint8_t attributesOf(const QByteArray &name, std::uint32_t mode)
{
    std::uint8_t attr = kindOfMode(mode);
    if (name.startsWith('.') && !isDots(name))
        attr |= faHidden;
    if (isReadOnly(mode))
        attr |= faReadOnly;
    return attr;
}

// A single name of a directory: no separator, no NUL (which would cut it short).
bool isValidName(const QByteArray &name)
{
    return !name.isEmpty() && !name.contains('/') && !name.contains('\0');
}

// How many directory descriptors the file services keep open at once: at most 1024, and
// at most a quarter of the open-files limit in force now, leaving the rest to the
// program and its libraries.
std::size_t openHandleBudget()
{
    struct rlimit rl;
    if (::getrlimit(RLIMIT_NOFILE, &rl) != 0)
        return std::size_t(256);
    if (rl.rlim_cur == RLIM_INFINITY)
        return std::size_t(1024);
    return std::clamp<std::size_t>(std::size_t(rl.rlim_cur / 4), 1, 1024);
}

// One thread a processor the program may run on, at most 16; ZORVANE_WALK_THREADS
// instead when it holds a number (1 to 16; larger ones count as 16).
unsigned defaultWalkThreads()
{
    bool ok = false;
    const int asked = qEnvironmentVariableIntValue("ZORVANE_WALK_THREADS", &ok);
    if (ok && asked >= 1)
        return unsigned(std::min(asked, 16));
    return std::min(usableProcessors(), 16u);
}

QByteArray trimmedRoot(QByteArray root)
{
    while (root.size() > 1 && root.endsWith('/'))
        root.chop(1);
    return root;
}

// Where a DOS text points: a drive, and names from its root or from its current
// directory ("." and ".." still in them).
struct DosTarget {
    char drive = 'C';
    bool absolute = false;
    QByteArrayList parts;
};

char upperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

DosTarget parseDosText(const QString &text, char currentDrive)
{
    DosTarget target;
    target.drive = currentDrive;
    QString rest = text;
    if (rest.size() >= 2 && rest.at(1) == QLatin1Char(':') && rest.at(0).isLetter() && rest.at(0).unicode() < 128) {
        target.drive = upperAscii(char(rest.at(0).unicode()));
        rest = rest.mid(2);
    }
    target.absolute = rest.startsWith(QLatin1Char('\\'));
    for (const QString &part : rest.split(QLatin1Char('\\'), Qt::SkipEmptyParts))
        target.parts.append(part.toUtf8());
    return target;
}

std::size_t charLength(const char *s, std::size_t left)
{
    const auto c = static_cast<unsigned char>(s[0]);
    const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    if (n > left)
        return 1;
    for (std::size_t i = 1; i < n; ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            return 1; // a stray byte stands for one character
    }
    return n;
}

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool wildMatch(const char *p, std::size_t pn, const char *s, std::size_t sn)
{
    constexpr std::size_t none = std::size_t(-1);
    std::size_t pi = 0, si = 0, starP = none, starS = 0;
    while (si < sn) {
        if (pi < pn && p[pi] == '*') {
            starP = pi++;
            starS = si;
        } else if (pi < pn && p[pi] == '?') {
            ++pi;
            si += charLength(s + si, sn - si);
        } else if (pi < pn && lowerAscii(p[pi]) == lowerAscii(s[si])) {
            ++pi;
            ++si;
        } else if (starP != none) {
            // Let the last '*' take one more character and try again from there.
            pi = starP + 1;
            starS += charLength(s + starS, sn - starS);
            si = starS;
        } else {
            return false;
        }
    }
    while (pi < pn && p[pi] == '*')
        ++pi;
    return pi == pn;
}

} // namespace

// ---------------------------------------------------------------------------------
// Directory handles

// A directory of a walk, with what identifies it (device, inode and, where the file
// system keeps one, birth time) and how to reach it again: its parent handle and its
// exact name there, or for a drive's root the root's host path. It holds an open
// descriptor while the pool lets it; a descriptor given back is reopened from the
// parent by name when next needed, and only if the very same directory is found there.
class DirHandle
{
public:
    DirHandle(std::shared_ptr<HandlePool> pool,
        std::shared_ptr<DirHandle> parent,
        const QByteArray &name,
        int fd,
        const HostStat &st)
        : pool(std::move(pool))
        , parent(std::move(parent))
        , name(name)
        , device(st.device)
        , inode(st.inode)
        , btimeNs(st.btimeNs)
        , depth(this->parent ? this->parent->depth + 1 : 0)
        , fd(fd)
        , reopenedCtime(st.changed)
        , reopenedMtime(st.modified)
    {
    }
    ~DirHandle();
    DirHandle(const DirHandle &) = delete;
    DirHandle &operator=(const DirHandle &) = delete;

    // What tells this directory from any other: compared with isSameDirectory().
    FileIdentity identity() const { return FileIdentity {device, inode, 0, 0, btimeNs}; }

    const std::shared_ptr<HandlePool> pool;
    // Mutable only for the destructor's unlinking, as DirPlace's levels are.
    std::shared_ptr<DirHandle> parent; // none for a drive's root
    const QByteArray name; // in the parent; the host path for a drive's root
    const std::uint64_t device;
    const std::uint64_t inode;
    const std::int64_t btimeNs; // 0 where the file system keeps no birth time
    const std::size_t depth; // 0 for a drive's root

    int fd; // -1 while given back
    int pins = 0; // operations in progress that use the descriptor
    bool anchor = false; // kept open before the others (see HandlePool)
    DirHandle *newer = nullptr; // the pool's order of use, while open
    DirHandle *older = nullptr;

    using Listing = ListingPtr;
    Listing listing; // linux_dirent64 records, with their stats where read ahead
    bool listingReusable = false; // the stamps below prove the listing is still current while they hold
    struct timespec listedCtime = {};
    struct timespec listedMtime = {};
    bool atStart = true; // the read position is still at the first entry
    struct timespec reopenedCtime = {}; // the stamps when the descriptor was last opened
    struct timespec reopenedMtime = {};
    bool stampsFresh = true; // no listing taken since it was opened: the stamps above serve
    std::shared_ptr<ReadAheadNode> ahead; // its place on the walk's way ahead, if any
};

// Keeps the number of open directory descriptors within a budget, whatever the depth
// of a walk: past the budget, the least recently used handle that no operation is
// using gives its descriptor back. Handles at every stride-th depth are anchors, given
// back only after all others: reopening a handle opens every closed handle from the
// nearest open ancestor down, so with anchors going back up a chain far deeper than
// the budget reopens each level about once instead of from the root each time.
class HandlePool
{
public:
    explicit HandlePool(std::size_t budget) { setBudget(budget); }

    void setBudget(std::size_t budget)
    {
        m_budget = std::max<std::size_t>(budget, 1);
        m_stride = std::max<std::size_t>(m_budget / 8, 2);
        trim(nullptr);
    }

    // A descriptor just opened for `h`: h becomes the most recently used, and others
    // give theirs back if the budget is passed.
    void opened(DirHandle &h)
    {
        h.anchor = h.depth % m_stride == 0;
        link(h);
        ++m_open;
        trim(&h);
    }

    // Makes sure `h` has its descriptor, reopening it when it was given back; false,
    // with the reason in errno, when the very same directory cannot be reached again.
    bool ready(DirHandle &h)
    {
        if (h.fd < 0)
            return reopen(h);
        List &list = listOf(h);
        if (list.newest != &h) {
            unlink(h);
            link(h);
        }
        return true;
    }

    // Closes the descriptor of a handle that goes away.
    void release(DirHandle &h)
    {
        if (h.fd < 0)
            return;
        unlink(h);
        --m_open;
        ::close(h.fd);
        h.fd = -1;
    }

private:
    struct List {
        DirHandle *newest = nullptr;
        DirHandle *oldest = nullptr;
    };

    List &listOf(const DirHandle &h) { return h.anchor ? m_anchors : m_others; }

    void link(DirHandle &h)
    {
        List &list = listOf(h);
        h.older = list.newest;
        h.newer = nullptr;
        (list.newest ? list.newest->newer : list.oldest) = &h;
        list.newest = &h;
    }

    void unlink(DirHandle &h)
    {
        List &list = listOf(h);
        (h.newer ? h.newer->older : list.newest) = h.older;
        (h.older ? h.older->newer : list.oldest) = h.newer;
        h.newer = h.older = nullptr;
    }

    static DirHandle *oldestFree(const List &list, const DirHandle *keep)
    {
        DirHandle *h = list.oldest;
        while (h && (h->pins > 0 || h == keep))
            h = h->newer;
        return h;
    }

    void trim(const DirHandle *keep)
    {
        while (m_open > m_budget) {
            DirHandle *victim = oldestFree(m_others, keep);
            if (!victim)
                victim = oldestFree(m_anchors, keep);
            if (!victim)
                return; // every open handle is in use: the budget waits for them
            release(*victim);
        }
    }

    bool reopen(DirHandle &h);

    List m_others;
    List m_anchors;
    std::size_t m_open = 0;
    std::size_t m_budget = 1;
    std::size_t m_stride = 2;
};

DirHandle::~DirHandle()
{
    pool->release(*this);
    // Handles that nobody else holds go one after another, not by recursion: a chain
    // tens of thousands deep would otherwise take as many stack frames.
    std::shared_ptr<DirHandle> next = std::move(parent);
    while (next && next.use_count() == 1)
        next = std::move(next->parent);
}

namespace
{

// Holds a handle's descriptor for one operation: reopened first if it was given back,
// and not given back again before the operation ends.
class HandleUse
{
public:
    explicit HandleUse(DirHandle &h)
        : m_h(h)
        , m_reopened(h.fd < 0)
    {
        ++h.pins;
        m_ok = h.pool->ready(h);
    }
    ~HandleUse() { --m_h.pins; }
    HandleUse(const HandleUse &) = delete;
    HandleUse &operator=(const HandleUse &) = delete;

    explicit operator bool() const { return m_ok; }
    int fd() const { return m_h.fd; }
    // Whether the descriptor was reopened for this use: its stamps were just read.
    bool reopened() const { return m_reopened; }

private:
    DirHandle &m_h;
    const bool m_reopened;
    bool m_ok = false;
};

} // namespace

bool HandlePool::reopen(DirHandle &h)
{
    // The handles without a descriptor from h up to the nearest one that has one (or
    // up to the root), reopened from the top down, each from its parent by name.
    std::vector<DirHandle *> closed;
    for (DirHandle *p = &h; p && p->fd < 0; p = p->parent.get())
        closed.push_back(p);
    for (auto it = closed.rbegin(); it != closed.rend(); ++it) {
        DirHandle &c = **it;
        int fd;
        if (c.parent) {
            HandleUse up(*c.parent); // opened just before, or open all along
            if (!up)
                return false;
            fd = ::openat(up.fd(), c.name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        } else {
            fd = ::open(c.name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
        if (fd < 0) {
            // A link or a file at the name: something else stands there now.
            if (errno == ELOOP || errno == ENOTDIR)
                errno = ESTALE;
            return false;
        }
        HostStat st;
        if (!statOpened(fd, st))
            return false;
        if (!isSameDirectory(c.identity(), identityOf(st)) || (c.parent && st.mountRoot)) {
            // Moved away, or replaced by another directory of the same name.
            ::close(fd);
            errno = ESTALE;
            return false;
        }
        c.fd = fd;
        c.atStart = true; // a new descriptor reads from the first entry
        c.reopenedCtime = st.changed;
        c.reopenedMtime = st.modified;
        opened(c);
    }
    return true;
}

// One find: the directory's listing, taken in one go at find-first, and where it was
// taken. The handle is shared with the current directory's stack, so a find holds no
// descriptor of its own, and the pool bounds the descriptors of a walk of any depth;
// the place shares its levels with the current directory too, so a find-first costs
// the same at any depth.
class FindState
{
public:
    std::shared_ptr<DirHandle> dir;
    DirPlace where;
    QByteArray root; // the drive's host root
    QByteArray pattern;
    bool matchAll = false;
    std::uint8_t mask = 0;
    int dotsLeft = 0; // "." and ".." still to report
    DirHandle::Listing listing;
    std::size_t pos = 0;
    std::uint32_t record = 0; // records read so far
    mutable QByteArray hostDir; // built when first asked for
    // While this find may enter sub-directories read ahead: once it ends, those it did
    // not enter never will be.
    std::shared_ptr<ReadAhead> readAhead;
    std::shared_ptr<ReadAheadNode> pass;

    FindState() = default;
    FindState(const FindState &) = delete;
    FindState &operator=(const FindState &) = delete;
    ~FindState() { endPass(); }

    void endPass()
    {
        if (pass && readAhead)
            readAhead->passOver(pass);
        pass.reset();
        readAhead.reset();
    }

    const QByteArray &hostDirectory() const
    {
        if (hostDir.isEmpty())
            hostDir = where.hostPath(root);
        return hostDir;
    }
};

bool matchesPattern(const QByteArray &pattern, const QByteArray &name)
{
    if (wildMatch(pattern.constData(), std::size_t(pattern.size()), name.constData(), std::size_t(name.size())))
        return true;
    // "NAME.*" also takes NAME without any extension, so "*.*" takes every name.
    return pattern.endsWith(".*") && !name.contains('.')
        && wildMatch(pattern.constData(), std::size_t(pattern.size() - 2), name.constData(), std::size_t(name.size()));
}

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

// ---------------------------------------------------------------------------------
// DirEntry

DirEntry::DirEntry() = default;
DirEntry::~DirEntry() = default;
DirEntry::DirEntry(const DirEntry &) = default;
DirEntry &DirEntry::operator=(const DirEntry &) = default;
DirEntry::DirEntry(DirEntry &&) noexcept = default;
DirEntry &DirEntry::operator=(DirEntry &&) noexcept = default;

void DirEntry::setStatus(std::uint32_t mode,
    const FileIdentity &identity,
    std::int64_t allocated,
    std::optional<std::uint32_t> packedTime) const
{
    m_attr = attributesOf(m_name, mode);
    m_identity = identity;
    m_allocated = allocated;
    m_loaded = true;
    m_timePacked = packedTime.has_value();
    m_time = packedTime.value_or(0);
}

void DirEntry::load() const
{
    if (m_loaded)
        return;
    HostStat st;
    if (m_search) {
        const EntryStat *ahead = m_search->listing ? m_search->listing->readAheadStat(m_record) : nullptr;
        // A directory walked from its listing alone is not opened for its entries' stats:
        // they are the listing's.
        if (ahead && ahead->state == EntryStat::State::Found && m_search->dir->fd < 0 && m_search->dir->parent) {
            setStatus(ahead->mode, ahead->identity, ahead->allocated, ahead->packedTime);
            return;
        }
        HandleUse dir(*m_search->dir);
        // What was read ahead is what this stat gives: taken only where it would be made.
        if (dir && ahead) {
            if (ahead->state == EntryStat::State::Found) {
                setStatus(ahead->mode, ahead->identity, ahead->allocated, ahead->packedTime);
                return;
            }
        } else if (dir && statAt(dir.fd(), m_name.constData(), 0, st)) {
            setStatus(st.mode, identityOf(st), st.allocated);
            return;
        }
    }
    // Gone since the listing: what the listing said, and no identity a deletion accepts.
    m_attr = m_listed;
    m_identity = FileIdentity {};
    m_allocated = 0;
    m_loaded = true;
    m_timePacked = false;
}

std::uint8_t DirEntry::attr() const
{
    load();
    return m_attr;
}

std::uint32_t DirEntry::time() const
{
    load();
    if (!m_timePacked) {
        m_time = m_identity == FileIdentity {} ? 0 : packDosTimeNs(m_identity.mtimeNs);
        m_timePacked = true;
    }
    return m_time;
}

std::int64_t DirEntry::size() const
{
    load();
    return (m_attr & faDirectory) ? 0 : m_identity.size;
}

std::int64_t DirEntry::allocatedSize() const
{
    load();
    return (m_attr & faDirectory) ? 0 : m_allocated;
}

FileIdentity DirEntry::identity() const
{
    load();
    return m_identity;
}

QByteArray DirEntry::hostPath() const
{
    if (!m_search)
        return m_name;
    QByteArray path = m_search->hostDirectory();
    if (!path.endsWith('/'))
        path += '/';
    path += m_name;
    return path;
}

DosPath DirEntry::dosPath() const
{
    if (!m_search)
        return DosPath {};
    if (m_name == ".")
        return m_search->where.path();
    if (m_name == "..")
        return m_search->where.parent().path();
    DosPath path = m_search->where.path();
    path.names.append(m_name);
    return path;
}

// ---------------------------------------------------------------------------------
// FileServices

struct FileServices::DriveState {
    Drive drive;
    Levels levels; // handles from the root down; empty until the root is first opened
    DirPlace place; // where the last handle is: one level per handle below the root
    bool rootKnown = false;
    std::uint64_t rootDevice = 0;
    std::uint64_t rootInode = 0;
};

FileServices::FileServices(std::vector<Drive> drives)
    : m_pool(std::make_shared<HandlePool>(openHandleBudget()))
    , m_handleBudget(openHandleBudget())
    , m_walkThreads(defaultWalkThreads())
{
    applyHandleBudget();
    std::fill(std::begin(m_index), std::end(m_index), static_cast<signed char>(-1));
    for (Drive &d : drives)
        d.letter = upperAscii(d.letter);
    std::stable_sort(drives.begin(), drives.end(), [](const Drive &a, const Drive &b) { return a.letter < b.letter; });
    for (Drive &d : drives) {
        if (d.letter < 'A' || d.letter > 'Z' || m_index[d.letter - 'A'] >= 0)
            continue;
        d.root = trimmedRoot(d.root);
        m_index[d.letter - 'A'] = static_cast<signed char>(m_drives.size());
        m_drives.push_back(d);
        auto st = std::make_unique<DriveState>();
        st->drive = d;
        st->place = DirPlace(d.letter);
        struct stat rootStat;
        if (::stat(d.root.constData(), &rootStat) == 0 && S_ISDIR(rootStat.st_mode)) {
            st->rootKnown = true;
            st->rootDevice = rootStat.st_dev;
            st->rootInode = rootStat.st_ino;
        }
        m_states.push_back(std::move(st));
    }

    m_current = m_drives.empty() ? 'C' : m_drives.front().letter;
    if (char *cwd = ::get_current_dir_name()) {
        const QByteArray here(cwd);
        std::free(cwd);
        qsizetype best = -1;
        for (const Drive &d : m_drives) {
            const bool holds = d.root == "/"
                || (here.startsWith(d.root) && (here.size() == d.root.size() || here.at(d.root.size()) == '/'));
            if (holds && d.root.size() > best) {
                best = d.root.size();
                m_current = d.letter;
            }
        }
    }
}

FileServices::~FileServices()
{
    // The workers stop before any handle goes: a find still held elsewhere keeps only
    // what it listed.
    if (m_readAhead)
        m_readAhead->shutdown();
}

void FileServices::setHandleBudget(std::size_t handles)
{
    m_handleBudget = std::max<std::size_t>(handles, 1);
    applyHandleBudget();
}

void FileServices::applyHandleBudget()
{
    // With threads reading ahead, a quarter of the budget is theirs (at least three: a
    // directory's copy, the one being read and one more), the rest the walk's.
    const std::size_t share
        = m_walkThreads > 1 && m_handleBudget >= 6 ? std::max<std::size_t>(m_handleBudget / 4, 3) : 0;
    m_pool->setBudget(m_handleBudget - share);
    if (m_readAhead) {
        m_readAhead->shutdown();
        m_readAhead.reset();
    }
    if (share > 0)
        m_readAhead = std::make_shared<ReadAhead>(
            m_walkThreads, share, ReadAheadLimits {std::max<std::size_t>(m_aheadEntries, 1), m_aheadBytes});
}

void FileServices::setWalkThreads(unsigned threads)
{
    m_walkThreads = threads == 0 ? defaultWalkThreads() : std::min(threads, 16u);
    applyHandleBudget();
}

void FileServices::setReadAheadLimits(std::size_t entries, std::size_t bytes)
{
    m_aheadEntries = entries;
    m_aheadBytes = bytes;
    if (m_readAhead)
        m_readAhead->setLimits(ReadAheadLimits {std::max<std::size_t>(entries, 1), bytes});
}

ReadAheadStats FileServices::readAheadStats() const
{
    return m_readAhead ? m_readAhead->stats() : ReadAheadStats {};
}

FileServices::DriveState *FileServices::state(char letter)
{
    letter = upperAscii(letter);
    if (letter < 'A' || letter > 'Z' || m_index[letter - 'A'] < 0)
        return nullptr;
    return m_states[std::size_t(m_index[letter - 'A'])].get();
}

const FileServices::DriveState *FileServices::state(char letter) const
{
    return const_cast<FileServices *>(this)->state(letter);
}

const Drive *FileServices::drive(char letter) const
{
    const DriveState *d = state(letter);
    return d ? &d->drive : nullptr;
}

bool FileServices::fail(int err)
{
    m_lastError = err;
    return false;
}

bool FileServices::isDriveRoot(std::uint64_t device, std::uint64_t inode) const
{
    for (const auto &d : m_states) {
        if (d->rootKnown && d->rootDevice == device && d->rootInode == inode)
            return true;
    }
    return false;
}

std::shared_ptr<DirHandle> FileServices::openRootFresh(DriveState &d)
{
    const int fd = ::open(d.drive.root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        fail(errno);
        return {};
    }
    HostStat st;
    if (!statOpened(fd, st)) {
        fail(errno);
        return {};
    }
    d.rootKnown = true;
    d.rootDevice = st.device;
    d.rootInode = st.inode;
    auto root = std::make_shared<DirHandle>(m_pool, nullptr, d.drive.root, fd, st);
    m_pool->opened(*root);
    return root;
}

std::shared_ptr<DirHandle> FileServices::currentHandle(DriveState &d)
{
    if (d.levels.empty()) {
        // The root is opened when the drive is first used; until it opens the drive is not ready.
        auto root = openRootFresh(d);
        if (!root)
            return {};
        d.levels.push_back(std::move(root));
        d.place = DirPlace(d.drive.letter);
    }
    return d.levels.back();
}

std::shared_ptr<DirHandle> FileServices::enter(const std::shared_ptr<DirHandle> &parent, const QByteArray &name)
{
    if (!isValidName(name) || isDots(name)) {
        fail(ENOENT);
        return {};
    }
    HandleUse up(*parent);
    if (!up) {
        fail(errno);
        return {};
    }
    const int fd = ::openat(up.fd(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        fail(errno);
        return {};
    }
    HostStat st;
    if (!statOpened(fd, st)) {
        fail(errno);
        return {};
    }
    // Each drive is one tree: no mount point inside it, and no other drive's root.
    if (st.device != parent->device || st.mountRoot || isDriveRoot(st.device, st.inode)) {
        fail(EXDEV);
        ::close(fd);
        return {};
    }
    auto dir = std::make_shared<DirHandle>(m_pool, parent, name, fd, st);
    m_pool->opened(*dir);
    return dir;
}

std::shared_ptr<DirHandle> FileServices::enterListed(
    const std::shared_ptr<DirHandle> &parent, const QByteArray &name, const std::shared_ptr<ReadAheadNode> &ahead)
{
    // The checks of enter(), from a stat through the parent; and the listing read ahead
    // must hold for the very directory found there now, unchanged since it was read.
    // Otherwise the directory is entered as any other.
    if (!isValidName(name) || isDots(name))
        return {};
    HandleUse up(*parent);
    HostStat st;
    if (!up || !statAt(up.fd(), name.constData(), 0, st) || !S_ISDIR(st.mode) || st.device != parent->device
        || st.mountRoot || isDriveRoot(st.device, st.inode))
        return {};
    ListingPtr listing
        = m_readAhead->take(ahead, FileIdentity {st.device, st.inode, 0, 0, st.btimeNs}, st.changed, st.modified);
    if (!listing)
        return {};
    auto dir = std::make_shared<DirHandle>(m_pool, parent, name, -1, st);
    m_entriesListed += listing->stats.size(); // one stat per record, counted when read
    dir->listing = std::move(listing);
    dir->listingReusable = true;
    dir->listedCtime = st.changed;
    dir->listedMtime = st.modified;
    return dir;
}

std::shared_ptr<DirHandle> FileServices::openPath(const DosPath &path)
{
    DriveState *d = state(path.drive);
    if (!d) {
        fail(ENODEV);
        return {};
    }
    auto dir = openRootFresh(*d);
    for (const QByteArray &name : path.names) {
        if (!dir)
            break;
        dir = enter(dir, name);
    }
    return dir;
}

QString FileServices::currentDir() const
{
    return currentPlace().text();
}

DosPath FileServices::currentPath() const
{
    return currentPlace().path();
}

QByteArray FileServices::currentHostDir() const
{
    const DriveState *d = state(m_current);
    return d ? d->place.hostPath(d->drive.root) : QByteArray();
}

DirPlace FileServices::currentPlace() const
{
    const DriveState *d = state(m_current);
    return d ? d->place : DirPlace(m_current);
}

bool FileServices::changeDirName(const QByteArray &name)
{
    DriveState *d = state(m_current);
    if (!d)
        return fail(ENODEV);
    const auto top = currentHandle(*d);
    if (!top)
        return false;
    if (name == ".")
        return true;
    if (name == "..") {
        if (d->place.isRoot())
            return fail(ENOENT); // a root has no parent
        // Back to exactly the directory the walk came from, whatever became of its name
        // while its handle stayed open. A handle that gave its descriptor back reopens it
        // when next used, and only as that very directory: when it cannot, every
        // operation there fails as in a directory that cannot be read.
        if (m_readAhead && top->ahead)
            m_readAhead->left(top->ahead);
        d->levels.pop_back();
        d->place = d->place.parent();
        return true;
    }
    // A directory read ahead that has no sub-directories is walked from its listing
    // alone: it is opened only if something needs it open after all.
    std::shared_ptr<DirHandle> dir;
    ReadAhead::Node ahead;
    if (m_readAhead && top->ahead && m_readAhead->isReadyLeaf(top->ahead, name)) {
        ahead = m_readAhead->entered(top->ahead, name);
        dir = enterListed(top, name, ahead);
    }
    if (!dir) {
        dir = enter(top, name);
        if (!dir)
            return false;
        if (!ahead && m_readAhead && top->ahead)
            ahead = m_readAhead->entered(top->ahead, name);
    }
    dir->ahead = std::move(ahead);
    d->levels.push_back(std::move(dir));
    d->place = d->place.child(name);
    return true;
}

bool FileServices::changeTo(char letter, bool absolute, const QByteArrayList &parts)
{
    DriveState *d = state(letter);
    if (!d)
        return fail(ENODEV);
    Levels levels;
    DirPlace place(d->drive.letter);
    if (absolute) {
        auto root = openRootFresh(*d);
        if (!root)
            return false;
        levels.push_back(std::move(root));
    } else {
        if (!currentHandle(*d))
            return false;
        levels = d->levels;
        place = d->place;
    }
    for (const QByteArray &part : parts) {
        if (part == ".")
            continue;
        if (part == "..") {
            if (place.isRoot())
                return fail(ENOENT);
            levels.pop_back();
            place = place.parent();
            continue;
        }
        auto dir = enter(levels.back(), part);
        if (!dir)
            return false; // nothing changed yet
        levels.push_back(std::move(dir));
        place = place.child(part);
    }
    // Another place or another drive: a new walk, if any, starts from here.
    if (m_readAhead)
        m_readAhead->reset();
    d->levels = std::move(levels);
    d->place = std::move(place);
    m_current = d->drive.letter;
    return true;
}

bool FileServices::changeDir(const DosPath &path)
{
    for (const QByteArray &name : path.names) {
        if (!isValidName(name) || isDots(name))
            return fail(ENOENT);
    }
    return changeTo(path.drive, true, path.names);
}

bool FileServices::changeDir(const QString &dosPath)
{
    const DosTarget target = parseDosText(dosPath, m_current);
    return changeTo(target.drive, target.absolute, target.parts);
}

bool FileServices::findFirst(const QByteArray &pattern, std::uint8_t mask, DirEntry &entry)
{
    DriveState *d = state(m_current);
    if (!d) {
        entry.m_search.reset();
        return fail(ENODEV);
    }
    auto dir = currentHandle(*d);
    if (!dir) {
        entry.m_search.reset();
        return false;
    }
    // A pass that lists every sub-directory of a directory outside the walk's way ahead
    // starts a walk there: the read-ahead takes the drives' roots as they are now.
    if (m_readAhead && !dir->ahead && (mask & faDirectory) && (pattern == "*" || pattern == "*.*")) {
        ReadAhead::DriveRoots roots;
        for (const auto &st : m_states) {
            if (st->rootKnown)
                roots.emplace_back(st->rootDevice, st->rootInode);
        }
        dir->ahead = m_readAhead->startTree(dir->identity(), mask, std::move(roots));
    }
    return startFind(std::move(dir), d->place, pattern, mask, entry);
}

bool FileServices::findFirst(const DosPath &dir, const QByteArray &pattern, std::uint8_t mask, DirEntry &entry)
{
    DriveState *d = state(dir.drive);
    if (!d) {
        entry.m_search.reset();
        return fail(ENODEV);
    }
    DosPath named = dir;
    named.drive = d->drive.letter;
    std::shared_ptr<DirHandle> handle;
    DirPlace where;
    if (!d->levels.empty() && d->place.is(named)) {
        // The drive's current directory: list what the walk stands in.
        handle = d->levels.back();
        where = d->place;
    } else {
        handle = openPath(named);
        where = DirPlace::of(named);
    }
    if (!handle) {
        entry.m_search.reset();
        return false;
    }
    return startFind(std::move(handle), where, pattern, mask, entry);
}

bool FileServices::findFirst(const QString &dosPattern, std::uint8_t mask, DirEntry &entry)
{
    // "C:\TEMP\OLD": the directory C:\TEMP, the name pattern OLD.
    QString drivePart, rest = dosPattern;
    if (rest.size() >= 2 && rest.at(1) == QLatin1Char(':')) {
        drivePart = rest.left(2);
        rest = rest.mid(2);
    }
    const qsizetype cut = rest.lastIndexOf(QLatin1Char('\\'));
    const QByteArray namePattern = rest.mid(cut + 1).toUtf8();
    const DosTarget target = parseDosText(drivePart + rest.left(cut + 1), m_current);

    const DriveState *d = state(target.drive);
    if (!d) {
        entry.m_search.reset();
        return fail(ENODEV);
    }
    DosPath where;
    where.drive = target.drive;
    if (!target.absolute)
        where.names = d->place.path().names;
    for (const QByteArray &part : target.parts) {
        if (part == ".")
            continue;
        if (part == "..") {
            if (where.names.isEmpty()) {
                entry.m_search.reset();
                return fail(ENOENT);
            }
            where.names.removeLast();
        } else {
            where.names.append(part);
        }
    }
    return findFirst(where, namePattern, mask, entry);
}

bool FileServices::findFirst(const char *dosPattern, std::uint8_t mask, DirEntry &entry)
{
    const QByteArray pattern(dosPattern);
    if (pattern.contains('\\') || pattern.contains(':'))
        return findFirst(QString::fromUtf8(pattern), mask, entry);
    return findFirst(pattern, mask, entry); // a name pattern in the current directory
}

bool FileServices::startFind(std::shared_ptr<DirHandle> dir,
    const DirPlace &where,
    const QByteArray &pattern,
    std::uint8_t mask,
    DirEntry &entry)
{
    // Reuse the entry's previous find (and its buffer) when nothing else holds it.
    std::shared_ptr<FindState> s;
    if (entry.m_search && entry.m_search.use_count() == 1)
        s = std::move(entry.m_search);
    else
        s = std::make_shared<FindState>();
    entry.m_search.reset();
    s->endPass();

    s->dir = std::move(dir);
    s->where = where;
    s->root = state(where.drive())->drive.root;
    s->hostDir.clear();
    s->pattern = pattern;
    s->matchAll = pattern == "*" || pattern == "*.*";
    s->mask = mask;
    s->dotsLeft = where.isRoot() ? 0 : 2;
    s->pos = 0;
    s->record = 0;
    s->listing = listingOf(*s->dir);
    if (!s->listing)
        return false;
    if (m_readAhead && s->dir->ahead && (mask & faDirectory)) {
        s->readAhead = m_readAhead;
        s->pass = s->dir->ahead;
    }

    entry.m_search = std::move(s);
    if (matchNext(entry))
        return true;
    entry.m_search.reset();
    return false;
}

DirHandle::Listing FileServices::listingOf(DirHandle &dir)
{
    // The walks read each directory twice, once for its sub-directories and once for its
    // files, and on ext4 every read from the start rebuilds the directory's hash order.
    // A second find reuses the first listing while the directory's change stamps are
    // what they were. That holds only because the listing was taken well after the
    // last change: stamps come from a coarse clock, and a change within the same tick
    // as an earlier one could leave them as they were.
    // A handle without its descriptor is stated through its parent, as long as the very
    // same directory is found there: the listing it holds then needs no descriptor. Just
    // entered, its stamps are those of the stat it was entered with.
    if (dir.fd < 0 && dir.parent && dir.listing && dir.listingReusable) {
        HostStat st;
        bool stamped = dir.stampsFresh;
        if (stamped) {
            st.changed = dir.reopenedCtime;
            st.modified = dir.reopenedMtime;
        } else {
            HandleUse up(*dir.parent);
            stamped = up && statAt(up.fd(), dir.name.constData(), 0, st)
                && isSameDirectory(dir.identity(), identityOf(st)) && !st.mountRoot;
        }
        dir.stampsFresh = false;
        if (stamped && sameStamp(st.changed, dir.listedCtime) && sameStamp(st.modified, dir.listedMtime))
            return dir.listing;
    }
    HandleUse use(dir);
    if (!use) {
        fail(errno);
        return {};
    }
    // A descriptor opened or reopened since the last listing was stated then: stamps
    // older than the read below, which is all the reuse check needs (a change in
    // between shows as other stamps next time).
    struct timespec ctime = dir.reopenedCtime, mtime = dir.reopenedMtime;
    bool stamped = use.reopened() || dir.stampsFresh;
    dir.stampsFresh = false;
    if (!stamped) {
        struct stat st = {};
        stamped = ::fstat(use.fd(), &st) == 0;
        ctime = st.st_ctim;
        mtime = st.st_mtim;
    }
    if (stamped && dir.listing && dir.listingReusable && sameStamp(ctime, dir.listedCtime)
        && sameStamp(mtime, dir.listedMtime))
        return dir.listing;
    // Read ahead under these very stamps, for this very directory: the listing this read
    // would give.
    if (stamped && m_readAhead && dir.ahead) {
        if (ListingPtr ready = m_readAhead->take(dir.ahead, dir.identity(), ctime, mtime)) {
            m_entriesListed += ready->stats.size(); // one stat per record, counted when read
            dir.listing = std::move(ready);
            dir.listingReusable = true;
            dir.listedCtime = ctime;
            dir.listedMtime = mtime;
            return dir.listing;
        }
    }

    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    if (!dir.atStart && ::lseek(use.fd(), 0, SEEK_SET) < 0) {
        fail(errno);
        return {};
    }
    dir.atStart = false;
    if (m_scratch.size() < 65536)
        m_scratch.resize(65536);
    std::size_t used = 0;
    readRecords(use.fd(), m_scratch, used, [](std::size_t) { return true; });
    auto listing = std::make_shared<DirListing>();
    listing->records.assign(m_scratch.data(), m_scratch.data() + used);
    if (m_readAhead && dir.ahead)
        m_readAhead->listedByWalk(dir.ahead, *listing, use.fd(), dir.device);
    m_entriesListed += recordCount(listing->records);
    dir.listing = std::move(listing);

    const std::int64_t lastChange = stamped ? std::max(nanoseconds(ctime), nanoseconds(mtime)) : 0;
    dir.listingReusable = stamped && nanoseconds(now) - lastChange > listingSettledNs;
    if (stamped) {
        dir.listedCtime = ctime;
        dir.listedMtime = mtime;
    }
    return dir.listing;
}

bool FileServices::findNext(DirEntry &entry)
{
    return matchNext(entry);
}

void FileServices::findClose(DirEntry &entry)
{
    if (entry.m_search)
        entry.m_search->endPass();
    entry.m_search.reset();
}

bool FileServices::matchNext(DirEntry &entry)
{
    FindState *s = entry.m_search.get();
    if (!s)
        return fail(ENOENT);
    for (;;) {
        const char *name;
        std::size_t len;
        unsigned char type;
        bool dots = false;
        std::uint32_t index = ~std::uint32_t(0);
        if (s->dotsLeft > 0) {
            dots = true;
            name = s->dotsLeft == 2 ? "." : "..";
            len = s->dotsLeft == 2 ? 1 : 2;
            type = DT_DIR;
            --s->dotsLeft;
        } else {
            const std::vector<char> &listing = s->listing->records;
            DirRecord record;
            if (!nextRecord(listing.data(), listing.size(), s->pos, record)) {
                s->endPass();
                return fail(ENOENT); // no more entries
            }
            index = s->record++;
            type = record.type;
            name = record.name;
            len = record.length;
            if (isDotName(name, len))
                continue; // the dot entries are reported first, and never at a root
        }

        std::uint8_t listed = (!dots && name[0] == '.') ? faHidden : 0;
        if (listed & ~s->mask)
            continue;
        if (!s->matchAll && !matchesPattern(s->pattern, QByteArray::fromRawData(name, qsizetype(len))))
            continue;

        // Directories are looked at now, to leave out mount points and other drives'
        // roots; so is an entry the listing gives no type for. Everything else waits
        // until its size, stamp or read-only bit is asked for.
        EntryStat st;
        bool stated = false;
        if (dots) {
            listed |= faDirectory;
        } else if (type == DT_DIR || type == DT_UNKNOWN) {
            HandleUse dir(*s->dir);
            if (!dir)
                continue; // the directory cannot be reached again
            // Read ahead, or taken by this listing's earlier pass: the directory's entries
            // are what they were then, as its unchanged stamps say.
            if (const EntryStat *known = s->listing->statOf(index)) {
                st = *known;
            } else {
                HostStat now;
                if (!statAt(dir.fd(), name, 0, now))
                    continue; // gone since the listing
                st = EntryStat::of(now);
                s->listing->keepStat(index, st);
            }
            if (st.state != EntryStat::State::Found)
                continue;
            stated = true;
            const FileIdentity &id = st.identity;
            if (S_ISDIR(st.mode) && (id.device != s->dir->device || st.mountRoot || isDriveRoot(id.device, id.inode)))
                continue;
            listed |= kindOfMode(st.mode);
        } else {
            listed |= kindOfType(type);
        }
        if (listed & (faHidden | faSysFile | faDirectory) & ~s->mask)
            continue;

        // Reuses the entry's own buffer unless someone keeps a copy of the last name; a
        // new buffer takes any name a file system gives, so one find grows it once.
        constexpr qsizetype nameRoom = 256;
        if (!entry.m_name.isDetached() || entry.m_name.capacity() < qsizetype(len))
            entry.m_name.reserve(std::max(nameRoom, qsizetype(len)));
        entry.m_name.resize(qsizetype(len));
        std::memcpy(entry.m_name.data(), name, len);
        entry.m_listed = listed;
        entry.m_record = index;
        if (stated) {
            entry.setStatus(st.mode, st.identity, st.allocated, st.packedTime);
        } else {
            entry.m_loaded = false;
            entry.m_timePacked = false;
        }
        return true;
    }
}

// The current directory's handle for an operation on its entry `name`; empty, with the
// reason in lastError(), when the drive is not ready or the name cannot be an entry's.
std::shared_ptr<DirHandle> FileServices::handleForEntry(const QByteArray &name)
{
    DriveState *d = state(m_current);
    if (!d) {
        fail(ENODEV);
        return {};
    }
    auto top = currentHandle(*d);
    if (top && !isValidName(name)) {
        fail(ENOENT);
        return {};
    }
    return top;
}

bool FileServices::removeDir(const QByteArray &name)
{
    return removeDirChecked(name, nullptr);
}

bool FileServices::removeDir(const QByteArray &name, const FileIdentity &expected)
{
    return removeDirChecked(name, &expected);
}

bool FileServices::removeDirChecked(const QByteArray &name, const FileIdentity *expected)
{
    const auto top = handleForEntry(name);
    if (!top)
        return false;
    if (isDots(name))
        return fail(EINVAL);
    HandleUse dir(*top);
    if (!dir)
        return fail(errno);
    HostStat st;
    const bool found = statAt(dir.fd(), name.constData(), 0, st);
    if (expected && (!found || !S_ISDIR(st.mode) || !isSameDirectory(*expected, identityOf(st))))
        return fail(found ? ESTALE : errno);
    if (found && S_ISDIR(st.mode) && (st.device != top->device || st.mountRoot || isDriveRoot(st.device, st.inode)))
        return fail(EBUSY);
    if (::unlinkat(dir.fd(), name.constData(), AT_REMOVEDIR) != 0)
        return fail(errno);
    return true;
}

bool FileServices::deleteFile(const QByteArray &name)
{
    return unlinkChecked(name, nullptr, nullptr);
}

bool FileServices::deleteFile(const QByteArray &name, const FileIdentity &expected, std::int64_t *freedBytes)
{
    return unlinkChecked(name, &expected, freedBytes);
}

bool FileServices::unlinkChecked(const QByteArray &name, const FileIdentity *expected, std::int64_t *freedBytes)
{
    if (freedBytes)
        *freedBytes = 0;
    const auto top = handleForEntry(name);
    if (!top)
        return false;
    return unlinkAt(*top, name, expected, freedBytes);
}

bool FileServices::unlinkAt(DirHandle &handle,
    const QByteArray &name,
    const FileIdentity *expected,
    std::int64_t *freedBytes,
    const std::uint8_t *asked)
{
    if (!isValidName(name) || isDots(name))
        return fail(ENOENT);
    HandleUse dir(handle);
    if (!dir)
        return fail(errno);
    HostStat st;
    if (!statAt(dir.fd(), name.constData(), 0, st))
        return fail(errno);
    if (expected && identityOf(st) != *expected)
        return fail(ESTALE); // no longer the file that was listed
    if (asked && attributesOf(name, st.mode) != *asked)
        return fail(ESTALE); // no longer what the user was asked about
    if (S_ISDIR(st.mode))
        return fail(EISDIR);
    // Removing a name needs write permission on the directory only; a read-only file is
    // refused as DOS does, unless the user said Yes to deleting it as read-only.
    if (isReadOnly(st.mode) && !(asked && (*asked & faReadOnly)))
        return fail(EACCES);
    if (::unlinkat(dir.fd(), name.constData(), 0) != 0)
        return fail(errno);
    // Another name keeps the data: deleting one name of several frees nothing.
    if (freedBytes)
        *freedBytes = st.links > 1 ? 0 : st.size;
    return true;
}

std::optional<EntryStatus> FileServices::entryStatus(const QByteArray &name)
{
    const auto top = handleForEntry(name);
    if (!top)
        return std::nullopt;
    if (isDots(name)) {
        fail(EINVAL);
        return std::nullopt;
    }
    HandleUse dir(*top);
    HostStat st;
    if (!dir || !statAt(dir.fd(), name.constData(), 0, st)) {
        fail(errno);
        return std::nullopt;
    }
    return EntryStatus {identityOf(st), attributesOf(name, st.mode)};
}

bool FileServices::deleteAnsweredFile(const QByteArray &name, const EntryStatus &asked, std::int64_t *freedBytes)
{
    if (freedBytes)
        *freedBytes = 0;
    const auto top = handleForEntry(name);
    if (!top)
        return false;
    return unlinkAt(*top, name, &asked.identity, freedBytes, &asked.attr);
}

bool FileServices::setAttributes(const QByteArray &name, std::uint8_t attr)
{
    return changeAttributes(name, attr, nullptr);
}

bool FileServices::setAttributes(const QByteArray &name, std::uint8_t attr, const FileIdentity &expected)
{
    return changeAttributes(name, attr, &expected);
}

bool FileServices::changeAttributes(const QByteArray &name, std::uint8_t attr, const FileIdentity *expected)
{
    const auto top = handleForEntry(name);
    if (!top)
        return false;
    HandleUse dir(*top);
    if (!dir)
        return fail(errno);
    HostStat st;
    if (!statAt(dir.fd(), name.constData(), 0, st))
        return fail(errno);
    if (expected && identityOf(st) != *expected)
        return fail(ESTALE);
    if (S_ISLNK(st.mode))
        return true; // a link has no read-only bit of its own; nothing to change
    const mode_t now = st.mode & 07777;
    const mode_t wanted = (attr & faReadOnly) ? (now & ~mode_t(S_IWUSR)) : (now | S_IWUSR);
    if (wanted == now)
        return true;
    if (::fchmodat(dir.fd(), name.constData(), wanted, AT_SYMLINK_NOFOLLOW) == 0)
        return true;
    if (errno != EOPNOTSUPP)
        return fail(errno);
    // The C library answers EOPNOTSUPP for a link, and also when it has no /proc to
    // change a mode without following links; then change it through a handle of the
    // very file, opened without following links.
    if (statAt(dir.fd(), name.constData(), 0, st) && S_ISLNK(st.mode))
        return true;
    if (!S_ISREG(st.mode) && !S_ISDIR(st.mode))
        return fail(EOPNOTSUPP);
    const int fd = ::openat(dir.fd(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    HostStat opened;
    const bool same = statAt(fd, "", AT_EMPTY_PATH, opened) && opened.device == st.device && opened.inode == st.inode;
    const int rc = same ? ::fchmod(fd, wanted) : -1;
    const int err = same ? errno : ESTALE;
    ::close(fd);
    return rc == 0 ? true : fail(err);
}

std::optional<FileIdentity> FileServices::currentDirIdentity()
{
    DriveState *d = state(m_current);
    if (!d) {
        fail(ENODEV);
        return std::nullopt;
    }
    const auto top = currentHandle(*d);
    if (!top)
        return std::nullopt;
    HandleUse dir(*top);
    HostStat st;
    if (!dir || !statAt(dir.fd(), "", AT_EMPTY_PATH, st)) {
        fail(errno);
        return std::nullopt;
    }
    return identityOf(st);
}

bool FileServices::isCurrentDirInPlace()
{
    // The current directory's path, opened anew from the root, must still lead to the
    // directory the handle holds: one that was moved or replaced since it was entered
    // does not.
    DriveState *d = state(m_current);
    if (!d || d->levels.empty())
        return fail(ENODEV);
    const auto fresh = openPath(currentPath());
    if (!fresh)
        return false;
    if (!isSameDirectory(d->levels.back()->identity(), fresh->identity()))
        return fail(ESTALE);
    return true;
}

std::shared_ptr<DirHandle> FileServices::openParentOfHost(const QByteArray &hostPath, QByteArray &leaf)
{
    // The drive with the longest root that holds the path.
    DriveState *drive = nullptr;
    qsizetype rootLength = -1;
    for (const auto &d : m_states) {
        const QByteArray &root = d->drive.root;
        const bool holds = root == "/"
            ? hostPath.startsWith('/')
            : hostPath.startsWith(root) && (hostPath.size() == root.size() || hostPath.at(root.size()) == '/');
        if (holds && root.size() > rootLength) {
            drive = d.get();
            rootLength = root.size();
        }
    }
    if (!drive) {
        fail(ENOENT);
        return {};
    }
    const QByteArray below = drive->drive.root == "/" ? hostPath : hostPath.mid(rootLength);
    QByteArrayList parts = below.split('/');
    parts.removeAll(QByteArray());
    if (parts.isEmpty()) {
        fail(EISDIR);
        return {};
    }
    auto dir = openRootFresh(*drive);
    for (qsizetype i = 0; dir && i + 1 < parts.size(); ++i)
        dir = enter(dir, parts.at(i));
    leaf = parts.last();
    return dir;
}

bool FileServices::deleteFileChecked(const QByteArray &hostPath, const FileIdentity &expected, std::int64_t *freedBytes)
{
    if (freedBytes)
        *freedBytes = 0;
    QByteArray leaf;
    const auto dir = openParentOfHost(hostPath, leaf);
    if (!dir)
        return false;
    return unlinkAt(*dir, leaf, &expected, freedBytes);
}

TrashResult FileServices::moveToTrash(const QByteArray &name, const FileIdentity &expected)
{
    const auto top = handleForEntry(name);
    if (!top)
        return TrashResult {TrashResult::Outcome::Failed, m_lastError, {}, {}};
    return trashAt(*top, name, expected);
}

TrashResult FileServices::moveToTrashChecked(const DosPath &path, const FileIdentity &expected)
{
    if (path.isRoot()) {
        fail(EBUSY); // a drive's root is no entry of a directory
        return TrashResult {TrashResult::Outcome::Failed, m_lastError, {}, {}};
    }
    const auto dir = openPath(path.parent());
    if (!dir)
        return TrashResult {TrashResult::Outcome::Failed, m_lastError, {}, {}};
    return trashAt(*dir, path.names.last(), expected);
}

TrashResult FileServices::moveToTrashChecked(const QByteArray &hostPath, const FileIdentity &expected)
{
    QByteArray leaf;
    const auto dir = openParentOfHost(hostPath, leaf);
    if (!dir)
        return TrashResult {TrashResult::Outcome::Failed, m_lastError, {}, {}};
    return trashAt(*dir, leaf, expected);
}

TrashResult FileServices::trashAt(DirHandle &handle, const QByteArray &name, const FileIdentity &expected)
{
    TrashResult result;
    if (!isValidName(name) || isDots(name)) {
        result.error = ENOENT;
    } else if (HandleUse dir(handle); !dir) {
        result.error = errno;
    } else {
        // The entry as the deletions check it: a directory by device, inode and birth
        // time, anything else by its whole identity; a mount point or another drive's
        // root stays where it is.
        const auto check = [&]() -> int {
            HostStat st;
            if (!statAt(dir.fd(), name.constData(), 0, st))
                return errno;
            if (S_ISDIR(st.mode) ? !isSameDirectory(expected, identityOf(st)) : identityOf(st) != expected)
                return ESTALE;
            if (S_ISDIR(st.mode) && (st.device != handle.device || st.mountRoot || isDriveRoot(st.device, st.inode)))
                return EBUSY;
            // A rename takes whatever is mounted below the directory along with it, into
            // the trash, where emptying it would delete through the mount.
            if (S_ISDIR(st.mode) && holdsMountOrDrive(dir.fd(), name))
                return EBUSY;
            return 0;
        };
        result = moveEntryToTrash(dir.fd(), name, check);
    }
    if (!result.moved())
        fail(result.error);
    return result;
}

bool FileServices::holdsMountOrDrive(int parentFd, const QByteArray &name) const
{
    // The directory's path as the kernel gives it now, from a descriptor of the very
    // directory, and the mount table's points, which the kernel writes the same way. When
    // either cannot be read, nothing tells the directory free of mounts.
    const Fd dir(::openat(parentFd, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    QByteArray below;
    if (!dir || pathOf(dir.get(), below) != 0)
        return true;
    if (!below.endsWith('/'))
        below += '/';
    const QByteArray table = readMountInfo();
    if (table.isEmpty())
        return true;
    for (const QByteArray &point : mountPointsFromMountInfo(table)) {
        if (point.startsWith(below))
            return true;
    }
    // Another drive's root may be a plain directory: the table's roots, links resolved.
    for (const Drive &d : m_drives) {
        char resolved[PATH_MAX];
        if (::realpath(d.root.constData(), resolved) && QByteArray(resolved).startsWith(below))
            return true;
    }
    return false;
}

std::optional<FileIdentity> FileServices::identityOfHost(const QByteArray &hostPath)
{
    QByteArray leaf;
    const auto dir = openParentOfHost(hostPath, leaf);
    if (!dir)
        return std::nullopt;
    HandleUse use(*dir);
    HostStat st;
    if (!use || !isValidName(leaf) || isDots(leaf) || !statAt(use.fd(), leaf.constData(), 0, st)) {
        fail(errno);
        return std::nullopt;
    }
    return identityOf(st);
}

ContentReader FileServices::contentReader() const
{
    std::vector<QByteArray> roots;
    roots.reserve(m_drives.size());
    for (const Drive &d : m_drives)
        roots.emplace_back(d.root.constData(), d.root.size()); // a copy of its own for other threads
    return ContentReader(std::move(roots));
}

std::optional<DiskSpace> FileServices::diskFreeSpace(int driveNumber)
{
    char letter = 0;
    if (driveNumber == 0)
        letter = m_current;
    else if (driveNumber >= 1 && driveNumber <= 26)
        letter = char('A' + driveNumber - 1);
    const DriveState *d = letter ? state(letter) : nullptr;
    if (!d) {
        fail(ENODEV);
        return std::nullopt;
    }
    const int fd = ::open(d->drive.root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        fail(errno);
        return std::nullopt;
    }
    struct statvfs vfs;
    const int rc = ::fstatvfs(fd, &vfs);
    const int err = errno;
    ::close(fd);
    if (rc != 0) {
        fail(err);
        return std::nullopt;
    }
    DiskSpace space;
    space.bytesPerCluster = std::int64_t(vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize);
    space.totalClusters = std::int64_t(vfs.f_blocks);
    space.freeClusters = std::int64_t(vfs.f_bavail);
    return space;
}

std::optional<DosPath> FileServices::dosPathOfHost(const QByteArray &hostPath) const
{
    if (!hostPath.startsWith('/'))
        return std::nullopt;
    // Lexically: the path is shown, not opened.
    QByteArrayList parts;
    for (const QByteArray &part : hostPath.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    std::optional<DosPath> best;
    qsizetype bestLength = -1;
    for (const Drive &d : m_drives) {
        QByteArrayList rootParts = d.root.split('/');
        rootParts.removeAll(QByteArray());
        if (!d.root.startsWith('/') || rootParts.size() > parts.size() || rootParts.size() <= bestLength)
            continue;
        if (!std::equal(rootParts.begin(), rootParts.end(), parts.begin()))
            continue;
        bestLength = rootParts.size();
        best = DosPath {d.letter, parts.mid(rootParts.size())};
    }
    return best;
}

QByteArray FileServices::hostPathOf(const DosPath &path) const
{
    const Drive *d = drive(path.drive);
    if (!d)
        return {};
    QByteArray out = d->root;
    for (const QByteArray &name : path.names) {
        if (!out.endsWith('/'))
            out += '/';
        out += name;
    }
    return out;
}

} // namespace zv
