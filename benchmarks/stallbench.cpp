// Measures how long the GUI thread stops answering during a finder scan in the real
// window, offscreen: a timer on the GUI thread that should fire every 5 ms records how
// late each firing comes. Prints the longest delay, the delays' 99th percentile, the
// scan's wall-clock time, the lines collected and listed, the process's peak resident
// memory, and that peak less the memory held before the scan per collected line; on
// standard error, when the longest delays ended, against the end of the scan.
//
//   zv_stallbench TREE [dup|hog]

#include "common/tablistbox.h"
#include "finder/finderwindow.h"
#include "platform/processsetup.h"
#include "toolruns.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{

constexpr int tickMs = 5;
constexpr int settleMs = 1000; // measured on after the scan

// Resident memory now, in bytes.
double residentBytes()
{
    long pages = 0, resident = 0;
    if (std::FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(::sysconf(_SC_PAGESIZE));
}

} // namespace

int main(int argc, char **argv)
{
    zv::prepareProcess();
    if (argc < 2) {
        std::fprintf(stderr, "usage: zv_stallbench TREE [dup|hog]\n");
        return 2;
    }
    const bool duplicates = argc < 3 || std::strcmp(argv[2], "hog") != 0;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    bench::WindowServices machine {QByteArray(argv[1])}; // every box answered at once
    zv::FinderWindow window(machine.services(), nullptr);
    window.setDupMode(duplicates);
    window.show();
    window.findChild<QSpinBox *>(QStringLiteral("thresholdBox"))->setValue(0);

    // The delays of a timer that should fire every tick: each firing's lateness.
    QElapsedTimer scan;
    std::vector<qint64> delays;
    std::vector<std::pair<qint64, double>> when; // each delay and when it ended, in s
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(tickMs);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        delays.push_back(std::max<qint64>(0, sinceTick.elapsed() - tickMs));
        when.emplace_back(delays.back(), double(scan.nsecsElapsed()) / 1e9);
        sinceTick.start();
    });

    double before = 0;
    QTimer::singleShot(0, [&] {
        before = residentBytes();
        sinceTick.start();
        ticker.start();
        scan.start();
        window.findChild<QPushButton *>(QStringLiteral("scanButton"))->click();
        const double seconds = double(scan.nsecsElapsed()) / 1e9;
        // What follows the scan counts too: the list is laid out in batches afterwards,
        // and the scan's own last stall shows only at the next firing.
        QTimer::singleShot(settleMs, [&, seconds] {
            ticker.stop();
            std::sort(when.begin(), when.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
            std::fprintf(stderr, "scan ended at %.3f s; the longest delays ended at:", seconds);
            for (std::size_t i = 0; i < std::min<std::size_t>(5, when.size()); ++i)
                std::fprintf(stderr, " %lld ms at %.3f s", static_cast<long long>(when[i].first), when[i].second);
            std::fprintf(stderr, "\n");
            std::sort(delays.begin(), delays.end());
            const qint64 longest = delays.empty() ? 0 : delays.back();
            const qint64 p99 = delays.empty() ? 0 : delays[delays.size() * 99 / 100];
            rusage usage {};
            ::getrusage(RUSAGE_SELF, &usage);
            const auto *resultList = window.findChild<zv::TabListBox *>(QStringLiteral("resultList"));
            const zv::LineList &collection = window.collection();
            const std::size_t lines = resultList->count();
            const std::size_t collected = collection.count();
            const double peak = double(usage.ru_maxrss) * 1024.0;
            // What the two lists hold once the scan is over, and what the process holds
            // then once malloc gave back what it kept free.
            const double stored
                = double(resultList->lines().recordBytes() + collection.recordBytes() + collection.textBlockBytes());
            ::malloc_trim(0);
            const double held = residentBytes() - before;
            const auto perLine = [collected](double bytes) { return collected > 0 ? bytes / double(collected) : 0.0; };
            std::printf("%s: %zu lines collected, %zu listed in %.3f s; GUI thread late by at most %lld ms (99th "
                        "percentile %lld ms, %zu firings); peak %.1f MB, %.0f bytes per collected line; after the "
                        "scan the lists hold %.0f bytes per collected line and the process %.0f\n",
                duplicates ? "duplicates" : "file hogs", collected, lines, seconds, static_cast<long long>(longest),
                static_cast<long long>(p99), delays.size(), peak / 1048576.0, perLine(peak - before), perLine(stored),
                perLine(held));
            QCoreApplication::quit();
        });
    });
    return QApplication::exec();
}
