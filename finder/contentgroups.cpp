// Grouping files by their contents. Each stage reads as little as tells the files
// apart: the sizes come from the walk, then the first 4 KiB of each file whose size
// another file shares, then the whole of each file whose first bytes another shares,
// read together with the other files of its group, slice by slice, so that one read of
// each file both hashes it and compares it byte for byte with the others. The files of
// all sets stay in one array; a group is a range of it, and each stage sorts a group's
// range by what it learnt and keeps the runs of two or more, so no stage allocates per
// file.
//
// A stage is a list of tasks (a file's first bytes, or some files of a group read
// together), put in the order of the read scheduler (finder/readscheduler.h) and read
// on its threads, each thread with buffers and hash states of its own.

#include "finder/contentgroups.h"

#include "finder/readscheduler.h"
#include "platform/filecontent.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace zv
{

namespace
{

// The first bytes hashed of every file that shares its size.
constexpr std::int64_t prefixBytes = 4096;

constexpr std::size_t chunkBytes = ContentReader::chunkBytes;
// The files of a group are read together into one buffer of this size, a slice each...
constexpr std::size_t togetherBytes = std::size_t(1) << 20;
// ...up to this many at once (the group's first among them), 64 KiB a slice...
constexpr std::uint32_t filesTogether = 16;
// ...and big files four at once, 256 KiB a slice, so a disk still reads long runs.
constexpr std::uint32_t bigFilesTogether = 4;
static_assert(togetherBytes / bigFilesTogether <= chunkBytes);

// What reading a group together found of a file, while its group is sorted: its part
// (0: the same as the group's first; others: a part of their own), or these.
constexpr std::uint8_t markOut = 253; // could not be read to the end as listed
constexpr std::uint8_t markAgain = 254; // to be read again, in another round

// One distinct file (inode) of a set whose size another file of the set shares; its
// device and inode are its first name's.
struct FileRecord {
    std::int64_t size = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint32_t set = 0;
    std::uint32_t first = 0; // its first name's index in its set
    std::uint32_t extraBegin = 0; // its further names' indexes, in `extraNames`
    std::uint32_t names = 1;
    std::uint64_t prefix = 0; // XXH3-64 of the first bytes
    XXH128_hash_t full {}; // XXH3-128 of the whole contents
    bool failed = false; // could not be read as listed: out of every group
    std::uint8_t mark = 0; // what reading its group together found, while the group is sorted
};

// Members [begin, end) of the file array, in input order: two or more.
struct Range {
    std::uint32_t begin;
    std::uint32_t end;
    std::uint32_t count() const { return end - begin; }
};

// One read of a stage: the first bytes of `file`; or, when `count` is not 0, the
// group's first file `file` together with the `count` files from `other` on.
struct Task {
    std::uint32_t file = 0;
    std::uint32_t other = 0;
    std::uint32_t count = 0;
    std::uint32_t group = 0; // the group's index in its round
    bool big = false; // of files of at least longReadBytes: a long read of the scheduler
};

// What reading a group's first together with some of its files found of the first.
struct TogetherOutcome {
    bool stopped = true; // not read to the end: the group is not reported
    bool firstFailed = false; // the first could not be read as listed
    XXH128_hash_t firstHash {};
};

// What one worker thread reads into and hashes with, made once for all its tasks: a
// buffer for the files of a group read together, and a hash state for each part they
// may fall into.
class Worker
{
public:
    Worker()
        : m_buffer(new char[togetherBytes])
    {
        for (XXH3_state_t *&state : m_states) {
            state = XXH3_createState();
            if (!state) {
                freeStates();
                throw std::bad_alloc();
            }
        }
    }
    ~Worker() { freeStates(); }
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    char *buffer() { return m_buffer.get(); }
    // The directory of the last file read in each place of a group read together: the
    // groups of a stage go in directory order, so most files are found in the directory
    // of the one before.
    ContentDirectory *directory(std::uint32_t place) { return &m_directories[place]; }
    XXH3_state_t *state(std::uint32_t part) { return m_states[part]; }

private:
    void freeStates()
    {
        for (XXH3_state_t *&state : m_states) {
            XXH3_freeState(state); // accepts null
            state = nullptr;
        }
    }

    std::unique_ptr<char[]> m_buffer;
    std::array<ContentDirectory, filesTogether> m_directories;
    std::array<XXH3_state_t *, filesTogether> m_states {};
};

class ContentGrouping
{
public:
    ContentGrouping(const ContentReader &reader,
        const HostPathOf &hostPathOf,
        std::vector<std::vector<ContentCandidate>> sets,
        const std::atomic<bool> &abort,
        ContentProgress &progress,
        unsigned threads)
        : m_reader(reader)
        , m_hostPathOf(hostPathOf)
        , m_sets(std::move(sets))
        , m_progress(progress)
        , m_reads(abort, threads)
    {
    }

    std::vector<ContentGroup> run()
    {
        groupBySize();
        if (m_reads.stopped())
            return {};
        plan(remainingAfterSizes());
        hashPrefixes();
        if (m_reads.stopped())
            return {};
        regroup([](const FileRecord &f) { return f.prefix; });
        readTogether();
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
        // At most one record a name: the room is taken once, not doubled as it fills.
        m_files.reserve(keys.size());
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
                    f.device = keys[k].device;
                    f.inode = keys[k].inode;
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

    // The first bytes of every file (all of a small one); whether the file changed while
    // read is seen when its group is read together.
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
            ContentFile file = m_reader.open(m_hostPathOf(c.line), c.identity, ContentUse::Prefix, worker.directory(0));
            const std::int64_t n = file.isOpen() ? file.read(worker.buffer(), std::size_t(want)) : -1;
            if (n > 0)
                counted(n, true);
            if (n != want) {
                f.failed = true;
                unplan(want - std::max<std::int64_t>(n, 0));
                return;
            }
            f.prefix = XXH3_64bits(worker.buffer(), std::size_t(n));
        });
    }

    // Every group's files read together: its first and up to 15 more at once (3 more of
    // big files, which go together by device). The files part where a slice differs,
    // each part hashing its own contents as it goes, so every part of two or more files
    // is, at the end, a group proven byte for byte, with its hash. A group too big for
    // one reading is read in several, each with the group's first in it: the files found
    // the same as the first are one group, the others go round again, and so do all the
    // files of a group whose first could not be read to the end.
    void readTogether()
    {
        std::vector<Range> pending = std::move(m_groups);
        m_groups.clear();
        plan(0); // what the groups' readings read is planned round by round
        while (!pending.empty() && !m_reads.stopped()) {
            std::vector<Task> tasks;
            std::int64_t bytes = 0;
            for (std::uint32_t k = 0; k < pending.size(); ++k)
                bytes += addTogetherTasks(pending[k], k, tasks);
            plan(bytes);
            orderTasks(tasks);
            std::vector<TogetherOutcome> outcomes(tasks.size());
            runTasks(tasks, [this, &tasks, &outcomes](const Task &task, Worker &worker) {
                outcomes[std::size_t(&task - tasks.data())] = readGroupTogether(task, worker);
            });

            // What the readings of each group found of its first.
            std::vector<TogetherOutcome> ofGroup(pending.size());
            std::vector<std::uint32_t> readings(pending.size(), 0);
            for (std::size_t t = 0; t < tasks.size(); ++t) {
                TogetherOutcome &o = ofGroup[tasks[t].group];
                const TogetherOutcome &r = outcomes[t];
                o.stopped = (readings[tasks[t].group]++ > 0 && o.stopped) || r.stopped;
                o.firstFailed |= r.firstFailed;
                if (!r.stopped && !r.firstFailed)
                    o.firstHash = r.firstHash;
            }

            std::vector<Range> next;
            for (std::uint32_t k = 0; k < pending.size(); ++k) {
                const Range &g = pending[k];
                const TogetherOutcome &o = ofGroup[k];
                if (o.stopped)
                    continue; // not read to the end: never reported
                FileRecord &first = m_files[g.begin];
                first.mark = o.firstFailed ? markOut : 0;
                first.full = o.firstHash;
                for (std::uint32_t i = g.begin + 1; i < g.end; ++i) {
                    std::uint8_t &mark = m_files[i].mark;
                    // Parts found in different readings were never compared with each other.
                    if (mark != markOut && (o.firstFailed || (readings[k] > 1 && mark != 0)))
                        mark = markAgain;
                }
                std::sort(
                    m_files.begin() + g.begin, m_files.begin() + g.end, [](const FileRecord &a, const FileRecord &b) {
                        return a.mark != b.mark ? a.mark < b.mark : a.first < b.first;
                    });
                for (std::uint32_t i = g.begin; i < g.end;) {
                    std::uint32_t j = i + 1;
                    while (j < g.end && m_files[j].mark == m_files[i].mark)
                        ++j;
                    if (j - i >= 2 && m_files[i].mark == markAgain)
                        next.push_back({i, j});
                    else if (j - i >= 2 && m_files[i].mark != markOut)
                        m_groups.push_back({i, j});
                    i = j;
                }
            }
            pending = std::move(next);
        }
    }

    // The readings of group `g` (the `group`th of its round) added to `tasks`: its first
    // with each run of the others; the bytes they read.
    std::int64_t addTogetherTasks(const Range &g, std::uint32_t group, std::vector<Task> &tasks)
    {
        const std::int64_t size = m_files[g.begin].size;
        const bool big = size >= longReadBytes;
        const std::uint32_t most = (big ? bigFilesTogether : filesTogether) - 1;
        const auto device = [this](std::uint32_t i) { return m_files[i].device; };
        if (big) {
            // Big files by device, so a reading takes turns on the devices it reads.
            std::sort(
                m_files.begin() + g.begin + 1, m_files.begin() + g.end, [](const FileRecord &a, const FileRecord &b) {
                    return a.device != b.device ? a.device < b.device : a.first < b.first;
                });
        }
        std::int64_t bytes = 0;
        for (std::uint32_t i = g.begin + 1; i < g.end;) {
            std::uint32_t j = i + 1;
            while (j < g.end && j - i < most && (!big || device(j) == device(i)))
                ++j;
            Task t = taskFor(g.begin, i, big);
            t.count = j - i;
            t.group = group;
            tasks.push_back(t);
            bytes += std::int64_t(t.count + 1) * size;
            i = j;
        }
        return bytes;
    }

    // Reads the group's first (in place 0) and the task's files together, a slice of
    // each at a time, and marks each of those files with its part and the hash of its
    // contents, or as out; what it found of the first is returned.
    TogetherOutcome readGroupTogether(const Task &task, Worker &worker)
    {
        const std::uint32_t places = task.count + 1;
        const std::int64_t size = m_files[task.file].size;
        // Slices of whole pages, so each read starts on a page of the file.
        const std::size_t slice = std::min(chunkBytes, togetherBytes / places / 4096 * 4096);
        TogetherOutcome outcome;
        std::array<ContentFile, filesTogether> files;
        std::array<std::uint32_t, filesTogether> record {}; // each place's file
        constexpr std::uint8_t gone = 255;
        std::array<std::uint8_t, filesTogether> part {}; // each place's part, or gone
        std::array<std::uint32_t, filesTogether> leader {}; // each part's place read for it
        std::array<std::uint8_t, filesTogether> from {}; // the part each part split from
        std::uint32_t parts = 1;
        std::int64_t read = 0;
        const auto bufferOf = [&](std::uint32_t place) { return worker.buffer() + place * slice; };
        const auto finish = [&] {
            outcome.stopped = false;
            unplan(std::int64_t(places) * size - read);
            return outcome;
        };
        const auto firstFails = [&] {
            outcome.firstFailed = true;
            for (std::uint32_t p = 1; p < places; ++p)
                m_files[record[p]].mark = part[p] == gone ? markOut : markAgain;
            return finish();
        };

        for (std::uint32_t p = 0; p < places; ++p) {
            record[p] = p == 0 ? task.file : task.other + p - 1;
            const ContentCandidate &c = candidate(m_files[record[p]]);
            files[p] = m_reader.open(m_hostPathOf(c.line), c.identity, ContentUse::Whole, worker.directory(p));
            part[p] = files[p].isOpen() ? 0 : gone;
        }
        if (part[0] == gone)
            return firstFails();
        if (XXH3_128bits_reset(worker.state(0)) != XXH_OK)
            throw std::bad_alloc();

        for (std::int64_t done = 0; done < size;) {
            if (m_reads.stopped())
                return outcome; // stopped
            const auto want = std::size_t(std::min<std::int64_t>(std::int64_t(slice), size - done));
            for (std::uint32_t p = 0; p < places; ++p) {
                if (part[p] == gone)
                    continue;
                const std::int64_t n = files[p].read(bufferOf(p), want);
                if (n > 0) {
                    read += n;
                    counted(n, false);
                }
                if (n != std::int64_t(want)) {
                    if (p == 0)
                        return firstFails();
                    part[p] = gone;
                }
            }
            // A part whose place went is read for by another of its places.
            for (std::uint32_t q = 1; q < parts; ++q) {
                if (part[leader[q]] != gone)
                    continue;
                for (std::uint32_t p = 1; p < places; ++p) {
                    if (part[p] == q) {
                        leader[q] = p;
                        break;
                    }
                }
            }
            // A place whose slice differs from its part's goes to a part split off in this
            // slice with the same bytes, or starts one; a new part's hash goes on from the
            // contents the parts shared so far.
            const std::uint32_t before = parts;
            for (std::uint32_t p = 1; p < places; ++p) {
                const std::uint8_t q = part[p];
                if (q == gone || leader[q] == p || std::memcmp(bufferOf(p), bufferOf(leader[q]), want) == 0)
                    continue;
                std::uint32_t to = before;
                while (to < parts && (from[to] != q || std::memcmp(bufferOf(p), bufferOf(leader[to]), want) != 0))
                    ++to;
                if (to == parts) {
                    from[to] = q;
                    leader[to] = p;
                    XXH3_copyState(worker.state(to), worker.state(q));
                    ++parts;
                }
                part[p] = std::uint8_t(to);
            }
            for (std::uint32_t q = 0; q < parts; ++q) {
                if (part[leader[q]] == q) {
                    XXH3_128bits_update(worker.state(q), bufferOf(leader[q]), want);
                    hashed(std::int64_t(want));
                }
            }
            done += std::int64_t(want);
        }
        if (!files[0].unchanged())
            return firstFails();
        outcome.firstHash = XXH3_128bits_digest(worker.state(0));
        for (std::uint32_t p = 1; p < places; ++p) {
            FileRecord &f = m_files[record[p]];
            if (part[p] == gone || !files[p].unchanged()) {
                f.mark = markOut;
                continue;
            }
            f.mark = part[p];
            f.full = XXH3_128bits_digest(worker.state(part[p]));
        }
        return finish();
    }

    const ContentCandidate &candidate(const FileRecord &f) const { return m_sets[f.set][f.first]; }

    // --- tasks

    Task taskFor(std::uint32_t file, std::uint32_t other, bool big) const
    {
        Task t;
        t.file = file;
        t.other = other;
        t.big = big;
        return t;
    }

    // The stage's order of the scheduler (readsBefore): a task is placed by the first
    // file it reads beside a group's first.
    void orderTasks(std::vector<Task> &tasks) const
    {
        const auto place = [this](const Task &t) {
            const FileRecord &other = m_files[t.other];
            return ReadPlace {t.big, m_files[t.file].size, other.device, other.inode, t.other};
        };
        std::sort(tasks.begin(), tasks.end(),
            [&place](const Task &a, const Task &b) { return readsBefore(place(a), place(b)); });
    }

    // Runs every task through the scheduler, `tasks` in the stage's order; each thread
    // reads with buffers of its own. An exception of a task goes on from here once every
    // thread has ended.
    template <typename Work>
    void runTasks(const std::vector<Task> &tasks, const Work &work)
    {
        class TaskReader final : public ReadScheduler::Reader
        {
        public:
            TaskReader(const std::vector<Task> &tasks, const Work &work)
                : m_tasks(tasks)
                , m_work(work)
            {
            }
            void read(std::size_t index) override { m_work(m_tasks[index], m_buffers); }

        private:
            const std::vector<Task> &m_tasks;
            const Work &m_work;
            Worker m_buffers;
        };
        std::vector<LongRead> longReads;
        for (const Task &t : tasks) {
            if (!t.big)
                break;
            longReads.push_back(LongRead {{m_files[t.file].device, m_files[t.other].device}});
        }
        m_reads.run(longReads, tasks.size() - longReads.size(),
            [&tasks, &work] { return std::make_unique<TaskReader>(tasks, work); });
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

    // The bytes still to read once the files are grouped by size: the first bytes of
    // each, then each file once and each group's first once more for every further
    // reading of it, as if no group parted after its first bytes.
    std::int64_t remainingAfterSizes() const
    {
        std::int64_t bytes = 0;
        for (const Range &g : m_groups) {
            const std::int64_t size = m_files[g.begin].size;
            const std::uint32_t most = (size >= longReadBytes ? bigFilesTogether : filesTogether) - 1;
            const std::int64_t readings = (g.count() - 1 + most - 1) / most;
            bytes += g.count() * std::min(size, prefixBytes) + (g.count() + readings - 1) * size;
        }
        return bytes;
    }

    void plan(std::int64_t remaining)
    {
        m_progress.bytesToRead.store(m_progress.bytesRead.load(std::memory_order_relaxed) + remaining);
    }
    void unplan(std::int64_t fewer)
    {
        if (fewer > 0)
            m_progress.bytesToRead.fetch_sub(fewer, std::memory_order_relaxed);
    }
    void counted(std::int64_t bytes, bool alsoHashed)
    {
        m_progress.bytesRead.fetch_add(bytes, std::memory_order_relaxed);
        if (alsoHashed)
            hashed(bytes);
    }
    void hashed(std::int64_t bytes) { m_progress.bytesHashed.fetch_add(bytes, std::memory_order_relaxed); }

    const ContentReader &m_reader;
    const HostPathOf &m_hostPathOf;
    const std::vector<std::vector<ContentCandidate>> m_sets;
    ContentProgress &m_progress;
    ReadScheduler m_reads;
    std::vector<FileRecord> m_files;
    std::vector<std::uint32_t> m_extraNames;
    std::vector<Range> m_groups; // the groups still standing; after the comparison, the proven ones
};

} // namespace

