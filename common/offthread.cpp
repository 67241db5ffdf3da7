#include "common/offthread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <exception>
#include <thread>

namespace zv
{

void runWhileEventsRun(const std::function<void()> &job, const std::function<void()> &tick, int tickMs)
{
    if (!QCoreApplication::instance()) {
        job();
        return;
    }
    QEventLoop loop;
    std::atomic<bool> done = false;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            job();
        } catch (...) {
            failure = std::current_exception();
        }
        done.store(true, std::memory_order_release);
        // Wakes the loop at once; the timer below also looks, should a nested loop have
        // taken the wake-up before this loop ran.
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        if (done.load(std::memory_order_acquire)) {
            loop.quit();
            return;
        }
        if (tick)
            tick();
    });
    timer.start(tickMs);
    if (!done.load(std::memory_order_acquire))
        loop.exec();
    worker.join();
    // The queued wake-up may still wait in the queue; it goes with the loop it names.
    QCoreApplication::removePostedEvents(&loop);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace zv
