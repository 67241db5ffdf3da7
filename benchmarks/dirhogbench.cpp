// Times the directory-hog walks on a tree, without drawing: the all-directories walk
// and the main-directories walk, each with the sorted collection it fills and the
// reverse copy into the visible list, as the window runs them; or (tree) the tree scan
// of the Tree button, with a row for every file.
//
//   zv_dirhogbench DIR [all|main|both|tree] [RUNS]

#include "platform/dirplace.h"
#include "platform/eventpump.h"
#include "platform/fileservices.h"
#include "platform/processsetup.h"
#include "toolruns.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

struct Result {
    std::size_t lines = 0;
    double seconds = 0;
};

Result runWalk(zv::FileServices &files, zv::EventPump &pump, bool mainDirs)
{
    long long shown = 0; // what the status line is told; the window builds its text only when shown
    bench::Stopwatch clock;
    Result r;
    r.lines = bench::runDirHogScan(
        files, pump, mainDirs, [&shown](const zv::DirPlace &dir) { shown += qsizetype(dir.depth()); });
    r.seconds = clock.seconds();
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    zv::prepareProcess();
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR [all|main|both|tree] [RUNS]\n", argv[0]);
        return 2;
    }
    // The walks let pending events run as the window's do.
    QCoreApplication app(argc, argv);
    const char *which = argc > 2 ? argv[2] : "both";
    const int runs = argc > 3 ? std::atoi(argv[3]) : 1;
    const bool tree = std::strcmp(which, "tree") == 0;
    const bool all = !tree && std::strcmp(which, "main") != 0;
    const bool main = !tree && std::strcmp(which, "all") != 0;

    zv::FileServices files({zv::Drive {'C', QByteArray(argv[1])}});
    zv::EventPump pump;
    for (int run = 0; run < runs; ++run) {
        if (all) {
            const Result r = runWalk(files, pump, false);
            std::printf("all directories: %zu lines in %.3f s\n", r.lines, r.seconds);
        }
        if (main) {
            const Result r = runWalk(files, pump, true);
            std::printf("main directories: %zu lines in %.3f s\n", r.lines, r.seconds);
        }
        if (tree) {
            long long shown = 0;
            std::size_t fileRows = 0;
            bench::Stopwatch clock;
            const std::size_t dirs = bench::runDirTreeScan(
                files, pump, true, [&shown](const zv::DirPlace &dir) { shown += qsizetype(dir.depth()); }, &fileRows);
            std::printf("tree: %zu directories, %zu file rows in %.3f s\n", dirs, fileRows, clock.seconds());
        }
    }
    return 0;
}
