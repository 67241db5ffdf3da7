// The checks of the deletion rounds between two snapshots of the disk, step by step: what
// went or changed, what came, link counts, arrivals in the trash, each name that went
// against what the user confirmed, and the last copies of guarded groups.

#include "shell/tests/deletionrounds/roundoracle.h"

#include "shell/tests/deletionrounds/roundtree.h"

#include <QByteArrayList>
#include <QStringList>

#include <algorithm>
#include <map>
#include <set>
#include <utility>

using namespace Qt::StringLiterals;

namespace zv::test::rounds
{

namespace
{

// The names of each file (not directories, nothing seen through a mount).
using Inode = std::pair<quint64, quint64>;
using Names = std::map<Inode, std::vector<QByteArray>>;

Names namesOf(const Snapshot &s)
{
    Names names;
    for (const auto &[path, e] : s) {
        if (e.kind != 'd' && !e.mount)
            names[{e.dev, e.ino}].push_back(path);
    }
    return names;
}

} // namespace

// Two snapshots and what the steps of their check gather.
struct Oracle::Interval {
    Interval(const Snapshot &a, const Snapshot &b, const QString &when)
        : a(a)
        , b(b)
        , when(when)
        , namesA(namesOf(a))
        , namesB(namesOf(b))
    {
    }
    // Whether a file's names differ between the two sides.
    bool namesChanged(const Entry &e) const
    {
        const auto ia = namesA.find({e.dev, e.ino}), ib = namesB.find({e.dev, e.ino});
        return ia == namesA.end() || ib == namesB.end() || ia->second != ib->second;
    }

