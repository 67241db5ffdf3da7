#include "common/offthread.h"

#include <QTest>
#include <QTimer>
#include <atomic>
#include <stdexcept>
#include <thread>

class TestOffThread : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void eventsRunWhileTheJobRuns();
    void theJobsExceptionComesBack();
};

void TestOffThread::eventsRunWhileTheJobRuns()
{
    // The job ends only once a timer of the GUI thread has fired: without events running
    // meanwhile it would never end.
    std::atomic<bool> timerFired = false;
    QTimer::singleShot(20, [&timerFired] { timerFired = true; });
    std::thread::id jobThread;
    int ticks = 0;
    zv::runWhileEventsRun(
        [&] {
            jobThread = std::this_thread::get_id();
            while (!timerFired)
                std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        },
        [&ticks] { ++ticks; }, 10);
    QVERIFY(timerFired);
    QVERIFY(jobThread != std::this_thread::get_id());
    QVERIFY(ticks > 0);
}

void TestOffThread::theJobsExceptionComesBack()
{
    QVERIFY_THROWS_EXCEPTION(
        std::runtime_error, zv::runWhileEventsRun([] { throw std::runtime_error("no room for the list"); }));
    // A quick job returns at once and leaves no wake-up behind for later loops.
    bool ran = false;
    zv::runWhileEventsRun([&ran] { ran = true; });
    QVERIFY(ran);
}

QTEST_GUILESS_MAIN(TestOffThread)
#include "test_offthread.moc"
