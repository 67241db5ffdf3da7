#include "dirhog/treemaplayout.h"

#include <algorithm>
#include <limits>

namespace zv
{

namespace
{

// The worst aspect ratio (long side over short side) of a row of areas laid along a
// side whose square is side2; sum, lo and hi are the row's total, smallest and largest.
double worstRatio(double side2, double sum, double lo, double hi)
{
    if (lo <= 0 || sum <= 0)
        return std::numeric_limits<double>::infinity();
    const double sum2 = sum * sum;
    return std::max(side2 * hi / sum2, sum2 / (side2 * lo));
}

// Fills out with one rectangle per area, the areas filling x, y, w, h exactly (they
// add up to w * h). Each row takes areas while that does not make its worst aspect
// ratio worse, and lies along the shorter side of what is left. The last rectangle of
// a row and the last row reach the far edge, so rounding leaves neither gap nor overlap.
void squarify(const std::vector<double> &areas, double x, double y, double w, double h, std::vector<QRectF> &out)
{
    const std::size_t n = areas.size();
    out.resize(n);
    std::size_t start = 0;
    while (start < n) {
        const double side = std::min(w, h);
        const double side2 = side * side;
        double sum = areas[start];
        double lo = sum;
        double hi = sum;
        double worst = worstRatio(side2, sum, lo, hi);
        std::size_t end = start + 1;
        for (; end < n; ++end) {
            const double a = areas[end];
            const double nextLo = std::min(lo, a);
            const double nextHi = std::max(hi, a);
            const double next = worstRatio(side2, sum + a, nextLo, nextHi);
            if (next > worst)
                break;
            sum += a;
            lo = nextLo;
            hi = nextHi;
            worst = next;
        }
        // A column along the left edge where the space is wide, else a row along the
        // top edge: `across` is the side the row takes its thickness from, `along` the
        // side its rectangles share out.
        const bool column = w >= h;
        double &across = column ? w : h;
        double &acrossAt = column ? x : y;
        const double along = column ? h : w;
        const double alongAt = column ? y : x;
        const double thick = end == n ? across : std::min(across, sum / along);
        double at = alongAt;
        for (std::size_t k = start; k < end; ++k) {
            const double len = k + 1 == end ? alongAt + along - at : areas[k] / thick;
            out[k] = column ? QRectF(acrossAt, at, thick, len) : QRectF(at, acrossAt, len, thick);
            at += len;
        }
        acrossAt += thick;
        across -= thick;
        start = end;
    }
}

} // namespace

TreemapLayout::TreemapLayout(std::vector<TreemapNode> nodes)
    : m_nodes(std::move(nodes))
{
    const std::size_t n = m_nodes.size();
    const auto parentOf = [this](std::size_t i) -> qint32 {
        const qint32 p = m_nodes[i].parent;
        if (p < 0 || std::size_t(p) >= i || !m_nodes[std::size_t(p)].isDirectory)
            return -1;
        return p;
    };

    // The children lists, one block each, in the order of the list (a counting sort by
    // parent), then each block sorted by size.
    m_childStart.assign(n + 1, 0);
    m_childTotal.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const qint32 p = parentOf(i);
        if (p < 0) {
            if (m_nodes[i].parent < 0 || std::size_t(m_nodes[i].parent) >= i)
                m_roots.push_back(qint32(i));
        } else if (m_nodes[i].size > 0) {
            ++m_childStart[std::size_t(p) + 1];
            m_childTotal[std::size_t(p)] += m_nodes[i].size;
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        m_childStart[i + 1] += m_childStart[i];
    m_children.resize(std::size_t(m_childStart[n]));
    std::vector<qint32> fill(m_childStart.begin(), m_childStart.end() - 1);
    for (std::size_t i = 0; i < n; ++i) {
        const qint32 p = parentOf(i);
        if (p >= 0 && m_nodes[i].size > 0)
            m_children[std::size_t(fill[std::size_t(p)]++)] = qint32(i);
    }
    const auto larger = [this](qint32 a, qint32 b) {
        const qint64 sa = m_nodes[std::size_t(a)].size;
        const qint64 sb = m_nodes[std::size_t(b)].size;
        return sa != sb ? sa > sb : a < b;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const auto first = m_children.begin() + m_childStart[i];
        const auto last = m_children.begin() + m_childStart[i + 1];
        if (last - first > 1)
            std::sort(first, last, larger);
    }
}

std::span<const qint32> TreemapLayout::children(qint32 index) const
{
    if (index < 0 || std::size_t(index) >= m_nodes.size())
        return {};
    const std::size_t i = std::size_t(index);
    return std::span<const qint32>(
        m_children.data() + m_childStart[i], std::size_t(m_childStart[i + 1] - m_childStart[i]));
}

QRectF TreemapLayout::innerRect(const QRectF &rect, const TreemapOptions &options)
{
    const qreal header
        = rect.width() >= options.headerMinWidth && rect.height() >= options.headerMinHeight ? options.header : 0;
    const qreal w = rect.width() - 2 * options.frame;
    const qreal h = rect.height() - 2 * options.frame - header;
    return QRectF(
        rect.x() + options.frame, rect.y() + options.frame + header, std::max<qreal>(w, 0), std::max<qreal>(h, 0));
}

std::vector<TreemapTile> TreemapLayout::layout(qint32 node, const QRectF &rect, const TreemapOptions &options) const
{
    std::vector<TreemapTile> tiles;
    const QRectF whole = rect.normalized();
    if (node < 0 || std::size_t(node) >= m_nodes.size() || whole.isEmpty())
        return tiles;
    tiles.push_back(TreemapTile {node, 0, whole, {}, 0, 0});

    std::vector<double> areas;
    std::vector<QRectF> rects;
    // The tiles list is its own work queue: each tile's children are appended behind it,
    // level by level, so however deep the tree, nothing recurses.
    for (std::size_t t = 0; t < tiles.size(); ++t) {
        const qint32 dir = tiles[t].node;
        const auto kids = children(dir);
        if (kids.empty())
            continue;
        const qint64 total = m_childTotal[std::size_t(dir)];
        const QRectF inner = innerRect(tiles[t].rect, options);
        if (inner.isEmpty()) {
            tiles[t].restSize = total;
            tiles[t].restCount = qint32(kids.size());
            continue;
        }
        const double scale = inner.width() * inner.height() / double(total);
        // Sorted largest first, so once one child is too small all that follow are too.
        std::size_t big = 0;
        qint64 rest = total;
        areas.clear();
        for (; big < kids.size(); ++big) {
            const qint64 size = m_nodes[std::size_t(kids[big])].size;
            const double area = double(size) * scale;
            if (area < options.minArea)
                break;
            areas.push_back(area);
            rest -= size;
        }
        if (rest > 0)
            areas.push_back(double(rest) * scale);
        squarify(areas, inner.x(), inner.y(), inner.width(), inner.height(), rects);
        if (rest > 0) {
            tiles[t].restRect = rects.back();
            tiles[t].restSize = rest;
            tiles[t].restCount = qint32(kids.size() - big);
        }
        const qint32 depth = tiles[t].depth + 1;
        for (std::size_t k = 0; k < big; ++k)
            tiles.push_back(TreemapTile {kids[k], depth, rects[k], {}, 0, 0});
    }
    return tiles;
}

} // namespace zv
