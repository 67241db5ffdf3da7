// Times the finder's stages on a tree, without drawing: the walk that collects the
// result lines, the sorting of the collection, and the duplicate grouping (by name, at
// threshold 0) or the file-hog ordering; and, for the ratio, the plain walk of the
// file services that visits the same entries and reads their sizes and stamps. Each
// run is a child process of its own, so its peak memory is its own.
//
//   zv_finderbench DIR [RUNS]

#include "platform/eventpump.h"
#include "platform/fileservices.h"
#include "platform/processsetup.h"
#include "toolruns.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

// What a child reports to the parent: the times of its stages and its line counts.
struct Result {
    double wall[3] = {0, 0, 0};
    double cpu[3] = {0, 0, 0};
    long long lines = 0;
    long long listed = 0;

    void take(int stage, bench::StageTime time)
    {
        wall[stage] = time.wall;
        cpu[stage] = time.cpu;
    }
};

Result runWalk(const char *dir)
{
    zv::FileServices fs({zv::Drive {'C', QByteArray(dir)}});
    Result r;
    bench::Stopwatch clock;
    fs.changeDir(QStringLiteral("C:\\"));
    bench::PlainTotals t;
    bench::plainWalk(fs, t);
    r.take(0, clock.stage());
    r.lines = t.entries;
    return r;
}

Result runFinder(const char *dir, bool dupMode)
{
    zv::FileServices fs({zv::Drive {'C', QByteArray(dir)}});
    zv::EventPump pump;
    Result r;
    bench::FinderStages stages;
    const bench::FinderCounts counts = bench::runFinderScan(fs, pump, dupMode, {}, &stages);
    r.take(0, stages.walk);
    r.take(1, stages.sort);
    r.take(2, stages.order);
    r.lines = (long long)counts.collected;
    r.listed = (long long)counts.listed;
    return r;
}

// Runs `what` (0 walk, 1 duplicates, 2 hogs) in a child; returns its result and peak
// resident memory in kilobytes.
bool inChild(const char *dir, int what, Result &result, long &peakKb, double &userSeconds, double &systemSeconds)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        ::close(fds[0]);
        const Result r = what == 0 ? runWalk(dir) : runFinder(dir, what == 1);
        const bool written = ::write(fds[1], &r, sizeof r) == ssize_t(sizeof r);
        ::_exit(written ? 0 : 1);
    }
    ::close(fds[1]);
    const bool read = ::read(fds[0], &result, sizeof result) == ssize_t(sizeof result);
    ::close(fds[0]);
    int status = 0;
    rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !read)
        return false;
    peakKb = usage.ru_maxrss;
    userSeconds = double(usage.ru_utime.tv_sec) + usage.ru_utime.tv_usec / 1e6;
    systemSeconds = double(usage.ru_stime.tv_sec) + usage.ru_stime.tv_usec / 1e6;
    return true;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    zv::prepareProcess();
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR [RUNS]\n", argv[0]);
        return 2;
    }
    const char *dir = argv[1];
    const int runs = std::max(1, argc > 2 ? std::atoi(argv[2]) : 3);

    // One run of each to warm the caches, then the measured runs, interleaved so that
    // every kind sees the same state of the machine.
    const char *names[3] = {"plain walk", "duplicates by name", "file hogs"};
    const char *lastStage[3] = {"", "findDuplicates", "reSort"};
    std::vector<double> wall[3][4], cpu[3][4]; // stages, then the whole run
    std::vector<double> user[3], system[3]; // the whole child, in user space and in the kernel
    long peak[3] = {0, 0, 0};
    Result last[3];
    for (int run = -1; run < runs; ++run) {
        // Each kind takes each place in the order in turn.
        for (int place = 0; place < 3; ++place) {
            const int what = (place + run + 3) % 3;
            Result r;
            long kb = 0;
            double u = 0, k = 0;
            if (!inChild(dir, what, r, kb, u, k)) {
                std::fprintf(stderr, "the %s run failed on %s\n", names[what], dir);
                return 1;
            }
            if (run < 0)
                continue;
            double wallSum = 0, cpuSum = 0;
            for (int s = 0; s < 3; ++s) {
                wall[what][s].push_back(r.wall[s]);
                cpu[what][s].push_back(r.cpu[s]);
                wallSum += r.wall[s];
                cpuSum += r.cpu[s];
            }
            wall[what][3].push_back(wallSum);
            cpu[what][3].push_back(cpuSum);
            peak[what] = std::max(peak[what], kb);
            user[what].push_back(u);
            system[what].push_back(k);
            last[what] = r;
        }
    }

    std::printf("%s, median of %d runs; seconds as wall clock / processor time\n", dir, runs);
    const double walkWall = median(wall[0][3]), walkCpu = median(cpu[0][3]);
    std::printf("plain walk: %lld entries, %.3f / %.3f s (user %.3f, kernel %.3f), peak %.1f MB\n", last[0].lines,
        walkWall, walkCpu, median(user[0]), median(system[0]), peak[0] / 1024.0);
    for (int what = 1; what < 3; ++what) {
        char stage[3][32];
        for (int st = 0; st < 3; ++st)
            std::snprintf(stage[st], sizeof stage[st], "%.3f / %.3f", median(wall[what][st]), median(cpu[what][st]));
        std::printf("%s: %lld lines collected, %lld listed; walk %s, sort %s, %s %s; whole %.3f / %.3f s = "
                    "%.2fx / %.2fx the plain walk (user %.3f, kernel %.3f); peak %.1f MB\n",
            names[what], last[what].lines, last[what].listed, stage[0], stage[1], lastStage[what], stage[2],
            median(wall[what][3]), median(cpu[what][3]), median(wall[what][3]) / walkWall,
            median(cpu[what][3]) / walkCpu, median(user[what]), median(system[what]), peak[what] / 1024.0);
    }
    return 0;
}