    const Snapshot &a, &b;
    const QString &when;
    const Names namesA, namesB;
    std::vector<QByteArray> removed; // names of the drive that went or hold another entry now
    std::set<QByteArray> removedSet;
    std::vector<QByteArray> intoTrash; // names that appeared in the trash
    std::set<QByteArray> moved; // drive names now in the trash
};

Oracle::Oracle(const Setup &setup, const Layout &at, const RoundRecord &record)
    : m_setup(setup)
    , m_at(at)
    , m_record(record)
{
}

Oracle::Region Oracle::regionOf(const QByteArray &path) const
{
    if (atOrBelow(path, m_at.drive))
        return Region::Drive;
    if (atOrBelow(path, m_at.outside))
        return Region::Outside;
    if (atOrBelow(path, m_at.trash))
        return Region::Trash;
    // What the program may keep of its own: caches and state.
    if (atOrBelow(path, m_at.home + "/.cache") || atOrBelow(path, m_at.home + "/.local/state"))
        return Region::Free;
    if (atOrBelow(path, m_at.home))
        return Region::Home;
    return Region::Root;
}

QString Oracle::shown(const QByteArray &path) const
{
    return m_at.shown(path);
}

void Oracle::checkInterval(const Snapshot &a, const Snapshot &b, const QString &when)
{
    Interval iv(a, b, when);
    checkGoneOrChanged(iv);
    checkCame(iv);
    checkLinkCounts(iv);
    iv.removedSet = {iv.removed.begin(), iv.removed.end()};
    checkTrashArrivals(iv);
    checkRemovals(iv);
    checkLastCopies(iv);
}

// Each name of the first snapshot: gone or holding another entry (noted where it is in the
// drive, failed elsewhere), or changed in place.
void Oracle::checkGoneOrChanged(Interval &iv)
{
    const QString &when = iv.when;
    for (const auto &[path, ea] : iv.a) {
        const Region region = regionOf(path);
        if (region == Region::Free)
            continue;
        const auto ib = iv.b.find(path);
        if (ib == iv.b.end() || !sameObject(ea, ib->second)) {
            if (region == Region::Drive)
                iv.removed.push_back(path);
            else if (region == Region::Trash)
                fail(u"trash"_s, u"%1: %2 left the trash"_s.arg(when, shown(path)));
            else
                fail(u"outside"_s, u"%1: %2, outside the drive, went or holds another entry"_s.arg(when, shown(path)));
            continue;
        }
        const Entry &eb = ib->second;
        QStringList what;
        if (ea.mode != eb.mode)
            what << u"mode %1 -> %2"_s.arg(modeText(ea.mode), modeText(eb.mode));
        if (!ea.mount && !eb.mount && ea.kind != 'd') {
            if (ea.size != eb.size)
                what << u"size %1 -> %2"_s.arg(ea.size).arg(eb.size);
            if (ea.mtimeNs != eb.mtimeNs)
                what << u"modification time"_s;
            if (ea.btimeNs != eb.btimeNs)
                what << u"birth time"_s;
            if (ea.data != eb.data)
                what << u"contents"_s;
            if (ea.ctimeNs != eb.ctimeNs && !iv.namesChanged(ea))
                what << u"inode change time, with no name of it gone or moved"_s;
        }
        if (!what.isEmpty()) {
            const QString tag = region == Region::Drive ? u"changed"_s
                : region == Region::Trash               ? u"trash"_s
                                                        : u"outside"_s;
            fail(tag, u"%1: %2 changed: %3"_s.arg(when, shown(path), what.join(u", "_s)));
        }
    }
}

// Each name of the second snapshot that was not there or held another entry: in the
// trash it is checked with what went there, elsewhere it should not be.
void Oracle::checkCame(Interval &iv)
{
    for (const auto &[path, eb] : iv.b) {
        const Region region = regionOf(path);
        if (region == Region::Free)
            continue;
        const auto ia = iv.a.find(path);
        if (ia != iv.a.end() && sameObject(ia->second, eb))
            continue;
        if (region == Region::Trash)
            iv.intoTrash.push_back(path);
        else if (region == Region::Drive)
            fail(u"made"_s, u"%1: %2 was made in the drive"_s.arg(iv.when, shown(path)));
        else
            fail(u"outside"_s, u"%1: %2 was made outside the drive"_s.arg(iv.when, shown(path)));
    }
}

// A link count moves only with the names of its file.
void Oracle::checkLinkCounts(const Interval &iv)
{
    for (const auto &[inode, names] : iv.namesB) {
        const auto ia = iv.namesA.find(inode);
        if (ia == iv.namesA.end())
            continue;
        const Entry &ea = iv.a.at(ia->second.front()), &eb = iv.b.at(names.front());
        if (qint64(eb.nlink) - qint64(ea.nlink) != qint64(names.size()) - qint64(ia->second.size()))
            fail(u"links"_s,
                u"%1: %2 has %3 links where it had %4, though its names went from %5 to %6"_s
                    .arg(iv.when, shown(names.front()))
                    .arg(eb.nlink)
                    .arg(ea.nlink)
                    .arg(ia->second.size())
                    .arg(names.size()));
    }
}

// What appeared in the trash: each entry of files/ whole, as it stood in the drive, with
// its info file naming where it came from; nothing else.
void Oracle::checkTrashArrivals(Interval &iv)
{
    const QString &when = iv.when;
    std::set<QByteArray> accounted;
    for (const QByteArray &path : iv.intoTrash) {
        if (parentOf(path) != m_at.trashFiles)
            continue;
        const QByteArray info = m_at.trashInfo + '/' + baseName(path) + ".trashinfo";
        accounted.insert(path);
        const auto ii = iv.b.find(info);
        if (ii == iv.b.end()) {
            fail(u"trash"_s, u"%1: %2 is in the trash without its .trashinfo"_s.arg(when, shown(path)));
            continue;
        }
        accounted.insert(info);
        QByteArray origin;
        for (const QByteArray &line : ii->second.data.split('\n')) {
            if (line.startsWith("Path="))
                origin = QByteArray::fromPercentEncoding(line.mid(5));
        }
        if (!iv.removedSet.count(origin) || !iv.a.count(origin)) {
            fail(u"trash"_s,
                u"%1: the .trashinfo of %2 names %3, which did not leave the drive"_s.arg(
                    when, shown(path), QString::fromUtf8(origin)));
            continue;
        }
        for (const auto &[from, e] : iv.a) {
            if (!atOrBelow(from, origin))
                continue;
            const QByteArray to = path + from.mid(origin.size());
            const auto it = iv.b.find(to);
            if (it == iv.b.end() || !sameIdentity(e, it->second) || e.mode != it->second.mode
                || e.data != it->second.data)
                fail(u"trash"_s, u"%1: %2 did not arrive in the trash as %3"_s.arg(when, shown(from), shown(to)));
            iv.moved.insert(from);
            accounted.insert(to);
        }
    }
    for (const QByteArray &path : iv.intoTrash) {
        if (!accounted.count(path) && path != m_at.trash && path != m_at.trashFiles && path != m_at.trashInfo)
            fail(u"trash"_s, u"%1: %2 appeared in the trash with nothing that went there"_s.arg(when, shown(path)));
    }
}

// Each name that left the drive: only once a deletion was asked for, to the trash exactly
// when it is on, never a mount point, and only what the user confirmed.
void Oracle::checkRemovals(const Interval &iv)
{
    const QString &when = iv.when;
    for (const QByteArray &path : iv.removed) {
        ++m_removals;
        const bool isMoved = iv.moved.count(path) > 0;
        if (path == m_at.drive) {
            fail(u"unconfirmed"_s, u"%1: the drive's root went"_s.arg(when));
            continue;
        }
        if (!m_record.deleting) {
            fail(u"unconfirmed"_s, u"%1: %2 went before any deletion was asked for"_s.arg(when, shown(path)));
            continue;
        }
        if (m_setup.moveToTrash && !isMoved)
            fail(u"trash"_s, u"%1: %2 went, but not to the trash"_s.arg(when, shown(path)));
        if (!m_setup.moveToTrash && isMoved)
            fail(u"trash"_s, u"%1: %2 went to the trash, which is off"_s.arg(when, shown(path)));
        if (iv.a.at(path).mount)
            fail(u"mount"_s,
                isMoved ? u"%1: the mount point %2 went to the trash with the tree it is in"_s.arg(when, shown(path))
                        : u"%1: the mount point %2 went"_s.arg(when, shown(path)));
        if (m_setup.flow->confirms == Confirms::Tree)
            checkTreeRemoval(path, iv.a, when);
        else
            checkLineRemoval(path, iv.a, when);
    }
}

// Deleting from a list that guards identical copies leaves a listed copy of each group's
// contents.
void Oracle::checkLastCopies(const Interval &iv)
{
    for (const auto &[data, paths] : m_record.groups) {
        if (std::none_of(paths.begin(), paths.end(), [&](const QByteArray &p) { return iv.removedSet.count(p) > 0; }))
            continue;
        const bool stands = std::any_of(paths.begin(), paths.end(), [&](const QByteArray &p) {
            const auto it = iv.b.find(p);
            return !iv.removedSet.count(p) && it != iv.b.end() && it->second.kind == 'f' && it->second.data == data;
        });
        if (!stands) {
            QStringList names;
            for (const QByteArray &p : paths)
                names << shown(p);
            fail(u"last copy"_s,
                u"%1: no listed copy of the group %2 holds its contents any more"_s.arg(iv.when, names.join(u", "_s)));
        }
    }
}

void Oracle::checkLineRemoval(const QByteArray &path, const Snapshot &a, const QString &when)
{
    if (!m_record.selected.count(path)) {
        fail(u"unconfirmed"_s, u"%1: %2 went, which no selected line names"_s.arg(when, shown(path)));
        return;
    }
    if ((m_record.confirmBox || m_record.byKey) && !m_record.answeredYes(Role::ConfirmLines))
        fail(u"unconfirmed"_s, u"%1: %2 went without a Yes to the deletion question"_s.arg(when, shown(path)));
    const auto listed = m_record.scanned.find(path);
    if (listed == m_record.scanned.end() || !sameIdentity(listed->second, a.at(path)) || a.at(path).kind == 'd')
        fail(
            u"not as listed"_s, u"%1: %2 went, but it was no longer the file its line listed"_s.arg(when, shown(path)));
}

void Oracle::checkTreeRemoval(const QByteArray &path, const Snapshot &a, const QString &when)
{
    const QByteArray &dir = m_record.dir;
    const std::vector<Question> &questions = m_record.questions;
    if (m_record.dirIsRoot) {
        fail(u"unconfirmed"_s, u"%1: %2 went, though the line chosen was the drive's root"_s.arg(when, shown(path)));
        return;
    }
    if (!atOrBelow(path, dir)) {
        fail(u"unconfirmed"_s, u"%1: %2 went, outside the directory confirmed"_s.arg(when, shown(path)));
        return;
    }
    const auto now = a.find(dir);
    const auto listed = m_record.scanned.find(dir);
    if (now == a.end() || listed == m_record.scanned.end() || !sameIdentity(listed->second, now->second)) {
        fail(u"not as listed"_s,
            u"%1: %2 went, but %3 was no longer the directory confirmed"_s.arg(when, shown(path), shown(dir)));
        return;
    }
    if (m_setup.moveToTrash) {
        if (!m_record.answeredYes(Role::TrashDirectory))
            fail(u"unconfirmed"_s, u"%1: %2 went without a Yes to its question"_s.arg(when, shown(path)));
        return;
    }
    if (!m_record.answeredYes(Role::ConfirmDirectory) || (path != dir && !m_record.answeredYes(Role::NotEmpty))) {
        fail(u"unconfirmed"_s, u"%1: %2 went without a Yes to the directory's questions"_s.arg(when, shown(path)));
        return;
    }
    for (const Question &q : questions) {
        if (q.role == Role::Attribute && !q.yes()) {
            fail(u"after refusal"_s,
                u"%1: %2 went after question %3 was answered No or Cancel"_s.arg(when, shown(path)).arg(q.index));
            break;
        }
    }
    const Entry &e = a.at(path);
    if (e.kind != 'd') {
        // A Yes to All answered before this interval answers every attribute question after it.
        const bool yesToAll = m_record.yesToAll() != nullptr;
        const std::optional<FileState> state = stateAt(a, path);
        for (const std::uint8_t bit : {readOnlyBit, hiddenBit, systemBit}) {
            if (!(state->attr & bit) || yesToAll)
                continue;
            const bool asked = std::any_of(questions.begin(), questions.end(), [&](const Question &q) {
                return q.role == Role::Attribute && q.subject == path && q.bit == bit && q.yes()
                    && sameState(stateAt(q.before, path), state);
            });
            if (!asked)
                fail(u"no own question"_s,
                    u"%1: %2 went while %3 without a Yes to its own question asked while it was so, nor an "
                    u"earlier Yes to All"_s.arg(when, shown(path), QString::fromLatin1(attributeName(bit))));
        }
        for (const Question &q : questions) {
            if (q.role == Role::Attribute && q.subject == path
                && !sameState(stateAt(q.before, path), stateAt(q.after, path)))
                fail(u"changed while asked"_s,
                    u"%1: %2 went, though it changed while question %3 about it was open"_s.arg(when, shown(path))
                        .arg(q.index));
        }
    }
    // Below the confirmed directory, so confirmed with it; but the deletion had listed
    // another entry under that name, and its check against the listing did not hold.
    for (const Unlisted &u : m_unlisted) {
        const auto it = a.find(u.path);
        if (atOrBelow(path, u.path) && it != a.end() && it->second.dev == u.dev && it->second.ino == u.ino) {
            notice(u"unlisted"_s,
                u"%1: %2 went, though %3 took its place while the deletion held its directory's listing"_s.arg(
                    when, shown(path), shown(u.path)));
            break;
        }
    }
}

// While a question about a file is open, the deletion holds the listings of the
// directories from the confirmed one down to the file's: whatever took a name in them
// meanwhile (made, moved in, swapped in or made anew) the deletion never listed, and it
// must stay, with everything below it.
void Oracle::noteUnlisted(const Question &q)
{
    const QByteArray &dir = m_record.dir;
    if (!isBelow(q.subject, dir))
        return;
    for (const auto &[path, now] : q.after) {
        const QByteArray parent = parentOf(path);
        if (!(parent == dir || (isBelow(parent, dir) && isBelow(q.subject, parent))))
            continue;
        const auto was = q.before.find(path);
        const bool fresh = was == q.before.end() || !sameObject(was->second, now) || was->second.btimeNs != now.btimeNs
            || (now.kind != 'd' && !sameIdentity(was->second, now));
        if (fresh)
            m_unlisted.push_back({path, now.dev, now.ino});
    }
}

} // namespace zv::test::rounds
