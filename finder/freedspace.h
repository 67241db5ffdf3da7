#pragma once
// The bytes that deleting the files of chosen lines frees: a file's bytes count once
// every name of it among the lines is chosen, and never for a name whose file keeps
// another listed name. Counted from the ranges of chosen rows, so that a million chosen
// lines cost one pass.

#include "common/linelist.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace zv
{

// What deleting the listed names of the file of line `row` gives back: its size, or
// nothing for a line that stands for one of several names of its file. The place to
// count less for a file whose extents other files share.
std::int64_t fileFreedBytes(const LineList &lines, std::size_t row);

// "Can free: 1.2 MB", in the units of unitSizeText.
QString canFreeText(std::int64_t bytes);

class FreedSpace
{
public:
    using FreedBytes = std::function<std::int64_t(const LineList &lines, std::size_t row)>;
    explicit FreedSpace(FreedBytes freedBytes = fileFreedBytes);

    // The bytes freed by deleting the files of the rows in `ranges` (first and last row
    // of each, ascending and apart). The names of each file among `lines` are counted
    // again whenever lines came or went since the last call.
    std::int64_t ofRows(const LineList &lines, const std::vector<std::pair<std::size_t, std::size_t>> &ranges);

private:
    struct Named {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::uint32_t names = 0; // listed names; only files with more than one are kept
        auto operator<=>(const Named &other) const
        {
            return std::pair(device, inode) <=> std::pair(other.device, other.inode);
        }
        bool operator==(const Named &other) const { return device == other.device && inode == other.inode; }
    };
    void countNames(const LineList &lines);

    FreedBytes m_freedBytes;
    std::vector<Named> m_linked; // the files with more than one listed name, sorted
    const LineList *m_counted = nullptr; // the list counted, with its count and removals then
    std::size_t m_countedLines = 0;
    std::uint64_t m_countedRemovals = 0;
};

} // namespace zv
