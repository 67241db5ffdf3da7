// Seeded randomized rounds of deletion safety, in-process: the real tool windows run
// offscreen over real temporary trees, with answers drawn from the seed, and the disk is
// changed while their questions are open, where a user's minutes at a box leave room
// for other programs to act.
//
// A round makes, from its seed, a small tree in its own drive C, with its own outside
// directory, HOME and XDG_DATA_HOME, so that its trash is its own (roundtree.h). It runs
// one flow of the flow table (roundflows.h), with or without the trash, hidden
// directories on or off and one or many walk threads, and makes one to four changes to
// the disk at the k-th question of the deletion or between the scan and the deletion
// (roundchanges.h). The disk (drive, outside directory, home and trash) is snapshotted
// (disksnapshot.h) before the scan, after it, at every question and after every change,
// and each interval in which only the program acted is held against what the user
// confirmed (roundoracle.h). round.h drives one round; this file runs them: the fixed
// seeds as a Qt test, or many from the command line with a summary, each round guarded
// so that a crash, an abort or a hang of a round prints its seed too.
//
// Without options the fixed seeds run as a Qt test (make test). Options:
//   --seed S        one round of seed S, told in full: what a failure prints to replay it
//   --rounds N      N rounds, seeds from the base seed up
//   --seconds T     rounds from the base seed up for T seconds
//   --base-seed B   the first seed of --rounds and --seconds (default 1)

#include "platform/regionalsettings.h"
#include "platform/tests/treefixture.h"
#include "shell/tests/deletionrounds/round.h"
#include "shell/tests/deletionrounds/roundchanges.h"
#include "shell/tests/deletionrounds/roundflows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace zv::test::rounds
{

namespace
{

// The rounds of `make test`: a fixed set of seeds, fewer under the sanitizers, which
// run the same code several times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr int fixedRounds = 400;
#else
constexpr int fixedRounds = 1000;
#endif
constexpr quint64 fixedBaseSeed = 1;
// How many rounds ahead their trees are made.
constexpr int treesAhead = 12;
// A round that takes longer than this has hung.
constexpr int hangSeconds = 60;

// ---------------------------------------------------------------------------------
// Guards: a round that crashes, aborts or hangs still names its seed.

char g_roundLine[512] = "";
std::atomic<bool> g_inRound = false;

QString replayCommand(quint64 seed)
{
    return u"%1 --seed %2"_s.arg(QCoreApplication::applicationFilePath()).arg(seed);
}

void noteRound(quint64 seed)
{
    const QByteArray line = u"\ndeletion round of seed %1 did not finish; replay: %2\n"_s.arg(seed)
                                .arg(replayCommand(seed))
                                .toLocal8Bit();
    std::snprintf(g_roundLine, sizeof g_roundLine, "%s", line.constData());
    g_inRound = true;
}

void onExit()
{
    if (g_inRound) {
        std::fprintf(stderr, "\nthe process ended during a round%s", g_roundLine);
        std::fflush(stderr);
    }
}

void onFatalSignal(int sig)
{
    if (g_inRound) {
        const ssize_t ignored = ::write(STDERR_FILENO, g_roundLine, std::strlen(g_roundLine));
        (void)ignored;
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

class Watchdog
{
public:
    Watchdog()
        : m_thread([this] { watch(); })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    void arm()
    {
        std::lock_guard lock(m_mutex);
        m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(hangSeconds);
        m_armed = true;
    }
    void disarm()
    {
        std::lock_guard lock(m_mutex);
        m_armed = false;
    }

private:
    void watch()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            m_wake.wait_for(lock, std::chrono::seconds(1));
            if (m_armed && std::chrono::steady_clock::now() > m_deadline) {
                std::fprintf(stderr, "\nthe round hung (over %d seconds)%s", hangSeconds, g_roundLine);
                std::fflush(stderr);
                ::_exit(3);
            }
        }
    }
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_armed = false;
    bool m_stop = false;
    std::thread m_thread;
};

Watchdog *g_watchdog = nullptr;

// The offscreen platform says so of every window it shows.
QtMessageHandler g_nextHandler = nullptr;
void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.contains(u"does not support propagateSizeHints"_s))
        return;
    g_nextHandler(type, context, message);
}

// ---------------------------------------------------------------------------------
// Running rounds

