#pragma once
// The changes a deletion round makes to the disk while the program's questions are open
// (or between the scan and the deletion), where a user's minutes at a box leave room for
// other programs to act: modes flipped, files replaced, truncated, appended to or
// rewritten in place, second names made inside and outside the drive, entries swapped,
// replaced by links or moved out, directories made anew, and bind mounts over a directory
// or a file.

#include "shell/tests/deletionrounds/disksnapshot.h"
#include "shell/tests/deletionrounds/roundflows.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace zv::test::rounds
{

class Random;
struct Layout;

enum class ChangeKind {
    Chmod,
    ReplaceSame,
    Truncate,
    Append,
    RewriteInPlace,
    HardLinkInside,
    HardLinkOutside,
    Swap,
    LinkToOutside,
    RenameAndRemake,
    MoveOut,
    BindDirectory,
    BindFile,
};

struct Change {
    ChangeKind kind;
    int at; // the question it is made at (1 the first); 0 between the scan and the deletion
    QString done; // what it did, once made
};

// Whether the changes may bind-mount: only in a private mount namespace, which the
// process makes while it has one thread. Rounds draw the same either way.
void allowMountChanges(bool allowed);
bool mountChangesAllowed();

// The changes of one round: planned once the user has chosen, made at their questions.
class DiskChanges
{
public:
    DiskChanges(Random &rng, const Setup &setup, const Layout &at, const RoundRecord &record);

    // Draws one to four changes and the questions they fall at, from how many questions
    // the flow is likely to ask: a tree deletion asks twice and then once for each of the
    // `attributeFiles` read-only, hidden or system files.
    void plan(int attributeFiles);
    // The names a change most likely picks while question `q` is open (none: before the
    // deletion), `last` the disk as the round last saw it.
    std::vector<QByteArray> focusOf(const Question *q, const Snapshot &last) const;
    // Makes the changes planned at question `at` (0: before the deletion) on `state`, the
    // disk now, and leaves the disk after them in `state`.
    void makeAt(int at, Snapshot &state, const std::vector<QByteArray> &focus);

    const std::vector<Change> &list() const { return m_changes; }
    // How many changes did change the disk.
    int madeCount() const;

private:
    QString make(ChangeKind kind, const Snapshot &state, const std::vector<QByteArray> &focus);

    Random &m_rng;
    const Setup m_setup;
    const Layout &m_at;
    const RoundRecord &m_record;
    std::vector<Change> m_changes;
    int m_serial = 0; // for names the changes make
};

// The mounts a round made, in its own tree, undone deepest first.
void unmountBelow(const QByteArray &root);

} // namespace zv::test::rounds
