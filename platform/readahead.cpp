// Directories read ahead of a walk. One mutex guards the tree, the queue and the
// counts; a worker holds it only to pick a directory and to hand its listing over, and
// reads the directory without it. A listing, once handed over, is never touched by a
// worker again.

#include "platform/readahead.h"

#include "platform/dirrecords.h"
#include "platform/hoststat.h"
#include "platform/localstamp.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace zv
{

namespace
{

// Tells the processor a thread is spinning on a lock, so that it yields to its sibling
// thread and saves power; where no such hint is known, nothing.
inline void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Listings read ahead are made on the workers, in the memory arenas they share, and the
// walk's thread drops most of them: freeing them there would make it wait for the
// arenas' locks while the workers allocate. So a listing the last holder of which is
// no worker goes on a stack of its own, and the workers free the stack between two
// directories (the read-ahead does when it stops, and the walk when it ends).
thread_local bool onWorker = false;
std::atomic<DirListing *> discarded = nullptr;

void discardListing(DirListing *listing)
{
    if (onWorker) {
        delete listing;
        return;
    }
    listing->nextDiscarded = discarded.load(std::memory_order_relaxed);
    while (!discarded.compare_exchange_weak(listing->nextDiscarded, listing))
        ;
}

void freeDiscarded()
{
    for (DirListing *listing = discarded.exchange(nullptr); listing;)
        delete std::exchange(listing, listing->nextDiscarded);
}

std::shared_ptr<DirListing> newListing()
{
    return std::shared_ptr<DirListing>(new DirListing, discardListing);
}

// The stat of one entry of a listing read through `fd`, as the walk would take it.
EntryStat statOfEntry(int fd, const char *name)
{
    HostStat entry;
    if (statAt(fd, name, 0, entry))
        return EntryStat::of(entry);
    EntryStat failed;
    failed.state = EntryStat::State::Failed;
    return failed;
}

} // namespace

// The stats of one big directory's entries, shared out in blocks among the threads
// free to take some: the worker that listed the directory, idle workers, and the walk
// when it comes for the listing before it is done. The worker that listed it keeps
// the descriptor open until every block is done.
struct StatJob {
    static constexpr std::size_t blockSize = 256;

    StatJob(int fd, const std::vector<char> &records, std::vector<EntryStat> &stats, const std::atomic<bool> &cancelled)
        : fd(fd)
        , stats(stats)
        , cancelled(cancelled)
    {
        forEachRecord(
            records, [&](std::uint32_t, const DirRecord &record) { names.emplace_back(record.name, record.length); });
        blocks = (names.size() + blockSize - 1) / blockSize;
    }

    // Stats blocks until none is left to take.
    void run()
    {
        for (std::size_t b; (b = nextBlock.fetch_add(1)) < blocks;) {
            if (!cancelled) {
                for (std::size_t i = b * blockSize; i < std::min(names.size(), (b + 1) * blockSize); ++i) {
                    const auto [name, len] = names[i];
                    if (!isDotName(name, len))
                        stats[i] = statOfEntry(fd, name);
                }
            }
            if (doneBlocks.fetch_add(1) + 1 == blocks)
                doneBlocks.notify_all();
        }
    }
    bool untaken() const { return nextBlock.load() < blocks; }
    // Waits until every block taken is done.
    void waitDone()
    {
        for (std::size_t done; (done = doneBlocks.load()) < blocks;)
            doneBlocks.wait(done);
    }

    const int fd;
    std::vector<std::pair<const char *, std::size_t>> names; // one a record, in order
    std::vector<EntryStat> &stats;
    const std::atomic<bool> &cancelled;
    std::size_t blocks = 0;
    std::atomic<std::size_t> nextBlock = 0;
    std::atomic<std::size_t> doneBlocks = 0;
};

EntryStat EntryStat::of(const HostStat &st)
{
    EntryStat out;
    out.state = State::Found;
    out.mountRoot = st.mountRoot;
    out.mode = st.mode;
    out.identity = identityOf(st);
    out.allocated = st.allocated;
    out.packedTime = packDosTimeNs(st.mtimeNs);
    out.links = st.links;
    return out;
}

const EntryStat *DirListing::statOf(std::uint32_t index) const
{
    if (index < stats.size())
        return &stats[index];
    const auto it = std::lower_bound(
        m_kept.begin(), m_kept.end(), index, [](const auto &kept, std::uint32_t i) { return kept.first < i; });
    return it != m_kept.end() && it->first == index ? &it->second : nullptr;
}

void DirListing::keepStat(std::uint32_t index, const EntryStat &stat) const
{
    const auto it = std::lower_bound(
        m_kept.begin(), m_kept.end(), index, [](const auto &kept, std::uint32_t i) { return kept.first < i; });
    if (it != m_kept.end() && it->first == index)
        it->second = stat;
    else
        m_kept.insert(it, {index, stat});
}

// One directory of the walk's way ahead. Its place in the tree (parent, depth, order)
// never changes while it is in the tree; everything else is guarded by the read-ahead's
// mutex, but for `cancelled`, which a worker reading the directory looks at.
class ReadAheadNode : public std::enable_shared_from_this<ReadAheadNode>
{
public:
    enum class State : std::uint8_t {
        Unlisted, // not to be read ahead: the walk reads it
        Queued, // waiting for a worker
        Reading, // a worker reads it
        Ready, // read ahead, waiting for the walk
        Taken, // the walk took its listing or read it itself
        Failed, // could not be read ahead: the walk reads it
    };

    ReadAheadNode *parent = nullptr;
    std::size_t depth = 0;
    std::int64_t order = 0; // among its siblings, in the walk's order
    std::uint64_t seq = 0; // tells apart siblings of one order
    QByteArray name;
    bool attached = true;
    bool queued = false;
    bool held = false; // in the read-ahead's set of listings held
    // Changed under the read-ahead's mutex, but for Ready to Taken: the walk takes a
    // listing ready for it without the mutex (see take()).
    std::atomic<State> state = State::Unlisted;
    std::atomic<bool> leaf = false; // read ahead, it has no sub-directories to predict
    std::atomic<bool> cancelled {false};
    ReadAheadNode *nextTaken = nullptr; // on the walk's stack of listings taken so
    bool expectKnown = false;
    FileIdentity expected; // what the parent's listing said the entry is

    // What the worker read.
    FileIdentity identity;
    timespec changed = {};
    timespec modified = {};
    bool settled = false;
    std::uint64_t device = 0;
    std::shared_ptr<DirListing> listing;
    std::shared_ptr<StatJob> job; // while its entries are stated by several threads
    std::size_t heldEntries = 0;
    std::size_t heldBytes = 0;
    bool walkWaits = false;

    // The way ahead below it: predicted sub-directories in the walk's order, the next one
    // the walk enters at `cursor`; directories the walk entered that were not predicted.
    bool childrenKnown = false;
    std::vector<ReadAhead::Node> children;
    std::size_t cursor = 0;
    std::vector<ReadAhead::Node> extra;
    std::size_t slot = 0; // in the parent's children (or extra)
    bool inExtra = false;

    // The descriptor its children are opened from, kept while some wait for it.
    Fd fd;
    int pins = 0; // workers opening a child from it now
    std::size_t queuedChildren = 0; // children queued or being read
};

struct ReadAhead::Prepared {
    Fd fd;
    FileIdentity identity;
    timespec changed = {};
    timespec modified = {};
    bool settled = false;
    bool tooBig = false;
    std::uint64_t device = 0;
    std::shared_ptr<DirListing> listing;
    std::size_t entries = 0;
    std::vector<QByteArray> children;
    std::vector<FileIdentity> expected;
};

bool ReadAhead::PreorderLess::operator()(const ReadAheadNode *a, const ReadAheadNode *b) const
{
    if (a == b)
        return false;
    const ReadAheadNode *x = a, *y = b;
    while (x->depth > y->depth) {
        x = x->parent;
        if (x == y)
            return false; // b is above a: the walk lists b first
    }
    while (y->depth > x->depth) {
        y = y->parent;
        if (y == x)
            return true;
    }
    while (x->parent != y->parent) {
        x = x->parent;
        y = y->parent;
    }
    if (x->order != y->order)
        return x->order < y->order;
    return x->seq < y->seq;
}

ReadAhead::ReadAhead(unsigned workers, std::size_t descriptors, ReadAheadLimits limits)
    : m_workerCount(std::max(workers, 1u))
    , m_limits(limits)
    , m_descriptorLimit(descriptors)
{
}

ReadAhead::~ReadAhead()
{
    shutdown();
}

void ReadAhead::shutdown()
{
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        dropLeft();
        if (m_root)
            drop(m_root);
        m_root.reset();
        workers = std::move(m_workers);
    }
    m_work.notify_all();
    m_done.notify_all();
    for (std::thread &t : workers)
        t.join();
    freeDiscarded();
}

