// The read scheduler on stages of long reads (on one device, on two, and across both)
// and other reads: every read runs once, each thread reads with the Reader it made,
// no more than readersPerDevice long reads run on a device at once, one thread reads
// in the stage's order, and a read that throws stops the stage and its exception comes
// out of run().

#include "finder/readscheduler.h"

#include <QTest>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <thread>

using zv::LongRead;
using zv::ReadScheduler;

namespace
{

// What the reads of one stage saw, shared by its threads. Devices 1 and 2 are counted
// in places 0 and 1.
struct StageRecord {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> runs; // times each read ran
    std::vector<std::size_t> order; // the reads in the order they started
    unsigned running[2] = {0, 0}; // long reads running on each device
    unsigned mostRunning[2] = {0, 0};
    std::size_t othersLeft = 0; // other reads not ended yet
    bool wrongThread = false; // a Reader read on another thread than the one that made it
    // Whether a long read waits until every other read has ended. The threads the long
    // reads leave free then ask for a read after each other read, and the scheduler
    // offers them every long read it lets run beside those already running.
    bool hold = false;
};

class RecordingReader final : public ReadScheduler::Reader
{
public:
    RecordingReader(const std::vector<LongRead> &longReads, StageRecord &record)
        : m_longReads(longReads)
        , m_record(record)
    {
    }

    void read(std::size_t index) override
    {
        std::unique_lock<std::mutex> lock(m_record.mutex);
        m_record.wrongThread |= std::this_thread::get_id() != m_madeOn;
        ++m_record.runs[index];
        m_record.order.push_back(index);
        if (index >= m_longReads.size()) {
            if (--m_record.othersLeft == 0)
                m_record.changed.notify_all();
            return;
        }
        const LongRead &read = m_longReads[index];
        std::vector<unsigned> places {unsigned(read.devices[0] - 1)};
        if (read.devices[1] != read.devices[0])
            places.push_back(unsigned(read.devices[1] - 1));
        for (const unsigned d : places)
            m_record.mostRunning[d] = std::max(m_record.mostRunning[d], ++m_record.running[d]);
        if (m_record.hold)
            m_record.changed.wait(lock, [&] { return m_record.othersLeft == 0; });
        for (const unsigned d : places)
            --m_record.running[d];
    }

private:
    const std::vector<LongRead> &m_longReads;
    StageRecord &m_record;
    const std::thread::id m_madeOn = std::this_thread::get_id();
};

} // namespace

class TestReadScheduler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void runsEveryReadOnceWithLongReadsTakingTurns_data();
    void runsEveryReadOnceWithLongReadsTakingTurns();
    void aThrowingReadStopsTheStage();
};

void TestReadScheduler::runsEveryReadOnceWithLongReadsTakingTurns_data()
{
    QTest::addColumn<int>("onFirst"); // long reads on device 1 alone
    QTest::addColumn<int>("onSecond"); // on device 2 alone
    QTest::addColumn<int>("across"); // reading on both
    QTest::addColumn<int>("others");
    QTest::addColumn<unsigned>("threads");

    QTest::newRow("other reads only") << 0 << 0 << 0 << 500 << 16u;
    QTest::newRow("long reads of one device") << 12 << 0 << 0 << 100 << 16u;
    QTest::newRow("long reads of two devices and across them, among others") << 9 << 7 << 6 << 300 << 16u;
    QTest::newRow("long reads across two devices only") << 0 << 0 << 10 << 20 << 16u;
    QTest::newRow("one thread") << 9 << 7 << 6 << 300 << 1u;
}

void TestReadScheduler::runsEveryReadOnceWithLongReadsTakingTurns()
{
    QFETCH(int, onFirst);
    QFETCH(int, onSecond);
    QFETCH(int, across);
    QFETCH(int, others);
    QFETCH(unsigned, threads);

    // The long reads' kinds interleaved, as the biggest-first order of a stage mixes them.
    std::vector<LongRead> longReads;
    StageRecord record;
    for (int left[3] = {onFirst, onSecond, across}; left[0] + left[1] + left[2] > 0;) {
        for (int kind = 0; kind < 3; ++kind) {
            if (left[kind] == 0)
                continue;
            --left[kind];
            const LongRead read = kind == 0 ? LongRead {{1, 1}} : kind == 1 ? LongRead {{2, 2}} : LongRead {{1, 2}};
            longReads.push_back(read);
        }
    }
    const std::size_t reads = longReads.size() + std::size_t(others);
    record.runs.assign(reads, 0);
    record.othersLeft = std::size_t(others);
    // Long reads holding a thread on two full devices still leave one free.
    record.hold = threads > 2 * zv::readersPerDevice;

    std::atomic<bool> abort {false};
    ReadScheduler scheduler(abort, threads);
    scheduler.run(longReads, std::size_t(others), [&] { return std::make_unique<RecordingReader>(longReads, record); });

    QVERIFY(!scheduler.stopped());
    QCOMPARE(record.runs, std::vector<int>(reads, 1));
    QVERIFY(!record.wrongThread);
    for (const unsigned most : record.mostRunning)
        QVERIFY2(most <= zv::readersPerDevice, qPrintable(QString::number(most) + " long reads ran on one device"));
    if (threads == 1) {
        std::vector<std::size_t> inOrder(reads);
        std::iota(inOrder.begin(), inOrder.end(), 0);
        QCOMPARE(record.order, inOrder);
    }
}

void TestReadScheduler::aThrowingReadStopsTheStage()
{
    // The first read throws; every other waits until the stage stopped, so each thread
    // runs at most one and none is started once the stage has stopped.
    constexpr unsigned threads = 4;
    constexpr std::size_t reads = 1000;
    std::atomic<bool> abort {false};
    ReadScheduler scheduler(abort, threads);
    std::atomic<std::size_t> ran {0};
    class ThrowingReader final : public ReadScheduler::Reader
    {
    public:
        ThrowingReader(const ReadScheduler &scheduler, std::atomic<std::size_t> &ran)
            : m_scheduler(scheduler)
            , m_ran(ran)
        {
        }
        void read(std::size_t index) override
        {
            ++m_ran;
            if (index == 0)
                throw std::runtime_error("read 0 failed");
            while (!m_scheduler.stopped())
                std::this_thread::yield();
        }

    private:
        const ReadScheduler &m_scheduler;
        std::atomic<std::size_t> &m_ran;
    };

    QByteArray thrown;
    try {
        scheduler.run({}, reads, [&] { return std::make_unique<ThrowingReader>(scheduler, ran); });
    } catch (const std::runtime_error &e) {
        thrown = e.what();
    }
    QCOMPARE(thrown, QByteArray("read 0 failed"));
    QVERIFY(scheduler.stopped());
    QVERIFY(!abort.load());
    QVERIFY2(ran.load() <= threads, qPrintable(QString::number(ran.load()) + " reads ran"));
}

QTEST_GUILESS_MAIN(TestReadScheduler)
#include "test_readscheduler.moc"
