#pragma once
// Runs the reads of one stage of the grouping by contents on worker threads, so that the
// disks are kept busy without the long reads of one device crowding each other.
//
// A stage is a list of reads numbered in the order they should go (readsBefore gives
// that order): the long reads first, each of a file of at least longReadBytes and
// touching one or two devices, then the others.
//
// Threads: run() reads on up to as many threads as the scheduler was given, the calling
// one among them. Each thread it starts opens and closes its files in a descriptor table
// of its own, and all of them have ended when run() returns. Every thread makes its own
// Reader before its first read, so what a Reader holds is used by one thread only.
//
// Order: every read runs once, unless the work stops first.
// - A long read starts only while each of its devices has fewer than readersPerDevice
//   long reads running. Among the devices with room, the long read that comes first in
//   the stage goes first, so the long reads of one device start in their order.
// - The other reads start in their order whenever no long read can. A thread takes a
//   run of neighbours at once while many are left (single reads towards the end, so
//   the threads finish together), and so reads the files of one directory one after
//   another.
// - When reads end, and in which order, is left to the disks.
//
// Stop: the caller's abort flag, or an exception thrown by a read. Then no read starts
// any more; a read under way notices it only by asking stopped(). The first exception
// is thrown again from run() on the calling thread once every thread has ended, and the
// scheduler stays stopped.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zv
{

// Reads of files at least this big are long: they take turns on their devices...
constexpr std::int64_t longReadBytes = std::int64_t(8) << 20;
// ...so that no more than this many run on one device at once.
constexpr unsigned readersPerDevice = 4;

// The devices a long read touches: of the file it reads, and of a second file it reads
// beside it (the same device when there is none, or when both are on one).
struct LongRead {
    std::uint64_t devices[2] = {0, 0};
};

// What places a read in its stage.
struct ReadPlace {
    bool isLong = false;
    std::int64_t size = 0; // bytes of each file it reads
    // The file whose place on the disk places the read.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint32_t tie = 0; // tells apart the reads of one file, the lower first
};

// Whether read `a` goes before read `b` in a stage: long reads first, the biggest first,
// so that the long ones do not end the stage alone and its progress runs evenly; the
// others by device and inode, which is roughly their order on the disk.
inline bool readsBefore(const ReadPlace &a, const ReadPlace &b)
{
    if (a.isLong != b.isLong)
        return a.isLong;
    if (a.isLong && a.size != b.size)
        return a.size > b.size;
    if (a.device != b.device)
        return a.device < b.device;
    if (a.inode != b.inode)
        return a.inode < b.inode;
    return a.tie < b.tie;
}

class ReadScheduler
{
public:
    // `threads`: how many may read at once; 0 for one a processor the program may run
    // on. At most 16 either way.
    ReadScheduler(const std::atomic<bool> &abort, unsigned threads);

    // Whether the work stops: the caller's abort, or a read that threw.
    bool stopped() const { return m_abort.load(std::memory_order_relaxed) || m_failed.load(std::memory_order_relaxed); }

    // What one thread does with the reads it takes, each given by its number in the
    // stage.
    class Reader
    {
    public:
        virtual ~Reader() = default;
        virtual void read(std::size_t index) = 0;
    };
    using MakeReader = std::function<std::unique_ptr<Reader>()>;

    // Runs a stage: reads 0 to longReads.size() - 1 are the long ones, with their
    // devices, and the `otherReads` after them the others. Returns once every read ran,
    // or once the work stopped and the reads under way ended.
    void run(const std::vector<LongRead> &longReads, std::size_t otherReads, const MakeReader &makeReader);

private:
    const std::atomic<bool> &m_abort;
    std::atomic<bool> m_failed {false};
    const unsigned m_threads;
};

} // namespace zv
