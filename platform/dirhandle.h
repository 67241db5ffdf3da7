#pragma once
// The directory handles of the file services and the pool that keeps their descriptors
// within a budget. Only the file services' own rooms include this: the layers above see
// directories through FileServices alone.

#include "platform/dostypes.h"
#include "platform/hoststat.h"
#include "platform/readahead.h"

#include <QByteArray>
#include <algorithm>
#include <cstddef>
#include <ctime>
#include <memory>
#include <unistd.h>

namespace zv
{

class HandlePool;

// A directory of a walk, with what identifies it (device, inode and, where the file
// system keeps one, birth time) and how to reach it again: its parent handle and its
// exact name there, or for a drive's root the root's host path. It holds an open
// descriptor while the pool lets it; a descriptor given back is reopened from the
// parent by name when next needed, and only if the very same directory is found there.
class DirHandle
{
public:
    DirHandle(std::shared_ptr<HandlePool> pool,
        std::shared_ptr<DirHandle> parent,
        const QByteArray &name,
        Fd fd,
        const HostStat &st)
        : pool(std::move(pool))
        , parent(std::move(parent))
        , name(name)
        , device(st.device)
        , inode(st.inode)
        , btimeNs(st.btimeNs)
        , depth(this->parent ? this->parent->depth + 1 : 0)
        , fd(std::move(fd))
        , reopenedCtime(st.changed)
        , reopenedMtime(st.modified)
    {
    }
    ~DirHandle();
    DirHandle(const DirHandle &) = delete;
    DirHandle &operator=(const DirHandle &) = delete;

    // What tells this directory from any other: compared with isSameDirectory().
    FileIdentity identity() const { return FileIdentity {device, inode, 0, 0, btimeNs}; }

    const std::shared_ptr<HandlePool> pool;
    // Mutable only for the destructor's unlinking, as DirPlace's levels are.
    std::shared_ptr<DirHandle> parent; // none for a drive's root
    const QByteArray name; // in the parent; the host path for a drive's root
    const std::uint64_t device;
    const std::uint64_t inode;
    const std::int64_t btimeNs; // 0 where the file system keeps no birth time
    const std::size_t depth; // 0 for a drive's root

    Fd fd; // none while given back
    int pins = 0; // operations in progress that use the descriptor
    bool anchor = false; // kept open before the others (see HandlePool)
    DirHandle *newer = nullptr; // the pool's order of use, while open
    DirHandle *older = nullptr;

    using Listing = ListingPtr;
    Listing listing; // linux_dirent64 records, with their stats where read ahead
    bool listingReusable = false; // the stamps below prove the listing is still current while they hold
    struct timespec listedCtime = {};
    struct timespec listedMtime = {};
    bool atStart = true; // the read position is still at the first entry
    struct timespec reopenedCtime = {}; // the stamps when the descriptor was last opened
    struct timespec reopenedMtime = {};
    bool stampsFresh = true; // no listing taken since it was opened: the stamps above serve
    std::shared_ptr<ReadAheadNode> ahead; // its place on the walk's way ahead, if any
};

// Keeps the number of open directory descriptors within a budget, whatever the depth
// of a walk: past the budget, the least recently used handle that no operation is
// using gives its descriptor back. Handles at every stride-th depth are anchors, given
// back only after all others: reopening a handle opens every closed handle from the
// nearest open ancestor down, so with anchors going back up a chain far deeper than
// the budget reopens each level about once instead of from the root each time.
class HandlePool
{
public:
    explicit HandlePool(std::size_t budget) { setBudget(budget); }

    void setBudget(std::size_t budget)
    {
        m_budget = std::max<std::size_t>(budget, 1);
        m_stride = std::max<std::size_t>(m_budget / 8, 2);
        trim(nullptr);
    }

    // A descriptor just opened for `h`: h becomes the most recently used, and others
    // give theirs back if the budget is passed.
    void opened(DirHandle &h)
    {
        h.anchor = h.depth % m_stride == 0;
        link(h);
        ++m_open;
        trim(&h);
    }

    // Makes sure `h` has its descriptor, reopening it when it was given back; false,
    // with the reason in errno, when the very same directory cannot be reached again.
    bool ready(DirHandle &h)
    {
        if (!h.fd)
            return reopen(h);
        List &list = listOf(h);
        if (list.newest != &h) {
            unlink(h);
            link(h);
        }
        return true;
    }

    // Closes the descriptor of a handle that goes away.
    void release(DirHandle &h)
    {
        if (!h.fd)
            return;
        unlink(h);
        --m_open;
        h.fd = Fd();
    }

private:
    struct List {
        DirHandle *newest = nullptr;
        DirHandle *oldest = nullptr;
    };

    List &listOf(const DirHandle &h) { return h.anchor ? m_anchors : m_others; }

    void link(DirHandle &h)
    {
        List &list = listOf(h);
        h.older = list.newest;
        h.newer = nullptr;
        (list.newest ? list.newest->newer : list.oldest) = &h;
        list.newest = &h;
    }

    void unlink(DirHandle &h)
    {
        List &list = listOf(h);
        (h.newer ? h.newer->older : list.newest) = h.older;
        (h.older ? h.older->newer : list.oldest) = h.newer;
        h.newer = h.older = nullptr;
    }

    static DirHandle *oldestFree(const List &list, const DirHandle *keep)
    {
        DirHandle *h = list.oldest;
        while (h && (h->pins > 0 || h == keep))
            h = h->newer;
        return h;
    }

    void trim(const DirHandle *keep)
    {
        while (m_open > m_budget) {
            DirHandle *victim = oldestFree(m_others, keep);
            if (!victim)
                victim = oldestFree(m_anchors, keep);
            if (!victim)
                return; // every open handle is in use: the budget waits for them
            release(*victim);
        }
    }

    bool reopen(DirHandle &h);

    List m_others;
    List m_anchors;
    std::size_t m_open = 0;
    std::size_t m_budget = 1;
    std::size_t m_stride = 2;
};

// Holds a handle's descriptor for one operation: reopened first if it was given back,
// and not given back again before the operation ends.
class HandleUse
{
public:
    explicit HandleUse(DirHandle &h)
        : m_h(h)
        , m_reopened(!h.fd)
    {
        ++h.pins;
        m_ok = h.pool->ready(h);
    }
    ~HandleUse() { --m_h.pins; }
    HandleUse(const HandleUse &) = delete;
    HandleUse &operator=(const HandleUse &) = delete;

    explicit operator bool() const { return m_ok; }
    int fd() const { return m_h.fd.get(); }
    // Whether the descriptor was reopened for this use: its stamps were just read.
    bool reopened() const { return m_reopened; }

private:
    DirHandle &m_h;
    const bool m_reopened;
    bool m_ok = false;
};

// How many directory descriptors the file services keep open at once by default: at
// most 1024, and at most a quarter of the open-files limit in force now, leaving the rest
// to the program and its libraries.
std::size_t defaultHandleBudget();

} // namespace zv
