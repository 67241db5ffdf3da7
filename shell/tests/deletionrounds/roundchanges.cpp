// The changes a deletion round makes while the program's questions are open: how they
// are planned, which names they pick (most often those near what the open question is
// about), each kind of change, and undoing the round's mounts.

#include "shell/tests/deletionrounds/roundchanges.h"

#include "shell/tests/deletionrounds/roundrandom.h"
#include "shell/tests/deletionrounds/roundtree.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace zv::test::rounds
{

namespace
{

bool g_mountsAllowed = false;

const ChangeKind plainChanges[] = {ChangeKind::Chmod, ChangeKind::ReplaceSame, ChangeKind::Truncate, ChangeKind::Append,
    ChangeKind::RewriteInPlace, ChangeKind::HardLinkInside, ChangeKind::HardLinkOutside, ChangeKind::Swap,
    ChangeKind::LinkToOutside, ChangeKind::RenameAndRemake, ChangeKind::MoveOut};
const ChangeKind mountChanges[] = {ChangeKind::BindDirectory, ChangeKind::BindFile};

// What a change that found no name to change says it did.
const QString nothingToChange = u"(nothing to change)"_s;

using Fits = std::function<bool(const QByteArray &, const Entry &)>;

// A change in the making: the disk as it is, the names near what is being asked about,
// and the round's chance and layout.
struct Making {
    Random &rng;
    const Layout &at;
    const Snapshot &state;
    const std::vector<QByteArray> &focus;
    const QByteArray serial; // for the names this change makes

    // A name below the drive (not a mount point) that fits, most often one of `favoured`.
    QByteArray pick(const std::vector<QByteArray> &favoured, const Fits &fits) const
    {
        std::vector<QByteArray> all, near;
        const std::set<QByteArray> focused(favoured.begin(), favoured.end());
        for (const auto &[path, e] : state) {
            if (!isBelow(path, at.drive) || e.mount || !fits(path, e))
                continue;
            all.push_back(path);
            if (focused.count(path))
                near.push_back(path);
        }
        if (!near.empty() && rng.chance(0.75))
            return rng.pick(near);
        return all.empty() ? QByteArray() : rng.pick(all);
    }
    // A name that fits, most often one of the focus.
    QByteArray pick(const Fits &fits) const { return pick(focus, fits); }
    QString shown(const QByteArray &path) const { return at.shown(path); }
};

bool isFile(const QByteArray &, const Entry &e)
{
    return e.kind == 'f';
}

bool isDir(const QByteArray &, const Entry &e)
{
    return e.kind == 'd';
}

bool isNonEmptyFile(const QByteArray &, const Entry &e)
{
    return e.kind == 'f' && e.size > 0;
}

bool anything(const QByteArray &, const Entry &)
{
    return true;
}

QString failed(const QString &what)
{
    return what + u" (failed: "_s + QString::fromLocal8Bit(std::strerror(errno)) + u')';
}

// What a change says it did: `what`, or where it did not succeed, why.
QString outcome(bool ok, const QString &what)
{
    return ok ? what : failed(what);
}

// Runs `write` on a file with its owner write bit set for the while, so that a read-only
// file can be changed by an unprivileged test too.
bool withWriteBit(const QByteArray &path, const Entry &e, const std::function<bool()> &write)
{
    const bool lift = !(e.mode & S_IWUSR);
    if (lift && ::chmod(path.constData(), (e.mode & 07777) | S_IWUSR) != 0)
        return false;
    const bool ok = write();
    if (lift)
        ::chmod(path.constData(), e.mode & 07777);
    return ok;
}

QString flipWriteBit(const Making &m)
{
    const QByteArray path = m.pick([](const QByteArray &, const Entry &e) { return e.kind == 'f' || e.kind == 'p'; });
    if (path.isEmpty())
        return {};
    const quint32 mode = (m.state.at(path).mode & 07777) ^ S_IWUSR;
    const QString what = u"chmod %1 %2 -> %3"_s.arg(m.shown(path), modeText(m.state.at(path).mode), modeText(mode));
    return outcome(::chmod(path.constData(), mode) == 0, what);
}

QString replaceSame(const Making &m)
{
    const QByteArray path = m.pick(isFile);
    if (path.isEmpty())
        return {};
    const Entry &e = m.state.at(path);
    const QByteArray temporary = parentOf(path) + "/.zv-replacing";
    const QString what = u"replaced %1 by another file of the same name, size and time"_s.arg(m.shown(path));
    QByteArray data = m.rng.bytes(int(e.size));
    if (data == e.data && !data.isEmpty())
        data[0] = char(data[0] ^ 1);
    if (!writeFile(temporary, data, e.mode & 07777, e.mtimeNs))
        return failed(what);
    return outcome(::rename(temporary.constData(), path.constData()) == 0, what);
}

QString truncateFile(const Making &m)
{
    const QByteArray path = m.pick(isNonEmptyFile);
    if (path.isEmpty())
        return {};
    const Entry &e = m.state.at(path);
    const qint64 size = m.rng.below(int(e.size));
    const QString what = u"truncated %1 from %2 to %3 bytes"_s.arg(m.shown(path)).arg(e.size).arg(size);
    return outcome(withWriteBit(path, e, [&] { return ::truncate(path.constData(), size) == 0; }), what);
}

QString append(const Making &m)
{
    const QByteArray path = m.pick(isFile);
    if (path.isEmpty())
        return {};
    const QByteArray more = m.rng.bytes(1 + m.rng.below(100));
    const QString what = u"appended %1 bytes to %2"_s.arg(more.size()).arg(m.shown(path));
    const bool ok = withWriteBit(path, m.state.at(path), [&] {
        const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
        const bool written = fd >= 0 && ::write(fd, more.constData(), std::size_t(more.size())) == more.size();
        return fd >= 0 && ::close(fd) == 0 && written;
    });
    return outcome(ok, what);
}

QString rewriteInPlace(const Making &m)
{
    const QByteArray path = m.pick(isNonEmptyFile);
    if (path.isEmpty())
        return {};
    const Entry &e = m.state.at(path);
    QByteArray data = e.data;
    for (char &c : data)
        c = char(c ^ 0x5a);
    const QString what = u"rewrote %1 in place, its size and time kept"_s.arg(m.shown(path));
    const bool ok = withWriteBit(path, e, [&] {
        const int fd = ::open(path.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        bool written = fd >= 0 && ::pwrite(fd, data.constData(), std::size_t(data.size()), 0) == data.size();
        const struct timespec times[2]
            = {{0, UTIME_OMIT}, {time_t(e.mtimeNs / 1000000000), long(e.mtimeNs % 1000000000)}};
        written = fd >= 0 && ::futimens(fd, times) == 0 && written;
        return fd >= 0 && ::close(fd) == 0 && written;
    });
    return outcome(ok, what);
}

// Gives the file `path` the further name `link`.
QString secondName(const Making &m, const QByteArray &path, const QByteArray &link)
{
    const QString what = u"linked %1 as %2"_s.arg(m.shown(path), m.shown(link));
    return outcome(::link(path.constData(), link.constData()) == 0, what);
}

QString hardLinkInside(const Making &m)
{
    const QByteArray path = m.pick(isFile);
    const QByteArray dir = m.pick(isDir);
    if (path.isEmpty())
        return {};
    QByteArray link = (dir.isEmpty() ? m.at.drive : dir) + '/' + baseName(path);
    if (m.state.count(link))
        link += ".ln" + m.serial;
    return secondName(m, path, link);
}

QString hardLinkOutside(const Making &m)
{
    const QByteArray path = m.pick(isFile);
    if (path.isEmpty())
        return {};
    return secondName(m, path, m.at.outside + "/hl-" + m.serial + '-' + baseName(path));
}

QString swapEntries(const Making &m)
{
    const QByteArray first = m.pick(anything);
    if (first.isEmpty())
        return {};
    const QByteArray second = m.pick(m.rng.chance(0.5) ? m.focus : std::vector<QByteArray> {},
        [&](const QByteArray &path, const Entry &) { return !atOrBelow(path, first) && !isBelow(first, path); });
    if (second.isEmpty())
        return {};
    const QString what = u"swapped %1 and %2"_s.arg(m.shown(first), m.shown(second));
    return outcome(::renameat2(AT_FDCWD, first.constData(), AT_FDCWD, second.constData(), RENAME_EXCHANGE) == 0, what);
}

QString linkToOutside(const Making &m)
{
    const QByteArray path = m.pick(anything);
    if (path.isEmpty())
        return {};
    const bool dir = m.state.at(path).kind == 'd';
    const QByteArray away = m.at.outside + "/was-" + m.serial + '-' + baseName(path);
    const QByteArray target = m.at.outside + (dir ? "/src" : "/keep.txt");
    const QString what
        = u"replaced %1 by a link to %2 (it went to %3)"_s.arg(m.shown(path), m.shown(target), m.shown(away));
    return outcome(
        ::rename(path.constData(), away.constData()) == 0 && ::symlink(target.constData(), path.constData()) == 0,
        what);
}

QString renameAndRemake(const Making &m)
{
    const QByteArray dir = m.pick(isDir);
    if (dir.isEmpty())
        return {};
    const QByteArray away = dir + ".old" + m.serial;
    const QString what = u"renamed %1 to %2 and made it anew with the same names"_s.arg(m.shown(dir), m.shown(away));
    if (::rename(dir.constData(), away.constData()) != 0 || ::mkdir(dir.constData(), m.state.at(dir).mode & 07777) != 0)
        return failed(what);
    for (const auto &[path, e] : m.state) {
        if (parentOf(path) != dir)
            continue;
        const QByteArray anew = dir + '/' + baseName(path);
        switch (e.kind) {
        case 'f':
            writeFile(anew, m.rng.bytes(int(e.size)), e.mode & 07777, e.mtimeNs);
            break;
        case 'd':
            ::mkdir(anew.constData(), e.mode & 07777);
            break;
        case 'l':
            ::symlink(e.data.constData(), anew.constData());
            break;
        case 'p':
            ::mkfifo(anew.constData(), e.mode & 07777);
            break;
        default:
            break;
        }
    }
    return what;
}

QString moveOut(const Making &m)
{
    const QByteArray dir = m.pick(isDir);
    if (dir.isEmpty())
        return {};
    const QByteArray away = m.at.outside + "/moved-" + m.serial + '-' + baseName(dir);
    const QString what = u"moved %1 out of the drive to %2"_s.arg(m.shown(dir), m.shown(away));
    return outcome(::rename(dir.constData(), away.constData()) == 0, what);
}

// Bind-mounts `source`, a file or directory of the outside directory, over a name in the
// drive of the same kind.
QString bindOver(const Making &m, const QByteArray &source, const Fits &fits)
{
    const QByteArray path = m.pick(fits);
    if (path.isEmpty())
        return {};
    const QString what = u"mounted %1 over %2"_s.arg(m.shown(source), m.shown(path));
    return outcome(::mount(source.constData(), path.constData(), nullptr, MS_BIND, nullptr) == 0, what);
}

} // namespace

void allowMountChanges(bool allowed)
{
    g_mountsAllowed = allowed;
}

bool mountChangesAllowed()
{
    return g_mountsAllowed;
}

DiskChanges::DiskChanges(Random &rng, const Setup &setup, const Layout &at, const RoundRecord &record)
    : m_rng(rng)
    , m_setup(setup)
    , m_at(at)
    , m_record(record)
{
}

void DiskChanges::plan(int attributeFiles)
{
    const int count = 1 + m_rng.below(4);
    for (int i = 0; i < count; ++i) {
        // A change of attributes is what the questions hang on: a little more of those.
        // The draws are the same whether mounts may be made or not, so that a round
        // without a mount is the same round either way.
        ChangeKind kind = m_rng.chance(0.25) ? ChangeKind::Chmod : m_rng.pick(plainChanges);
        const bool mount = m_rng.chance(0.12);
        const ChangeKind mountKind = m_rng.pick(mountChanges);
        if (mount && g_mountsAllowed)
            kind = mountKind;
        int at = 0;
        if (m_setup.flow->confirms == Confirms::Tree && !m_setup.moveToTrash) {
            const int roll = m_rng.below(100);
            at = roll < 15 ? 0 : roll < 30 ? 1 + m_rng.below(2) : 3 + m_rng.below(std::max(attributeFiles, 1));
        } else {
            const int roll = m_rng.below(100);
            at = roll < 40 ? 0 : roll < 85 ? 1 : 2 + m_rng.below(3);
        }
        m_changes.push_back({kind, at, {}});
    }
    std::stable_sort(m_changes.begin(), m_changes.end(), [](const Change &a, const Change &b) { return a.at < b.at; });
}

// While a file's question is open: the file, the rest of its directory (whose listing the
// deletion holds) with what lies below it (whose listings may have been read ahead), and
// the directories above it; else what the user chose.
std::vector<QByteArray> DiskChanges::focusOf(const Question *q, const Snapshot &last) const
{
    std::vector<QByteArray> focus;
    if (q && q->role == Role::Attribute) {
        const QByteArray dir = parentOf(q->subject);
        for (const auto &[path, e] : q->before) {
            if (isBelow(path, dir) || (e.kind == 'd' && isBelow(q->subject, path) && atOrBelow(path, m_record.dir)))
                focus.push_back(path);
        }
        return focus;
    }
    if (m_setup.flow->confirms == Confirms::Tree) {
        for (const auto &[path, e] : last) {
            if (m_record.dirIsRoot ? isBelow(path, m_at.drive) : atOrBelow(path, m_record.dir))
                focus.push_back(path);
        }
        return focus;
    }
    std::set<QByteArray> near;
    for (const QByteArray &path : m_record.selected) {
        near.insert(path);
        near.insert(parentOf(path));
    }
    for (const auto &[data, paths] : m_record.groups)
        near.insert(paths.begin(), paths.end());
    near.erase(m_at.drive);
    return {near.begin(), near.end()};
}

void DiskChanges::makeAt(int at, Snapshot &state, const std::vector<QByteArray> &focus)
{
    for (Change &change : m_changes) {
        if (change.at != at || !change.done.isEmpty())
            continue;
        change.done = make(change.kind, state, focus);
        if (change.done.isEmpty())
            change.done = nothingToChange;
        state = snapshotOf(m_at.root);
    }
}

QString DiskChanges::make(ChangeKind kind, const Snapshot &state, const std::vector<QByteArray> &focus)
{
    const Making m {m_rng, m_at, state, focus, QByteArray::number(++m_serial)};
    switch (kind) {
    case ChangeKind::Chmod:
        return flipWriteBit(m);
    case ChangeKind::ReplaceSame:
        return replaceSame(m);
    case ChangeKind::Truncate:
        return truncateFile(m);
    case ChangeKind::Append:
        return append(m);
    case ChangeKind::RewriteInPlace:
        return rewriteInPlace(m);
    case ChangeKind::HardLinkInside:
        return hardLinkInside(m);
    case ChangeKind::HardLinkOutside:
        return hardLinkOutside(m);
    case ChangeKind::Swap:
        return swapEntries(m);
    case ChangeKind::LinkToOutside:
        return linkToOutside(m);
    case ChangeKind::RenameAndRemake:
        return renameAndRemake(m);
    case ChangeKind::MoveOut:
        return moveOut(m);
    case ChangeKind::BindDirectory:
        return bindOver(m, m_at.outside + "/src", isDir);
    case ChangeKind::BindFile:
        return bindOver(m, m_at.outside + "/bind.dat", isFile);
    }
    return {};
}

int DiskChanges::madeCount() const
{
    return int(std::count_if(m_changes.begin(), m_changes.end(), [](const Change &c) {
        return !c.done.isEmpty() && c.done != nothingToChange && !c.done.contains(u"(failed: "_s);
    }));
}

void unmountBelow(const QByteArray &root)
{
    for (int pass = 0; pass < 8; ++pass) {
        QFile file(u"/proc/self/mountinfo"_s);
        if (!file.open(QIODevice::ReadOnly))
            return;
        QByteArrayList points;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QByteArrayList fields = line.split(' ');
            if (fields.size() < 5)
                continue;
            QByteArray point;
            const QByteArray &escaped = fields.at(4);
            for (qsizetype i = 0; i < escaped.size(); ++i) {
                if (escaped.at(i) == '\\' && i + 3 < escaped.size()) {
                    point += char(escaped.mid(i + 1, 3).toInt(nullptr, 8));
                    i += 3;
                } else {
                    point += escaped.at(i);
                }
            }
            if (isBelow(point, root))
                points << point;
        }
        if (points.isEmpty())
            return;
        std::sort(
            points.begin(), points.end(), [](const QByteArray &x, const QByteArray &y) { return x.size() > y.size(); });
        for (const QByteArray &point : points)
            ::umount2(point.constData(), MNT_DETACH);
    }
}

} // namespace zv::test::rounds
