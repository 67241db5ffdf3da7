/*
 * Adds up the bytes that deleting chosen lines gives back, counting a file listed under several
 * names only when the choice covers all of them. Each count first makes sure that the table of
 * such files still fits the list, then walks the chosen rows: files with one listed name are added
 * at once, the others are set aside, sorted and compared with the table. A file's bytes are its
 * size, lowered by the callback's answer when there is a callback; answers are kept between
 * counts.
 */
#include "finder/freedspace.h"

#include "common/entrytexts.h"
#include "common/linedisplay.h"

#include <algorithm>

namespace zv
{

namespace
{

// Whether the line lists the first of several names of a file, as listContentGroups
// marks it ("... c:\\docs\\ (2 links)"): deleting that name leaves the others.
bool hasOtherNames(const LineList &lines, std::size_t row)
{
    const LineText text = lines.utf8(row);
    const auto parts = text.parts();
    // Empty parts at the end are skipped, since the closing bracket can only be in the last part
    // that holds text.
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        if (!part->isEmpty()) {
            if (!part->endsWith(')')) // the cheap look that settles almost every line
                return false;
            break;
        }
    }
    // The bracket alone does not settle it: the text after the last tab has to end with the whole
    // mark.
    const qsizetype tab = text.lastIndexOf('\t');
    return tab >= 0 && text.sliced(tab + 1).toByteArray().endsWith(" links)");
}

} // namespace

std::int64_t fileFreedBytes(const LineList &lines, std::size_t row)
{
    if (hasOtherNames(lines, row))
        return 0;
    // A negative size counts as 0, so that it cannot lower the sum.
    return std::max<std::int64_t>(lines.identity(row).size, 0);
}

QString canFreeText(std::int64_t bytes)
{
    return QStringLiteral("Can free: ") + unitSizeText(bytes, RegionalSettings::active().decimalSeparator);
}

FreedSpace::FreedSpace(UnsharedBytes unsharedBytes, std::size_t queriesPerCount)
    : m_unsharedBytes(std::move(unsharedBytes))
    , m_queriesPerCount(queriesPerCount)
{
}

void FreedSpace::forget()
{
    m_unshared.clear();
    m_pending = false;
}

std::int64_t FreedSpace::freedBytes(const LineList &lines, std::size_t row)
{
    const std::int64_t bytes = fileFreedBytes(lines, row);
    if (bytes == 0 || !m_unsharedBytes)
        return bytes;
    const FileIdentity identity = lines.identity(row);
    const Asked key {identity.device, identity.inode, identity.size, identity.mtimeNs};
    if (const auto known = m_unshared.find(key); known != m_unshared.end())
        return known->second;
    // With no questions left the file counts at its size and nothing is stored, so a later count
    // can still ask. With a limit of 2000 and 5000 new files, the first count asks about 2000 and
    // takes 3000 at their size.
    if (m_queriesLeft == 0) {
        m_pending = true;
        return bytes;
    }
    --m_queriesLeft;
    const std::int64_t unshared = std::clamp<std::int64_t>(m_unsharedBytes(lines.hostPath(row), identity), 0, bytes);
    m_unshared.emplace(key, unshared);
    return unshared;
}

void FreedSpace::countNames(const LineList &lines)
{
    std::vector<Named> files;
    files.reserve(lines.count() - lines.textLineCount());
    for (std::size_t row = 0; row < lines.count(); ++row) {
        if (!lines.hasEntry(row))
            continue;
        const FileIdentity identity = lines.identity(row);
        files.push_back({identity.device, identity.inode, 1});
    }
    // Sorting puts the names of one file side by side, and the table built from these runs comes
    // out sorted, as the binary searches in ofRows need.
    std::sort(files.begin(), files.end());
    m_linked.clear();
    for (std::size_t i = 0; i < files.size();) {
        std::size_t end = i + 1;
        while (end < files.size() && files[end] == files[i])
            ++end;
        if (end - i > 1)
            m_linked.push_back({files[i].device, files[i].inode, std::uint32_t(end - i)});
        i = end;
    }
    m_counted = &lines;
    m_countedLines = lines.count();
    m_countedRemovals = lines.removalCount();
}

std::int64_t FreedSpace::ofRows(const LineList &lines, const std::vector<std::pair<std::size_t, std::size_t>> &ranges)
{
    // Removals are compared too, because one line removed and another added leave the line count
    // unchanged.
    if (m_counted != &lines || m_countedLines != lines.count() || m_countedRemovals != lines.removalCount())
        countNames(lines);
    m_queriesLeft = m_queriesPerCount;
    m_pending = false;
    std::int64_t bytes = 0;
    std::vector<Named> chosenLinked; // a row of each chosen name of a file with several
    std::vector<std::size_t> linkedRows;
    for (const auto &[first, last] : ranges) {
        for (std::size_t row = first; row <= last && row < lines.count(); ++row) {
            if (!lines.hasEntry(row))
                continue;
            if (m_linked.empty()) {
                bytes += freedBytes(lines, row);
                continue;
            }
            const FileIdentity identity = lines.identity(row);
            const Named key {identity.device, identity.inode, 0};
            if (!std::binary_search(m_linked.begin(), m_linked.end(), key)) {
                bytes += freedBytes(lines, row);
                continue;
            }
            // Here the names field holds a position in linkedRows, not a count; comparisons ignore
            // it.
            chosenLinked.push_back({identity.device, identity.inode, std::uint32_t(linkedRows.size())});
            linkedRows.push_back(row);
        }
    }
    // A file with several names frees its bytes once all of them are chosen.
    std::sort(chosenLinked.begin(), chosenLinked.end());
    for (std::size_t i = 0; i < chosenLinked.size();) {
        std::size_t end = i + 1;
        while (end < chosenLinked.size() && chosenLinked[end] == chosenLinked[i])
            ++end;
        // The search finds its entry, since only keys in the table were set aside. A file with 3
        // listed names adds nothing when 2 are chosen, and its bytes once when all 3 are.
        const auto listed = std::lower_bound(m_linked.begin(), m_linked.end(), chosenLinked[i]);
        if (listed->names == end - i)
            bytes += freedBytes(lines, linkedRows[chosenLinked[i].names]);
        i = end;
    }
    return bytes;
}

} // namespace zv
