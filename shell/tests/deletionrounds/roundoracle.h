#pragma once
// The oracle of the deletion rounds. Between two snapshots with no change of the round's
// own in between, only the program acted, and what it did there is held against what the
// user confirmed:
// - outside the drive and the trash nothing changed (names, inodes, modes, contents,
//   times), and a link count moved only with the names of its file;
// - in the drive nothing was made or changed in place; every name that went held the
//   entry the user confirmed: a selected line's file as the line listed it, or an entry
//   below the confirmed directory while that path still held the directory listed; a
//   read-only, hidden or system file only after a Yes to its own question, asked while
//   it was what it was when it went, or after an earlier Yes to All (and no attribute
//   question is asked after one); nothing after a refusal; nothing whose state
//   changed while a question about it was open; nothing that came into (or was replaced
//   in) a directory whose listing the deletion held while the question was open;
// - what went to the trash arrived there whole, with a .trashinfo naming where it came
//   from, and nothing else went when the trash was asked for (nor into it otherwise);
// - when the list guards identical copies, a listed copy of each group's contents stayed.

#include "shell/tests/deletionrounds/disksnapshot.h"
#include "shell/tests/deletionrounds/roundflows.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace zv::test::rounds
{

struct Layout;

struct Violation {
    QString kind; // a short tag, counted over many rounds
    QString text;
};

class Oracle
{
public:
    Oracle(const Setup &setup, const Layout &at, const RoundRecord &record);

    // What only the program did between two snapshots, held against what the user
    // confirmed; `when` names the interval in what it finds.
    void checkInterval(const Snapshot &a, const Snapshot &b, const QString &when);
    // Notes, once the changes at attribute question `q` are made, what the deletion
    // cannot have listed.
    void noteUnlisted(const Question &q);
    // A failure the round found itself.
    void fail(const QString &kind, const QString &text) { m_violations.push_back({kind, text}); }

    const std::vector<Violation> &violations() const { return m_violations; }
    // What looked wrong without breaking what the user confirmed: told, not failed.
    const std::vector<Violation> &notices() const { return m_notices; }
    // Names the program removed or moved.
    int removals() const { return m_removals; }

private:
    struct Interval;
    enum class Region { Drive, Outside, Trash, Home, Free, Root };
    Region regionOf(const QByteArray &path) const;
    QString shown(const QByteArray &path) const;

    void checkGoneOrChanged(Interval &iv);
    void checkCame(Interval &iv);
    void checkLinkCounts(const Interval &iv);
    void checkTrashArrivals(Interval &iv);
    void checkRemovals(const Interval &iv);
    void checkLastCopies(const Interval &iv);
    void checkTreeRemoval(const QByteArray &path, const Snapshot &a, const QString &when);
    void checkLineRemoval(const QByteArray &path, const Snapshot &a, const QString &when);
    void notice(const QString &kind, const QString &text) { m_notices.push_back({kind, text}); }

    // An entry that came into a directory (or took a name in it) while the deletion held
    // that directory's listing and a question was open: the deletion never listed it.
    struct Unlisted {
        QByteArray path;
        quint64 dev;
        quint64 ino;
    };

    const Setup m_setup;
    const Layout &m_at;
    const RoundRecord &m_record;
    std::vector<Unlisted> m_unlisted;
    std::vector<Violation> m_violations;
    std::vector<Violation> m_notices;
    int m_removals = 0;
};

} // namespace zv::test::rounds