std::unique_lock<std::mutex> ReadAhead::walkLock()
{
    // The walk's thread is the one everything waits for. A blocked lock puts it to sleep
    // until the holder wakes it, which costs far more than the few instructions a worker
    // holds the lock for; so it keeps asking for a while first.
    for (int i = 0; i < 2000; ++i) {
        if (m_mutex.try_lock())
            return std::unique_lock(m_mutex, std::adopt_lock);
        cpuRelax();
    }
    return std::unique_lock(m_mutex);
}

void ReadAhead::startWorkers()
{
    if (!m_workers.empty() || m_stop)
        return;
    // The workers allocate the listings that the walk's thread frees: the program keeps
    // the C library to a few shared arenas for them (prepareProcess, at start-up).
    m_workers.reserve(m_workerCount);
    for (unsigned i = 0; i < m_workerCount; ++i)
        m_workers.emplace_back([this] { work(); });
}

void ReadAhead::setLimits(ReadAheadLimits limits)
{
    {
        std::lock_guard lock(m_mutex);
        m_limits = limits;
    }
    m_work.notify_all();
}

ReadAheadStats ReadAhead::stats() const
{
    std::lock_guard lock(m_mutex);
    ReadAheadStats stats = m_stats;
    stats.taken += m_takenUnlocked.load(std::memory_order_relaxed);
    return stats;
}

