// The desktop's trash, reached through directory handles only. Every directory of a
// trash is opened one name at a time relative to the one above it, with O_NOFOLLOW and
// O_DIRECTORY, so a link planted anywhere on the way (a shared .Trash made a link to
// another user's directory, say) is never followed; the entry itself is named relative
// to its parent's handle and moved by one rename.

#include "platform/trash.h"

#include "platform/fd.h"
#include "platform/hoststat.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zv
{

namespace
{

// Directories on the way to a trash are only named through, never read: O_PATH needs no
// read permission (a top directory may grant search only), and with O_DIRECTORY a link
// fails to open instead of being followed.
constexpr int walkFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The stat of the directory open at `fd`: 0, else why not.
int statDir(int fd, HostStat &out)
{
    return statAt(fd, "", AT_EMPTY_PATH, out) ? 0 : errno;
}

int openDir(int at, const QByteArray &name, Fd &out)
{
    out = Fd(::openat(at, name.constData(), walkFlags));
    return out ? 0 : errno;
}

// Opens the directory `name`, making it (0700) first when it is missing.
int openOrMakeDir(int at, const QByteArray &name, Fd &out)
{
    if (const int err = openDir(at, name, out); err != ENOENT)
        return err;
    if (::mkdirat(at, name.constData(), 0700) != 0 && errno != EEXIST)
        return errno;
    return openDir(at, name, out);
}

QByteArray joinPath(const QByteArray &dir, const QByteArray &name)
{
    return dir.endsWith('/') ? dir + name : dir + '/' + name;
}

// The top directory of the file system that holds the directory open at `fd`, as an
// open handle.
//
// It is found by going up from the handle itself: open "..", and stop at the directory
// whose parent is on another device, or which the kernel marks as the root of a mount
// (so a bind mount's top is its mount point, although its device is the one above),
// or which is its own parent (the root). The other way, reading /proc/self/mountinfo
// and taking the longest mount point that prefixes the handle's path, answers for a
// path text, not for the directory: the text may be stale (a directory renamed since),
// holds escaped bytes, and may name a mount covered by a later one (here /dev/shm is
// mounted twice, one over the other), so the top would then be opened again by name
// and could be another directory. The walk needs no text, ends holding the very top
// directory's handle, and everything of the trash is opened from that.
//
// Where the kernel does not mark mount roots, a bind mount's top is taken for the top
// above it; the rename into that trash then fails (EXDEV) and nothing moves.
int topDirectoryOf(int fd, Fd &top, HostStat &topStat)
{
    Fd here(::openat(fd, ".", walkFlags));
    if (!here)
        return errno;
    HostStat st;
    if (const int err = statDir(here.get(), st))
        return err;
    while (!st.mountRoot) {
        Fd up(::openat(here.get(), "..", walkFlags));
        if (!up)
            return errno;
        HostStat upStat;
        if (const int err = statDir(up.get(), upStat))
            return err;
        if (upStat.device != st.device || upStat.inode == st.inode)
            break;
        here = std::move(up);
        st = upStat;
    }
    top = std::move(here);
    topStat = st;
    return 0;
}

// The directory the home trash lives in: $XDG_DATA_HOME when it is an absolute path,
// else ~/.local/share; empty when there is no home.
QByteArray dataHome()
{
    const QByteArray base = qgetenv("XDG_DATA_HOME");
    if (base.startsWith('/'))
        return base;
    QByteArray home = qgetenv("HOME");
    if (!home.startsWith('/')) {
        std::vector<char> buffer(16384);
        struct passwd pw;
        struct passwd *found = nullptr;
        if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found)
            home = QByteArray(found->pw_dir);
    }
    return home.startsWith('/') ? joinPath(home, ".local/share") : QByteArray();
}

// The home trash's path, opened from the root down as far as it exists.
struct HomeTrashWay {
    QByteArray text; // the home trash directory
    Fd nearest; // the deepest directory on the way that could be opened
    QByteArrayList missing; // the names below `nearest` still to open or make
};

int findHomeTrash(HomeTrashWay &way)
{
    const QByteArray base = dataHome();
    if (base.isEmpty())
        return ENOENT;
    QByteArrayList names;
    for (const QByteArray &part : base.split('/')) {
        if (!part.isEmpty() && part != ".")
            names.append(part);
    }
    names.append("Trash");
    way.text = '/' + names.join('/');
    if (const int err = openDir(AT_FDCWD, "/", way.nearest))
        return err;
    qsizetype opened = 0;
    for (; opened < names.size(); ++opened) {
        Fd next;
        // A name that is missing, a link or no directory ends the way here; making the
        // trash then fails there unless it is only missing.
        if (openDir(way.nearest.get(), names.at(opened), next) != 0)
            break;
        way.nearest = std::move(next);
    }
    way.missing = names.mid(opened);
    return 0;
}

// A trash directory in use: its files/ and info/ directories, and its path.
struct TrashDir {
    Fd files;
    Fd info;
    QByteArray text;
    QByteArray entryPath; // the Path value: absolute, or relative to the top directory
};

int openTrashParts(int trash, const QByteArray &text, TrashDir &out)
{
    if (const int err = openOrMakeDir(trash, "files", out.files))
        return err;
    if (const int err = openOrMakeDir(trash, "info", out.info))
        return err;
    out.text = text;
    return 0;
}

int makeHomeTrash(HomeTrashWay &way, TrashDir &out)
{
    Fd dir = std::move(way.nearest);
    for (const QByteArray &name : std::as_const(way.missing)) {
        Fd next;
        if (const int err = openOrMakeDir(dir.get(), name, next))
            return err;
        dir = std::move(next);
    }
    return openTrashParts(dir.get(), way.text, out);
}

QByteArray uidText()
{
    return QByteArray::number(::geteuid());
}

// $topdir/.Trash/$uid: only when .Trash is a directory of its own (no link) with the
// sticky bit, so that nobody can take another user's directory from it, and $uid in it
// is a directory (no link) of this user.
int sharedTopTrash(int top, const QByteArray &topText, TrashDir &out)
{
    Fd shared;
    if (const int err = openDir(top, ".Trash", shared))
        return err;
    HostStat st;
    if (const int err = statDir(shared.get(), st))
        return err;
    if (!(st.mode & S_ISVTX))
        return EPERM;
    Fd mine;
    if (const int err = openOrMakeDir(shared.get(), uidText(), mine))
        return err;
    if (const int err = statDir(mine.get(), st))
        return err;
    if (st.owner != ::geteuid())
        return EPERM;
    return openTrashParts(mine.get(), joinPath(joinPath(topText, ".Trash"), uidText()), out);
}

// $topdir/.Trash-$uid, made when missing; one that exists must be a directory (no link)
// of this user.
int ownTopTrash(int top, const QByteArray &topText, TrashDir &out)
{
    const QByteArray name = ".Trash-" + uidText();
    Fd mine;
    if (const int err = openOrMakeDir(top, name, mine))
        return err;
    HostStat st;
    if (const int err = statDir(mine.get(), st))
        return err;
    if (st.owner != ::geteuid())
        return EPERM;
    return openTrashParts(mine.get(), joinPath(topText, name), out);
}

// The trash for the entry `name` of the directory open at `parentFd`: the home trash
// when the entry is on the home trash's file system (the same device, and the same
// mount: a bind mount of it is another top directory, and no rename crosses it), else
// the top directory's.
int findTrash(int parentFd, const QByteArray &name, TrashDir &out)
{
    HostStat parent;
    if (const int err = statDir(parentFd, parent))
        return err;
    QByteArray parentText;
    if (const int err = pathOf(parentFd, parentText)) // text for the Path line only, never opened
        return err;
    Fd top;
    HostStat topStat;
    if (const int err = topDirectoryOf(parentFd, top, topStat))
        return err;

    HomeTrashWay home;
    if (findHomeTrash(home) == 0) {
        HostStat nearest, homeTop;
        Fd homeTopFd;
        if (statDir(home.nearest.get(), nearest) == 0 && nearest.device == parent.device
            && topDirectoryOf(home.nearest.get(), homeTopFd, homeTop) == 0 && homeTop.device == topStat.device
            && homeTop.inode == topStat.inode) {
            out.entryPath = joinPath(parentText, name);
            return makeHomeTrash(home, out);
        }
    }

    QByteArray topText;
    if (const int err = pathOf(top.get(), topText))
        return err;
    QByteArray below;
    if (topText == "/")
        below = parentText.mid(1);
    else if (parentText.startsWith(topText + '/'))
        below = parentText.mid(topText.size() + 1);
    else if (parentText != topText)
        return EXDEV; // the names do not agree: no relative path to write down
    out.entryPath = below.isEmpty() ? name : joinPath(below, name);
    if (sharedTopTrash(top.get(), topText, out) == 0)
        return 0;
    return ownTopTrash(top.get(), topText, out);
}

// The name in files/ for the n-th try (1 for the first): the entry's name, then
// "NAME.2", "NAME.3"...; a name too long for its info file's name is cut, at a
// character's start, so that "NAME.N.trashinfo" still fits.
QByteArray trashName(const QByteArray &name, int n)
{
    const QByteArray suffix = n > 1 ? '.' + QByteArray::number(n) : QByteArray();
    constexpr qsizetype infoSuffix = sizeof ".trashinfo" - 1;
    const qsizetype room = NAME_MAX - infoSuffix - suffix.size();
    qsizetype cut = std::min(name.size(), room);
    while (cut > 0 && cut < name.size() && (static_cast<unsigned char>(name.at(cut)) & 0xC0) == 0x80)
        --cut;
    return name.left(cut) + suffix;
}

QByteArray infoText(const QByteArray &entryPath)
{
    // The precise clock: time() reads the coarse one, which can lag a second boundary
    // by a tick, so a move could be dated just before the moment it was asked for.
    struct timespec clock = {};
    ::clock_gettime(CLOCK_REALTIME, &clock);
    const std::time_t now = clock.tv_sec;
    struct tm local;
    char date[32] = "";
    if (::localtime_r(&now, &local))
        std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    // Percent-encoded as a URL path: every byte but letters, digits, "-._~" and "/".
    return "[Trash Info]\nPath=" + entryPath.toPercentEncoding("/") + "\nDeletionDate=" + date + '\n';
}

int writeAll(int fd, const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, std::size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        done += n;
    }
    return 0;
}

