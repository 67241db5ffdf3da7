// Times the finder's stages on a tree, without drawing: the walk that collects the
// result lines, the sorting of the collection, and the duplicate grouping (by name, at
// threshold 0) or the file-hog ordering; and, for the ratio, the plain walk of the
// file services that visits the same entries and reads their sizes and stamps. Each
// run is a child process of its own, so its peak memory is its own.
//
//   zv_finderbench DIR [RUNS]

#include "common/linelist.h"
#include "common/searchpath.h"
#include "finder/finderlists.h"
#include "finder/finderwalk.h"
#include "platform/eventpump.h"
#include "platform/fileservices.h"
#include "platform/messageservice.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

struct Totals {
    long long entries = 0;
    long long bytes = 0;
    unsigned long long stamps = 0;
};

// The walk of zv_walkbench: a directories pass that enters every sub-directory, then
// an any-entry pass that reads every entry's size and stamp.
void plainWalk(zv::FileServices &fs, Totals &t)
{
    zv::DirEntry e;
    for (bool found = fs.findFirst("*.*", zv::maskDirectories, e); found; found = fs.findNext(e)) {
        if (e.isDirectory() && e.name() != "." && e.name() != ".." && fs.changeDirName(e.name())) {
            plainWalk(fs, t);
            fs.changeDirName("..");
        }
    }
    for (bool found = fs.findFirst("*.*", zv::maskAnyEntry, e); found; found = fs.findNext(e)) {
        ++t.entries;
        t.bytes += e.size();
        t.stamps += e.time();
    }
}

// Wall-clock and processor time of a stage. The processor time varies less on a
// machine busy with other work, so both are shown.
class StageClock
{
public:
    StageClock() { restart(); }
    void restart()
    {
        m_wall.start();
        m_cpu = cpuSeconds();
    }
    double wall() const { return m_wall.nsecsElapsed() / 1e9; }
    double cpu() const { return cpuSeconds() - m_cpu; }

private:
    static double cpuSeconds()
    {
        timespec t {};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + t.tv_nsec / 1e9;
    }
    QElapsedTimer m_wall;
    double m_cpu = 0;
};

// What a child reports to the parent: the times of its stages and its line counts.
struct Result {
    double wall[3] = {0, 0, 0};
    double cpu[3] = {0, 0, 0};
    long long lines = 0;
    long long listed = 0;

    void take(int stage, const StageClock &clock)
    {
        wall[stage] = clock.wall();
        cpu[stage] = clock.cpu();
    }
};

Result runWalk(const char *dir)
{
    zv::FileServices fs({zv::Drive {'C', QByteArray(dir)}});
    Result r;
    StageClock clock;
    fs.changeDir(QStringLiteral("C:\\"));
    Totals t;
    plainWalk(fs, t);
    r.take(0, clock);
    r.lines = t.entries;
    return r;
}

Result runFinder(const char *dir, bool dupMode)
{
    zv::FileServices fs({zv::Drive {'C', QByteArray(dir)}});
    zv::ScriptedMessageService messages;
    zv::EventPump pump;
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

    Result r;
    StageClock clock;
    fs.changeDir(QStringLiteral("C:\\"));
    walk.walk(0);
    r.take(0, clock);
    clock.restart();
    lbList.ensureSorted();
    r.take(1, clock);
    clock.restart();
    if (dupMode)
        zv::findDuplicates(lbList, lbFiles, false, [](std::size_t) {});
    else
        zv::reSort(lbList, lbFiles, false);
    r.take(2, clock);
    r.lines = (long long)lbList.count();
    r.listed = (long long)lbFiles.count();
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
