#include "common/linesort.h"

#include "common/abortline.h"
#include "common/parallel.h"

#include <numeric>

namespace zv
{

namespace
{

bool comparesText(FieldKind kind)
{
    return kind == FieldKind::Text || kind == FieldKind::Name || kind == FieldKind::Directory
        || kind == FieldKind::Path;
}

} // namespace

std::vector<std::uint32_t> ownOrder(const std::vector<std::uint32_t> &ranks)
{
    std::vector<std::uint32_t> order(ranks.size());
    std::iota(order.begin(), order.end(), std::uint32_t(0));
    sortOnThreads(order, [&ranks](std::uint32_t a, std::uint32_t b) { return ranks[a] < ranks[b]; });
    return order;
}

std::vector<std::uint32_t> columnOrder(const LineList &lines,
    const std::vector<std::uint32_t> &own,
    const LineDisplay &display,
    std::size_t column,
    bool reversed,
    const SameGroup &sameGroup)
{
    // The abort line goes first as it is; the other rows form the groups, each a run of
    // `rows` that begins at one of `starts`.
    std::vector<std::uint32_t> order, rows;
    order.reserve(own.size());
    rows.reserve(own.size());
    for (const std::uint32_t row : own)
        (isAbortLine(lines, row) ? order : rows).push_back(row);
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i == 0 || !sameGroup || !sameGroup(lines, rows[i - 1], rows[i]))
            starts.push_back(i);
    }
    const std::size_t groups = starts.size();
    starts.push_back(rows.size());

    // Each group's key, its first line's field, read on several threads for a long list;
    // ties go by the groups' own order, so the order is the same however they are sorted.
    const FieldKind kind = display.kind(column);
    const bool descending = sortsLargestFirst(kind) != reversed;
    std::vector<std::uint32_t> sorted(groups);
    std::iota(sorted.begin(), sorted.end(), std::uint32_t(0));
    const unsigned threads = threadsFor(groups);
    if (comparesText(kind)) {
        // A field the display shows as it is, is compared where the line keeps it.
        const bool shownOtherwise = display.changes(kind);
        std::vector<QByteArray> shown(shownOtherwise ? groups : 0);
        std::vector<LineText> keys(groups);
        forSlices(groups, threads, [&](std::size_t first, std::size_t last) {
            for (std::size_t g = first; g < last; ++g) {
                const std::uint32_t row = rows[starts[g]];
                if (shownOtherwise) {
                    shown[g] = display.shownField(lines, row, column);
                    keys[g] = LineText(shown[g]);
                } else {
                    keys[g] = fieldOf(lines.utf8(row), column, display.kinds().size());
                }
            }
        });
        sortOnThreads(sorted, [&keys, descending](std::uint32_t a, std::uint32_t b) {
            const int c = LineList::compare(keys[a], keys[b]);
            if (c != 0)
                return descending ? c > 0 : c < 0;
            return a < b;
        });
    } else {
        std::vector<std::int64_t> keys(groups);
        forSlices(groups, threads, [&](std::size_t first, std::size_t last) {
            for (std::size_t g = first; g < last; ++g)
                keys[g] = display.value(lines, rows[starts[g]], column);
        });
        sortOnThreads(sorted, [&keys, descending](std::uint32_t a, std::uint32_t b) {
            if (keys[a] != keys[b])
                return descending ? keys[a] > keys[b] : keys[a] < keys[b];
            return a < b;
        });
    }
    for (const std::uint32_t g : sorted)
        order.insert(
            order.end(), rows.begin() + std::ptrdiff_t(starts[g]), rows.begin() + std::ptrdiff_t(starts[g + 1]));
    return order;
}

} // namespace zv
