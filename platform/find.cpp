// Find-first and find-next: a directory's listing, read once and reused while the
// directory's stamps say it still holds (or taken from the read-ahead), and the entries
// of it that match a find's pattern and attribute mask.

#include "platform/fileservices.h"

#include "platform/dirhandle.h"
#include "platform/dirrecords.h"
#include "platform/dospattern.h"
#include "platform/drivestate.h"
#include "platform/entryattributes.h"
#include "platform/findstate.h"
#include "platform/hoststat.h"
#include "platform/readahead.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zv
{

bool FileServices::findFirst(const QByteArray &pattern, std::uint8_t mask, DirEntry &entry)
{
    DriveState *d = state(m_current);
    if (!d) {
        entry.m_search.reset();
        return fail(ENODEV);
    }
    auto dir = currentHandle(*d);
    if (!dir) {
        entry.m_search.reset();
        return false;
    }
    // A pass that lists every sub-directory of a directory outside the walk's way ahead
    // starts a walk there: the read-ahead takes the drives' roots as they are now.
    if (m_readAhead && !dir->ahead && (mask & faDirectory) && (pattern == "*" || pattern == "*.*")) {
        ReadAhead::DriveRoots roots;
        for (const auto &st : m_states) {
            if (st->rootKnown)
                roots.emplace_back(st->rootDevice, st->rootInode);
        }
        dir->ahead = m_readAhead->startTree(dir->identity(), mask, std::move(roots));
    }
    return startFind(std::move(dir), d->place, pattern, mask, entry);
}

bool FileServices::findFirst(const DosPath &dir, const QByteArray &pattern, std::uint8_t mask, DirEntry &entry)
{
    DriveState *d = state(dir.drive);
    if (!d) {
        entry.m_search.reset();
        return fail(ENODEV);
    }
    DosPath named = dir;
    named.drive = d->drive.letter;
    std::shared_ptr<DirHandle> handle;
    DirPlace where;
    if (!d->levels.empty() && d->place.is(named)) {
        // The drive's current directory: list what the walk stands in.
        handle = d->levels.back();
        where = d->place;
    } else {
        handle = openPath(named);
        where = DirPlace::of(named);
    }
    if (!handle) {
        entry.m_search.reset();
        return false;
    }
    return startFind(std::move(handle), where, pattern, mask, entry);
}

bool FileServices::findFirst(const QString &dosPattern, std::uint8_t mask, DirEntry &entry)
{
    // "C:\TEMP\OLD": the directory C:\TEMP, the name pattern OLD.
    QString drivePart, rest = dosPattern;
    if (rest.size() >= 2 && rest.at(1) == QLatin1Char(':')) {
        drivePart = rest.left(2);
        rest = rest.mid(2);
    }
    const qsizetype cut = rest.lastIndexOf(QLatin1Char('\\'));
    const QByteArray namePattern = rest.mid(cut + 1).toUtf8();
    const DosTarget target = parseDosText(drivePart + rest.left(cut + 1), m_current);

    const DriveState *d = state(target.drive);
    if (!d) {
        entry.m_search.reset();
        return fail(ENODEV);
    }
    DosPath where;
    where.drive = target.drive;
    if (!target.absolute)
        where.names = d->place.path().names;
    for (const QByteArray &part : target.parts) {
        if (part == ".")
            continue;
        if (part == "..") {
            if (where.names.isEmpty()) {
                entry.m_search.reset();
                return fail(ENOENT);
            }
            where.names.removeLast();
        } else {
            where.names.append(part);
        }
    }
    return findFirst(where, namePattern, mask, entry);
}

bool FileServices::findFirst(const char *dosPattern, std::uint8_t mask, DirEntry &entry)
{
    const QByteArray pattern(dosPattern);
    if (pattern.contains('\\') || pattern.contains(':'))
        return findFirst(QString::fromUtf8(pattern), mask, entry);
    return findFirst(pattern, mask, entry); // a name pattern in the current directory
}

bool FileServices::startFind(std::shared_ptr<DirHandle> dir,
    const DirPlace &where,
    const QByteArray &pattern,
    std::uint8_t mask,
    DirEntry &entry)
{
    // Reuse the entry's previous find (and its buffer) when nothing else holds it.
    std::shared_ptr<FindState> s;
    if (entry.m_search && entry.m_search.use_count() == 1)
        s = std::move(entry.m_search);
    else
        s = std::make_shared<FindState>();
    entry.m_search.reset();
    s->endPass();

    s->dir = std::move(dir);
    s->where = where;
    s->root = state(where.drive())->drive.root;
    s->hostDir.clear();
    s->pattern = pattern;
    s->matchAll = pattern == "*" || pattern == "*.*";
    s->mask = mask;
    s->dotsLeft = where.isRoot() ? 0 : 2;
    s->pos = 0;
    s->record = 0;
    s->listing = listingOf(*s->dir);
    if (!s->listing)
        return false;
    if (m_readAhead && s->dir->ahead && (mask & faDirectory)) {
        s->readAhead = m_readAhead;
        s->pass = s->dir->ahead;
    }

    entry.m_search = std::move(s);
    if (matchNext(entry))
        return true;
    entry.m_search.reset();
    return false;
}

DirHandle::Listing FileServices::listingOf(DirHandle &dir)
{
    // The walks read each directory twice, once for its sub-directories and once for its
    // files, and on ext4 every read from the start rebuilds the directory's hash order.
    // A second find reuses the first listing while the directory's change stamps are
    // what they were. That holds only because the listing was taken well after the
    // last change: stamps come from a coarse clock, and a change within the same tick
    // as an earlier one could leave them as they were.
    // A handle without its descriptor is stated through its parent, as long as the very
    // same directory is found there: the listing it holds then needs no descriptor. Just
    // entered, its stamps are those of the stat it was entered with.
    if (!dir.fd && dir.parent && dir.listing && dir.listingReusable) {
        HostStat st;
        bool stamped = dir.stampsFresh;
        if (stamped) {
            st.changed = dir.reopenedCtime;
            st.modified = dir.reopenedMtime;
        } else {
            HandleUse up(*dir.parent);
            stamped = up && statAt(up.fd(), dir.name.constData(), 0, st)
                && isSameDirectory(dir.identity(), identityOf(st)) && !st.mountRoot;
        }
        dir.stampsFresh = false;
        if (stamped && sameStamp(st.changed, dir.listedCtime) && sameStamp(st.modified, dir.listedMtime))
            return dir.listing;
    }
    HandleUse use(dir);
    if (!use) {
        fail(errno);
        return {};
    }
    // A descriptor opened or reopened since the last listing was stated then: stamps
    // older than the read below, which is all the reuse check needs (a change in
    // between shows as other stamps next time).
    struct timespec ctime = dir.reopenedCtime, mtime = dir.reopenedMtime;
    bool stamped = use.reopened() || dir.stampsFresh;
    dir.stampsFresh = false;
    if (!stamped) {
        HostStat st;
        stamped = statAt(use.fd(), "", AT_EMPTY_PATH, st);
        ctime = st.changed;
        mtime = st.modified;
    }
    if (stamped && dir.listing && dir.listingReusable && sameStamp(ctime, dir.listedCtime)
        && sameStamp(mtime, dir.listedMtime))
        return dir.listing;
    // Read ahead under these very stamps, for this very directory: the listing this read
    // would give.
    if (stamped && m_readAhead && dir.ahead) {
        if (ListingPtr ready = m_readAhead->take(dir.ahead, dir.identity(), ctime, mtime)) {
            m_entriesListed += ready->stats.size(); // one stat per record, counted when read
            dir.listing = std::move(ready);
            dir.listingReusable = true;
            dir.listedCtime = ctime;
            dir.listedMtime = mtime;
            return dir.listing;
        }
    }

    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    if (!dir.atStart && ::lseek(use.fd(), 0, SEEK_SET) < 0) {
        fail(errno);
        return {};
    }
    dir.atStart = false;
    if (m_scratch.size() < 65536)
        m_scratch.resize(65536);
    std::size_t used = 0;
    readRecords(use.fd(), m_scratch, used, [](std::size_t) { return true; });
    auto listing = std::make_shared<DirListing>();
    listing->records.assign(m_scratch.data(), m_scratch.data() + used);
    if (m_readAhead && dir.ahead)
        m_readAhead->listedByWalk(dir.ahead, *listing, use.fd(), dir.device);
    m_entriesListed += recordCount(listing->records);
    dir.listing = std::move(listing);

    const std::int64_t lastChange = stamped ? std::max(nanoseconds(ctime), nanoseconds(mtime)) : 0;
    dir.listingReusable = stamped && nanoseconds(now) - lastChange > listingSettledNs;
    if (stamped) {
        dir.listedCtime = ctime;
        dir.listedMtime = mtime;
    }
    return dir.listing;
}

bool FileServices::findNext(DirEntry &entry)
{
    return matchNext(entry);
}

void FileServices::findClose(DirEntry &entry)
{
    if (entry.m_search)
        entry.m_search->endPass();
    entry.m_search.reset();
}

bool FileServices::matchNext(DirEntry &entry)
{
    FindState *s = entry.m_search.get();
    if (!s)
        return fail(ENOENT);
    for (;;) {
        const char *name;
        std::size_t len;
        unsigned char type;
        bool dots = false;
        std::uint32_t index = ~std::uint32_t(0);
        if (s->dotsLeft > 0) {
            dots = true;
            name = s->dotsLeft == 2 ? "." : "..";
            len = s->dotsLeft == 2 ? 1 : 2;
            type = DT_DIR;
            --s->dotsLeft;
        } else {
            const std::vector<char> &listing = s->listing->records;
            DirRecord record;
            if (!nextRecord(listing.data(), listing.size(), s->pos, record)) {
                s->endPass();
                return fail(ENOENT); // no more entries
            }
            index = s->record++;
            type = record.type;
            name = record.name;
            len = record.length;
            if (isDotName(name, len))
                continue; // the dot entries are reported first, and never at a root
        }

        std::uint8_t listed = (!dots && name[0] == '.') ? faHidden : 0;
        if (listed & ~s->mask)
            continue;
        if (!s->matchAll && !matchesPattern(s->pattern, QByteArray::fromRawData(name, qsizetype(len))))
            continue;

        // Directories are looked at now, to leave out mount points and other drives'
        // roots; so is an entry the listing gives no type for. Everything else waits
        // until its size, stamp or read-only bit is asked for.
        EntryStat st;
        bool stated = false;
        if (dots) {
            listed |= faDirectory;
        } else if (type == DT_DIR || type == DT_UNKNOWN) {
            HandleUse dir(*s->dir);
            if (!dir)
                continue; // the directory cannot be reached again
            // Read ahead, or taken by this listing's earlier pass: the directory's entries
            // are what they were then, as its unchanged stamps say.
            if (const EntryStat *known = s->listing->statOf(index)) {
                st = *known;
            } else {
                HostStat now;
                if (!statAt(dir.fd(), name, 0, now))
                    continue; // gone since the listing
                st = EntryStat::of(now);
                s->listing->keepStat(index, st);
            }
            if (st.state != EntryStat::State::Found)
                continue;
            stated = true;
            const FileIdentity &id = st.identity;
            if (S_ISDIR(st.mode) && (id.device != s->dir->device || st.mountRoot || isDriveRoot(id.device, id.inode)))
                continue;
            listed |= kindOfMode(st.mode);
        } else {
            listed |= kindOfType(type);
        }
        if (listed & (faHidden | faSysFile | faDirectory) & ~s->mask)
            continue;

        // Reuses the entry's own buffer unless someone keeps a copy of the last name; a
        // new buffer takes any name a file system gives, so one find grows it once.
        constexpr qsizetype nameRoom = 256;
        if (!entry.m_name.isDetached() || entry.m_name.capacity() < qsizetype(len))
            entry.m_name.reserve(std::max(nameRoom, qsizetype(len)));
        entry.m_name.resize(qsizetype(len));
        std::memcpy(entry.m_name.data(), name, len);
        entry.m_listed = listed;
        entry.m_record = index;
        if (stated) {
            entry.setStatus(st.mode, st.identity, st.allocated, st.links, st.packedTime);
        } else {
            entry.m_loaded = false;
            entry.m_timePacked = false;
        }
        return true;
    }
}

} // namespace zv
