// Times one tool on a deep tree, as its window runs it but without drawing, and reports
// its wall-clock seconds and the process's peak resident memory:
//
//   finder-dup   the finder's walk, duplicates by name at threshold 0, with the sorting
//                and grouping of its lines
//   finder-hog   the same for file hogs, with the ordering by size
//   mods         the modified-files walk over every day from 1980 to 2107
//   dirhog-all   the directory-hog all-directories walk and the reverse copy
//   dirhog-main  the directory-hog main-directories walk and the reverse copy
//   dirhog-tree  the directory-hog tree of every directory's totals, without file rows
//   dirhog-tree-files  the same with a row for every file
//   delete       the tree deletion of DIR's top directory TOP (DIR/TOP goes)
//
//   zv_depthbench DIR TOOL [TOP]
//
// Prints "TOOL SECONDS PEAK_KB LINES". benchmarks/run-depth.sh builds the chains and
// runs every tool against du -s.

#include "common/deletetree.h"
#include "platform/eventpump.h"
#include "platform/fileservices.h"
#include "platform/messageservice.h"
#include "platform/processsetup.h"
#include "toolruns.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>

// What every status line is told costs what the windows pay for it: nothing until
// they show it.
long long told = 0;

namespace
{

void countShown(const zv::DirPlace &)
{
    ++told;
}

std::size_t runDelete(zv::FileServices &fs, const QByteArray &top)
{
    zv::ScriptedMessageService messages;
    zv::DeleteCounters counters;
    const zv::RemoveResult result = zv::deleteTree(zv::DosPath {'C', {top}}, fs, messages, counters);
    return result == zv::RemoveResult::Removed ? std::size_t(counters.files) : 0;
}

} // namespace

int main(int argc, char **argv)
{
    zv::prepareProcess();
    if (argc < 3) {
        std::fprintf(stderr,
            "usage: %s DIR finder-dup|finder-hog|mods|dirhog-all|dirhog-main|dirhog-tree|dirhog-tree-files|delete "
            "[TOP]\n",
            argv[0]);
        return 2;
    }
    // The walks let pending events run as the windows' do.
    QCoreApplication app(argc, argv);
    const char *tool = argv[2];
    zv::FileServices fs({zv::Drive {'C', QByteArray(argv[1])}});
    zv::EventPump pump;

    bench::Stopwatch clock;
    std::size_t lines = 0;
    if (std::strcmp(tool, "finder-dup") == 0 || std::strcmp(tool, "finder-hog") == 0) {
        lines = bench::runFinderScan(fs, pump, std::strcmp(tool, "finder-dup") == 0, countShown).collected;
    } else if (std::strcmp(tool, "mods") == 0) {
        lines = bench::runModifiedFilesScan(fs, pump, countShown);
    } else if (std::strcmp(tool, "dirhog-all") == 0 || std::strcmp(tool, "dirhog-main") == 0) {
        lines = bench::runDirHogScan(fs, pump, std::strcmp(tool, "dirhog-main") == 0, countShown);
    } else if (std::strcmp(tool, "dirhog-tree") == 0 || std::strcmp(tool, "dirhog-tree-files") == 0) {
        lines = bench::runDirTreeScan(fs, pump, std::strcmp(tool, "dirhog-tree-files") == 0, countShown);
    } else if (std::strcmp(tool, "delete") == 0 && argc > 3) {
        lines = runDelete(fs, QByteArray(argv[3]));
    } else {
        std::fprintf(stderr, "unknown tool %s\n", tool);
        return 2;
    }
    const double seconds = clock.seconds();

    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("%s %.4f %ld %zu\n", tool, seconds, usage.ru_maxrss, lines);
    bench::printReadAhead(stderr, fs);
    return told < 0; // keeps the counting
}
