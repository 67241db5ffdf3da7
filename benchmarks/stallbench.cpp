// Measures how long the GUI thread stops answering during a finder scan in the real
// window, offscreen: a timer on the GUI thread that should fire every 5 ms records how
// late each firing comes. Prints the longest delay, the delays' 99th percentile, the
// scan's wall-clock time, the lines listed and the process's peak resident memory.
//
//   zv_stallbench TREE [dup|hog]

#include "common/tablistbox.h"
#include "finder/finderwindow.h"
#include "toolruns.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <vector>

namespace
{

constexpr int tickMs = 5;

} // namespace

int main(int argc, char **argv)
{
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
    std::vector<qint64> delays;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(tickMs);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        delays.push_back(std::max<qint64>(0, sinceTick.elapsed() - tickMs));
        sinceTick.start();
    });

    QElapsedTimer scan;
    QTimer::singleShot(0, [&] {
        sinceTick.start();
        ticker.start();
        scan.start();
        window.findChild<QPushButton *>(QStringLiteral("scanButton"))->click();
        const double seconds = double(scan.nsecsElapsed()) / 1e9;
        // The stall of the scan's end (sorting, grouping, showing the list) is the time
        // until the next firing, so one more tick is waited for.
        QTimer::singleShot(tickMs, [&, seconds] {
            ticker.stop();
            std::sort(delays.begin(), delays.end());
            const qint64 longest = delays.empty() ? 0 : delays.back();
            const qint64 p99 = delays.empty() ? 0 : delays[delays.size() * 99 / 100];
            rusage usage {};
            ::getrusage(RUSAGE_SELF, &usage);
            const std::size_t lines = window.findChild<zv::TabListBox *>(QStringLiteral("resultList"))->count();
            std::printf("%s: %zu lines in %.3f s; GUI thread late by at most %lld ms (99th percentile %lld ms, "
                        "%zu firings); peak %.1f MB\n",
                duplicates ? "duplicates" : "file hogs", lines, seconds, static_cast<long long>(longest),
                static_cast<long long>(p99), delays.size(), double(usage.ru_maxrss) / 1024.0);
            QCoreApplication::quit();
        });
    });
    return QApplication::exec();
}