std::vector<ContentGroup> findIdenticalContents(const ContentReader &reader,
    const HostPathOf &hostPathOf,
    std::vector<std::vector<ContentCandidate>> sets,
    const std::atomic<bool> &abort,
    ContentProgress &progress,
    unsigned threads)
{
    progress.bytesRead.store(0);
    progress.bytesToRead.store(0);
    progress.bytesHashed.store(0);
    ContentGrouping grouping(reader, hostPathOf, std::move(sets), abort, progress, threads);
    return grouping.run();
}

bool stillIdentical(
    const ContentReader &reader, const QByteArray &hostPath, const FileIdentity &expected, XXH128_hash_t hash)
{
    ContentFile file = reader.open(hostPath, expected, ContentUse::Whole);
    if (!file.isOpen())
        return false;
    // The whole file a chunk at a time; shorter than listed, or changed once read, it is
    // no copy.
    const std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state(XXH3_createState(), &XXH3_freeState);
    if (!state || XXH3_128bits_reset(state.get()) != XXH_OK)
        return false;
    const auto buffer = std::make_unique_for_overwrite<char[]>(chunkBytes);
    for (std::int64_t done = 0; done < expected.size;) {
        const auto want = std::size_t(std::min<std::int64_t>(std::int64_t(chunkBytes), expected.size - done));
        if (file.read(buffer.get(), want) != std::int64_t(want))
            return false;
        XXH3_128bits_update(state.get(), buffer.get(), want);
        done += std::int64_t(want);
    }
    return file.unchanged() && XXH128_isEqual(XXH3_128bits_digest(state.get()), hash);
}

} // namespace zv