// The trees of the rounds to come that let their trees settle, made ahead.
class TreeQueue
{
public:
    std::unique_ptr<PreparedTree> take(quint64 seed)
    {
        for (quint64 next = std::max(seed, m_next); next < seed + treesAhead; ++next) {
            if (setupOf(next).settled)
                m_trees.emplace(next, std::make_unique<PreparedTree>(next));
        }
        m_next = seed + treesAhead;
        const auto it = m_trees.find(seed);
        if (it == m_trees.end())
            return {};
        std::unique_ptr<PreparedTree> tree = std::move(it->second);
        m_trees.erase(it);
        return tree;
    }

private:
    std::map<quint64, std::unique_ptr<PreparedTree>> m_trees;
    quint64 m_next = 0;
};

// The round of `seed`, guarded, on its tree from `queue` where one is made ahead.
RoundResult runRound(quint64 seed, TreeQueue *queue = nullptr)
{
    noteRound(seed);
    if (g_watchdog)
        g_watchdog->arm();
    std::unique_ptr<PreparedTree> tree = queue ? queue->take(seed) : nullptr;
    RoundResult result = playRound(seed, std::move(tree));
    if (g_watchdog)
        g_watchdog->disarm();
    g_inRound = false;
    return result;
}

void printFailure(const RoundResult &r)
{
    std::fprintf(
        stderr, "\nFAILED deletion round %s\n  replay: %s\n", qPrintable(r.report), qPrintable(replayCommand(r.seed)));
}

const char *mountNote()
{
    return mountChangesAllowed() ? "bind-mount changes on (private mount namespace)"
                                 : "bind-mount changes skipped: no private mount namespace (needs root and unshare -m)";
}

// The kinds of what a round found, each once.
QStringList kindsOf(const std::vector<Violation> &found)
{
    std::set<QString> kinds;
    for (const Violation &v : found)
        kinds.insert(v.kind);
    return QStringList(kinds.begin(), kinds.end());
}

// What many rounds found, counted as they run: the first five failures are told in full
// as they come, the others in a line.
class Summary
{
public:
    void add(const RoundResult &r)
    {
        ++m_done;
        m_questions += r.questions;
        m_changes += r.changesMade;
        m_removals += r.removals;
        m_ahead += r.aheadInDeletion;
        m_yesToAll += r.yesToAll;
        m_sorted += r.sorted;
        auto &flow = m_perFlow[r.flow];
        ++flow.first;
        if (!r.notices.empty()) {
            for (const QString &k : kindsOf(r.notices))
                ++m_noticed[k];
            if (m_noticedSeeds.size() < 10)
                m_noticedSeeds.push_back(r.seed);
        }
        if (!r.passed()) {
            ++flow.second;
            const QStringList kinds = kindsOf(r.violations);
            for (const QString &k : kinds) {
                ++m_perKind[k];
                if (m_kindSeeds[k].size() < 6)
                    m_kindSeeds[k].push_back(r.seed);
            }
            if (m_failures < 5)
                printFailure(r);
            else
                std::fprintf(stderr, "FAILED seed %llu (%s): %s\n", static_cast<unsigned long long>(r.seed),
                    qPrintable(r.flow), qPrintable(kinds.join(u", "_s)));
            ++m_failures;
        }
    }
    qint64 done() const { return m_done; }

    // Prints the summary of rounds that took `wall` seconds; 1 where any failed.
    int print(double wall) const
    {
        std::printf(
            "\n%lld rounds in %.1f s (%.1f ms a round); %lld questions, %lld changes made, %lld names removed "
            "or moved; %lld deletions took listings read ahead, %lld were answered Yes to All, %lld chose from a "
            "list sorted by a header click\n",
            static_cast<long long>(m_done), wall, m_done ? 1000.0 * wall / double(m_done) : 0.0,
            static_cast<long long>(m_questions), static_cast<long long>(m_changes), static_cast<long long>(m_removals),
            static_cast<long long>(m_ahead), static_cast<long long>(m_yesToAll), static_cast<long long>(m_sorted));
        for (const auto &[flow, counts] : m_perFlow)
            std::printf("  %-48s %6d rounds, %d failed\n", qPrintable(flow), counts.first, counts.second);
        if (!m_noticed.empty()) {
            std::printf("looked wrong, not failed:");
            for (const auto &[kind, count] : m_noticed)
                std::printf(" %s in %d rounds;", qPrintable(kind), count);
            std::printf(" seeds");
            for (const quint64 seed : m_noticedSeeds)
                std::printf(" %llu", static_cast<unsigned long long>(seed));
            std::printf(" ...\n");
        }
        if (m_failures == 0) {
            std::printf("no failures\n");
            return 0;
        }
        std::printf("%zu failed rounds; by what they found:\n", m_failures);
        for (const auto &[kind, count] : m_perKind) {
            std::printf("  %-20s %5d rounds, as seeds", qPrintable(kind), count);
            for (const quint64 seed : m_kindSeeds.at(kind))
                std::printf(" %llu", static_cast<unsigned long long>(seed));
            std::printf("\n");
        }
        return 1;
    }

private:
    qint64 m_done = 0, m_questions = 0, m_changes = 0, m_removals = 0, m_ahead = 0, m_yesToAll = 0, m_sorted = 0;
    std::map<QString, std::pair<int, int>> m_perFlow; // rounds, failures
    std::map<QString, int> m_perKind, m_noticed;
    std::map<QString, std::vector<quint64>> m_kindSeeds;
    std::vector<quint64> m_noticedSeeds;
    std::size_t m_failures = 0;
};

