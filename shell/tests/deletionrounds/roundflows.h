#pragma once
// The flows of the deletion rounds (one row for each way the program deletes, moves or
// replaces files), how a seed sets up the round of one, and what a round records while
// it drives it: the user's choices and the deletion's questions with their answers. The
// changes aim at that record and the oracle holds the disk against it.

#include "platform/messageservice.h"
#include "shell/tests/deletionrounds/disksnapshot.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace zv::test::rounds
{

class Random;

enum class Tool { DirHog, DirHogTree, Finder, ModifiedFiles };
// What the user confirms in a flow.
enum class Confirms {
    Tree, // one listed directory with everything below it
    Lines // the files of the selected lines
};

struct Flow {
    const char *name;
    int weight; // its share of the rounds
    Tool tool;
    const char *scanButton; // the button that scans
    Confirms confirms;
    bool dupMode = false; // finder: duplicates, else file hogs
    bool exactByContent = false; // the Exact scan keeps only identical contents
    bool guardsCopies = false; // a listed copy of each group of identical files stays
    // The deletion starts with the Delete key in the list, which asks first whatever the
    // confirmation box says, instead of with the Delete button.
    bool deleteKey = false;
    // The widget the Delete key is pressed in.
    const char *keyView = "resultList";
    // The tree's entry is chosen by a click on its treemap tile, not on its row.
    bool byTile = false;
    // Finder: the lines are chosen by a rule of the Select menu, one drawn at random.
    bool byRule = false;
};

// How long a tree that is to settle is left alone before its round: the read-ahead takes
// a directory's listing only once the directory has not changed for a while.
constexpr qint64 settleMs = 120;

// What a seed decides first: the flow and how it runs.
struct Setup {
    const Flow *flow;
    bool moveToTrash;
    bool includeHidden;
    unsigned threads;
    bool settled; // the tree is left alone long enough for the read-ahead to take it
};

// The set-up drawn first from a round's stream of chance.
Setup setupOf(Random &rng);
// The set-up of the round of `seed`.
Setup setupOf(quint64 seed);

// What a question of the deletion is about.
enum class Role { Other, ConfirmLines, ConfirmDirectory, NotEmpty, TrashDirectory, Attribute };

struct Question {
    int index = 0; // 1 the first asked after Delete
    zv::MsgKind kind = zv::MsgKind::Notice;
    zv::MsgButtons buttons = zv::MsgButtons::Ok;
    QString text;
    zv::MsgAnswer answer = zv::MsgAnswer::Ok;
    Role role = Role::Other;
    QByteArray subject; // an attribute question's file
    std::uint8_t bit = 0; // and its attribute
    Snapshot before; // the disk while it was asked
    Snapshot after; // after the changes made while it was open

    // Answered Yes, or Yes to All.
    bool yes() const { return answer == zv::MsgAnswer::Yes || answer == zv::MsgAnswer::YesToAll; }
};

// What a round records as it drives its flow.
struct RoundRecord {
    bool deleting = false; // the round has come to its deletion: the changes before it, Delete, Close
    QByteArray dir; // the confirmed directory of a tree deletion
    bool dirIsRoot = false;
    std::set<QByteArray> selected; // the selected lines' files
    std::vector<std::pair<QByteArray, std::vector<QByteArray>>> groups; // contents -> listed paths
    int listed = 0; // lines of the list that name an entry
    bool confirmBox = true; // the box that has the lines' deletion confirmed is ticked
    bool byKey = false; // the deletion started with the Delete key, which asks first
    QString sortedBy; // the header clicks that ordered the list before the choice, if any
    Snapshot scanned; // the disk right after the scan
    std::vector<Question> questions;

    // Whether a question of this role was answered Yes.
    bool answeredYes(Role role) const;
    // The attribute question answered Yes to All (it answers every later one), or null.
    const Question *yesToAll() const;
};

} // namespace zv::test::rounds
