// Times one tool on a deep tree, as its window runs it but without drawing, and reports
// its wall-clock seconds and the process's peak resident memory:
//
//   finder-dup   the finder's walk, duplicates by name at threshold 0, with the sorting
//                and grouping of its lines
//   finder-hog   the same for file hogs, with the ordering by size
//   mods         the modified-files walk over every day from 1980 to 2107
//   dirhog-all   the directory-hog all-directories walk and the reverse copy
//   dirhog-main  the directory-hog main-directories walk and the reverse copy
//   delete       the tree deletion of DIR's top directory TOP (DIR/TOP goes)
//
//   zv_depthbench DIR TOOL [TOP]
//
// Prints "TOOL SECONDS PEAK_KB LINES". benchmarks/run-depth.sh builds the chains and
// runs every tool against du -s.

#include "common/deletetree.h"
#include "common/drivepanel.h"
#include "common/linelist.h"
#include "common/searchpath.h"
#include "dirhog/dirhogwalk.h"
#include "finder/finderlists.h"
#include "finder/finderwalk.h"
#include "modfiles/modwalk.h"
#include "platform/eventpump.h"
#include "platform/fileservices.h"
#include "platform/messageservice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>

// What every status line is told costs what the windows pay for it: nothing until
// they show it.
long long told = 0;

namespace
{

std::size_t runDirHog(zv::FileServices &fs, zv::EventPump &pump, bool mainDirs)
{
    zv::ScriptedMessageService messages;
    zv::LineList lb2(zv::LineList::Order::Sorted);
    zv::LineList lb(zv::LineList::Order::Insertion, lb2);
    bool abortScan = false;
    zv::DirHogWalk walk(fs, messages, pump, lb2, abortScan);
    walk.setProgress([](const zv::DirPlace &) { ++told; });
    if (!fs.changeDir(QStringLiteral("C:\\")))
        return 0;
    walk.setDiskCapacity(zv::DiskSizeBytes(0, fs)); // as the window reads it
    if (mainDirs)
        walk.walkMainDirectories();
    else
        walk.walkAllDirectories();
    zv::copyReversed(lb2, lb);
    return lb.count();
}

std::size_t runFinder(zv::FileServices &fs, zv::EventPump &pump, bool dupMode)
{
    zv::ScriptedMessageService messages;
    const zv::SearchPathList searchPath = zv::GetSearchPath(fs);
    zv::LineList lbList(zv::LineList::Order::Sorted);
    zv::LineList lbFiles(zv::LineList::Order::Insertion, lbList);
    lbList.setCapacity(zv::FinderWalk::defaultCapacity);
    bool abortScan = false;
    zv::FinderWalk walk(fs, messages, pump, searchPath, lbList, abortScan);
    zv::WalkSettings settings;
    settings.layout = dupMode ? zv::LineLayout::Duplicates : zv::LineLayout::Hogs;
    settings.regional = zv::RegionalSettings::missing();
    walk.setSettings(settings);
    walk.setProgress({[](const zv::DirPlace &) { ++told; }, [] {}});
    if (!fs.changeDir(QStringLiteral("C:\\")))
        return 0;
    walk.walk(0);
    lbList.ensureSorted();
    if (dupMode)
        zv::findDuplicates(lbList, lbFiles, false, [](std::size_t) {});
    else
        zv::reSort(lbList, lbFiles, false);
    return lbList.count();
}

std::size_t runMods(zv::FileServices &fs, zv::EventPump &pump)
{
    zv::ScriptedMessageService messages;
    zv::LineList lbFiles(zv::LineList::Order::Sorted);
    lbFiles.setCapacity(zv::ModWalk::defaultCapacity);
    bool abortScan = false;
    zv::ModWalk walk(fs, messages, pump, lbFiles, abortScan);
    walk.setRegional(zv::RegionalSettings::missing());
    walk.setRange([] { return zv::DateRange {QDate(1980, 1, 1), QDate(2107, 12, 31)}; });
    walk.setProgress({[](const zv::DirPlace &) { ++told; }, [] {}});
    if (!fs.changeDir(QStringLiteral("C:\\")))
        return 0;
    walk.walk();
    lbFiles.ensureSorted();
    return lbFiles.count();
}

std::size_t runDelete(zv::FileServices &fs, const QByteArray &top)
{
    zv::ScriptedMessageService messages;
    zv::DeleteCounters counters;
    const zv::RemoveResult result = zv::DeleteTree(zv::DosPath {'C', {top}}, fs, messages, counters);
    return result == zv::RemoveResult::Removed ? std::size_t(counters.files) : 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DIR finder-dup|finder-hog|mods|dirhog-all|dirhog-main|delete [TOP]\n", argv[0]);
        return 2;
    }
    // The walks let pending events run as the windows' do.
    QCoreApplication app(argc, argv);
    const char *tool = argv[2];
    zv::FileServices fs({zv::Drive {'C', QByteArray(argv[1])}});
    zv::EventPump pump;

    QElapsedTimer timer;
    timer.start();
    std::size_t lines = 0;
    if (std::strcmp(tool, "finder-dup") == 0 || std::strcmp(tool, "finder-hog") == 0) {
        lines = runFinder(fs, pump, std::strcmp(tool, "finder-dup") == 0);
    } else if (std::strcmp(tool, "mods") == 0) {
        lines = runMods(fs, pump);
    } else if (std::strcmp(tool, "dirhog-all") == 0 || std::strcmp(tool, "dirhog-main") == 0) {
        lines = runDirHog(fs, pump, std::strcmp(tool, "dirhog-main") == 0);
    } else if (std::strcmp(tool, "delete") == 0 && argc > 3) {
        lines = runDelete(fs, QByteArray(argv[3]));
    } else {
        std::fprintf(stderr, "unknown tool %s\n", tool);
        return 2;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;

    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("%s %.4f %ld %zu\n", tool, seconds, usage.ru_maxrss, lines);
    return told < 0; // keeps the counting
}
