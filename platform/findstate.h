#pragma once
// The state of one find-first/find-next of the file services, which a DirEntry holds
// while the find goes on. Only the file services' own rooms include this.

#include "platform/dirhandle.h"
#include "platform/dirplace.h"
#include "platform/readahead.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace zv
{

// One find: the directory's listing, taken in one go at find-first, and where it was
// taken. The handle is shared with the current directory's stack, so a find holds no
// descriptor of its own, and the pool bounds the descriptors of a walk of any depth;
// the place shares its levels with the current directory too, so a find-first costs
// the same at any depth.
class FindState
{
public:
    std::shared_ptr<DirHandle> dir;
    DirPlace where;
    QByteArray root; // the drive's host root
    QByteArray pattern;
    bool matchAll = false;
    std::uint8_t mask = 0;
    int dotsLeft = 0; // "." and ".." still to report
    DirHandle::Listing listing;
    std::size_t pos = 0;
    std::uint32_t record = 0; // records read so far
    mutable QByteArray hostDir; // built when first asked for
    // While this find may enter sub-directories read ahead: once it ends, those it did
    // not enter never will be.
    std::shared_ptr<ReadAhead> readAhead;
    std::shared_ptr<ReadAheadNode> pass;

    FindState() = default;
    FindState(const FindState &) = delete;
    FindState &operator=(const FindState &) = delete;
    ~FindState() { endPass(); }

    void endPass()
    {
        if (pass && readAhead)
            readAhead->passOver(pass);
        pass.reset();
        readAhead.reset();
    }

    const QByteArray &hostDirectory() const
    {
        if (hostDir.isEmpty())
            hostDir = where.hostPath(root);
        return hostDir;
    }
};

} // namespace zv
