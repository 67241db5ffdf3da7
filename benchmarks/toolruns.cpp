/*
 * Runs each tool's scan without a window and hands back counts. The scan functions build their
 * walk and its lists or tree as locals over the caller's file services and event pump, so the only
 * state that carries over from one run to the next is in those two objects. Each of them enters
 * the root of C: before it walks, because a walk starts from the current directory. runFinderScan
 * puts a Stopwatch around runFinderWalk and the two steps after it, while plainWalk gives a
 * baseline and leaves entering the directory to its caller.
 */
#include "toolruns.h"

#include "common/drivepanel.h"
#include "common/linelist.h"
#include "common/searchpath.h"
#include "common/treewalk.h"
#include "dirhog/dirhogwalk.h"
#include "dirhog/dirtree.h"
#include "finder/finderlists.h"
#include "finder/finderwalk.h"
#include "modfiles/modwalk.h"
#include "platform/eventpump.h"
#include "platform/messageservice.h"
#include "platform/readahead.h"

#include <ctime>

namespace bench
{

namespace
{

const QString rootOfC = QStringLiteral("C:\\");

// This clock adds up the processor time of all threads in the process, read-ahead threads
// included. 2 s and 500000000 ns come back as 2.5.
double processSeconds()
{
    timespec t {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

} // namespace

void Stopwatch::restart()
{
    m_timer.start();
    m_cpuAtStart = processSeconds();
}

// Can exceed the wall-clock seconds: four threads busy for one second give about 4.
double Stopwatch::cpuSeconds() const
{
    return processSeconds() - m_cpuAtStart;
}

bool runFinderWalk(zv::FileServices &files,
    zv::EventPump &pump,
    const zv::WalkSettings &settings,
    zv::LineList &collection,
    const std::function<void(const zv::DirPlace &)> &progress)
{
    zv::ScriptedMessageService messages;
    const zv::SearchPathList searchPath = zv::readSearchPath(files);
    collection.setCapacity(zv::FinderWalk::defaultCapacity);
    bool abortScan = false;
    zv::FinderWalk walk(files, messages, pump, searchPath, collection, abortScan);
    walk.setSettings(settings);
    // Calling an empty std::function throws, so the callback is installed only when the caller
    // gave one.
    if (progress)
        walk.setProgress({progress, [] {}});
    if (!files.changeDir(rootOfC))
        return false;
    walk.walk(0);
    return true;
}

FinderCounts runFinderScan(zv::FileServices &files,
    zv::EventPump &pump,
    bool duplicates,
    const std::function<void(const zv::DirPlace &)> &progress,
    FinderStages *stages)
{
    zv::LineList collection(zv::LineList::Order::Sorted);
    // Built from the collection, so it is declared after it and destroyed before it.
    zv::LineList results(zv::LineList::Order::Insertion, collection);
    zv::WalkSettings settings;
    settings.layout = duplicates ? zv::LineLayout::Duplicates : zv::LineLayout::Hogs;
    settings.regional = zv::RegionalSettings::missing();

    FinderStages times;
    Stopwatch clock;
    // On failure both counts are zero and the caller's stages stay as they were.
    if (!runFinderWalk(files, pump, settings, collection, progress))
        return {};
    // The walk's time also covers what runFinderWalk does first, such as reading the search path.
    times.walk = clock.stage();
    // Without the restart, a 1 s sort after a 3 s walk would be recorded as 4 s.
    clock.restart();
    collection.sort();
    times.sort = clock.stage();
    clock.restart();
    if (duplicates)
        zv::findDuplicates(collection, results, false, [](std::size_t) {});
    else
        zv::reSort(collection, results, false);
    times.order = clock.stage();
    if (stages)
        *stages = times;
    return {collection.count(), results.count()};
}

// A result of 0 can mean an empty list or that C: could not be entered.
std::size_t runDirHogScan(zv::FileServices &files,
    zv::EventPump &pump,
    bool mainDirectories,
    const std::function<void(const zv::DirPlace &)> &progress)
{
    zv::ScriptedMessageService messages;
    zv::LineList collection(zv::LineList::Order::Sorted);
    zv::LineList results(zv::LineList::Order::Insertion, collection);
    bool abortScan = false;
    zv::DirHogWalk walk(files, messages, pump, collection, abortScan);
    if (progress)
        walk.setProgress(progress);
    if (!files.changeDir(rootOfC))
        return 0;
    walk.setDiskCapacity(zv::diskSizeBytes(0, files)); // as the window reads it
    if (mainDirectories)
        walk.walkMainDirectories();
    else
        walk.walkAllDirectories();
    collection.sort();
    zv::copyReversed(collection, results);
    return results.count();
}

std::size_t runDirTreeScan(zv::FileServices &files,
    zv::EventPump &pump,
    bool keepFiles,
    const std::function<void(const zv::DirPlace &)> &progress,
    std::size_t *fileRows)
{
    bool abortScan = false;
    zv::DirTree tree(files, pump, abortScan);
    tree.setKeepFiles(keepFiles);
    if (progress)
        tree.setProgress(progress);
    if (!files.changeDir(rootOfC))
        return 0;
    tree.scan();
    // Reached only after a scan, so when C: cannot be entered the caller's variable keeps its old
    // value.
    if (fileRows)
        *fileRows = tree.files().size();
    return tree.dirCount();
}

std::size_t runModifiedFilesScan(
    zv::FileServices &files, zv::EventPump &pump, const std::function<void(const zv::DirPlace &)> &progress)
{
    zv::ScriptedMessageService messages;
    zv::LineList found(zv::LineList::Order::Sorted);
    found.setCapacity(zv::ModWalk::defaultCapacity);
    bool abortScan = false;
    zv::ModWalk walk(files, messages, pump, found, abortScan);
    walk.setRegional(zv::RegionalSettings::missing());
    // The first and last days a FAT date can hold: its seven-bit year counts from 1980, and 1980 +
    // 127 = 2107.
    walk.setRange([] { return zv::DateRange {QDate(1980, 1, 1), QDate(2107, 12, 31)}; });
    if (progress)
        walk.setProgress({progress, [] {}});
    if (!files.changeDir(rootOfC))
        return 0;
    walk.walk();
    found.sort();
    return found.count();
}

// Adds to the totals without clearing them, so a caller wanting one run's figures passes a fresh
// object.
void plainWalk(zv::FileServices &files, PlainTotals &totals)
{
    struct Visitor : zv::TreeVisitor<> {
        // A local struct cannot use the enclosing function's parameters, so it carries its own
        // references to them.
        zv::FileServices &fs;
        PlainTotals &totals;

        bool enter(Level &, Level *parent)
        {
            // The root has no parent and is not counted: a root with three sub-directories, one of
            // them holding two more, gives 5.
            totals.directories += parent != nullptr;
            return true;
        }
        void files(Level &, Level *)
        {
            zv::filePass(
                fs, QByteArrayLiteral("*.*"), [] { return false; },
                [this](const zv::DirEntry &e) {
                    ++totals.entries;
                    totals.bytes += e.size();
                    // The sum is unsigned, so a large tree makes it wrap around, which is well
                    // defined.
                    totals.stamps += e.time();
                },
                [] {});
        }
    } visitor {{}, files, totals};
    zv::walkTree(files, {.listingMask = zv::maskDirectories}, visitor);
}

void printReadAhead(std::FILE *out, const zv::FileServices &files)
{
    const zv::ReadAheadStats ra = files.readAheadStats();
    std::fprintf(out,
        "read ahead (%u threads): %zu taken, %zu stale, %zu read by the walk, %zu prepared, peak %zu entries %zu "
        "bytes %zu descriptors; the walk waited %zu times, %.3f s in all\n",
        files.walkThreads(), ra.taken, ra.stale, ra.readByWalk, ra.prepared, ra.peakEntries, ra.peakBytes,
        ra.peakDescriptors, ra.waits, double(ra.waitedNs) / 1e9);
}

} // namespace bench
