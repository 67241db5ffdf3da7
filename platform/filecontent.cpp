// Opening and reading the files a walk listed. The way to a file is opened from its
// drive's root with one openat2 call that resolves no link and stays on the root's
// mount, or, where the kernel has no openat2, one directory at a time with the same
// checks. The file itself is looked at before it is opened: anything but a regular file
// with the listed identity is refused without opening it, and what was opened is checked
// again, since the name can be given to something else in between.

#include "platform/filecontent.h"

#include "platform/hoststat.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sched.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace zv
{

namespace
{

// Files at least this big are announced as read from start to end.
constexpr std::int64_t sequentialBytes = std::int64_t(1) << 20;

// Set once openat2 answered that the kernel (or a sandbox around the program) has none.
std::atomic<bool> openat2Missing {false};

// The index of the drive root that holds `path` (the longest that does), with where the
// path below it starts; -1 when no drive holds it.
qsizetype driveOf(const std::vector<QByteArray> &roots, const QByteArray &path, qsizetype &below)
{
    qsizetype best = -1;
    for (qsizetype i = 0; i < qsizetype(roots.size()); ++i) {
        const QByteArray &root = roots[std::size_t(i)];
        const bool holds = root == "/"
            ? path.startsWith('/')
            : path.startsWith(root) && (path.size() == root.size() || path.at(root.size()) == '/');
        if (holds && (best < 0 || root.size() > roots[std::size_t(best)].size()))
            best = i;
    }
    if (best >= 0)
        below = roots[std::size_t(best)] == "/" ? 0 : roots[std::size_t(best)].size();
    return best;
}

// The names below the root joined by single slashes into `out`; false when a name is
// "." or "..", which no listed path holds and which could lead out of the drive.
bool normalisedBelow(const char *from, const char *end, std::string &out)
{
    out.clear();
    while (from < end) {
        const char *slash = static_cast<const char *>(std::memchr(from, '/', std::size_t(end - from)));
        const char *stop = slash ? slash : end;
        const std::size_t length = std::size_t(stop - from);
        if (length == 1 && from[0] == '.')
            return false;
        if (length == 2 && from[0] == '.' && from[1] == '.')
            return false;
        if (length > 0) {
            if (!out.empty())
                out += '/';
            out.append(from, length);
        }
        from = stop + (slash ? 1 : 0);
    }
    return true;
}

// The directory `relative` below `rootFd`, opened in one call: no link anywhere on the
// way, no mount crossed, nothing outside the root. -1 with the reason in `err`.
int openBeneath(int rootFd, const char *relative, int &err)
{
    struct open_how how;
    std::memset(&how, 0, sizeof how);
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_XDEV;
    const long fd = ::syscall(SYS_openat2, rootFd, relative, &how, sizeof how);
    if (fd < 0)
        err = errno;
    return int(fd);
}

// The same, one directory at a time: each opened from the one before without following
// a link, and refused when it is on another device or the root of a mount. `relative`
// (`length` bytes, names split by slashes) is cut into its names in place and mended.
int openEachDirectory(int rootFd, std::uint64_t rootDevice, char *relative, std::size_t length, int &err)
{
    Fd opened; // the last directory opened on the way
    int dir = rootFd;
    std::size_t from = 0;
    while (from < length) {
        const char *slash = static_cast<const char *>(std::memchr(relative + from, '/', length - from));
        const std::size_t stop = slash ? std::size_t(slash - relative) : length;
        const char kept = relative[stop];
        relative[stop] = '\0';
        const int fd = ::openat(dir, relative + from, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int openErr = errno;
        relative[stop] = kept;
        if (fd < 0) {
            err = openErr == ENOTDIR ? ELOOP : openErr; // a link at the name is no directory to O_NOFOLLOW
            return -1;
        }
        opened = Fd(fd);
        dir = fd;
        HostStat st;
        if (!statAt(fd, "", AT_EMPTY_PATH, st)) {
            err = errno;
            return -1;
        }
        if (st.device != rootDevice || st.mountRoot) {
            err = EXDEV;
            return -1;
        }
        from = stop + 1;
    }
    if (!opened) {
        err = EINVAL; // no directory named: the caller uses the root itself
        return -1;
    }
    return opened.release();
}

} // namespace

// ---------------------------------------------------------------------------------
// ContentFile

ContentFile::ContentFile(ContentFile &&other) noexcept
    : m_fd(std::move(other.m_fd))
    , m_status(other.m_status)
    , m_error(other.m_error)
    , m_identity(other.m_identity)
{
    other.m_status = Status::Unreachable;
}

ContentFile &ContentFile::operator=(ContentFile &&other) noexcept
{
    if (this != &other) {
        m_fd = std::move(other.m_fd);
        m_status = other.m_status;
        m_error = other.m_error;
        m_identity = other.m_identity;
        other.m_status = Status::Unreachable;
    }
    return *this;
}

void ContentFile::close()
{
    m_fd = Fd();
}

std::int64_t ContentFile::read(char *buffer, std::size_t size)
{
    if (!m_fd)
        return -1;
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(m_fd.get(), buffer + got, size - got);
        if (n > 0) {
            got += std::size_t(n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            m_error = errno;
            m_status = Status::ReadFailed;
            close();
            return -1;
        }
    }
    return std::int64_t(got);
}

bool ContentFile::unchanged() const
{
    HostStat st;
    return m_fd && statAt(m_fd.get(), "", AT_EMPTY_PATH, st) && isSameFile(m_identity, identityOf(st));
}

// ---------------------------------------------------------------------------------
// ContentReader

// The drive roots, each with a handle opened when the reader was made (-1 where it could
// not be: that root is then opened for each file).
struct ContentReader::Roots {
    std::vector<QByteArray> paths;
    std::vector<Fd> fds; // empty where it could not be opened
    Roots() = default;
    Roots(const Roots &) = delete;
    Roots &operator=(const Roots &) = delete;
};

ContentReader::ContentReader(std::vector<QByteArray> driveRoots)
{
    auto roots = std::make_shared<Roots>();
    roots->paths = std::move(driveRoots);
    for (QByteArray &root : roots->paths) {
        while (root.size() > 1 && root.endsWith('/'))
            root.chop(1);
        roots->fds.emplace_back(::open(root.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    m_roots = std::move(roots);
}

void ContentDirectory::forget()
{
    m_fd = Fd();
    m_roots.reset();
    m_path.clear();
}

ContentFile ContentReader::open(
    const QByteArray &hostPath, const FileIdentity &expected, ContentUse use, ContentDirectory *directory) const
{
    using Status = ContentFile::Status;
    qsizetype below = 0;
    const qsizetype rootIndex = driveOf(m_roots->paths, hostPath, below);
    // One scratch path a thread, so opening a file costs no allocation once it has grown.
    thread_local std::string relative;
    if (rootIndex < 0
        || !normalisedBelow(hostPath.constData() + below, hostPath.constData() + hostPath.size(), relative))
        return ContentFile(Status::Unreachable, ENOENT);
    if (relative.empty())
        return ContentFile(Status::NotRegular, EISDIR); // the drive's root itself

    int rootDir = m_roots->fds[std::size_t(rootIndex)].get();
    Fd openedRoot; // the root opened for this file alone, where the reader holds none
    if (rootDir < 0) {
        openedRoot = Fd(::open(m_roots->paths[std::size_t(rootIndex)].constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!openedRoot)
            return ContentFile(Status::Unreachable, errno);
        rootDir = openedRoot.get();
    }
    // The directories on the way end at the last slash; the file's name follows it.
    const std::size_t cut = relative.rfind('/');
    const char *leaf = relative.c_str() + (cut == std::string::npos ? 0 : cut + 1);
    int parent = rootDir;
    Fd openedParent; // the file's directory opened for this file alone
    if (cut != std::string::npos) {
        relative[cut] = '\0';
        const bool cached = directory && directory->m_fd && directory->m_roots.get() == m_roots.get()
            && directory->m_root == std::size_t(rootIndex) && directory->m_path.size() == cut
            && std::memcmp(directory->m_path.data(), relative.data(), cut) == 0;
        if (cached) {
            parent = directory->m_fd.get();
        } else {
            int err = 0;
            int fd = -1;
            if (!m_oneAtATime && !openat2Missing.load(std::memory_order_relaxed)) {
                fd = openBeneath(rootDir, relative.c_str(), err);
                if (fd < 0 && (err == ENOSYS || err == EPERM))
                    openat2Missing.store(true, std::memory_order_relaxed);
            }
            if (fd < 0 && (m_oneAtATime || openat2Missing.load(std::memory_order_relaxed) || err == ENAMETOOLONG)) {
                // No openat2, or a path too long for one call: each name alone is short enough.
                HostStat rootStat;
                if (!statAt(rootDir, "", AT_EMPTY_PATH, rootStat))
                    return ContentFile(Status::Unreachable, errno);
                fd = openEachDirectory(rootDir, rootStat.device, relative.data(), cut, err);
            }
            if (fd < 0)
                return ContentFile(Status::Unreachable, err);
            if (directory) {
                // The directory goes to the cache, which closes the one it held.
                directory->forget();
                directory->m_fd = Fd(fd);
                directory->m_roots = m_roots;
                directory->m_root = std::size_t(rootIndex);
                directory->m_path.assign(relative.data(), cut);
            } else {
                openedParent = Fd(fd);
            }
            parent = fd;
        }
    }

    // Looked at before it is opened: a FIFO, device or link is never opened at all.
    HostStat st;
    if (!statAt(parent, leaf, 0, st))
        return ContentFile(Status::Unreachable, errno);
    if (!S_ISREG(st.mode))
        return ContentFile(Status::NotRegular, 0);
    if (st.mountRoot)
        return ContentFile(Status::Unreachable, EXDEV); // a file mounted over the name
    if (!isSameFile(expected, identityOf(st)))
        return ContentFile(Status::Changed, ESTALE);

    // O_NONBLOCK: should a FIFO take the name in between, opening it does not wait for a writer.
    const int fd = ::openat(parent, leaf, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno == ELOOP ? ContentFile(Status::NotRegular, 0) : ContentFile(Status::Unreachable, errno);
    ContentFile file(Status::Open, 0);
    file.m_fd = Fd(fd);
    if (!statAt(fd, "", AT_EMPTY_PATH, st)) {
        file.close();
        return ContentFile(Status::Unreachable, errno);
    }
    if (!S_ISREG(st.mode)) {
        file.close();
        return ContentFile(Status::NotRegular, 0);
    }
    if (st.mountRoot || !isSameFile(expected, identityOf(st))) {
        file.close();
        return ContentFile(Status::Changed, ESTALE);
    }
    file.m_identity = identityOf(st);
    if (use == ContentUse::Whole && st.size >= sequentialBytes)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return file;
}

#if defined(__SANITIZE_THREAD__)
#define ZV_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZV_THREAD_SANITIZER 1
#endif
#endif

bool useOwnDescriptorTable()
{
#ifdef ZV_THREAD_SANITIZER
    // ThreadSanitizer takes a descriptor number for one file throughout the process, so
    // two threads' own files of the same number look like a race to it: under it every
    // thread keeps the process's table.
    return false;
#else
    return ::unshare(CLONE_FILES) == 0;
#endif
}

} // namespace zv
