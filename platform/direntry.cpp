/*
 * Answers questions about one entry of a directory listing, fetching its host status when first
 * needed. The status getters go through load(), which fills the cached fields once, from a status
 * read ahead with the listing or from a stat of its own. Paths are built from the find's state
 * instead and need no stat. The getters are const but write to the cache.
 */
#include "platform/direntry.h"

#include "platform/entryattributes.h"
#include "platform/findstate.h"
#include "platform/hoststat.h"
#include "platform/localstamp.h"

namespace zv
{

DirEntry::DirEntry() = default;
DirEntry::~DirEntry() = default;
// A copy shares the find's state through m_search but has its own cached status, so what one copy
// loads later does not appear in the other.
DirEntry::DirEntry(const DirEntry &) = default;
DirEntry &DirEntry::operator=(const DirEntry &) = default;
DirEntry::DirEntry(DirEntry &&) noexcept = default;
DirEntry &DirEntry::operator=(DirEntry &&) noexcept = default;

void DirEntry::setStatus(std::uint32_t mode,
    const FileIdentity &identity,
    std::int64_t allocated,
    std::uint32_t links,
    std::optional<std::uint32_t> packedTime) const
{
    m_attr = attributesOf(m_name, mode);
    m_identity = identity;
    m_allocated = allocated;
    m_links = links;
    m_loaded = true;
    m_timePacked = packedTime.has_value();
    // Without a packed stamp the 0 is a placeholder; time() works out the real value while
    // m_timePacked is false.
    m_time = packedTime.value_or(0);
}

void DirEntry::load() const
{
    if (m_loaded)
        return;
    HostStat st;
    if (m_search) {
        const EntryStat *ahead = m_search->listing ? m_search->listing->readAheadStat(m_record) : nullptr;
        // A directory walked from its listing alone is not opened for its entries' stats:
        // they are the listing's.
        if (ahead && ahead->state == EntryStat::State::Found && !m_search->dir->fd && m_search->dir->parent) {
            setStatus(ahead->mode, ahead->identity, ahead->allocated, ahead->links, ahead->packedTime);
            return;
        }
        HandleUse dir(*m_search->dir);
        // What was read ahead is what this stat gives: taken only where it would be made.
        if (dir && ahead) {
            // A read-ahead status in another state than Found drops to the gone case below,
            // without a second stat.
            if (ahead->state == EntryStat::State::Found) {
                setStatus(ahead->mode, ahead->identity, ahead->allocated, ahead->links, ahead->packedTime);
                return;
            }
        } else if (dir && statAt(dir.fd(), m_name.constData(), 0, st)) {
            setStatus(st.mode, identityOf(st), st.allocated, st.links);
            return;
        }
    }
    // Gone since the listing: what the listing said, and no identity a deletion accepts.
    m_attr = m_listed;
    m_identity = FileIdentity {};
    m_allocated = 0;
    m_links = 1;
    // Set on failure too, so a vanished entry is not looked up again and its answers stay the
    // same.
    m_loaded = true;
    m_timePacked = false;
}

std::uint8_t DirEntry::attr() const
{
    load();
    return m_attr;
}

std::uint32_t DirEntry::time() const
{
    load();
    if (!m_timePacked) {
        // An empty identity marks an entry that is gone, and its stamp is 0 instead of one packed
        // from a zero time.
        m_time = m_identity == FileIdentity {} ? 0 : packDosTimeNs(m_identity.mtimeNs);
        m_timePacked = true;
    }
    return m_time;
}

std::int64_t DirEntry::size() const
{
    load();
    return (m_attr & faDirectory) ? 0 : m_identity.size;
}

std::int64_t DirEntry::allocatedSize() const
{
    load();
    return (m_attr & faDirectory) ? 0 : m_allocated;
}

std::uint32_t DirEntry::links() const
{
    load();
    return m_links;
}

FileIdentity DirEntry::identity() const
{
    load();
    return m_identity;
}

QByteArray DirEntry::hostPath() const
{
    if (!m_search)
        return m_name;
    QByteArray path = m_search->hostDirectory();
    // A directory of "/" already ends in the separator, so "a" gives "/a" and not "//a".
    if (!path.endsWith('/'))
        path += '/';
    path += m_name;
    return path;
}

DosPath DirEntry::dosPath() const
{
    if (!m_search)
        return DosPath {};
    // The dot entries are resolved to a directory here, not appended as names, so the path never
    // ends in "." or "..".
    if (m_name == ".")
        return m_search->where.path();
    if (m_name == "..")
        return m_search->where.parent().path();
    DosPath path = m_search->where.path();
    path.names.append(m_name);
    return path;
}

} // namespace zv
