// The operations on one entry of a directory: remove, delete, change its read-only bit,
// state it, move it to the trash. Each stats the entry through its directory's handle
// right before it acts, links never followed, and acts only while the entry is still the
// one it was listed as (ESTALE otherwise).

#include "platform/fileservices.h"

#include "platform/dirhandle.h"
#include "platform/drivestate.h"
#include "platform/entryattributes.h"
#include "platform/fd.h"
#include "platform/hoststat.h"
#include "platform/trash.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zv
{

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
    const Fd fd(::openat(dir.fd(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd)
        return fail(errno);
    HostStat opened;
    if (!statAt(fd.get(), "", AT_EMPTY_PATH, opened) || opened.device != st.device || opened.inode != st.inode)
        return fail(ESTALE);
    return ::fchmod(fd.get(), wanted) == 0 ? true : fail(errno);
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

} // namespace zv
