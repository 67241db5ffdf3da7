// Measures how long the GUI thread stops answering during a finder scan in the real
// window, offscreen: a timer on the GUI thread that should fire every 5 ms records how
// late each firing comes. Prints the longest delay, the delays' 99th percentile, the
// scan's wall-clock time, the lines collected and listed, the process's peak resident
// memory, and that peak less the memory held before the scan per collected line; on
// standard error, when the longest delays ended, against the end of the scan.
//
// With `tree`, the directory-hog window's Tree button instead, the window at 2700 x 1150
// with the treemap some 1600 x 1000: the longest delay during the scan, during the fill
// (the model, the first rows, the treemap's index) with the first paint of the window,
// then while file rows are shown, while the directory with the most file rows and the
// one with the most sub-directories are each opened and painted, and while the treemap
// zooms into the root's biggest sub-directory and back out (Enter and Backspace) and
// repaints; with the process's peak resident memory and what it holds after it all.
//
//   zv_stallbench TREE [dup|hog|tree]

#include "common/tablistbox.h"
#include "dirhog/dirhogwindow.h"
#include "dirhog/dirtreeview.h"
#include "dirhog/treemapview.h"
#include "finder/finderwindow.h"
#include "platform/processsetup.h"
#include "toolruns.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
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

// How late each firing of a timer that should fire every tick comes, with when it
// ended, in seconds since start().
class LateTimer
{
public:
    LateTimer()
    {
        m_ticker.setTimerType(Qt::PreciseTimer);
        m_ticker.setInterval(tickMs);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            m_firings.emplace_back(std::max<qint64>(0, m_sinceTick.elapsed() - tickMs), now());
            m_sinceTick.start();
        });
    }
    void start()
    {
        m_clock.start();
        m_sinceTick.start();
        m_ticker.start();
    }
    double now() const { return double(m_clock.nsecsElapsed()) / 1e9; }
    // The longest delay of the firings that ended after `from` and up to `to`.
    qint64 longestBetween(double from, double to) const
    {
        qint64 longest = 0;
        for (const auto &[delay, end] : m_firings) {
            if (end > from && end <= to)
                longest = std::max(longest, delay);
        }
        return longest;
    }

private:
    QTimer m_ticker;
    QElapsedTimer m_clock;
    QElapsedTimer m_sinceTick;
    std::vector<std::pair<qint64, double>> m_firings;
};

// Calls `done` once the widget painted after now, from the event loop after that paint.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget *widget) { widget->installEventFilter(this); }
    void after(std::function<void()> done) { m_done = std::move(done); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_done)
            QTimer::singleShot(0, this, [done = std::exchange(m_done, {})] { done(); });
        return false;
    }

private:
    std::function<void()> m_done;
};

double residentMegabytes()
{
    return residentBytes() / 1048576.0;
}

double peakMegabytes()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The directory of `tree` with the most file rows, or with the most sub-directories.
std::int32_t widestDir(const zv::DirTree &tree, bool bySubDirs)
{
    std::int32_t widest = 0;
    std::int64_t most = -1;
    for (std::int32_t d = 0; d < std::int32_t(tree.dirCount()); ++d) {
        std::int64_t count = 0;
        if (bySubDirs) {
            for (std::int32_t c = tree.dir(d).firstChild; c >= 0; c = tree.dir(c).nextSibling)
                ++count;
        } else {
            count = tree.dir(d).fileRows;
        }
        if (count > most) {
            most = count;
            widest = d;
        }
    }
    return widest;
}

