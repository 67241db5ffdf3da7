#pragma once
// The directory walk that every tool runs. From the current directory down, each
// directory is listed first; each sub-directory in its listing is entered by its name,
// walked the same way and left again with ".."; then the directory gets its file pass.
// So the walk is depth first in the order of the listings, and a directory's files come
// after those of all its sub-directories.
//
// The walk always comes back to the directory it started in: a sub-directory that
// cannot be entered is passed over, one that was entered is left again, also after an
// abort, and when a step throws every level is left before the exception goes on.
// Every find is closed when its pass ends.
//
// The levels are kept on a stack of their own rather than the call stack: a chain tens
// of thousands of directories deep takes no more stack than one directory does.
//
// A walk says what it does at each step through a visitor (TreeVisitor), and how it
// lists its directories and when it stops through TreeWalkRules.

#include "platform/dirplace.h"
#include "platform/fileservices.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace zv
{

// Whether a listed entry is a sub-directory (EntryKind ekDirectory), told from the
// listing alone. The directory bit is asked first: most entries are files, and their
// names then need no comparing.
inline bool isSubDirectory(const DirEntry &entry)
{
    return entry.isDirectory() && entry.name() != "." && entry.name() != "..";
}

// How a walk lists its directories and when it stops.
struct TreeWalkRules {
    // The attribute mask of each directory's listing. The scans list with
    // maskDirectories, which leaves out every hidden or system entry (a name starting
    // with a dot; a device, FIFO or socket), so they never enter such a sub-directory,
    // count it or read below it. The tree deletion lists with maskAnyEntry: it must
    // empty a directory before it can remove it, and it takes the files from that same
    // listing.
    std::uint8_t listingMask = maskDirectories;
    // Whether the visitor's yield() runs after each entry of a listing that find-next
    // read. The finder and the modified-files walk let events run there, so that Abort
    // answers while a large directory is listed. The directory-hog walks let them run
    // only in their file passes, so that an Abort always lands in a file pass and the
    // directory being read keeps its line with the figures counted so far. The tree
    // deletion lets none run: it asks its questions itself.
    bool yieldWhileListing = false;
};

// The listing mask of a scan: maskDirectories, and with `includeHidden` also the
// directories whose names begin with a dot, so that the scan enters them. Devices,
// FIFOs and sockets stay out either way.
constexpr std::uint8_t scanListingMask(bool includeHidden)
{
    return includeHidden ? std::uint8_t(maskDirectories | faHidden) : maskDirectories;
}

// The size a scan counts for a file: its bytes, or with `diskUsage` the disk space its
// allocated blocks take (a sparse file takes less than its size).
inline std::int64_t scanSize(const DirEntry &entry, bool diskUsage)
{
    return diskUsage ? entry.allocatedSize() : entry.size();
}

struct NoLevelState {
};

// One directory of a walk, from its entering to its leaving.
template <typename State>
struct WalkLevel {
    DirPlace place; // the directory, read as it was entered
    std::size_t depth = 0; // 0 for the directory the walk started in
    // The listing's current entry; while a sub-directory is walked, the one it was
    // entered by.
    DirEntry entry;
    bool listedAny = false; // whether the listing found any entry at all, dot entries included
    State state; // the visitor's own

    // The walk's own: whether `entry` holds an entry not yet taken, and whether it came
    // from find-first.
    bool found = false;
    bool first = true;
};

// What a walk does at each step. A visitor derives from this and hides the steps it
// needs; each one here does nothing. `parent` is the level of the directory above, null
// for the directory the walk started in. Every step runs with its level's directory
// current, except back(), which runs in the parent.
template <typename State = NoLevelState>
struct TreeVisitor {
    using Level = WalkLevel<State>;

    // The directory was just entered (or the walk starts in it). False leaves it again
    // unlisted, as a sub-directory that could not be entered.
    bool enter(Level &, Level * /*parent*/) { return true; }
    // Whether the walk is to end: the abort flag. It is asked as each directory is
    // entered and before each file pass; where it holds, aborted() runs instead. A listing
    // goes on after an abort: each remaining sub-directory is entered and left again at
    // once.
    bool isAborted() { return false; }
    // Before each entry of the listing, and once after the last; false ends the listing.
    bool keepListing(Level &) { return true; }
    // An entry of the listing that is no sub-directory: a file, or a dot entry.
    void entry(Level &) { }
    // Back from the sub-directory `parent.entry`: `child` is its level, walked to its
    // end, or null when it could not be entered or enter() refused it.
    void back(Level & /*parent*/, Level * /*child*/) { }
    // The file pass, after the listing; not run after an abort.
    void files(Level &, Level * /*parent*/) { }
    // The last step in the directory, after its file pass or the abort that skipped it.
    void leave(Level &, Level * /*parent*/) { }
    // Runs in place of entering a directory, or of its file pass, once isAborted() holds.
    void aborted() { }
    // Lets pending events run.
    void yield() { }
};

// Walks the current directory and everything below it, as described at the top, and
// returns in the same directory.
template <typename Visitor>
void walkTree(FileServices &files, const TreeWalkRules &rules, Visitor &visitor)
{
    using Level = typename Visitor::Level;
    static const QByteArray allNames = QByteArrayLiteral("*.*");
    static const QByteArray parentName = QByteArrayLiteral("..");

    std::vector<Level> levels;
    const auto parentOf = [&levels](std::size_t index) { return index > 0 ? &levels[index - 1] : nullptr; };

    // Takes the current directory as the deepest level and starts its listing; false
    // when it is not to be walked.
    const auto open = [&] {
        if (visitor.isAborted()) {
            visitor.aborted();
            return false;
        }
        Level &level = levels.emplace_back();
        level.place = files.currentPlace();
        level.depth = levels.size() - 1;
        if (!visitor.enter(level, parentOf(level.depth))) {
            levels.pop_back();
            return false;
        }
        level.found = level.listedAny = files.findFirst(allNames, rules.listingMask, level.entry);
        return true;
    };
    // After an entry of the listing was taken: events, then the next entry.
    const auto next = [&](Level &level) {
        if (rules.yieldWhileListing && !level.first)
            visitor.yield();
        level.first = false;
        level.found = files.findNext(level.entry);
    };

    const std::size_t startDepth = files.currentPlace().depth();
    try {
        if (!open())
            return;
        for (;;) {
            Level &level = levels.back();
            if (visitor.keepListing(level) && level.found) {
                if (!isSubDirectory(level.entry)) {
                    visitor.entry(level);
                } else if (!files.changeDirName(level.entry.name())) {
                    visitor.back(level, nullptr);
                } else if (open()) {
                    continue; // one level down
                } else {
                    files.changeDirName(parentName);
                    visitor.back(levels.back(), nullptr);
                }
                next(levels.back());
                continue;
            }

            // The listing is over: its find closes, the file pass runs, and the walk
            // goes back up.
            files.findClose(level.entry);
            Level *parent = parentOf(level.depth);
            if (visitor.isAborted())
                visitor.aborted();
            else
                visitor.files(level, parent);
            visitor.leave(level, parent);
            if (!parent) {
                levels.pop_back();
                return;
            }
            files.changeDirName(parentName);
            visitor.back(*parent, &level);
            levels.pop_back();
            next(*parent);
        }
    } catch (...) {
        for (auto it = levels.rbegin(); it != levels.rend(); ++it)
            files.findClose(it->entry);
        for (std::size_t depth = files.currentPlace().depth(); depth > startDepth; --depth)
            files.changeDirName(parentName);
        throw;
    }
}

// The file pass of the current directory as the scans run it: `take` gets each entry
// that matches `pattern`, of any kind, dot entries and sub-directories included;
// `yield` runs after each entry that find-next read; `isAborted`, asked before each
// find-next, ends the pass. False when nothing matched.
template <typename IsAborted, typename Take, typename Yield>
bool filePass(FileServices &files, const QByteArray &pattern, IsAborted &&isAborted, Take &&take, Yield &&yield)
{
    DirEntry entry;
    if (!files.findFirst(pattern, maskAnyEntry, entry))
        return false;
    take(std::as_const(entry));
    while (!isAborted() && files.findNext(entry)) {
        take(std::as_const(entry));
        yield();
    }
    files.findClose(entry);
    return true;
}

} // namespace zv
