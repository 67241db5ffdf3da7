// The flows table of the deletion rounds and the set-up a seed draws first.

#include "shell/tests/deletionrounds/roundflows.h"

#include "shell/tests/deletionrounds/roundrandom.h"

#include <algorithm>

namespace zv::test::rounds
{

namespace
{

// A tree deletion asks the most questions, each a chance for the disk to change under it:
// those rows weigh more.
const Flow flows[] = {
    {"directory hogs, main directories", 3, Tool::DirHog, "mainDirsButton", Confirms::Tree},
    {"directory hogs, all directories", 3, Tool::DirHog, "allDirsButton", Confirms::Tree},
    {"finder, duplicates by name", 1, Tool::Finder, "scanButton", Confirms::Lines, true},
    {"finder, exact duplicates", 1, Tool::Finder, "exactButton", Confirms::Lines, true},
    {"finder, exact duplicates confirmed by content", 1, Tool::Finder, "exactButton", Confirms::Lines, true, true,
        true},
    {"finder, duplicates by contents", 1, Tool::Finder, "contentsButton", Confirms::Lines, true, false, true},
    {"finder, file hogs", 1, Tool::Finder, "scanButton", Confirms::Lines},
    {"modified files", 1, Tool::ModifiedFiles, "startButton", Confirms::Lines},
    {"directory hogs, all directories, Delete key", 2, Tool::DirHog, "allDirsButton", Confirms::Tree, false, false,
        false, true},
    {"finder, duplicates by contents, Delete key", 1, Tool::Finder, "contentsButton", Confirms::Lines, true, false,
        true, true},
    {"finder, duplicates by contents, chosen by a rule", 1, Tool::Finder, "contentsButton", Confirms::Lines, true,
        false, true, false, "resultList", false, true},
    {"finder, file hogs, Delete key", 1, Tool::Finder, "scanButton", Confirms::Lines, false, false, false, true},
    {"modified files, Delete key", 1, Tool::ModifiedFiles, "startButton", Confirms::Lines, false, false, false, true},
    {"directory hogs, tree, a directory's row", 2, Tool::DirHogTree, "treeButton", Confirms::Tree},
    {"directory hogs, tree, a directory's row, Delete key", 2, Tool::DirHogTree, "treeButton", Confirms::Tree, false,
        false, false, true, "dirTreeView"},
    {"directory hogs, tree, a file's row", 1, Tool::DirHogTree, "treeButton", Confirms::Lines},
    {"directory hogs, tree, a file's row, Delete key", 1, Tool::DirHogTree, "treeButton", Confirms::Lines, false, false,
        false, true, "dirTreeView"},
    {"directory hogs, treemap, a directory's tile, Delete key", 2, Tool::DirHogTree, "treeButton", Confirms::Tree,
        false, false, false, true, "treemap", true},
    {"directory hogs, treemap, a file's tile", 1, Tool::DirHogTree, "treeButton", Confirms::Lines, false, false, false,
        false, "resultList", true},
    {"directory hogs, treemap, a file's tile, Delete key", 1, Tool::DirHogTree, "treeButton", Confirms::Lines, false,
        false, false, true, "treemap", true},
};

// The share of the rounds with walk threads whose tree is made ahead and left alone for
// settleMs first.
constexpr double settleShare = 0.7;

// Picks a row of the table with a chance in proportion to its weight, using one draw. The weights
// need not add up to a fixed number, so a row can be added or reweighed freely, but doing so
// changes which flow a given seed gets.
const Flow &pickFlow(Random &rng)
{
    int total = 0;
    for (const Flow &f : flows)
        total += f.weight;
    // The weights now add up to 28, so the roll is 0 to 27.
    int roll = rng.below(total);
    for (const Flow &f : flows) {
        // Each row takes as many rolls as its weight. A roll of 6 loses 3 at each of the first two
        // rows and reaches the third as 0, below its weight of 1, so "finder, duplicates by name"
        // is picked.
        if (roll < f.weight)
            return f;
        roll -= f.weight;
    }
    // Not reached while the weights are positive, as the roll starts below their sum.
    return flows[0];
}

} // namespace

// The order of the draws is part of what a seed means: moving, adding or dropping one changes the
// rounds of existing seeds.
Setup setupOf(Random &rng)
{
    Setup setup;
    // Points into the constant table, so copies of the set-up may keep it.
    setup.flow = &pickFlow(rng);
    setup.moveToTrash = rng.chance(0.35);
    setup.includeHidden = rng.chance(0.5);
    // One thread in half of the rounds, otherwise 2 to 7.
    setup.threads = rng.chance(0.5) ? 1u : unsigned(2 + rng.below(6));
    // With one thread the && skips the draw, so the stream then stands one draw earlier for
    // whatever follows. About 0.5 * 0.7 = 35% of all rounds settle.
    setup.settled = setup.threads > 1 && rng.chance(settleShare);
    return setup;
}

// Agrees with the other overload only when that one is given a fresh stream of the same seed.
Setup setupOf(quint64 seed)
{
    Random rng(seed);
    return setupOf(rng);
}

// Unlike Question::yes(), Yes to All does not count here. One Yes is enough, whatever later
// questions of the role were answered.
bool RoundRecord::answeredYes(Role role) const
{
    return std::any_of(questions.begin(), questions.end(),
        [role](const Question &q) { return q.role == role && q.answer == zv::MsgAnswer::Yes; });
}

// The pointer goes into `questions`, so adding a question may leave it dangling.
const Question *RoundRecord::yesToAll() const
{
    const auto it = std::find_if(questions.begin(), questions.end(),
        [](const Question &q) { return q.role == Role::Attribute && q.answer == zv::MsgAnswer::YesToAll; });
    return it == questions.end() ? nullptr : &*it;
}

} // namespace zv::test::rounds