// The Tree button's scan in the window, then the steps after it, each measured from its
// start to the event loop's turn after the paint it causes; the late timer runs
// throughout.
int benchTree(const QByteArray &dir)
{
    bench::WindowServices machine {dir};
    zv::DirHogWindow window(machine.services(), nullptr);
    window.show();
    auto *splitter = window.findChild<QSplitter *>(QStringLiteral("treePane"));
    auto *view = window.findChild<zv::DirTreeView *>(QStringLiteral("dirTreeView"));
    auto *treemap = window.findChild<zv::TreemapView *>(QStringLiteral("treemap"));
    auto *showFiles = window.findChild<QCheckBox *>(QStringLiteral("showFilesBox"));
    PaintWatch treemapPaints(treemap);
    PaintWatch viewPaints(view->viewport());

    LateTimer late;
    double fillStart = 0;
    bool placed = false;
    QObject::connect(&window.treeModel(), &QAbstractItemModel::modelAboutToBeReset, [&] {
        fillStart = late.now();
        // The window sized itself for the tree within the offscreen screen: larger now,
        // before the walk, as a window on a large screen.
        if (!std::exchange(placed, true)) {
            window.resize(2700, 1150);
            splitter->setSizes({1100, 1600});
        }
    });
    struct Step {
        const char *what;
        std::function<void()> act;
        PaintWatch *paints;
    };
    std::vector<Step> steps;
    std::vector<std::pair<std::string, double>> starts;
    const auto report = [&](const char *what, double from, double to) {
        std::printf("  %-48s %5lld ms late at most (%.0f ms)\n", what,
            static_cast<long long>(late.longestBetween(from, to)), (to - from) * 1000);
    };
    double scanStart = 0;
    double before = 0;
    std::function<void(std::size_t)> runStep = [&](std::size_t s) {
        if (s == steps.size()) {
            const double peak = peakMegabytes();
            ::malloc_trim(0);
            std::printf("peak %.1f MB; after it all the process holds %.1f MB\n", peak, residentMegabytes());
            QCoreApplication::quit();
            return;
        }
        // A pause between steps, so that each step's firings are its own.
        QTimer::singleShot(100, [&, s] {
            const double from = late.now();
            steps[s].paints->after([&, s, from] {
                // The firing that follows the paint tells how late the paint made it.
                QTimer::singleShot(2 * tickMs, [&, s, from] {
                    report(steps[s].what, from, late.now());
                    runStep(s + 1);
                });
            });
            steps[s].act();
            // A step that changes nothing on the screen still ends with a paint.
            (steps[s].paints == &viewPaints ? view->viewport() : static_cast<QWidget *>(treemap))->update();
        });
    };

    QTimer::singleShot(0, [&] {
        late.start();
        scanStart = late.now();
        before = residentMegabytes();
        window.findChild<QPushButton *>(QStringLiteral("treeButton"))->click();
        // The treemap painted during the scan too; the first paint of the tree comes now.
        treemapPaints.after([&] {
            QTimer::singleShot(2 * tickMs, [&] {
                const double now = late.now();
                const zv::DirTree &tree = *window.treeModel().tree(0);
                std::printf("tree of %s: %zu directories, %zu file rows; treemap %dx%d; before the scan %.1f MB, "
                            "after the scan and the first paint %.1f MB (peak %.1f MB)\n",
                    dir.constData(), tree.dirCount(), tree.files().size(), treemap->width(), treemap->height(), before,
                    residentMegabytes(), peakMegabytes());
                report("scan", scanStart, fillStart);
                report("fill and first paint", fillStart, now);
                runStep(0);
            });
        });
        const zv::DirTree &tree = *window.treeModel().tree(0);
        const auto indexOf = [&](std::int32_t d) { return window.treeModel().indexOf({0, zv::DirTreeNode::dir(d)}); };
        const std::int32_t mostFiles = widestDir(tree, false);
        const std::int32_t mostDirs = widestDir(tree, true);
        static std::string filesStep, dirsStep;
        filesStep = "open the directory of " + std::to_string(tree.dir(mostFiles).fileRows) + " file rows";
        std::int64_t subDirs = 0;
        for (std::int32_t c = tree.dir(mostDirs).firstChild; c >= 0; c = tree.dir(c).nextSibling)
            ++subDirs;
        dirsStep = "open the directory of " + std::to_string(subDirs) + " sub-directories";
        const auto scrollTo = [&, indexOf](std::int32_t d) {
            view->collapseAll();
            view->showRow({0, zv::DirTreeNode::dir(d)});
            view->scrollTo(indexOf(d), QAbstractItemView::PositionAtTop);
        };
        const auto expand = [&, indexOf](std::int32_t d) { view->expand(indexOf(d)); };
        const auto key = [&](int k) {
            QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
            QApplication::sendEvent(treemap, &press);
        };
        const std::vector<std::int32_t> top = tree.childrenBySize(0);
        const std::int32_t biggest = top.empty() ? 0 : top.front();
        steps = {{"show file rows", [&] { showFiles->setChecked(true); }, &viewPaints},
            {"go to that directory (not measured against)", [&, scrollTo, mostFiles] { scrollTo(mostFiles); },
                &viewPaints},
            {filesStep.c_str(), [&, expand, mostFiles] { expand(mostFiles); }, &viewPaints},
            {"go to that directory (not measured against)", [&, scrollTo, mostDirs] { scrollTo(mostDirs); },
                &viewPaints},
            {dirsStep.c_str(), [&, expand, mostDirs] { expand(mostDirs); }, &viewPaints},
            {"select the biggest top directory",
                [&, biggest] {
                    view->showRow({0, zv::DirTreeNode::dir(biggest)});
                },
                &treemapPaints},
            {"give the treemap the focus", [&] { treemap->setFocus(); }, &treemapPaints},
            {"zoom the treemap in (Enter)", [&, key] { key(Qt::Key_Return); }, &treemapPaints},
            {"zoom the treemap out (Backspace)", [&, key] { key(Qt::Key_Backspace); }, &treemapPaints}};
    });
    return QApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    zv::prepareProcess();
    if (argc < 2) {
        std::fprintf(stderr, "usage: zv_stallbench TREE [dup|hog|tree]\n");
        return 2;
    }
    if (argc > 2 && std::strcmp(argv[2], "tree") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return benchTree(QByteArray(argv[1]));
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
