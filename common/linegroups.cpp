/*
 * Splits the lines into runs of neighbours in one pass; labels and lone rows are then looked up by
 * row number, so a list whose rows move needs a new build.
 */
#include "common/linegroups.h"

namespace zv
{

void LineGroups::build(const LineList &lines, const SameGroup &sameGroup)
{
    clear();
    m_built = true;
    const std::size_t count = lines.count();
    m_groupOf.assign(count, noGroup);
    if (!sameGroup)
        return;
    for (std::size_t row = 0; row < count;) {
        std::size_t end = row + 1;
        // Each line is tested against the one just above it, not the run's first: rows 4 to 6 join
        // once 4-5 and 5-6 match.
        while (end < count && sameGroup(lines, end - 1, end))
            ++end;
        if (end - row > 1) {
            const auto group = std::uint32_t(m_firstRows.size());
            m_firstRows.push_back(row);
            m_sizes.push_back(std::uint32_t(end - row));
            for (std::size_t r = row; r < end; ++r)
                m_groupOf[r] = group;
        }
        row = end;
    }
}

QString LineGroups::label(std::size_t row) const
{
    const std::uint32_t group = groupOf(row);
    if (group == noGroup || m_firstRows[group] != row)
        return {};
    return QStringLiteral("#%1 \u00d7%2").arg(group + 1).arg(m_sizes[group]);
}

std::vector<std::size_t> LineGroups::loneRows(const LineList &lines) const
{
    std::vector<std::size_t> rows;
    // The table keeps the row count of the last build, so both bounds are needed if the list has
    // changed length since.
    for (std::size_t row = 0; row < m_groupOf.size() && row < lines.count(); ++row) {
        if (m_groupOf[row] == noGroup && lines.hasEntry(row))
            rows.push_back(row);
    }
    return rows;
}

} // namespace zv
