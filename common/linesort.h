#pragma once
// The orders a result list shows its lines in once a column's header is clicked: by the
// column's field, the tool's groups of lines (the names or copies of one file) kept
// whole, and the abort line first.

#include "common/linedisplay.h"
#include "common/linelist.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace zv
{

// Whether line `row` of `lines` belongs to the group of line `before`, the line before
// it in the list's own order. It is asked on another thread while the list stands still.
using SameGroup = std::function<bool(const LineList &lines, std::size_t before, std::size_t row)>;

// The rows of a list in its own order, from each row's place in that order (`ranks`,
// one a row, all different).
std::vector<std::uint32_t> ownOrder(const std::vector<std::uint32_t> &ranks);

// The order of `lines` by column `column`: for each place, the row that goes there. The
// abort line comes first; then the groups, lines that `sameGroup` puts together in `own`
// (the rows in the list's own order; without `sameGroup` every line stands alone), each
// by its first line's field: names, paths and texts A-Z as the display shows them,
// sizes, dates and numbers largest first, days from Sunday on; `reversed` turns that
// round. Groups of equal fields, and the lines of a group, keep their own order.
std::vector<std::uint32_t> columnOrder(const LineList &lines,
    const std::vector<std::uint32_t> &own,
    const LineDisplay &display,
    std::size_t column,
    bool reversed,
    const SameGroup &sameGroup = {});

} // namespace zv
