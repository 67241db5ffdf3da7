#pragma once
// A small directory tree in a temporary directory, for tests that walk, list or delete
// real files: directories, files of a given size (sparse) and stamp, links and FIFOs.
// Paths are bytes relative to the root, so names may hold any byte but '/'. The tree
// is removed with everything in it, also directories left unreadable by a test.

#include "platform/fileservices.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zv::test
{

// Whether the test runs as root, which reads, enters and deletes whatever the permission
// bits say. The unprivileged re-run of a test (scripts/run-unprivileged.sh) sets
// ZV_TEST_UNPRIVILEGED; its permission rows run there.
inline bool runningAsRoot()
{
    return ::geteuid() == 0 && !qEnvironmentVariableIsSet("ZV_TEST_UNPRIVILEGED");
}

// As root, moves the process into a mount namespace of its own, so that the file systems
// its tests mount are seen by no other process and go when it ends, also when a test
// fails halfway. It must run before any thread starts. Whether mounts may be made.
inline bool useOwnMounts()
{
    return runningAsRoot() && ::unshare(CLONE_NEWNS) == 0
        && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// The descriptors the process has open now (the one reading /proc/self/fd included).
inline int openDescriptorCount()
{
    int count = 0;
    if (DIR *d = ::opendir("/proc/self/fd")) {
        while (const dirent *e = ::readdir(d))
            count += e->d_name[0] != '.';
        ::closedir(d);
    }
    return count;
}

class TreeFixture
{
public:
    TreeFixture() { m_dir.setAutoRemove(false); }
    // A tree made in `parentDir` instead of the temporary directory (on another file
    // system, say).
    explicit TreeFixture(const QString &parentDir)
        : m_dir(parentDir + QStringLiteral("/zv-tree-XXXXXX"))
    {
        m_dir.setAutoRemove(false);
    }
    ~TreeFixture()
    {
        if (m_dir.isValid())
            removeTree(QFile::encodeName(m_dir.path()));
    }
    TreeFixture(const TreeFixture &) = delete;
    TreeFixture &operator=(const TreeFixture &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QByteArray root() const { return QFile::encodeName(m_dir.path()); }
    QByteArray path(const QByteArray &relative) const { return relative.isEmpty() ? root() : root() + '/' + relative; }

    // A drive table of one drive whose root is the tree (or a directory in it).
    std::vector<Drive> drives(char letter = 'C', const QByteArray &relative = {}) const
    {
        return {Drive {letter, path(relative)}};
    }

    // Makes the directory and every missing one above it.
    bool makeDir(const QByteArray &relative, mode_t mode = 0755)
    {
        QByteArray sofar = root();
        for (const QByteArray &part : relative.split('/')) {
            if (part.isEmpty())
                continue;
            sofar += '/' + part;
            if (::mkdir(sofar.constData(), 0755) != 0 && errno != EEXIST)
                return false;
        }
        return ::chmod(sofar.constData(), mode) == 0;
    }

    // A file of `size` bytes (a hole, no data written), stamped `mtime` (seconds since
    // the epoch) unless it is -1.
    bool makeFile(const QByteArray &relative, qint64 size = 0, qint64 mtime = -1, mode_t mode = 0644)
    {
        if (!makeParent(relative))
            return false;
        const int fd = ::open(path(relative).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        const bool sized = ::ftruncate(fd, size) == 0;
        ::close(fd);
        return sized && ::chmod(path(relative).constData(), mode) == 0 && (mtime < 0 || setMtime(relative, mtime));
    }

    // A file whose first `size` bytes are written data, so that their blocks are
    // allocated, unlike makeFile's holes; with `length` beyond them, a hole takes it to
    // that length.
    bool makeDataFile(const QByteArray &relative, qint64 size, qint64 length = -1)
    {
        if (!makeParent(relative))
            return false;
        const int fd = ::open(path(relative).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        const QByteArray block(4096, 'x');
        bool written = true;
        for (qint64 left = size; written && left > 0; left -= block.size()) {
            const auto n = std::size_t(std::min<qint64>(left, block.size()));
            written = ::write(fd, block.constData(), n) == ssize_t(n);
        }
        written = written && (length < 0 || ::ftruncate(fd, length) == 0) && ::fsync(fd) == 0;
        ::close(fd);
        return written;
    }

    // A file holding exactly `data` (written, not a hole), stamped now.
    bool writeFile(const QByteArray &relative, const QByteArray &data)
    {
        if (!makeParent(relative))
            return false;
        const int fd = ::open(path(relative).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        const bool written = ::write(fd, data.constData(), std::size_t(data.size())) == ssize_t(data.size());
        return ::close(fd) == 0 && written;
    }

    // The disk space an entry's blocks take, in bytes; -1 when it does not exist.
    qint64 allocated(const QByteArray &relative) const
    {
        struct stat st;
        return ::lstat(path(relative).constData(), &st) == 0 ? qint64(st.st_blocks) * 512 : -1;
    }

    bool makeLink(const QByteArray &relative, const QByteArray &target)
    {
        return makeParent(relative) && ::symlink(target.constData(), path(relative).constData()) == 0;
    }

    // A second name for an existing file.
    bool makeHardLink(const QByteArray &relative, const QByteArray &existing)
    {
        return makeParent(relative) && ::link(path(existing).constData(), path(relative).constData()) == 0;
    }

    // The inode number of an entry, 0 when it does not exist.
    ino_t inode(const QByteArray &relative) const
    {
        struct stat st;
        return ::lstat(path(relative).constData(), &st) == 0 ? st.st_ino : 0;
    }

    bool makeFifo(const QByteArray &relative)
    {
        return makeParent(relative) && ::mkfifo(path(relative).constData(), 0644) == 0;
    }

    bool setMtime(const QByteArray &relative, qint64 seconds)
    {
        const struct timespec times[2] = {{std::time_t(seconds), 0}, {std::time_t(seconds), 0}};
        return ::utimensat(AT_FDCWD, path(relative).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
    }

    bool setMode(const QByteArray &relative, mode_t mode) { return ::chmod(path(relative).constData(), mode) == 0; }

    bool exists(const QByteArray &relative) const
    {
        struct stat st;
        return ::lstat(path(relative).constData(), &st) == 0;
    }

    bool remove(const QByteArray &relative) { return removeTree(path(relative)); }

    bool rename(const QByteArray &from, const QByteArray &to)
    {
        return ::rename(path(from).constData(), path(to).constData()) == 0;
    }

    // The names in a directory, sorted by bytes, without "." and "..".
    QByteArrayList names(const QByteArray &relative = {}) const
    {
        QByteArrayList out;
        if (DIR *d = ::opendir(path(relative).constData())) {
            while (const dirent *e = ::readdir(d)) {
                const QByteArray name(e->d_name);
                if (name != "." && name != "..")
                    out.append(name);
            }
            ::closedir(d);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    bool makeParent(const QByteArray &relative)
    {
        const qsizetype cut = relative.lastIndexOf('/');
        return cut < 0 || makeDir(relative.left(cut));
    }

    // Removes a path with everything below it, first giving back the permissions a
    // test took away so that nothing is left behind.
    static bool removeTree(const QByteArray &path)
    {
        struct stat st;
        if (::lstat(path.constData(), &st) != 0)
            return errno == ENOENT;
        if (S_ISDIR(st.st_mode)) {
            ::chmod(path.constData(), 0700);
            if (DIR *d = ::opendir(path.constData())) {
                QByteArrayList children;
                while (const dirent *e = ::readdir(d)) {
                    const QByteArray name(e->d_name);
                    if (name != "." && name != "..")
                        children.append(name);
                }
                ::closedir(d);
                for (const QByteArray &child : children)
                    removeTree(path + '/' + child);
            }
            return ::rmdir(path.constData()) == 0;
        }
        return ::unlink(path.constData()) == 0;
    }

    QTemporaryDir m_dir;
};

} // namespace zv::test
