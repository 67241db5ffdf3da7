// Walks a tree with the tree walk the tool windows run and prints the entries per
// second: depth-first, in each directory a listing with the directories mask that
// enters every sub-directory, then a file pass with the any-entry mask that reads the
// size and stamp of every entry (bench::plainWalk).
//
//   zv_walkbench DIR [RUNS]

#include "platform/fileservices.h"
#include "platform/processsetup.h"
#include "toolruns.h"

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

int main(int argc, char **argv)
{
    zv::prepareProcess();
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR [RUNS]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 2 ? std::atoi(argv[2]) : 1;
    zv::FileServices fs({zv::Drive {'C', QByteArray(argv[1])}});
    for (int run = 0; run < runs; ++run) {
        if (!fs.changeDir(QStringLiteral("C:\\"))) {
            std::fprintf(stderr, "cannot open %s\n", argv[1]);
            return 1;
        }
        bench::PlainTotals t;
        bench::Stopwatch clock;
        bench::plainWalk(fs, t);
        const double seconds = clock.seconds();
        rusage own {};
        ::getrusage(RUSAGE_THREAD, &own);
        std::printf("walk thread: user %.3f s, kernel %.3f s, %ld voluntary and %ld forced switches\n",
            double(own.ru_utime.tv_sec) + double(own.ru_utime.tv_usec) / 1e6,
            double(own.ru_stime.tv_sec) + double(own.ru_stime.tv_usec) / 1e6, own.ru_nvcsw, own.ru_nivcsw);
        std::printf("walk: %lld entries, %lld directories, %lld bytes in %.3f s, %.0f entries/s (stamp sum %llu)\n",
            t.entries, t.directories, t.bytes, seconds, t.entries / seconds, t.stamps);
        bench::printReadAhead(stdout, fs);
    }
    return 0;
}
