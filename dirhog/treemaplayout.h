#pragma once

// The layout half of a treemap: a rectangle for each node of a size tree, nested as the
// directories nest, each child's area in proportion to its size among its siblings.
// Children are placed in squarified rows, so tiles stay close to square. Nothing is
// drawn here; a widget paints the tiles in the order given, parents first.

#include <QRectF>
#include <QtGlobal>
#include <span>
#include <vector>

namespace zv
{

// One node of the tree, held in a flat list. A node's parent comes before it in the
// list; a node whose parent is -1 (or not before it) is a root.
struct TreemapNode {
    qint32 parent = -1;
    qint64 size = 0; // bytes; a directory's size covers everything under it
    bool isDirectory = false; // files are leaves: children given to a file are ignored
};

struct TreemapOptions {
    qreal frame = 1; // width of the frame around a directory's children
    qreal header = 0; // height of a strip above a directory's children, inside the frame
    // A child whose tile would be smaller than this (in square pixels) gets none of its
    // own: it is painted as part of its directory's remaining area.
    qreal minArea = 9;
    // The header strip goes only on tiles at least this wide and this high: on smaller
    // ones it would take the room of the children.
    qreal headerMinWidth = 0;
    qreal headerMinHeight = 0;
};

struct TreemapTile {
    qint32 node = -1;
    qint32 depth = 0; // 0 for the node laid out, 1 for its children, and so on
    QRectF rect; // the node's whole tile, frame and header included
    // A directory's children too small for tiles of their own share this one area of
    // its inner rectangle, which is painted as the directory's own; empty when there
    // are none, or when the inner rectangle has no room at all.
    QRectF restRect;
    qint64 restSize = 0; // bytes of those children
    qint32 restCount = 0; // how many they are
};

class TreemapLayout
{
public:
    explicit TreemapLayout(std::vector<TreemapNode> nodes);

    std::size_t nodeCount() const { return m_nodes.size(); }
    const TreemapNode &node(qint32 index) const { return m_nodes[std::size_t(index)]; }
    // A directory's children with a size above zero, the largest first, equal sizes in
    // the order of the list; empty for a file.
    std::span<const qint32> children(qint32 index) const;
    std::span<const qint32> roots() const { return m_roots; }

    // The tiles of one node's subtree laid out in rect (the whole tree from a root, or a
    // zoomed-in directory): the node's own tile first, every parent before its children.
    // No tile for a node index out of range or an empty rect.
    std::vector<TreemapTile> layout(qint32 node, const QRectF &rect, const TreemapOptions &options = {}) const;

    // Where a directory's children go inside its tile: rect less its frame and header
    // (when the tile is big enough for one).
    static QRectF innerRect(const QRectF &rect, const TreemapOptions &options);

private:
    std::vector<TreemapNode> m_nodes;
    std::vector<qint32> m_childStart; // children of node i: m_children[m_childStart[i] .. m_childStart[i + 1])
    std::vector<qint32> m_children;
    std::vector<qint64> m_childTotal; // sum of the children's sizes
    std::vector<qint32> m_roots;
};

} // namespace zv
