#pragma once
// Reads directories ahead of a walk on worker threads. A walk lists a directory with a
// pass that enters its sub-directories one after another, depth-first, in the order of
// the listing; so once a directory is listed, the directories the walk will list next
// are known. The read-ahead keeps a tree of them that mirrors the walk's way ahead and
// lets workers list each (getdents64) and stat every entry (the same statx the walk
// makes) in the walk's own order, the nearest first, within a bound of entries and
// bytes held and a share of the file services' descriptor budget.
//
// A worker opens a directory from its parent's descriptor by name, never following a
// link, and drops it when it is a mount point, another device or another drive's root,
// or when it is no longer the directory its parent's listing named: the same rules as
// the walk's. The walk takes a listing only for the very directory its handle holds
// (device, inode, birth time) and only while the directory's change and modification
// stamps are those the listing was read under; otherwise it reads the directory itself,
// as without the read-ahead. Nothing here decides what a user sees: a listing read
// ahead is the listing the walk would have read, and every check on it stays with the
// walk.

#include "platform/dostypes.h"
#include "platform/fd.h"

#include <QByteArray>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace zv
{

struct HostStat;

// What one stat of an entry gave: kept with the listing it belongs to.
struct EntryStat {
    enum class State : std::uint8_t { Unknown, Found, Failed };
    State state = State::Unknown;
    bool mountRoot = false;
    std::uint32_t mode = 0;
    FileIdentity identity;
    std::int64_t allocated = 0; // the disk space taken, in bytes
    // The modification time as a packed local stamp, made where the stat is taken: the
    // zone's rules are looked up there, off the walk's thread.
    std::uint32_t packedTime = 0;
    std::uint32_t links = 1; // the number of names the file has

    static EntryStat of(const HostStat &st);
};

// A directory's listing: its linux_dirent64 records in the order the file system gave
// them, and, when it was read ahead, a stat of every record in the same order.
class DirListing
{
public:
    std::vector<char> records;
    std::vector<EntryStat> stats; // one per record when read ahead, else empty

    // The stat of record `index` that is already known: read ahead, or taken by an
    // earlier pass of the walk over this very listing. Null when none is.
    const EntryStat *statOf(std::uint32_t index) const;
    // The stat read ahead for record `index`; null when the listing was not read ahead.
    const EntryStat *readAheadStat(std::uint32_t index) const { return index < stats.size() ? &stats[index] : nullptr; }
    // Keeps a sub-directory's stat that the walk took, for its next pass over the listing.
    void keepStat(std::uint32_t index, const EntryStat &stat) const;

    DirListing *nextDiscarded = nullptr; // once dropped, while it waits to be freed

    // Bytes this listing holds, as the read-ahead bound counts them.
    std::size_t bytes() const { return records.size() + stats.size() * sizeof(EntryStat) + sizeof(DirListing); }

private:
    // The walk's own stats of sub-directories, by record, in record order.
    mutable std::vector<std::pair<std::uint32_t, EntryStat>> m_kept;
};

using ListingPtr = std::shared_ptr<const DirListing>;

// Counts of what the read-ahead did since it was made.
struct ReadAheadStats {
    std::size_t taken = 0; // listings the walk took as read ahead
    std::size_t stale = 0; // listings read ahead that no longer held when the walk came
    std::size_t readByWalk = 0; // directories of the tree the walk read itself
    std::size_t prepared = 0; // listings the workers finished
    std::size_t peakEntries = 0; // the most entries held ahead at once
    std::size_t peakBytes = 0; // the most bytes held ahead at once
    std::size_t peakDescriptors = 0; // the most descriptors the workers held at once
    std::size_t waits = 0; // times the walk waited for a listing being read
    std::int64_t waitedNs = 0; // the time it waited, in all
};

struct ReadAheadLimits {
    std::size_t entries = 100000;
    std::size_t bytes = std::size_t(64) << 20;
};

class ReadAheadNode;
struct StatJob;

class ReadAhead
{
public:
    using Node = std::shared_ptr<ReadAheadNode>;
    using DriveRoots = std::vector<std::pair<std::uint64_t, std::uint64_t>>; // device, inode

    // `workers` threads (started when first needed), holding at most `descriptors` open
    // directories at once.
    ReadAhead(unsigned workers, std::size_t descriptors, ReadAheadLimits limits);
    ~ReadAhead(); // shutdown()
    // Stops the workers and closes every descriptor the read-ahead holds; what is asked
    // of it afterwards finds nothing read ahead.
    void shutdown();
    ReadAhead(const ReadAhead &) = delete;
    ReadAhead &operator=(const ReadAhead &) = delete;

    // The calls below are the walk's, all from one thread.

    // A new walk from the directory the walk stands in: drops any earlier tree and roots
    // a new one there. `mask` is the attribute mask of the pass that enters the
    // sub-directories (hidden ones are entered only when it holds faHidden); `roots`
    // are the drives' roots, never entered.
    Node startTree(const FileIdentity &dir, std::uint8_t mask, DriveRoots roots);
    // Drops the whole tree: the walk went elsewhere. Workers drop what they were reading.
    void reset();

    // The walk entered the sub-directory `name` of `parent`'s directory: its node, where
    // the walk's way ahead is known, else a new node below `parent`. Sub-directories of
    // `parent` listed before `name` and not entered are dropped. Null when `parent` is
    // no longer in the tree.
    Node entered(const Node &parent, const QByteArray &name);
    // Whether the sub-directory `name` that the walk is about to enter from `parent`'s
    // directory is the next one predicted, its listing ready and without sub-directories
    // of its own. A hint: take() still decides whether the listing holds.
    bool isReadyLeaf(const Node &parent, const QByteArray &name) const;
    // The walk left `node`'s directory for its parent: drops it with all below it (at
    // the walk's next call here).
    void left(const Node &node);
    // The pass that entered `node`'s sub-directories is over: those not entered are dropped.
    void passOver(const Node &node);

    // The listing read ahead for `node`'s directory, when it is ready and still holds:
    // the walk's handle is the directory `dir` and its stamps are `changed` and
    // `modified` now. Waits a little for one being read; empty otherwise, and then the
    // walk reads the directory itself and hands its listing to listedByWalk().
    ListingPtr take(const Node &node, const FileIdentity &dir, const timespec &changed, const timespec &modified);
    // The walk read `node`'s directory itself (descriptor `fd`, on `device`): its
    // sub-directories are told from the listing's entry types and read ahead from a copy
    // of the descriptor, when the descriptor share allows one.
    void listedByWalk(const Node &node, const DirListing &listing, int fd, std::uint64_t device);

    void setLimits(ReadAheadLimits limits);
    ReadAheadStats stats() const;
    // Entries and bytes held ahead now.
    std::pair<std::size_t, std::size_t> held();

private:
    struct PreorderLess {
        bool operator()(const ReadAheadNode *a, const ReadAheadNode *b) const;
    };
    using Queue = std::set<ReadAheadNode *, PreorderLess>;
    struct Prepared;

    std::unique_lock<std::mutex> walkLock();
    void work();
    bool canStart() const;
    bool prepare(
        ReadAheadNode &node, int parentFd, std::uint64_t parentDevice, const ReadAheadLimits &limits, Prepared &out);
    void publish(const Node &node, Prepared &result, bool &requeue);
    Node addChild(ReadAheadNode &parent, const QByteArray &name, std::int64_t order);
    void queue(ReadAheadNode &node);
    void unqueue(ReadAheadNode &node);
    void unhold(ReadAheadNode &node);
    void drop(const Node &node);
    void releaseChildSlot(ReadAheadNode &parent);
    void closeIfIdle(ReadAheadNode &node);
    void closeDescriptor(ReadAheadNode &node);
    void setPredicted(ReadAheadNode &node, std::vector<QByteArray> names, std::vector<FileIdentity> expected, Fd fd);
    void startWorkers();
    void wakeWorker();
    void noteHeld();
    void dropLeft();
    static bool holdsFor(
        const ReadAheadNode &node, const FileIdentity &dir, const timespec &changed, const timespec &modified);
    void dropStale(ReadAheadNode &node);
    void settleTaken();
    void waitForReaders(std::unique_lock<std::mutex> &lock);

    const unsigned m_workerCount;
    mutable std::mutex m_mutex;
    std::condition_variable m_work; // workers: something to do, room, or stop
    std::condition_variable m_done; // the walk: a listing it waits for was finished
    std::vector<std::thread> m_workers;
    bool m_stop = false;
    bool m_walkWaits = false; // the walk waits for a listing being read
    unsigned m_idle = 0; // workers waiting for something to do
    unsigned m_reading = 0; // workers reading a directory now
    bool m_walkEnds = false; // the walk waits for the workers to finish
    Node m_root;
    // Directories the walk left, not yet dropped: the walk's own, dropped under the lock
    // at its next call that takes it.
    std::vector<Node> m_left;
    // Listings the walk took without the lock, not yet settled: a stack through the
    // nodes' nextTaken.
    std::atomic<ReadAheadNode *> m_taken = nullptr;
    std::atomic<std::size_t> m_takenUnlocked = 0;
    std::size_t m_takenSinceLock = 0; // the walk's own
    std::uint8_t m_mask = 0;
    DriveRoots m_roots;
    Queue m_queue; // waiting for a worker, the walk's next first
    Queue m_ready; // listings held, in the walk's order
    std::vector<std::shared_ptr<StatJob>> m_jobs; // big directories being stated
    ReadAheadLimits m_limits;
    std::size_t m_descriptorLimit;
    std::size_t m_descriptors = 0; // held by the workers and the tree, reserved ones too
    std::size_t m_heldEntries = 0;
    std::size_t m_heldBytes = 0;
    std::uint64_t m_nextSeq = 0;
    ReadAheadStats m_stats;
};

} // namespace zv