std::pair<std::size_t, std::size_t> ReadAhead::held()
{
    std::lock_guard lock(m_mutex);
    settleTaken();
    return {m_heldEntries, m_heldBytes};
}

void ReadAhead::noteHeld()
{
    m_stats.peakEntries = std::max(m_stats.peakEntries, m_heldEntries);
    m_stats.peakBytes = std::max(m_stats.peakBytes, m_heldBytes);
}

ReadAhead::Node ReadAhead::startTree(const FileIdentity &dir, std::uint8_t mask, DriveRoots roots)
{
    const std::unique_lock lock = walkLock();
    dropLeft();
    if (m_root)
        drop(m_root);
    m_root = std::make_shared<ReadAheadNode>();
    m_root->seq = m_nextSeq++;
    m_root->identity = dir;
    m_mask = mask;
    m_roots = std::move(roots);
    return m_root;
}

void ReadAhead::reset()
{
    const std::unique_lock lock = walkLock();
    dropLeft();
    if (m_root)
        drop(m_root);
    m_root.reset();
}

void ReadAhead::queue(ReadAheadNode &node)
{
    node.state = ReadAheadNode::State::Queued;
    node.queued = m_queue.insert(&node).second;
}

void ReadAhead::unhold(ReadAheadNode &node)
{
    if (!node.held)
        return;
    m_ready.erase(&node);
    node.held = false;
    m_heldEntries -= node.heldEntries;
    m_heldBytes -= node.heldBytes;
    node.heldEntries = node.heldBytes = 0;
}

void ReadAhead::unqueue(ReadAheadNode &node)
{
    if (node.queued)
        m_queue.erase(&node);
    node.queued = false;
}

void ReadAhead::closeDescriptor(ReadAheadNode &node)
{
    if (!node.fd)
        return;
    node.fd = Fd();
    --m_descriptors;
    wakeWorker(); // a worker may wait for a descriptor
}

void ReadAhead::closeIfIdle(ReadAheadNode &node)
{
    if (node.fd && node.pins == 0 && (node.queuedChildren == 0 || !node.attached))
        closeDescriptor(node);
}

void ReadAhead::releaseChildSlot(ReadAheadNode &parent)
{
    if (parent.queuedChildren > 0)
        --parent.queuedChildren;
    closeIfIdle(parent);
}

