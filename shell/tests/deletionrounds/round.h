#pragma once
// One deletion round: from its seed, the set-up of one flow, its tree, the real tool
// window offscreen over that tree, the lines or directory the user chooses, the answers
// to the deletion's questions and the changes made to the disk while they are open, the
// disk snapshotted before the scan, after it, at every question and after every change
// and checked by the oracle; and the round told in full.

#include "shell/tests/deletionrounds/roundoracle.h"
#include "shell/tests/deletionrounds/roundtree.h"

#include <QString>

#include <memory>
#include <vector>

namespace zv::test::rounds
{

struct RoundResult {
    quint64 seed = 0;
    QString flow;
    QString report; // the round told in full
    std::vector<Violation> violations;
    // What looked wrong without breaking what the user confirmed: told, not failed.
    std::vector<Violation> notices;
    int questions = 0;
    int changesMade = 0;
    int removals = 0; // names the program removed or moved
    bool aheadInDeletion = false; // the deletion took listings read ahead by other threads
    bool yesToAll = false; // an attribute question was answered Yes to All
    bool sorted = false; // the list was sorted by a header click before the choice
    bool passed() const { return violations.empty(); }
};

// Runs the round of `seed` on `tree`, the seed's tree made ahead, or on one it makes
// itself when `tree` is null.
RoundResult playRound(quint64 seed, std::unique_ptr<PreparedTree> tree);

} // namespace zv::test::rounds
