// The DOS view of the host file system. Everything goes through directory handles: the
// current directory of each drive is a chain of handles from the drive's root, a find
// lists the directory behind one of them, and every change, stat, delete and remove is
// relative to a handle with links never followed. A pool keeps the open descriptors
// within a budget at any depth; a handle whose descriptor was given back reopens it
// from its parent by name, only as the very same directory.
//
// This file makes the services and moves the current directories; the finds are in
// find.cpp, the checked operations on one entry in entryoperations.cpp.

#include "platform/fileservices.h"

#include "platform/dirhandle.h"
#include "platform/dospattern.h"
#include "platform/drivestate.h"
#include "platform/entryattributes.h"
#include "platform/fd.h"
#include "platform/filecontent.h"
#include "platform/hoststat.h"
#include "platform/processsetup.h"
#include "platform/readahead.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace zv
{

namespace
{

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

} // namespace

FileServices::FileServices(std::vector<Drive> drives)
    : m_pool(std::make_shared<HandlePool>(defaultHandleBudget()))
    , m_handleBudget(defaultHandleBudget())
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
    Fd fd(::open(d.drive.root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    HostStat st;
    if (!fd || !statAt(fd.get(), "", AT_EMPTY_PATH, st)) {
        fail(errno);
        return {};
    }
    d.rootKnown = true;
    d.rootDevice = st.device;
    d.rootInode = st.inode;
    auto root = std::make_shared<DirHandle>(m_pool, nullptr, d.drive.root, std::move(fd), st);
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
    Fd fd(::openat(up.fd(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    HostStat st;
    if (!fd || !statAt(fd.get(), "", AT_EMPTY_PATH, st)) {
        fail(errno);
        return {};
    }
    // Each drive is one tree: no mount point inside it, and no other drive's root.
    if (st.device != parent->device || st.mountRoot || isDriveRoot(st.device, st.inode)) {
        fail(EXDEV);
        return {};
    }
    auto dir = std::make_shared<DirHandle>(m_pool, parent, name, std::move(fd), st);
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
    auto dir = std::make_shared<DirHandle>(m_pool, parent, name, Fd(), st);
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
    const Fd fd(::open(d->drive.root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct statvfs vfs;
    if (!fd || ::fstatvfs(fd.get(), &vfs) != 0) {
        fail(errno);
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