ReadAhead::Node ReadAhead::addChild(ReadAheadNode &parent, const QByteArray &name, std::int64_t order)
{
    auto child = std::make_shared<ReadAheadNode>();
    child->parent = &parent;
    child->depth = parent.depth + 1;
    child->order = order;
    child->seq = m_nextSeq++;
    child->name = name;
    return child;
}

void ReadAhead::setPredicted(
    ReadAheadNode &node, std::vector<QByteArray> names, std::vector<FileIdentity> expected, Fd fd)
{
    node.childrenKnown = true;
    node.children.clear();
    node.cursor = 0;
    node.children.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        Node child = addChild(node, names[i], std::int64_t(2 * i + 1));
        child->slot = i;
        if (i < expected.size()) {
            child->expectKnown = true;
            child->expected = expected[i];
        }
        node.children.push_back(child);
    }
    node.fd = std::move(fd);
    if (node.fd) {
        for (const Node &child : node.children)
            queue(*child);
        node.queuedChildren = node.children.size();
        startWorkers();
        wakeWorker();
    }
}

void ReadAhead::drop(const Node &dropped)
{
    // The whole subtree, gathered first without recursion: a chain thousands deep stays
    // off the stack. The queue's order reads parents, so nodes leave it before the
    // tree comes apart. `dropped` may be the very slot cleared below: hold it first.
    const Node node = dropped;
    std::vector<Node> all {node};
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (const Node &c : all[i]->children)
            if (c)
                all.push_back(c);
        for (const Node &c : all[i]->extra)
            if (c)
                all.push_back(c);
    }
    if (ReadAheadNode *parent = node->parent) {
        (node->inExtra ? parent->extra : parent->children)[node->slot].reset();
    }
    for (const Node &n : all) {
        unhold(*n);
        if (n->queued) {
            unqueue(*n);
            if (n->parent && n->parent->queuedChildren > 0)
                --n->parent->queuedChildren;
        }
    }
    for (const Node &n : all) {
        n->cancelled = true;
        n->attached = false;
        if (n->state != ReadAheadNode::State::Reading)
            n->state = ReadAheadNode::State::Failed;
        n->listing.reset();
        n->children.clear();
        n->extra.clear();
        closeIfIdle(*n);
    }
    ReadAheadNode *parent = node->parent;
    for (const Node &n : all)
        n->parent = nullptr;
    if (parent)
        closeIfIdle(*parent);
    wakeWorker();
    if (m_walkWaits)
        m_done.notify_all();
}

bool ReadAhead::isReadyLeaf(const Node &parent, const QByteArray &name) const
{
    // As the lock-free step of entered(): the parent's way ahead is the walk's alone.
    if (!parent || !parent->attached || parent->cursor >= parent->children.size())
        return false;
    const Node &next = parent->children[parent->cursor];
    return next && next->name == name && next->state.load() == ReadAheadNode::State::Ready
        && next->leaf.load(std::memory_order_relaxed);
}

ReadAhead::Node ReadAhead::entered(const Node &parent, const QByteArray &name)
{
    // Once the walk has listed a directory, no worker changes the directory's way ahead
    // (its children, its cursor, whether it is attached) again: only the walk does. So
    // the usual step, into the very next directory predicted, needs no lock.
    if (parent && parent->attached && parent->cursor < parent->children.size()) {
        const Node &next = parent->children[parent->cursor];
        if (next && next->name == name) {
            ++parent->cursor;
            return next;
        }
    }
    const std::unique_lock lock = walkLock();
    dropLeft();
    if (!parent || !parent->attached)
        return {};
    for (std::size_t k = parent->cursor; k < parent->children.size(); ++k) {
        if (!parent->children[k] || parent->children[k]->name != name)
            continue;
        // The walk passed over those before it: it will not come back for them.
        for (std::size_t j = parent->cursor; j < k; ++j) {
            if (parent->children[j])
                drop(parent->children[j]);
        }
        parent->cursor = k + 1;
        return parent->children[k];
    }
    // Not on the way predicted: a node of its own, placed where the walk stands.
    Node child = addChild(*parent, name, std::int64_t(2 * parent->cursor));
    child->inExtra = true;
    child->slot = parent->extra.size();
    parent->extra.push_back(child);
    return child;
}

