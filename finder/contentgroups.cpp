// Grouping files by their contents. Each stage reads as little as tells the files
// apart: the sizes come from the walk, then the first 4 KiB of each file whose size
// another file shares, then the whole of each file whose first bytes another shares,
// and last every member against its group's first. The files of all sets stay in one
// array; a group is a range of it, and each stage sorts a group's range by what it
// learnt and keeps the runs of two or more, so no stage allocates per file.
//
// A stage is a list of tasks (a file to hash, or two files to compare) that worker
// threads take from one queue: reads of big files the biggest first, at most a few on
// each device at once, and the other reads in between in the order of device and
// inode, which is roughly their order on the disk.

#include "finder/contentgroups.h"

#include "platform/filecontent.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace zv
{

namespace
{

// The first bytes hashed of every file that shares its size; a file no longer than
// this is then hashed whole at once.
constexpr std::int64_t prefixBytes = 4096;
// Reads of files at least this big take turns on their device...
constexpr std::int64_t bigFileBytes = std::int64_t(8) << 20;
// ...so that no more than this many run there at once.
constexpr unsigned readersPerDevice = 4;
constexpr unsigned mostThreads = 16;

constexpr std::size_t chunkBytes = ContentReader::chunkBytes;

// One distinct file (inode) of a set whose size another file of the set shares; its
// device and inode are its first name's.
struct FileRecord {
    std::int64_t size = 0;
    std::uint32_t set = 0;
    std::uint32_t first = 0; // its first name's index in its set
    std::uint32_t extraBegin = 0; // its further names' indexes, in `extraNames`
    std::uint32_t names = 1;
    std::uint64_t prefix = 0; // XXH3-64 of the first bytes
    XXH128_hash_t full {}; // XXH3-128 of the whole contents
    bool failed = false; // could not be read as listed: out of every group
    std::uint8_t mark = 0; // what the comparison stage found, while it sorts a group
};

// Members [begin, end) of the file array, in input order: two or more.
struct Range {
    std::uint32_t begin;
    std::uint32_t end;
    std::uint32_t count() const { return end - begin; }
};

// One read of a stage: a file hashed, or `file` compared with `other`.
struct Task {
    std::uint32_t file = 0;
    std::uint32_t other = 0;
    bool big = false;
    std::uint64_t devices[2] = {0, 0};
};

enum class ReadResult : std::uint8_t { Done, Failed, Stopped };
enum class Comparison : std::uint8_t { Same, Different, FirstFailed, OtherFailed, Stopped };

// Whether the work stops: the caller's abort, or a worker that failed.
class Stop
{
public:
    explicit Stop(const std::atomic<bool> &abort)
        : m_abort(abort)
    {
    }
    bool operator()() const
    {
        return m_abort.load(std::memory_order_relaxed) || m_failed.load(std::memory_order_relaxed);
    }
    void fail() { m_failed.store(true, std::memory_order_relaxed); }

private:
    const std::atomic<bool> &m_abort;
    std::atomic<bool> m_failed {false};
};

// What one worker thread reads into and hashes with, made once for all its tasks.
class Worker
{
public:
    Worker()
        : m_buffers(new char[2 * chunkBytes])
        , m_state(XXH3_createState())
    {
        if (!m_state)
            throw std::bad_alloc();
    }
    ~Worker() { XXH3_freeState(m_state); }
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    char *buffer(int which) { return m_buffers.get() + (which ? chunkBytes : 0); }
    // The directories of the last files read into each buffer: the files of a stage go
    // in directory order, so most are found in the directory of the one before.
    ContentDirectory *directory(int which) { return &m_directories[which ? 1 : 0]; }
    XXH3_state_t *state() { return m_state; }

private:
    std::unique_ptr<char[]> m_buffers;
    ContentDirectory m_directories[2];
    XXH3_state_t *m_state;
};

// Hashes the whole of an open file of `size` bytes with XXH3-128, a chunk at a time,
// checking `stopped` before each chunk and telling `counted` the bytes of each. Failed
// when the file turns out shorter, or has changed once read.
template <typename Stopped, typename Counted>
ReadResult hashWhole(ContentFile &file,
    std::int64_t size,
    char *buffer,
    XXH3_state_t *state,
    const Stopped &stopped,
    const Counted &counted,
    XXH128_hash_t &out)
{
    if (XXH3_128bits_reset(state) != XXH_OK)
        return ReadResult::Failed;
    for (std::int64_t done = 0; done < size;) {
        if (stopped())
            return ReadResult::Stopped;
        const auto want = std::size_t(std::min<std::int64_t>(std::int64_t(chunkBytes), size - done));
        const std::int64_t n = file.read(buffer, want);
        if (n > 0)
            counted(n);
        if (n != std::int64_t(want))
            return ReadResult::Failed;
        XXH3_128bits_update(state, buffer, want);
        done += n;
    }
    if (!file.unchanged())
        return ReadResult::Failed;
    out = XXH3_128bits_digest(state);
    return ReadResult::Done;
}

// Hands a stage's tasks to the workers. The big reads queue by device, each device's
// the biggest first, and start while their device has room; the others go in their
// given order whenever no big read can start. Without big reads, taking a task is one
// atomic step.
class TaskQueue
{
public:
    // `tasks` holds the big reads first, in the order they should go, then the others.
    TaskQueue(const std::vector<Task> &tasks, const Stop &stop, unsigned workers)
        : m_tasks(tasks)
        , m_stop(stop)
        , m_workers(std::max(workers, 1u))
    {
        std::size_t big = 0;
        for (std::uint32_t i = 0; i < tasks.size(); ++i) {
            if (tasks[i].big) {
                deviceQueue(tasks[i].devices[0]).tasks.push_back(i);
                // A comparison reads on a second device too; every device has its queue
                // from here on, so none is added while workers take tasks.
                deviceQueue(tasks[i].devices[1]);
                ++big;
            } else {
                m_small.push_back(i);
            }
        }
        m_bigLeft.store(big, std::memory_order_relaxed);
    }

    // The small tasks a worker took at once and has not started yet: a few neighbours in
    // the stage's order, so one worker reads the files of one directory one after another.
    struct Claim {
        std::size_t next = 0;
        std::size_t end = 0;
    };

    // The next task for a worker; waits while only big reads on busy devices are left.
    // False once nothing is left, or the work stops.
    bool take(std::uint32_t &index, Claim &claim)
    {
        for (;;) {
            if (m_stop())
                return false;
            if (m_bigLeft.load(std::memory_order_acquire) > 0) {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (takeBig(index))
                    return true;
            }
            if (claim.next < claim.end) {
                index = m_small[claim.next++];
                return true;
            }
            // Runs of neighbours while many are left, single tasks towards the end so the
            // workers finish together.
            const std::size_t seen = m_nextSmall.load(std::memory_order_relaxed);
            const std::size_t left = seen < m_small.size() ? m_small.size() - seen : 0;
            const std::size_t run = std::clamp<std::size_t>(left / (4 * std::size_t(m_workers)), 1, smallRun);
            const std::size_t next = m_nextSmall.fetch_add(run, std::memory_order_relaxed);
            if (next < m_small.size()) {
                claim.next = next + 1;
                claim.end = std::min(next + run, m_small.size());
                index = m_small[next];
                return true;
            }
            std::unique_lock<std::mutex> lock(m_mutex);
            if (takeBig(index))
                return true;
            if (m_bigLeft.load(std::memory_order_relaxed) == 0)
                return false;
            // Woken when a big read ends; the timeout lets an abort through.
            m_room.wait_for(lock, std::chrono::milliseconds(10));
        }
    }

    void finished(std::uint32_t index)
    {
        const Task &task = m_tasks[index];
        if (!task.big)
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            occupy(task, false);
        }
        m_room.notify_all();
    }

private:
    struct DeviceQueue {
        std::uint64_t device = 0;
        unsigned readers = 0; // big reads running there
        std::vector<std::uint32_t> tasks; // its big reads, in order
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

    // With the mutex held: of the devices with room, the one whose next big read comes
    // first in the stage's order (a comparison across two devices needs room on both).
    bool takeBig(std::uint32_t &index)
    {
        DeviceQueue *best = nullptr;
        for (DeviceQueue &q : m_devices) {
            if (q.next == q.tasks.size() || q.readers >= readersPerDevice)
                continue;
            const Task &task = m_tasks[q.tasks[q.next]];
            if (task.devices[1] != q.device && deviceQueue(task.devices[1]).readers >= readersPerDevice)
                continue;
            if (!best || q.tasks[q.next] < best->tasks[best->next])
                best = &q;
        }
        if (!best)
            return false;
        index = best->tasks[best->next++];
        occupy(m_tasks[index], true);
        m_bigLeft.fetch_sub(1, std::memory_order_release);
        return true;
    }

    // One reader more (or, with `add` false, one fewer) on each device of the task.
    void occupy(const Task &task, bool add)
    {
        for (const std::uint64_t device : {task.devices[0], task.devices[1]}) {
            unsigned &readers = deviceQueue(device).readers;
            readers = add ? readers + 1 : readers - 1;
            if (task.devices[1] == task.devices[0])
                break;
        }
    }

    static constexpr std::size_t smallRun = 16;

    const std::vector<Task> &m_tasks;
    const Stop &m_stop;
    const unsigned m_workers;
    std::vector<std::uint32_t> m_small;
    std::atomic<std::size_t> m_nextSmall {0};
    std::mutex m_mutex;
    std::condition_variable m_room;
    std::vector<DeviceQueue> m_devices; // every device a big read touches
    std::atomic<std::size_t> m_bigLeft {0}; // big reads not yet taken
};

class ContentGrouping
{
public:
    ContentGrouping(const ContentReader &reader,
        std::vector<std::vector<ContentCandidate>> sets,
        const std::atomic<bool> &abort,
        ContentProgress &progress,
        unsigned threads)
        : m_reader(reader)
        , m_sets(std::move(sets))
        , m_stop(abort)
        , m_progress(progress)
        , m_threads(threads)
    {
    }

    std::vector<ContentGroup> run()
    {
        groupBySize();
        if (m_stop())
            return {};
        plan(remainingAfterSizes());
        hashPrefixes();
        if (m_stop())
            return {};
        regroup([](const FileRecord &f) {
            return std::array<std::uint64_t, 3> {f.prefix, f.full.high64, f.full.low64};
        });
        plan(remainingAfterPrefixes());
        hashContents();
        if (m_stop())
            return {};
        regroup([](const FileRecord &f) { return std::array<std::uint64_t, 3> {f.full.high64, f.full.low64, 0}; });
        plan(remainingAfterHashes());
        compareBytes();
        return results();
    }

private:
    // --- the stages

    // Every run of two or more distinct files of one set and one size, each file once
    // with its names.
    void groupBySize()
    {
        struct NameKey {
            std::int64_t size;
            std::uint64_t device;
            std::uint64_t inode;
            std::uint32_t set;
            std::uint32_t index;
        };
        if (m_sets.size() > UINT32_MAX)
            throw std::length_error("too many candidate sets");
        std::size_t total = 0;
        for (const auto &set : m_sets) {
            if (set.size() > UINT32_MAX)
                throw std::length_error("too many candidates in a set");
            total += set.size();
        }
        std::vector<NameKey> keys;
        keys.reserve(total);
        for (std::uint32_t s = 0; s < m_sets.size(); ++s) {
            const auto &set = m_sets[s];
            for (std::uint32_t i = 0; i < set.size(); ++i) {
                const FileIdentity &id = set[i].identity;
                if (id.size > 0) // an empty file is no duplicate of anything
                    keys.push_back({id.size, id.device, id.inode, s, i});
            }
        }
        std::sort(keys.begin(), keys.end(), [](const NameKey &a, const NameKey &b) {
            if (a.set != b.set)
                return a.set < b.set;
            if (a.size != b.size)
                return a.size < b.size;
            if (a.device != b.device)
                return a.device < b.device;
            if (a.inode != b.inode)
                return a.inode < b.inode;
            return a.index < b.index;
        });
        const auto sameFile
            = [](const NameKey &a, const NameKey &b) { return a.device == b.device && a.inode == b.inode; };
        for (std::size_t run = 0; run < keys.size();) {
            std::size_t runEnd = run + 1;
            std::size_t distinct = 1;
            while (runEnd < keys.size() && keys[runEnd].set == keys[run].set && keys[runEnd].size == keys[run].size) {
                distinct += !sameFile(keys[runEnd], keys[runEnd - 1]);
                ++runEnd;
            }
            if (distinct >= 2) {
                const auto begin = std::uint32_t(m_files.size());
                for (std::size_t k = run; k < runEnd;) {
                    FileRecord f;
                    f.size = keys[k].size;
                    f.set = keys[k].set;
                    f.first = keys[k].index; // the names of a file are in input order
                    f.extraBegin = std::uint32_t(m_extraNames.size());
                    std::size_t next = k + 1;
                    for (; next < runEnd && sameFile(keys[next], keys[k]); ++next)
                        m_extraNames.push_back(keys[next].index);
                    f.names = std::uint32_t(next - k);
                    m_files.push_back(f);
                    k = next;
                }
                const auto end = std::uint32_t(m_files.size());
                std::sort(m_files.begin() + begin, m_files.begin() + end,
                    [](const FileRecord &a, const FileRecord &b) { return a.first < b.first; });
                m_groups.push_back({begin, end});
            }
            run = runEnd;
        }
        if (m_files.size() > UINT32_MAX || m_extraNames.size() > UINT32_MAX)
            throw std::length_error("too many candidates");
    }

    // The first bytes of every file; a small file is read whole, so both its hashes are
    // known after this.
    void hashPrefixes()
    {
        std::vector<Task> tasks;
        for (const Range &g : m_groups) {
            for (std::uint32_t i = g.begin; i < g.end; ++i)
                tasks.push_back(taskFor(i, i, false));
        }
        orderTasks(tasks);
        runTasks(tasks, [this](const Task &task, Worker &worker) {
            FileRecord &f = m_files[task.file];
            const std::int64_t want = std::min(f.size, prefixBytes);
            const ContentCandidate &c = candidate(f);
            ContentFile file = m_reader.open(c.hostPath, c.identity, ContentUse::Prefix, worker.directory(0));
            const std::int64_t n = file.isOpen() ? file.read(worker.buffer(0), std::size_t(want)) : -1;
            if (n > 0)
                counted(n, true);
            if (n != want || (f.size <= prefixBytes && !file.unchanged())) {
                f.failed = true;
                unplan(want - std::max<std::int64_t>(n, 0));
                return;
            }
            f.prefix = XXH3_64bits(worker.buffer(0), std::size_t(n));
            if (f.size <= prefixBytes)
                f.full = XXH3_128bits(worker.buffer(0), std::size_t(n));
        });
    }

    // The whole contents of every file bigger than its first bytes.
    void hashContents()
    {
        std::vector<Task> tasks;
        for (const Range &g : m_groups) {
            if (m_files[g.begin].size <= prefixBytes)
                continue;
            for (std::uint32_t i = g.begin; i < g.end; ++i)
                tasks.push_back(taskFor(i, i, m_files[i].size >= bigFileBytes));
        }
        orderTasks(tasks);
        runTasks(tasks, [this](const Task &task, Worker &worker) {
            FileRecord &f = m_files[task.file];
            const ContentCandidate &c = candidate(f);
            ContentFile file = m_reader.open(c.hostPath, c.identity, ContentUse::Whole, worker.directory(0));
            std::int64_t read = 0;
            const auto count = [&](std::int64_t n) {
                read += n;
                counted(n, true);
            };
            ReadResult result = ReadResult::Failed;
            if (file.isOpen())
                result = hashWhole(file, f.size, worker.buffer(0), worker.state(), m_stop, count, f.full);
            if (result == ReadResult::Failed) {
                f.failed = true;
                unplan(f.size - read);
            }
        });
    }

    // Every member against its group's first, byte for byte. Members that differ from
    // the first form a group of their own and go round again; so does the rest of a
    // group whose first could not be read to the end.
    void compareBytes()
    {
        std::vector<Range> pending = std::move(m_groups);
        m_groups.clear();
        while (!pending.empty() && !m_stop()) {
            std::vector<Task> tasks;
            for (const Range &g : pending) {
                for (std::uint32_t i = g.begin + 1; i < g.end; ++i)
                    tasks.push_back(taskFor(i, g.begin, m_files[i].size >= bigFileBytes));
            }
            orderTasks(tasks);
            std::vector<Comparison> outcomes(m_files.size(), Comparison::Stopped);
            runTasks(tasks, [this, &outcomes](const Task &task, Worker &worker) {
                outcomes[task.file] = compare(m_files[task.other], m_files[task.file], worker);
            });

            std::vector<Range> next;
            for (const Range &g : pending) {
                bool stopped = false;
                bool firstFailed = false;
                for (std::uint32_t i = g.begin + 1; i < g.end; ++i) {
                    stopped |= outcomes[i] == Comparison::Stopped;
                    firstFailed |= outcomes[i] == Comparison::FirstFailed;
                }
                if (stopped)
                    continue; // not checked to the end: never reported
                // 0: the first and those found the same; 1: to go round again; 2: out.
                m_files[g.begin].mark = firstFailed ? 2 : 0;
                for (std::uint32_t i = g.begin + 1; i < g.end; ++i) {
                    const Comparison c = outcomes[i];
                    m_files[i].mark = c == Comparison::OtherFailed    ? 2
                        : (firstFailed || c == Comparison::Different) ? 1
                                                                      : 0;
                }
                std::sort(
                    m_files.begin() + g.begin, m_files.begin() + g.end, [](const FileRecord &a, const FileRecord &b) {
                        return a.mark != b.mark ? a.mark < b.mark : a.first < b.first;
                    });
                std::uint32_t i = g.begin;
                const auto runOf = [&](std::uint8_t mark) {
                    const std::uint32_t from = i;
                    while (i < g.end && m_files[i].mark == mark)
                        ++i;
                    return Range {from, i};
                };
                const Range same = runOf(0);
                const Range again = runOf(1);
                if (same.count() >= 2)
                    m_groups.push_back(same);
                if (again.count() >= 2) {
                    next.push_back(again);
                    replan(2 * std::int64_t(again.count() - 1) * m_files[again.begin].size);
                }
            }
            pending = std::move(next);
        }
    }

    // --- reading

    Comparison compare(const FileRecord &first, const FileRecord &other, Worker &worker)
    {
        const std::int64_t planned = 2 * first.size;
        std::int64_t read = 0;
        const auto give = [&](Comparison c) {
            if (c != Comparison::Stopped)
                unplan(planned - read);
            return c;
        };
        const ContentCandidate &a = candidate(first);
        const ContentCandidate &b = candidate(other);
        ContentFile fa = m_reader.open(a.hostPath, a.identity, ContentUse::Whole, worker.directory(0));
        if (!fa.isOpen())
            return give(Comparison::FirstFailed);
        ContentFile fb = m_reader.open(b.hostPath, b.identity, ContentUse::Whole, worker.directory(1));
        if (!fb.isOpen())
            return give(Comparison::OtherFailed);
        for (std::int64_t done = 0; done < first.size;) {
            if (m_stop())
                return give(Comparison::Stopped);
            const auto want = std::size_t(std::min<std::int64_t>(std::int64_t(chunkBytes), first.size - done));
            const std::int64_t na = fa.read(worker.buffer(0), want);
            if (na > 0) {
                read += na;
                counted(na, false);
            }
            if (na != std::int64_t(want))
                return give(Comparison::FirstFailed);
            const std::int64_t nb = fb.read(worker.buffer(1), want);
            if (nb > 0) {
                read += nb;
                counted(nb, false);
            }
            if (nb != std::int64_t(want))
                return give(Comparison::OtherFailed);
            if (std::memcmp(worker.buffer(0), worker.buffer(1), want) != 0)
                return give(Comparison::Different);
            done += std::int64_t(want);
        }
        if (!fa.unchanged())
            return give(Comparison::FirstFailed);
        if (!fb.unchanged())
            return give(Comparison::OtherFailed);
        return give(Comparison::Same);
    }

    const ContentCandidate &candidate(const FileRecord &f) const { return m_sets[f.set][f.first]; }

    // --- tasks

    Task taskFor(std::uint32_t file, std::uint32_t other, bool big) const
    {
        Task t;
        t.file = file;
        t.other = other;
        t.big = big;
        t.devices[0] = candidate(m_files[file]).identity.device;
        t.devices[1] = candidate(m_files[other]).identity.device;
        return t;
    }

    // Big reads first, the biggest first, so the long ones do not end the stage alone
    // and the progress runs evenly; the others by device and inode.
    void orderTasks(std::vector<Task> &tasks) const
    {
        std::sort(tasks.begin(), tasks.end(), [this](const Task &a, const Task &b) {
            if (a.big != b.big)
                return a.big;
            const std::int64_t sizeA = m_files[a.file].size;
            const std::int64_t sizeB = m_files[b.file].size;
            if (a.big && sizeA != sizeB)
                return sizeA > sizeB;
            const FileIdentity &ia = candidate(m_files[a.file]).identity;
            const FileIdentity &ib = candidate(m_files[b.file]).identity;
            if (ia.device != ib.device)
                return ia.device < ib.device;
            if (ia.inode != ib.inode)
                return ia.inode < ib.inode;
            return a.file < b.file;
        });
    }

    // Runs every task on up to m_threads threads, this one among them. An exception of
    // a worker stops the others and goes on from here once all have ended.
    template <typename Work>
    void runTasks(const std::vector<Task> &tasks, const Work &work)
    {
        if (tasks.empty())
            return;
        const std::size_t count = std::min<std::size_t>(m_threads, tasks.size());
        TaskQueue queue(tasks, m_stop, unsigned(count));
        std::mutex failureMutex;
        std::exception_ptr failure;
        const auto worker = [&] {
            try {
                Worker buffers;
                TaskQueue::Claim claim;
                std::uint32_t index = 0;
                while (queue.take(index, claim)) {
                    work(tasks[index], buffers);
                    queue.finished(index);
                }
            } catch (...) {
                std::lock_guard<std::mutex> lock(failureMutex);
                if (!failure)
                    failure = std::current_exception();
                m_stop.fail();
            }
        };
        std::vector<std::thread> helpers;
        helpers.reserve(count - 1);
        for (std::size_t i = 1; i < count; ++i) {
            try {
                helpers.emplace_back(worker);
            } catch (const std::system_error &) {
                break; // no more threads to be had: fewer do the work
            }
        }
        worker();
        for (std::thread &t : helpers)
            t.join();
        if (failure)
            std::rethrow_exception(failure);
    }

    // --- grouping

    // Splits every group into the runs of members with the same key, failed members
    // left out; members stay in input order, and runs of one file are dropped.
    template <typename Key>
    void regroup(const Key &key)
    {
        std::vector<Range> next;
        for (const Range &g : m_groups) {
            std::sort(
                m_files.begin() + g.begin, m_files.begin() + g.end, [&key](const FileRecord &a, const FileRecord &b) {
                    if (a.failed != b.failed)
                        return b.failed;
                    const auto ka = key(a);
                    const auto kb = key(b);
                    return ka != kb ? ka < kb : a.first < b.first;
                });
            for (std::uint32_t i = g.begin; i < g.end && !m_files[i].failed;) {
                std::uint32_t j = i + 1;
                while (j < g.end && !m_files[j].failed && key(m_files[j]) == key(m_files[i]))
                    ++j;
                if (j - i >= 2)
                    next.push_back({i, j});
                i = j;
            }
        }
        m_groups = std::move(next);
    }

    std::vector<ContentGroup> results() const
    {
        std::vector<ContentGroup> out;
        out.reserve(m_groups.size());
        for (const Range &g : m_groups) {
            ContentGroup group;
            group.size = m_files[g.begin].size;
            group.hash = m_files[g.begin].full;
            for (std::uint32_t i = g.begin; i < g.end; ++i) {
                const FileRecord &f = m_files[i];
                const auto &set = m_sets[f.set];
                group.lines.push_back(set[f.first].line);
                group.links.push_back(f.names);
                for (std::uint32_t k = 0; k + 1 < f.names; ++k)
                    group.otherNames.push_back(set[m_extraNames[f.extraBegin + k]].line);
            }
            out.push_back(std::move(group));
        }
        std::sort(out.begin(), out.end(), [](const ContentGroup &a, const ContentGroup &b) {
            const auto weight
                = [](const ContentGroup &g) { return static_cast<unsigned __int128>(g.size) * g.lines.size(); };
            const auto wa = weight(a);
            const auto wb = weight(b);
            return wa != wb ? wa > wb : a.lines.front() < b.lines.front();
        });
        return out;
    }

    // --- progress

    // The bytes still to read once the files are grouped by size, after the prefixes,
    // and after the whole hashes: what the stages left read, and the comparisons.
    std::int64_t remainingAfterSizes() const
    {
        std::int64_t bytes = 0;
        for (const Range &g : m_groups) {
            const std::int64_t size = m_files[g.begin].size;
            bytes += g.count() * std::min(size, prefixBytes) + (size > prefixBytes ? g.count() * size : 0);
        }
        return bytes + comparisons();
    }

    std::int64_t remainingAfterPrefixes() const
    {
        std::int64_t bytes = 0;
        for (const Range &g : m_groups) {
            const std::int64_t size = m_files[g.begin].size;
            bytes += size > prefixBytes ? g.count() * size : 0;
        }
        return bytes + comparisons();
    }

    std::int64_t remainingAfterHashes() const { return comparisons(); }

    std::int64_t comparisons() const
    {
        std::int64_t bytes = 0;
        for (const Range &g : m_groups)
            bytes += 2 * std::int64_t(g.count() - 1) * m_files[g.begin].size;
        return bytes;
    }

    void plan(std::int64_t remaining)
    {
        m_progress.bytesToRead.store(m_progress.bytesRead.load(std::memory_order_relaxed) + remaining);
    }
    void replan(std::int64_t more) { m_progress.bytesToRead.fetch_add(more, std::memory_order_relaxed); }
    void unplan(std::int64_t fewer)
    {
        if (fewer > 0)
            m_progress.bytesToRead.fetch_sub(fewer, std::memory_order_relaxed);
    }
    void counted(std::int64_t bytes, bool hashed)
    {
        m_progress.bytesRead.fetch_add(bytes, std::memory_order_relaxed);
        if (hashed)
            m_progress.bytesHashed.fetch_add(bytes, std::memory_order_relaxed);
    }

    const ContentReader &m_reader;
    const std::vector<std::vector<ContentCandidate>> m_sets;
    Stop m_stop;
    ContentProgress &m_progress;
    const unsigned m_threads;
    std::vector<FileRecord> m_files;
    std::vector<std::uint32_t> m_extraNames;
    std::vector<Range> m_groups; // the groups still standing; after the comparison, the proven ones
};

} // namespace

std::vector<ContentGroup> findIdenticalContents(const ContentReader &reader,
    std::vector<std::vector<ContentCandidate>> sets,
    const std::atomic<bool> &abort,
    ContentProgress &progress,
    unsigned threads)
{
    progress.bytesRead.store(0);
    progress.bytesToRead.store(0);
    progress.bytesHashed.store(0);
    if (threads == 0)
        threads = usableProcessors();
    ContentGrouping grouping(reader, std::move(sets), abort, progress, std::clamp(threads, 1u, mostThreads));
    return grouping.run();
}

bool stillIdentical(
    const ContentReader &reader, const QByteArray &hostPath, const FileIdentity &expected, XXH128_hash_t hash)
{
    ContentFile file = reader.open(hostPath, expected, ContentUse::Whole);
    if (!file.isOpen())
        return false;
    Worker worker;
    XXH128_hash_t now {};
    const auto never = [] { return false; };
    const auto uncounted = [](std::int64_t) {};
    return hashWhole(file, expected.size, worker.buffer(0), worker.state(), never, uncounted, now) == ReadResult::Done
        && XXH128_isEqual(now, hash);
}

} // namespace zv