// Renames without replacing anything at the new name (EEXIST when something is there).
int renameNoReplace(int fromDir, const QByteArray &from, int toDir, const QByteArray &to)
{
    if (::renameat2(fromDir, from.constData(), toDir, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // The file system cannot rename without replacing: look first. Only this user's own
    // trash can hold the name, and its info file reserved it.
    struct stat st;
    if (::fstatat(toDir, to.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return errno;
    return ::renameat(fromDir, from.constData(), toDir, to.constData()) == 0 ? 0 : errno;
}

TrashResult refused(int err)
{
    return TrashResult {err == ESTALE ? TrashResult::Outcome::Changed : TrashResult::Outcome::Failed, err, {}, {}};
}

TrashResult failed(int err)
{
    return TrashResult {TrashResult::Outcome::Failed, err, {}, {}};
}

} // namespace

TrashResult moveEntryToTrash(int parentFd, const QByteArray &name, const TrashEntryCheck &check)
{
    // An entry that already changed makes no trash directory.
    if (const int err = check())
        return refused(err);
    TrashDir trash;
    if (const int err = findTrash(parentFd, name, trash))
        return TrashResult {TrashResult::Outcome::NoTrash, err, {}, {}};

    // Enough tries for a trash full of one name; past them the name counts as taken.
    constexpr int tries = 100000;
    for (int n = 1; n <= tries; ++n) {
        const QByteArray base = trashName(name, n);
        const QByteArray infoName = base + ".trashinfo";
        Fd info(::openat(
            trash.info.get(), infoName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!info) {
            if (errno == EEXIST)
                continue;
            return failed(errno);
        }
        const auto dropInfo = [&] { ::unlinkat(trash.info.get(), infoName.constData(), 0); };
        int err = writeAll(info.get(), infoText(trash.entryPath));
        if (const int closed = info.close(); !err)
            err = closed;
        if (err) {
            dropInfo();
            return failed(err);
        }
        // Right before the rename, the entry must still be the one listed.
        if (const int changed = check()) {
            dropInfo();
            return refused(changed);
        }
        err = renameNoReplace(parentFd, name, trash.files.get(), base);
        if (!err) {
            return TrashResult {TrashResult::Outcome::Moved, 0, joinPath(trash.text, "files/" + base),
                joinPath(trash.text, "info/" + infoName)};
        }
        dropInfo();
        if (err != EEXIST)
            return failed(err);
        // files/ holds the name without an info file: the next number.
    }
    return failed(EEXIST);
}

} // namespace zv
