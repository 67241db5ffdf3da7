#include "common/offthread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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
    std::atomic<bool> done = false;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            job();
        } catch (...) {
            failure = std::current_exception();
        }
        done.store(true, std::memory_order_release);
    });
    // The loop looks for the end every few milliseconds: the job's thread hands nothing
    // to the event queue, so the two threads share no more than the flag.
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer sinceTick;
    sinceTick.start();
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done.load(std::memory_order_acquire)) {
            loop.quit();
            return;
        }
        if (tick && sinceTick.elapsed() >= tickMs) {
            sinceTick.start();
            tick();
        }
    });
    poll.start(5);
    if (!done.load(std::memory_order_acquire))
        loop.exec();
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace zv
