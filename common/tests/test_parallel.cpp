// Work shared out among threads: every piece runs once, and an exception a piece throws
// reaches the calling thread only after every thread was joined.

#include "common/parallel.h"

#include <QRandomGenerator>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <new>
#include <stdexcept>
#include <vector>

class TestParallel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void slicesCoverEveryIndexOnce_data();
    void slicesCoverEveryIndexOnce();
    void exceptionReachesTheCaller_data();
    void exceptionReachesTheCaller();
    void sortOnThreadsMatchesOneThread_data();
    void sortOnThreadsMatchesOneThread();
};

void TestParallel::slicesCoverEveryIndexOnce_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<unsigned>("threads");
    QTest::newRow("none") << 0 << 4u;
    QTest::newRow("fewer items than threads") << 3 << 8u;
    QTest::newRow("one thread") << 1000 << 1u;
    QTest::newRow("uneven slices") << 1001 << 7u;
}

void TestParallel::slicesCoverEveryIndexOnce()
{
    QFETCH(int, items);
    QFETCH(unsigned, threads);
    std::vector<std::atomic<int>> seen(static_cast<std::size_t>(items));
    zv::forSlices(std::size_t(items), threads, [&](std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i)
            ++seen[i];
    });
    for (int i = 0; i < items; ++i)
        QCOMPARE(seen[std::size_t(i)].load(), 1);
}

void TestParallel::exceptionReachesTheCaller_data()
{
    QTest::addColumn<unsigned>("throwing"); // the piece that throws
    QTest::newRow("a helper thread's piece runs out of memory") << 3u;
    QTest::newRow("the calling thread's piece runs out of memory") << 0u;
}

// An exception in a helper used to end the process (std::terminate), and one in the
// caller's own piece destroyed threads still running.
void TestParallel::exceptionReachesTheCaller()
{
    QFETCH(unsigned, throwing);
    constexpr unsigned threads = 6;
    std::atomic<unsigned> finished {0};
    bool caught = false;
    try {
        zv::onThreads(threads, [&](unsigned t) {
            if (t == throwing)
                throw std::bad_alloc();
            QTest::qSleep(20); // still running when the other piece throws
            ++finished;
        });
    } catch (const std::bad_alloc &) {
        caught = true;
    }
    QVERIFY(caught);
    QCOMPARE(finished.load(), threads - 1); // every other piece ran to its end
}

void TestParallel::sortOnThreadsMatchesOneThread_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<unsigned>("threads");
    QTest::newRow("two slices") << 1000 << 2u;
    QTest::newRow("an odd number of slices, merged in uneven rounds") << 1001 << 7u;
    QTest::newRow("sixteen slices") << 5000 << 16u;
    QTest::newRow("fewer items than threads") << 5 << 8u;
    QTest::newRow("as many threads as a big list takes") << 300000 << 0u;
}

void TestParallel::sortOnThreadsMatchesOneThread()
{
    // Values with many repeats, sorted by value alone: the result holds the same items
    // in order, repeats included.
    QFETCH(int, items);
    QFETCH(unsigned, threads);
    QRandomGenerator random(7);
    std::vector<std::pair<int, int>> values;
    for (int i = 0; i < items; ++i)
        values.emplace_back(int(random.bounded(items / 4 + 1)), i);
    std::vector<std::pair<int, int>> expected = values;
    const auto byValue = [](const std::pair<int, int> &a, const std::pair<int, int> &b) { return a.first < b.first; };
    zv::sortOnThreads(values, byValue, threads);
    QVERIFY(std::is_sorted(values.begin(), values.end(), byValue));
    std::sort(values.begin(), values.end());
    std::sort(expected.begin(), expected.end());
    QVERIFY(values == expected);
}

QTEST_GUILESS_MAIN(TestParallel)
#include "test_parallel.moc"
