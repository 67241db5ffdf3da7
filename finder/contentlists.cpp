/*
 * Turns list lines into candidate sets for grouping identical files, writes the groups found back
 * as result lines, and words the texts shown around reading and deleting. The guard keeps its own
 * record of the groups and finds a line's file in it by device and inode, not by row number, so
 * rows may come from another list or order. Its groups must be set first: before that no line is
 * found in any group. A selection is then thinned, a remaining copy is checked against the group's
 * hash, and each deleted file is marked so that later checks stop counting it.
 */
#include "finder/contentlists.h"

#include "finder/finderlists.h"

#include <algorithm>
#include <numeric>

namespace zv
{

std::vector<std::vector<ContentCandidate>> contentCandidates(const LineList &lines, bool perExactKey)
{
    std::vector<std::vector<ContentCandidate>> sets;
    if (perExactKey) {
        LineText key;
        for (std::size_t i = 0; i < lines.count(); ++i) {
            if (!lines.hasEntry(i))
                continue;
            const LineText lineKey = exactKey(lines.utf8(i));
            // The first line opens a set even when its key is empty, as it is without a tab;
            // otherwise sets.back() would be called on an empty vector. Only neighbouring equal
            // keys share a set, and a line without an entry does not end a run.
            if (sets.empty() || lineKey != key)
                sets.emplace_back();
            key = lineKey;
            sets.back().push_back({i, lines.identity(i)});
        }
        return sets;
    }
    // A file whose size no other file has can have no duplicate: only files of a shared
    // size become candidates, so a big disk's unique files cost nothing more.
    std::vector<std::int64_t> sizes;
    for (std::size_t i = 0; i < lines.count(); ++i) {
        if (lines.hasEntry(i))
            sizes.push_back(lines.identity(i).size);
    }
    std::sort(sizes.begin(), sizes.end());
    const auto shared = [&sizes](std::int64_t size) {
        // Needs the sorted sizes. With 5, 7, 7 the range for 7 spans two, so it is shared; the one
        // for 5 spans one, so it is not.
        const auto [first, last] = std::equal_range(sizes.begin(), sizes.end(), size);
        return last - first > 1;
    };
    // Counted first, so the set takes no more room than its candidates need.
    std::size_t count = 0;
    for (std::size_t i = 0; i < lines.count(); ++i) {
        if (lines.hasEntry(i)) {
            const std::int64_t size = lines.identity(i).size;
            // Adds 0 or 1. The test must match the one in the filling loop below, or the reserved
            // room is wrong. Empty files are left out in this mode.
            count += size > 0 && shared(size);
        }
    }
    // The set is made even when count is 0, so the result here is one set, possibly empty.
    sets.emplace_back().reserve(count);
    for (std::size_t i = 0; i < lines.count(); ++i) {
        if (!lines.hasEntry(i))
            continue;
        const FileIdentity identity = lines.identity(i);
        if (identity.size > 0 && shared(identity.size))
            sets.back().push_back({i, identity});
    }
    return sets;
}

HostPathOf hostPathsOf(const LineList &lines)
{
    // The list is captured by reference: it must outlive the returned function.
    return [&lines](std::size_t line) { return lines.hostPath(line); };
}

void listContentGroups(const LineList &from, const std::vector<ContentGroup> &groups, LineList &to, bool keepOrder)
{
    std::vector<std::size_t> order(groups.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    if (keepOrder) {
        // Sorts indices, as the groups themselves are const. Each group must hold at least one
        // line for front().
        std::stable_sort(order.begin(), order.end(),
            [&groups](std::size_t a, std::size_t b) { return groups[a].lines.front() < groups[b].lines.front(); });
    }
    for (const std::size_t g : order) {
        const ContentGroup &group = groups[g];
        for (std::size_t i = 0; i < group.lines.size(); ++i) {
            // The links may be fewer than the lines; a line without a number counts as having one
            // name and is copied unchanged.
            const std::uint32_t links = i < group.links.size() ? group.links[i] : 1;
            if (links <= 1) {
                to.addFrom(from, group.lines[i]);
                continue;
            }
            const QByteArray text
                = from.utf8(group.lines[i]).toByteArray() + " (" + QByteArray::number(links) + " links)";
            to.addFrom(from, group.lines[i], text);
        }
    }
}

namespace
{

QString megabytes(std::int64_t bytes)
{
    // 1048576 is 1024 * 1024, so 1572864 bytes give "1.5 MB".
    return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

} // namespace

QString contentProgressText(std::int64_t bytesRead, std::int64_t bytesToRead)
{
    return QStringLiteral("Read : %1 of %2").arg(megabytes(bytesRead), megabytes(bytesToRead));
}

QString keptCopiesNote(std::size_t kept)
{
    if (kept == 0)
        return {};
    if (kept == 1)
        return QStringLiteral("Every copy of one file was chosen: its first copy is kept.");
    return QStringLiteral("Every copy of %1 files was chosen: the first copy of each is kept.").arg(kept);
}

QString lastCopiesKeptText(std::size_t kept)
{
    if (kept == 1)
        return QStringLiteral("1 file was kept: no other copy of it is left as it was listed.");
    return QStringLiteral("%1 files were kept: no other copy of them is left as it was listed.").arg(kept);
}

void ContentGuard::setGroups(const LineList &from, const std::vector<ContentGroup> &groups)
{
    clear();
    m_groups.reserve(groups.size());
    for (const ContentGroup &group : groups) {
        Group kept;
        kept.hash = group.hash;
        for (const std::size_t line : group.lines) {
            const FileIdentity identity = from.identity(line);
            // Both sizes are taken before the push, so they are the positions this group and
            // member are about to get.
            m_where[keyOf(identity)] = {m_groups.size(), kept.members.size()};
            kept.members.push_back({from.hostPath(line), identity, false});
        }
        m_groups.push_back(std::move(kept));
    }
}

std::vector<std::size_t> ContentGuard::keepOneOfEach(
    const LineList &lines, const std::vector<std::size_t> &rows, std::size_t &kept) const
{
    kept = 0;
    // The chosen files of each group, and the first chosen row of each.
    std::map<std::size_t, std::pair<std::size_t, std::size_t>> chosen; // group: count, first row
    for (const std::size_t row : rows) {
        if (!lines.hasEntry(row))
            continue;
        const auto it = m_where.find(keyOf(lines.identity(row)));
        if (it == m_where.end())
            continue;
        // An existing entry is left alone, so the row stays the first one met in `rows`, while the
        // count rises with each row.
        auto [slot, added] = chosen.try_emplace(it->second.first, 0, row);
        ++slot->second.first;
    }
    std::vector<std::size_t> spared;
    for (const auto &[group, count] : chosen) {
        const auto &members = m_groups[group].members;
        const auto standing
            = std::size_t(std::count_if(members.begin(), members.end(), [](const Member &m) { return !m.gone; }));
        // With three members and one gone, two stand: choosing both spares the first chosen row,
        // choosing one spares none.
        if (count.first >= standing) {
            spared.push_back(count.second);
            ++kept;
        }
    }
    // Looked up, not searched through: every line of a big list may be chosen.
    std::sort(spared.begin(), spared.end());
    std::vector<std::size_t> out;
    out.reserve(rows.size());
    for (const std::size_t row : rows) {
        if (!std::binary_search(spared.begin(), spared.end(), row))
            out.push_back(row);
    }
    return out;
}

bool ContentGuard::anotherCopyStands(const LineList &lines, std::size_t index, const ContentReader &reader) const
{
    if (!lines.hasEntry(index))
        return true;
    const auto it = m_where.find(keyOf(lines.identity(index)));
    if (it == m_where.end())
        return true;
    const Group &group = m_groups[it->second.first];
    for (std::size_t m = 0; m < group.members.size(); ++m) {
        const Member &other = group.members[m];
        // The file itself must not vouch for its own deletion, and a gone copy is passed over
        // before its contents are checked.
        if (m == it->second.second || other.gone)
            continue;
        if (stillIdentical(reader, other.hostPath, other.identity, group.hash))
            return true;
    }
    return false;
}

void ContentGuard::forget(const LineList &lines, std::size_t index)
{
    if (!lines.hasEntry(index))
        return;
    const auto it = m_where.find(keyOf(lines.identity(index)));
    // Marked, not erased: m_where holds positions, which erasing would shift. groupOf still finds
    // the file's group afterwards.
    if (it != m_where.end())
        m_groups[it->second.first].members[it->second.second].gone = true;
}

std::size_t ContentGuard::groupOf(const LineList &lines, std::size_t index) const
{
    if (!lines.hasEntry(index))
        return noGroup;
    const auto it = m_where.find(keyOf(lines.identity(index)));
    return it == m_where.end() ? noGroup : it->second.first;
}

} // namespace zv