void ReadAhead::left(const Node &node)
{
    if (!node || !node->attached)
        return;
    if (node != m_root) {
        // Dropped with the walk's next call that takes the lock anyway, a few steps on:
        // a directory left costs no lock of its own.
        m_left.push_back(node);
        return;
    }
    {
        std::unique_lock lock = walkLock();
        dropLeft();
        m_root.reset();
        drop(node);
        waitForReaders(lock);
    }
    freeDiscarded(); // the walk is over: no worker is about to
}

void ReadAhead::dropLeft()
{
    // A node taken without the lock leaves the set of listings held before anything
    // below can drop it.
    settleTaken();
    m_takenSinceLock = 0;
    for (const Node &node : m_left) {
        if (node->attached)
            drop(node);
    }
    m_left.clear();
}

void ReadAhead::passOver(const Node &node)
{
    // Every predicted sub-directory entered, or dropped already: nothing to drop, unless
    // this is the pass over the walk's first directory, after which nothing is read ahead.
    if (!node || !node->attached || (node->cursor >= node->children.size() && node != m_root))
        return;
    std::unique_lock lock = walkLock();
    dropLeft();
    for (std::size_t k = node->cursor; k < node->children.size(); ++k) {
        if (node->children[k])
            drop(node->children[k]);
    }
    node->cursor = node->children.size();
    if (node == m_root)
        waitForReaders(lock);
}

void ReadAhead::waitForReaders(std::unique_lock<std::mutex> &lock)
{
    // Nothing more is read ahead: the workers drop what they still read (each looks at
    // the cancel often), and the walk waits for them, so that no descriptor of its tree
    // stays open after it. A drive that hangs does not hold the walk for long.
    m_walkEnds = true;
    m_done.wait_for(lock, std::chrono::milliseconds(100), [&] { return m_reading == 0; });
    m_walkEnds = false;
}

ListingPtr ReadAhead::take(const Node &node, const FileIdentity &dir, const timespec &changed, const timespec &modified)
{
    using State = ReadAheadNode::State;
    // The usual case, a listing ready for the walk, takes no lock: the walk claims it
    // and puts it on a stack of its own, and whoever takes the lock next settles it
    // (it stops counting against the bound, and idle workers learn of the room). The
    // walk takes the lock itself at least every few dozen directories, so what it
    // left is dropped and workers waiting for room go on.
    constexpr std::size_t unsettledAtMost = 64;
    auto ready = State::Ready;
    if (node && node->attached && m_left.size() < unsettledAtMost && m_takenSinceLock < unsettledAtMost
        && node->state.compare_exchange_strong(ready, State::Taken)) {
        ++m_takenSinceLock;
        std::shared_ptr<DirListing> listing = std::move(node->listing);
        node->nextTaken = m_taken.load(std::memory_order_relaxed);
        while (!m_taken.compare_exchange_weak(node->nextTaken, node.get()))
            ;
        if (holdsFor(*node, dir, changed, modified)) {
            m_takenUnlocked.fetch_add(1, std::memory_order_relaxed);
            return listing;
        }
        const std::unique_lock lock = walkLock();
        dropLeft();
        dropStale(*node);
        return {};
    }
    std::unique_lock lock = walkLock();
    dropLeft();
    if (!node || !node->attached || node->state == State::Taken)
        return {};
    if (node->state == State::Reading && node->job) {
        // A big directory whose entries are being stated: the walk takes its share.
        const std::shared_ptr<StatJob> job = node->job;
        lock.unlock();
        job->run();
        lock.lock();
    }
    if (node->state == State::Reading) {
        // A worker has started on it, and finishes it sooner than the walk could; but the
        // walk never waits long, so a slow drive still lets it answer.
        node->walkWaits = m_walkWaits = true;
        const auto since = std::chrono::steady_clock::now();
        m_done.wait_for(
            lock, std::chrono::milliseconds(20), [&] { return node->state != State::Reading || !node->attached; });
        ++m_stats.waits;
        m_stats.waitedNs
            += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - since).count();
        node->walkWaits = m_walkWaits = false;
        if (!node->attached)
            return {};
    }
    if (node->state == State::Ready) {
        unhold(*node);
        std::shared_ptr<DirListing> listing = std::move(node->listing);
        node->state = State::Taken;
        wakeWorker(); // room again
        if (holdsFor(*node, dir, changed, modified)) {
            ++m_stats.taken;
            return listing;
        }
        dropStale(*node);
        return {};
    }
    if (node->state == State::Queued) {
        unqueue(*node);
        if (node->parent)
            releaseChildSlot(*node->parent);
    }
    // Unlisted, failed, still queued or still being read: the walk reads it itself, and
    // a worker still reading it throws its listing away.
    node->state = State::Taken;
    ++m_stats.readByWalk;
    return {};
}

