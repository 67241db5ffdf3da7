// The reads of a stage go through one queue the threads take from. The long reads queue
// by device and start while their devices have room; the others go in the stage's order
// whenever no long read can start. Without long reads, taking a read is one atomic step.

#include "finder/readscheduler.h"

#include "platform/filecontent.h"
#include "platform/processsetup.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace zv
{

namespace
{

constexpr unsigned mostThreads = 16;

class ReadQueue
{
public:
    ReadQueue(const std::vector<LongRead> &longReads,
        std::size_t otherReads,
        const ReadScheduler &scheduler,
        unsigned workers)
        : m_longReads(longReads)
        , m_otherReads(otherReads)
        , m_scheduler(scheduler)
        , m_workers(std::max(workers, 1u))
    {
        for (std::size_t i = 0; i < longReads.size(); ++i) {
            deviceQueue(longReads[i].devices[0]).reads.push_back(i);
            // A read of two files may read on a second device; every device has its
            // queue from here on, so none is added while threads take reads.
            deviceQueue(longReads[i].devices[1]);
        }
        m_longLeft.store(longReads.size(), std::memory_order_relaxed);
    }

    // The other reads a thread took at once and has not started yet: a few neighbours
    // in the stage's order, counted from the first of the other reads.
    struct Claim {
        std::size_t next = 0;
        std::size_t end = 0;
    };

    // The next read for a thread; waits while only long reads on busy devices are left.
    // False once nothing is left, or the work stops.
    bool take(std::size_t &index, Claim &claim)
    {
        for (;;) {
            if (m_scheduler.stopped())
                return false;
            if (m_longLeft.load(std::memory_order_acquire) > 0) {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (takeLong(index))
                    return true;
            }
            if (claim.next < claim.end) {
                index = m_longReads.size() + claim.next++;
                return true;
            }
            // Runs of neighbours while many are left, single reads towards the end so the
            // threads finish together.
            const std::size_t seen = m_nextOther.load(std::memory_order_relaxed);
            const std::size_t left = seen < m_otherReads ? m_otherReads - seen : 0;
            const std::size_t run = std::clamp<std::size_t>(left / (4 * std::size_t(m_workers)), 1, otherRun);
            const std::size_t next = m_nextOther.fetch_add(run, std::memory_order_relaxed);
            if (next < m_otherReads) {
                claim.next = next + 1;
                claim.end = std::min(next + run, m_otherReads);
                index = m_longReads.size() + next;
                return true;
            }
            std::unique_lock<std::mutex> lock(m_mutex);
            if (takeLong(index))
                return true;
            if (m_longLeft.load(std::memory_order_relaxed) == 0)
                return false;
            // Woken when a long read ends; the timeout lets a stop through.
            m_room.wait_for(lock, std::chrono::milliseconds(10));
        }
    }

    void finished(std::size_t index)
    {
        if (index >= m_longReads.size())
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            occupy(m_longReads[index], false);
        }
        m_room.notify_all();
    }

private:
    struct DeviceQueue {
        std::uint64_t device = 0;
        unsigned readers = 0; // long reads running there
        std::vector<std::size_t> reads; // its long reads, in order
        std::size_t next = 0; // the first not yet taken
    };

    DeviceQueue &deviceQueue(std::uint64_t device)
    {
        for (DeviceQueue &q : m_devices) {
            if (q.device == device)
                return q;
        }
        m_devices.push_back(DeviceQueue {device, 0, {}, 0});
        return m_devices.back();
    }

    // With the mutex held: of the devices with room, the one whose next long read comes
    // first in the stage (a read across two devices needs room on both).
    bool takeLong(std::size_t &index)
    {
        DeviceQueue *best = nullptr;
        for (DeviceQueue &q : m_devices) {
            if (q.next == q.reads.size() || q.readers >= readersPerDevice)
                continue;
            const LongRead &read = m_longReads[q.reads[q.next]];
            if (read.devices[1] != q.device && deviceQueue(read.devices[1]).readers >= readersPerDevice)
                continue;
            if (!best || q.reads[q.next] < best->reads[best->next])
                best = &q;
        }
        if (!best)
            return false;
        index = best->reads[best->next++];
        occupy(m_longReads[index], true);
        m_longLeft.fetch_sub(1, std::memory_order_release);
        return true;
    }

    // One reader more (or, with `add` false, one fewer) on each device of the read.
    void occupy(const LongRead &read, bool add)
    {
        for (const std::uint64_t device : {read.devices[0], read.devices[1]}) {
            unsigned &readers = deviceQueue(device).readers;
            readers = add ? readers + 1 : readers - 1;
            if (read.devices[1] == read.devices[0])
                break;
        }
    }

    static constexpr std::size_t otherRun = 16;

    const std::vector<LongRead> &m_longReads;
    const std::size_t m_otherReads;
    const ReadScheduler &m_scheduler;
    const unsigned m_workers;
    std::atomic<std::size_t> m_nextOther {0};
    std::mutex m_mutex;
    std::condition_variable m_room;
    std::vector<DeviceQueue> m_devices; // every device a long read touches
    std::atomic<std::size_t> m_longLeft {0}; // long reads not yet taken
};

} // namespace

ReadScheduler::ReadScheduler(const std::atomic<bool> &abort, unsigned threads)
    : m_abort(abort)
    , m_threads(std::clamp(threads == 0 ? usableProcessors() : threads, 1u, mostThreads))
{
}

void ReadScheduler::run(const std::vector<LongRead> &longReads, std::size_t otherReads, const MakeReader &makeReader)
{
    const std::size_t reads = longReads.size() + otherReads;
    if (reads == 0)
        return;
    const std::size_t count = std::min<std::size_t>(m_threads, reads);
    ReadQueue queue(longReads, otherReads, *this, unsigned(count));
    std::mutex failureMutex;
    std::exception_ptr failure;
    const auto worker = [&](bool helper) {
        try {
            if (helper)
                useOwnDescriptorTable();
            const std::unique_ptr<Reader> reader = makeReader();
            ReadQueue::Claim claim;
            std::size_t index = 0;
            while (queue.take(index, claim)) {
                reader->read(index);
                queue.finished(index);
            }
        } catch (...) {
            std::lock_guard<std::mutex> lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
            m_failed.store(true, std::memory_order_relaxed);
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(count - 1);
    for (std::size_t i = 1; i < count; ++i) {
        try {
            helpers.emplace_back(worker, true);
        } catch (const std::system_error &) {
            break; // no more threads to be had: fewer do the work
        }
    }
    worker(false);
    for (std::thread &t : helpers)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace zv
