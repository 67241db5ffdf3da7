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
#include <string>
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

double seconds(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e9;
}

// Writes one result line for the parent to print: name and the stage times.
struct Result {
    double stage[3] = {0, 0, 0};
    long long lines = 0;
    long long listed = 0;
};

Result runWalk(const char *dir)
{
    zv::FileServices fs({zv::Drive {'C', QByteArray(dir)}});
    Result r;
    QElapsedTimer timer;
    timer.start();
    fs.changeDir(QStringLiteral("C:\\"));
    Totals t;
    plainWalk(fs, t);
    r.stage[0] = seconds(timer);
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
    QElapsedTimer timer;
    timer.start();
    fs.changeDir(QStringLiteral("C:\\"));
    walk.scanDir(0);
    r.stage[0] = seconds(timer);
    timer.start();
    lbList.ensureSorted();
    r.stage[1] = seconds(timer);
    timer.start();
    if (dupMode)
        zv::findDuplicates(lbList, lbFiles, false, [](std::size_t) { });
    else
        zv::reSort(lbList, lbFiles, false);
    r.stage[2] = seconds(timer);
    r.lines = (long long)lbList.count();
    r.listed = (long long)lbFiles.count();
    return r;
}

// Runs `what` (0 walk, 1 duplicates, 2 hogs) in a child; returns its result and peak
// resident memory in kilobytes.
bool inChild(const char *dir, int what, Result &result, long &peakKb)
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
    std::vector<double> stages[3][3];
    long peak[3] = {0, 0, 0};
    Result last[3];
    for (int run = -1; run < runs; ++run) {
        for (int what = 0; what < 3; ++what) {
            Result r;
            long kb = 0;
            if (!inChild(dir, what, r, kb)) {
                std::fprintf(stderr, "the %s run failed on %s\n", names[what], dir);
                return 1;
            }
            if (run < 0)
                continue;
            for (int s = 0; s < 3; ++s)
                stages[what][s].push_back(r.stage[s]);
            peak[what] = std::max(peak[what], kb);
            last[what] = r;
        }
    }

    const double walk = median(stages[0][0]);
    std::printf("median of %d runs on %s\n", runs, dir);
    std::printf("plain walk:          %lld entries, %.3f s, peak %.1f MB\n", last[0].lines, walk, peak[0] / 1024.0);
    const char *last_stage[3] = {"", "findDuplicates", "reSort"};
    for (int what = 1; what < 3; ++what) {
        const double w = median(stages[what][0]), s = median(stages[what][1]), f = median(stages[what][2]);
        std::vector<double> totals;
        for (std::size_t i = 0; i < stages[what][0].size(); ++i)
            totals.push_back(stages[what][0][i] + stages[what][1][i] + stages[what][2][i]);
        const double total = median(totals);
        std::printf("%-20s %lld lines, %lld listed: walk %.3f s, sort %.3f s, %s %.3f s, whole %.3f s = %.2fx the "
                    "plain walk, peak %.1f MB\n",
                    (std::string(names[what]) + ":").c_str(), last[what].lines, last[what].listed, w, s,
                    last_stage[what], f, total, total / walk, peak[what] / 1024.0);
    }
    return 0;
}