bool ReadAhead::holdsFor(
    const ReadAheadNode &node, const FileIdentity &dir, const timespec &changed, const timespec &modified)
{
    // Read well after its last change, of the very directory the walk stands in, and
    // that directory's stamps still those it was read under.
    return node.settled && isSameDirectory(node.identity, dir) && sameStamp(node.changed, changed)
        && sameStamp(node.modified, modified);
}

void ReadAhead::dropStale(ReadAheadNode &node)
{
    // Changed since, or another directory now: what was predicted below it goes too.
    ++m_stats.stale;
    for (const Node &c : node.children)
        if (c)
            drop(c);
    node.children.clear();
    node.cursor = 0;
    node.childrenKnown = false;
    closeIfIdle(node);
}

void ReadAhead::settleTaken()
{
    ReadAheadNode *node = m_taken.exchange(nullptr);
    const bool any = node != nullptr;
    for (; node; node = std::exchange(node->nextTaken, nullptr))
        unhold(*node);
    if (any)
        wakeWorker(); // room again
}

void ReadAhead::listedByWalk(const Node &node, const DirListing &listing, int fd, std::uint64_t device)
{
    const std::unique_lock lock = walkLock();
    dropLeft();
    if (!node || !node->attached || node->childrenKnown || m_stop)
        return;
    node->device = device;
    std::vector<QByteArray> names;
    const bool hidden = m_mask & faHidden;
    forEachRecord(listing.records, [&](std::uint32_t, const DirRecord &record) {
        if (isDotName(record.name, record.length) || (record.type != DT_DIR && record.type != DT_UNKNOWN)
            || (!hidden && record.name[0] == '.'))
            return;
        names.emplace_back(record.name, qsizetype(record.length));
    });
    // A lone sub-directory is entered right after this listing, before a worker could be
    // ahead of the walk: reading it on a worker would only add a hand-over per level
    // (a chain of single directories walked four times slower). Siblings are where the
    // workers gain.
    if (names.size() == 1)
        names.clear();
    Fd copy;
    if (!names.empty() && m_descriptors < m_descriptorLimit) {
        copy = Fd(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
        if (copy) {
            ++m_descriptors;
            m_stats.peakDescriptors = std::max(m_stats.peakDescriptors, m_descriptors);
        }
    }
    setPredicted(*node, std::move(names), {}, std::move(copy));
    closeIfIdle(*node);
}

void ReadAhead::wakeWorker()
{
    // One at a time, each woken worker waking the next while there is more to do: the
    // walk's thread never wakes them all for one directory.
    if (m_idle > 0 && canStart())
        m_work.notify_one();
}

bool ReadAhead::canStart() const
{
    // Some room left below the bound, so a worker seldom reads a directory that then
    // does not fit.
    if (m_queue.empty() || m_descriptors >= m_descriptorLimit)
        return false;
    if (m_heldEntries < m_limits.entries - m_limits.entries / 4 && m_heldBytes < m_limits.bytes - m_limits.bytes / 4)
        return true;
    // Full, but the walk needs the next one before some listing held: that one makes room.
    return !m_ready.empty() && PreorderLess()(*m_queue.begin(), *m_ready.rbegin());
}

void ReadAhead::work()
{
    onWorker = true;
    std::unique_lock lock(m_mutex);
    for (;;) {
        settleTaken();
        const auto untakenJob = [&] {
            const auto it = std::find_if(m_jobs.begin(), m_jobs.end(), [](const auto &job) { return job->untaken(); });
            return it != m_jobs.end() ? *it : nullptr;
        };
        if (!m_stop && !canStart() && !untakenJob()) {
            ++m_idle;
            m_work.wait(lock, [&] { return m_stop || canStart() || untakenJob(); });
            --m_idle;
        }
        if (m_stop)
            return;
        if (const std::shared_ptr<StatJob> job = untakenJob()) {
            lock.unlock();
            job->run();
            lock.lock();
            continue;
        }
        // Woken for a job that others have taken meanwhile: nothing to start, maybe.
        if (!canStart())
            continue;
        ReadAheadNode *next = *m_queue.begin();
        unqueue(*next);
        const Node node = next->shared_from_this();
        const Node parent = next->parent->shared_from_this();
        node->state = ReadAheadNode::State::Reading;
        ++m_reading;
        ++parent->pins;
        ++m_descriptors; // the one the directory is opened with
        m_stats.peakDescriptors = std::max(m_stats.peakDescriptors, m_descriptors);
        const int parentFd = parent->fd.get();
        const std::uint64_t parentDevice = parent->device;
        const ReadAheadLimits limits = m_limits;
        const DriveRoots roots = m_roots;
        const bool hidden = m_mask & faHidden;
        wakeWorker(); // more to do: the next idle worker takes it, not the walk's thread
        lock.unlock();

        freeDiscarded();
        Prepared result;
        const bool ok = prepare(*node, parentFd, parentDevice, limits, result) && !node->cancelled;
        if (ok) {
            // Sub-directories as the walk's pass will find them: directories of this
            // device that are no mount point and no drive's root.
            result.entries = result.listing->stats.size();
            forEachRecord(result.listing->records, [&](std::uint32_t index, const DirRecord &record) {
                const char *name = record.name;
                const std::size_t len = record.length;
                const EntryStat &st = result.listing->stats[index];
                if (isDotName(name, len) || st.state != EntryStat::State::Found || !S_ISDIR(st.mode)
                    || st.identity.device != result.device || st.mountRoot || (!hidden && name[0] == '.'))
                    return;
                for (const auto &root : roots) {
                    if (root.first == st.identity.device && root.second == st.identity.inode)
                        return;
                }
                result.children.emplace_back(name, qsizetype(len));
                result.expected.push_back(st.identity);
            });
        }

        lock.lock();
        --parent->pins;
        bool requeue = false;
        if (!ok || node->state != ReadAheadNode::State::Reading || !node->attached) {
            result.fd = Fd();
            --m_descriptors;
            if (node->state == ReadAheadNode::State::Reading)
                node->state = ReadAheadNode::State::Failed;
        } else {
            publish(node, result, requeue);
        }
        if (!requeue)
            releaseChildSlot(*parent);
        else
            closeIfIdle(*parent);
        if (--m_reading == 0 && m_walkEnds)
            m_done.notify_all();
        if (node->walkWaits)
            m_done.notify_all();
    }
}

void ReadAhead::publish(const Node &node, Prepared &result, bool &requeue)
{
    const std::size_t bytes = result.listing->bytes();
    // The walk comes to this one before those held after it in its order: they go, the
    // latest first, and are read again when there is room (those whose parent's
    // descriptor is still open; the others only when that is not room enough, and then
    // the walk reads them itself).
    const auto full
        = [&] { return m_heldEntries + result.entries > m_limits.entries || m_heldBytes + bytes > m_limits.bytes; };
    for (const bool any : {false, true}) {
        for (auto it = m_ready.rbegin(); full() && it != m_ready.rend() && PreorderLess()(node.get(), *it);) {
            ReadAheadNode *later = *it;
            const bool again = later->parent && bool(later->parent->fd);
            // One the walk has just taken is the walk's: it leaves the set when the
            // walk's stack of taken listings is settled.
            auto ready = ReadAheadNode::State::Ready;
            if ((!again && !any) || !later->state.compare_exchange_strong(ready, ReadAheadNode::State::Failed)) {
                ++it;
                continue;
            }
            it = std::make_reverse_iterator(m_ready.erase(std::next(it).base()));
            later->held = false;
            m_heldEntries -= later->heldEntries;
            m_heldBytes -= later->heldBytes;
            later->heldEntries = later->heldBytes = 0;
            later->listing.reset();
            if (again) {
                queue(*later);
                ++later->parent->queuedChildren;
            } else {
                later->state = ReadAheadNode::State::Failed;
            }
        }
    }
    if (m_heldEntries + result.entries > m_limits.entries || m_heldBytes + bytes > m_limits.bytes) {
        result.fd = Fd();
        --m_descriptors;
        if (result.entries > m_limits.entries || bytes > m_limits.bytes) {
            node->state = ReadAheadNode::State::Failed; // never fits: the walk reads it
        } else {
            queue(*node); // again once the walk has taken what is held
            requeue = true;
        }
        return;
    }
    node->identity = result.identity;
    node->changed = result.changed;
    node->modified = result.modified;
    node->settled = result.settled;
    node->device = result.device;
    node->listing = std::move(result.listing);
    node->heldEntries = result.entries;
    node->heldBytes = bytes;
    m_heldEntries += result.entries;
    m_heldBytes += bytes;
    node->held = m_ready.insert(node.get()).second;
    ++m_stats.prepared;
    noteHeld();
    // Read again after it made room for another: what lies below it is known already.
    if (result.children.empty() || node->childrenKnown) {
        result.fd = Fd();
        --m_descriptors;
        node->childrenKnown = true;
    } else {
        setPredicted(*node, std::move(result.children), std::move(result.expected), std::move(result.fd));
    }
    node->leaf.store(node->children.empty() && node->extra.empty(), std::memory_order_relaxed);
    // Last: from here on the walk may take the listing without the lock, and with it the
    // way ahead below it, which no worker changes again.
    node->state = ReadAheadNode::State::Ready;
}

bool ReadAhead::prepare(
    ReadAheadNode &node, int parentFd, std::uint64_t parentDevice, const ReadAheadLimits &limits, Prepared &out)
{
    // As the walk enters a directory: by name from its parent, never through a link.
    out.fd = Fd(::openat(parentFd, node.name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const int fd = out.fd.get(); // the caller closes it, also when this fails
    HostStat st;
    if (!out.fd || !statAt(fd, "", AT_EMPTY_PATH, st))
        return false;
    out.identity = FileIdentity {st.device, st.inode, 0, 0, st.btimeNs};
    if (st.device != parentDevice || st.mountRoot
        || (node.expectKnown && !isSameDirectory(node.expected, out.identity)))
        return false;
    out.device = st.device;
    out.changed = st.changed;
    out.modified = st.modified;

    // The same read as the walk's: the stamps above were taken before it, so a change
    // during it shows as changed stamps when the walk comes.
    timespec now;
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    std::shared_ptr<DirListing> listing = newListing();
    std::vector<char> &records = listing->records;
    std::size_t used = 0;
    // A directory larger than the whole bound is never held ahead: the walk reads it.
    if (!readRecords(fd, records, used, [&](std::size_t sofar) { return !node.cancelled && sofar <= limits.bytes; }))
        return false;
    records.resize(used);
    records.shrink_to_fit();
    const std::int64_t lastChange = std::max(nanoseconds(st.changed), nanoseconds(st.modified));
    out.settled = nanoseconds(now) - lastChange > listingSettledNs;

    // Every entry's stat, as the walk asks for them: its sub-directories at once, the
    // others' sizes and stamps later.
    const std::uint32_t count = recordCount(records);
    listing->stats.resize(count);
    if (count > 4 * StatJob::blockSize) {
        // Big enough for other threads to help.
        auto job = std::make_shared<StatJob>(fd, records, listing->stats, node.cancelled);
        {
            std::lock_guard lock(m_mutex);
            node.job = job;
            m_jobs.push_back(job);
            if (m_idle > 0)
                m_work.notify_all();
        }
        job->run();
        job->waitDone();
        {
            std::lock_guard lock(m_mutex);
            node.job.reset();
            std::erase(m_jobs, job);
        }
        if (node.cancelled)
            return false;
        out.listing = std::move(listing);
        return true;
    }
    bool cancelled = false;
    forEachRecord(records, [&](std::uint32_t index, const DirRecord &record) {
        const char *name = record.name;
        if (cancelled || isDotName(name, record.length))
            return;
        if ((index & 63) == 0 && node.cancelled) {
            cancelled = true;
            return;
        }
        listing->stats[index] = statOfEntry(fd, name);
    });
    if (cancelled)
        return false;
    out.listing = std::move(listing);
    return true;
}

} // namespace zv
