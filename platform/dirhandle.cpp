#include "platform/dirhandle.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <vector>

namespace zv
{

DirHandle::~DirHandle()
{
    pool->release(*this);
    // Handles that nobody else holds go one after another, not by recursion: a chain
    // tens of thousands deep would otherwise take as many stack frames.
    std::shared_ptr<DirHandle> next = std::move(parent);
    while (next && next.use_count() == 1)
        next = std::move(next->parent);
}

bool HandlePool::reopen(DirHandle &h)
{
    // The handles without a descriptor from h up to the nearest one that has one (or
    // up to the root), reopened from the top down, each from its parent by name.
    std::vector<DirHandle *> closed;
    for (DirHandle *p = &h; p && !p->fd; p = p->parent.get())
        closed.push_back(p);
    for (auto it = closed.rbegin(); it != closed.rend(); ++it) {
        DirHandle &c = **it;
        Fd fd;
        if (c.parent) {
            HandleUse up(*c.parent); // opened just before, or open all along
            if (!up)
                return false;
            fd = Fd(::openat(up.fd(), c.name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        } else {
            fd = Fd(::open(c.name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        }
        if (!fd) {
            // A link or a file at the name: something else stands there now.
            if (errno == ELOOP || errno == ENOTDIR)
                errno = ESTALE;
            return false;
        }
        HostStat st;
        if (!statAt(fd.get(), "", AT_EMPTY_PATH, st))
            return false;
        if (!isSameDirectory(c.identity(), identityOf(st)) || (c.parent && st.mountRoot)) {
            // Moved away, or replaced by another directory of the same name.
            errno = ESTALE;
            return false;
        }
        c.fd = std::move(fd);
        c.atStart = true; // a new descriptor reads from the first entry
        c.reopenedCtime = st.changed;
        c.reopenedMtime = st.modified;
        opened(c);
    }
    return true;
}

std::size_t defaultHandleBudget()
{
    struct rlimit rl;
    if (::getrlimit(RLIMIT_NOFILE, &rl) != 0)
        return std::size_t(256);
    if (rl.rlim_cur == RLIM_INFINITY)
        return std::size_t(1024);
    return std::clamp<std::size_t>(std::size_t(rl.rlim_cur / 4), 1, 1024);
}

} // namespace zv