// Many rounds, with a summary of what they found.
int runMany(quint64 baseSeed, qint64 rounds, double seconds)
{
    std::printf("deletion rounds from seed %llu; %s\n", static_cast<unsigned long long>(baseSeed), mountNote());
    std::fflush(stdout);
    QElapsedTimer clock;
    clock.start();
    Summary summary;
    TreeQueue queue;
    for (quint64 seed = baseSeed;; ++seed) {
        if (rounds > 0 && summary.done() >= rounds)
            break;
        if (seconds > 0 && clock.elapsed() >= qint64(seconds * 1000))
            break;
        summary.add(runRound(seed, &queue));
    }
    return summary.print(clock.elapsed() / 1000.0);
}

} // namespace

} // namespace zv::test::rounds

using namespace zv::test::rounds;

class TestDeletionRounds : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fixedSeeds();
};

void TestDeletionRounds::fixedSeeds()
{
    qInfo("%d rounds from seed %llu; %s", fixedRounds, static_cast<unsigned long long>(fixedBaseSeed), mountNote());
    int failed = 0;
    quint64 first = 0;
    TreeQueue queue;
    for (int i = 0; i < fixedRounds; ++i) {
        const RoundResult r = runRound(fixedBaseSeed + quint64(i), &queue);
        if (r.passed())
            continue;
        if (failed++ == 0)
            first = r.seed;
        printFailure(r);
    }
    QVERIFY2(failed == 0,
        qPrintable(u"%1 of %2 rounds failed; the first, seed %3, replays with: %4"_s.arg(failed)
                       .arg(fixedRounds)
                       .arg(first)
                       .arg(replayCommand(first))));
}

int main(int argc, char **argv)
{
    // The mount namespace is made while this is the only thread.
    allowMountChanges(zv::test::useOwnMounts());
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    std::optional<quint64> seed;
    qint64 rounds = 0;
    double seconds = 0;
    quint64 baseSeed = 1;
    std::vector<char *> rest {argv[0]};
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        const bool hasValue = i + 1 < argc;
        if (arg == "--seed" && hasValue)
            seed = QByteArray(argv[++i]).toULongLong();
        else if (arg == "--rounds" && hasValue)
            rounds = QByteArray(argv[++i]).toLongLong();
        else if (arg == "--seconds" && hasValue)
            seconds = QByteArray(argv[++i]).toDouble();
        else if (arg == "--base-seed" && hasValue)
            baseSeed = QByteArray(argv[++i]).toULongLong();
        else
            rest.push_back(argv[i]);
    }
    int restCount = int(rest.size());
    rest.push_back(nullptr);

    g_nextHandler = qInstallMessageHandler(quietHandler);
    QApplication app(restCount, rest.data());
    app.setQuitOnLastWindowClosed(false);
    zv::RegionalSettings::setActive(zv::RegionalSettings::missing());
    // Under AddressSanitizer its own handlers report a fault and then abort.
#if defined(__SANITIZE_ADDRESS__)
    std::signal(SIGABRT, onFatalSignal);
#else
    for (const int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL})
        std::signal(sig, onFatalSignal);
#endif
    std::atexit(onExit);
    Watchdog watchdog;
    g_watchdog = &watchdog;

    if (seed) {
        const RoundResult r = runRound(*seed);
        std::printf("%s\n  %s\n", qPrintable(r.report), r.passed() ? "passed" : "FAILED");
        std::printf("  replay: %s\n", qPrintable(replayCommand(*seed)));
        return r.passed() ? 0 : 1;
    }
    if (rounds > 0 || seconds > 0)
        return runMany(baseSeed, rounds, seconds);
    TestDeletionRounds test;
    return QTest::qExec(&test, restCount, rest.data());
}

#include "test_deletionrounds.moc"
