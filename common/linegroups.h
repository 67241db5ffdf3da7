#pragma once
// The groups a result list shows: runs of neighbouring lines that the tool's grouping
// puts together (the names or copies of one file), in the order the lines are shown.
// A line alone in its run belongs to no group.

#include "common/linelist.h"
#include "common/linesort.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zv
{

class LineGroups
{
public:
    static constexpr std::uint32_t noGroup = 0xffffffffu;

    // Finds the runs of `lines` as they stand now; `sameGroup` asked for each line and
    // the one above it.
    void build(const LineList &lines, const SameGroup &sameGroup);
    void clear() { *this = LineGroups(); }
    bool isBuilt() const { return m_built; }

    std::size_t groupCount() const { return m_firstRows.size(); }
    // The group of `row`, counted from 0 in the order shown; noGroup for a line alone.
    std::uint32_t groupOf(std::size_t row) const { return row < m_groupOf.size() ? m_groupOf[row] : noGroup; }
    std::size_t firstRow(std::uint32_t group) const { return m_firstRows[group]; }
    std::size_t size(std::uint32_t group) const { return m_sizes[group]; }
    // On the first line of a group, its number from 1 and its count of lines: "#12 ×3";
    // empty on the other lines.
    QString label(std::size_t row) const;
    // The lines that stand for a file (the abort line does not) and are alone, ascending.
    std::vector<std::size_t> loneRows(const LineList &lines) const;

private:
    std::vector<std::uint32_t> m_groupOf; // one a row
    std::vector<std::size_t> m_firstRows; // one a group
    std::vector<std::uint32_t> m_sizes; // one a group
    bool m_built = false;
};

} // namespace zv
