/*
 * Turns a directory tree into painted tiles and answers questions about them. Building an index
 * reads the tree and numbers the layout's nodes: directories first, then file rows, then one node
 * for each directory with own bytes that no file tile covers. The scene takes over that index, and
 * layout() fills the tile list together with a reverse table from node to tile, which lookup by
 * node reads. m_dirCount and m_fileNodes tell which range a node number falls in, so they have to
 * come from the same index as the layout and m_ownOf. Indexing comes before layout, and layout
 * before painting or finding tiles.
 */
#include "dirhog/treemapscene.h"

#include "common/linedisplay.h"
#include "dirhog/dirtree.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPalette>
#include <cmath>

namespace zv
{

namespace
{

double luminance(const QColor &color)
{
    // The sRGB curve is undone first, because the weights below hold for linear light: a channel
    // at 0.5 counts as about 0.214.
    const auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

QColor mix(const QColor &from, const QColor &to, double t)
{
    // t runs from 0 (all from) to 1 (all to): a channel going from 255 to 0 at 0.2 gives 204.
    // Alpha is not carried over.
    const auto at = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
    return QColor(at(from.red(), to.red()), at(from.green(), to.green()), at(from.blue(), to.blue()));
}

// A tile's pixels: edges rounded to the nearest pixel, so that tiles sharing an edge
// share it without gap or overlap.
QRect pixelRect(const QRectF &rect)
{
    // The size comes from the rounded edges, not from a rounded width: 10.4 to 20.6 becomes 10 to
    // 21, 11 pixels wide, where rounding the width of 10.2 would leave a gap before a neighbour
    // starting at 21. A thin tile can come out empty.
    const int left = int(std::lround(rect.left()));
    const int top = int(std::lround(rect.top()));
    return QRect(left, top, int(std::lround(rect.right())) - left, int(std::lround(rect.bottom())) - top);
}

QString tr(const char *text)
{
    return QCoreApplication::translate("zv::TreemapScene", text);
}

} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter; the 0.05
    // keeps the divisor above zero for black.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QString treemapSizeText(std::int64_t bytes)
{
    // A fixed locale, so that the digits are grouped by commas whatever the user's locale is,
    // matching the point passed to unitSizeText().
    const QString exact = QLocale(QLocale::English, QLocale::UnitedStates).toString(qlonglong(bytes));
    return unitSizeText(bytes, QLatin1Char('.')) + QStringLiteral(" (") + exact
        + (bytes == 1 ? tr(" byte)") : tr(" bytes)"));
}

TreemapColors TreemapColors::forPalette(const QPalette &palette)
{
    TreemapColors c;
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    const bool dark = luminance(base) < luminance(text);
    c.background = base;
    c.frame = mix(base, text, 0.55);
    c.header = mix(base, text, 0.2);
    c.own = mix(base, text, 0.1);
    c.label = contrastRatio(text, c.header) >= contrastRatio(base, c.header) ? text : base;
    // Hues far apart on the colour wheel; lighter and brighter on a light palette, deeper
    // on a dark one, so that each stands off the background and the frames.
    static constexpr std::array<int, fileKindCount - 1> hues {40, 320, 270, 0, 210, 120, 175};
    // This fills the first fileKindCount - 1 entries and the line after the loop sets Other by its
    // own value, so Other has to stay the last kind. A kind added without a hue of its own would
    // silently get hue 0.
    for (std::size_t k = 0; k < hues.size(); ++k) {
        c.kinds[k] = dark ? QColor::fromHslF(float(hues[k]) / 360.f, 0.55f, 0.42f)
                          : QColor::fromHslF(float(hues[k]) / 360.f, 0.65f, 0.62f);
    }
    c.kinds[std::size_t(FileKind::Other)] = dark ? QColor(88, 88, 88) : QColor(184, 184, 184);
    c.selection = palette.color(QPalette::Highlight);
    c.selectionInner = palette.color(QPalette::HighlightedText);
    return c;
}

TreemapIndex::TreemapIndex() = default;
TreemapIndex::TreemapIndex(TreemapIndex &&) noexcept = default;
TreemapIndex &TreemapIndex::operator=(TreemapIndex &&) noexcept = default;
TreemapIndex::~TreemapIndex() = default;

TreemapIndex::TreemapIndex(const DirTree *tree)
    : m_tree(tree)
{
    // Without a layout the index still remembers its tree; takeIndex() takes the null layout to
    // mean that there is nothing to show.
    if (!tree || tree->dirCount() == 0)
        return;
    const bool withFiles = !tree->files().empty();
    std::vector<TreemapNode> nodes = tree->treemapNodes(withFiles);
    m_dirCount = tree->dirCount();
    m_fileNodes = withFiles ? tree->files().size() : 0;
    // Each directory's own files that have no tile of their own take one area of it.
    std::vector<std::int64_t> inRows(m_dirCount, 0);
    if (withFiles) {
        for (const DirTreeFile &file : tree->files()) {
            if (!file.removed && file.counted && file.parent >= 0)
                inRows[std::size_t(file.parent)] += file.size;
        }
    }
    for (std::size_t d = 0; d < m_dirCount; ++d) {
        const DirTreeDir &dir = tree->dirs()[d];
        // With an ownSize of 1000 and file tiles covering 700, the own area gets 300; when the
        // files cover all of it, no node is made.
        const std::int64_t own = dir.ownSize - inRows[d];
        if (!dir.removed && own > 0) {
            // Both lists grow in the same step, which is what lets dirOfNode() find the directory
            // from the node's position after the files.
            nodes.push_back({qint32(d), own, false});
            m_ownOf.push_back(std::int32_t(d));
        }
    }
    m_layout = std::make_unique<TreemapLayout>(std::move(nodes));
    // The file tiles are painted in their kinds' colours.
    if (withFiles)
        FileKinds::loadPatterns();
}

TreemapScene::TreemapScene() = default;
TreemapScene::~TreemapScene() = default;

void TreemapScene::setTree(const DirTree *tree)
{
    setTree(tree, TreemapIndex(tree));
}

void TreemapScene::setTree(const DirTree *tree, TreemapIndex index)
{
    m_tree = tree;
    m_root = 0;
    // An index made from another tree is dropped and built anew, as its numbers would point at the
    // wrong rows. Only the pointer is compared: a tree changed since its index was made needs a
    // new index. The root is reset first because takeIndex() tries to keep it.
    takeIndex(index.m_tree == tree ? std::move(index) : TreemapIndex(tree));
}

void TreemapScene::treeChanged()
{
    takeIndex(TreemapIndex(m_tree));
}

void TreemapScene::takeIndex(TreemapIndex index)
{
    // The old tiles go before the new index comes in: layout() resets m_tileOfNode by their node
    // numbers, which could lie past the end of the new table.
    m_tiles.clear();
    m_tileOfNode.clear();
    m_layout = std::move(index.m_layout);
    m_ownOf = std::move(index.m_ownOf);
    m_dirCount = index.m_dirCount;
    m_fileNodes = index.m_fileNodes;
    if (!m_layout)
        return;
    m_tileOfNode.assign(m_layout->nodeCount(), -1);
    // The range check comes before the climb, which reads the row at m_root; a new scan may have
    // left fewer directories.
    if (std::size_t(m_root) >= m_dirCount)
        m_root = 0;
    while (m_root > 0 && m_tree->dir(m_root).removed)
        m_root = m_tree->dir(m_root).parent;
    m_root = std::max(m_root, 0);
    // An empty rectangle means that there is nowhere to lay out yet; the tiles then wait for
    // layout().
    if (!m_rect.isEmpty())
        layout(m_rect);
}

bool TreemapScene::setRoot(std::int32_t dir)
{
    if (!m_tree || dir < 0 || std::size_t(dir) >= m_tree->dirCount() || m_tree->dir(dir).removed)
        return false;
    m_root = dir;
    // The tiles are redone in the last rectangle at once, so that they never show one directory
    // while m_root names another.
    if (!m_rect.isEmpty())
        layout(m_rect);
    return true;
}

void TreemapScene::layout(const QRectF &rect)
{
    m_rect = rect;
    // Only the entries set by the previous tiles go back to -1, so the reset costs by the tiles
    // shown, not by the nodes in the tree.
    for (const TreemapTile &tile : m_tiles)
        m_tileOfNode[std::size_t(tile.node)] = -1;
    m_tiles.clear();
    if (!m_layout)
        return;
    m_tiles = m_layout->layout(m_root, rect, m_options);
    for (std::size_t t = 0; t < m_tiles.size(); ++t)
        m_tileOfNode[std::size_t(m_tiles[t].node)] = qint32(t);
}

// Maps the three ranges of node numbers to a directory. With 10 directories and 50 file nodes,
// node 4 is directory 4, node 12 is file 2 and gives its parent, and node 61 gives m_ownOf[1].
std::int32_t TreemapScene::dirOfNode(qint32 node) const
{
    const std::size_t n = std::size_t(node);
    if (n < m_dirCount)
        return node;
    if (n < m_dirCount + m_fileNodes)
        return m_tree->files()[n - m_dirCount].parent;
    return m_ownOf[n - m_dirCount - m_fileNodes];
}

bool TreemapScene::isOwnArea(const TreemapTile &tile) const
{
    return std::size_t(tile.node) >= m_dirCount + m_fileNodes;
}

DirTreeNode TreemapScene::nodeOf(const TreemapTile &tile) const
{
    const std::size_t n = std::size_t(tile.node);
    if (n >= m_dirCount && n < m_dirCount + m_fileNodes)
        return DirTreeNode::file(std::uint32_t(n - m_dirCount));
    return DirTreeNode::dir(dirOfNode(tile.node));
}

int TreemapScene::tileAt(const QPointF &point) const
{
    // Children come after their parents: the last tile holding the point is the deepest.
    for (std::size_t t = m_tiles.size(); t-- > 0;) {
        if (m_tiles[t].rect.contains(point))
            return int(t);
    }
    return -1;
}

int TreemapScene::tileOf(DirTreeNode node) const
{
    if (!m_tree || m_tiles.empty() || !node.isValid())
        return -1;
    std::int32_t dir = -1;
    if (node.isFile) {
        if (node.index >= m_tree->files().size())
            return -1;
        // Without file nodes this sum would land among the own areas or past the end of the table,
        // hence the check of m_fileNodes first.
        if (m_fileNodes > 0 && m_tileOfNode[m_dirCount + node.index] >= 0)
            return m_tileOfNode[m_dirCount + node.index];
        dir = m_tree->files()[node.index].parent;
    } else {
        if (node.index >= m_dirCount)
            return -1;
        dir = std::int32_t(node.index);
    }
    // A node too small for a tile is shown by the closest directory above it that has one.
    for (std::int32_t d = dir; d >= 0; d = m_tree->dir(d).parent) {
        if (m_tileOfNode[std::size_t(d)] >= 0)
            return m_tileOfNode[std::size_t(d)];
    }
    if (!node.isFile) {
        // Nothing on the way up had a tile, so the directory is not under the shown root. If it
        // lies on the root's own way up, the root's tile, the first one, stands for it. Files up
        // there give -1.
        for (std::int32_t d = m_root; d >= 0; d = m_tree->dir(d).parent) {
            if (d == dir)
                return 0;
        }
    }
    return -1;
}

QString TreemapScene::pathOf(DirTreeNode node) const
{
    if (!m_tree || !node.isValid())
        return {};
    return QFile::decodeName(
        node.isFile ? m_tree->fileHostPath(node.index) : m_tree->hostPath(std::int32_t(node.index)));
}

std::int64_t TreemapScene::sizeOf(DirTreeNode node) const
{
    if (!m_tree || !node.isValid())
        return 0;
    return node.isFile ? m_tree->files()[node.index].size : m_tree->dir(std::int32_t(node.index)).size;
}

FileKind TreemapScene::kindOf(DirTreeNode node) const
{
    if (!m_tree || !node.isFile || node.index >= m_tree->files().size())
        return FileKind::Other;
    return m_kinds.kindOf(m_tree->name(m_tree->files()[node.index]));
}

QString TreemapScene::describe(DirTreeNode node) const
{
    if (!m_tree || !node.isValid())
        return {};
    return pathOf(node) + QStringLiteral(", ") + treemapSizeText(sizeOf(node)) + QStringLiteral(", ")
        + (node.isFile ? fileKindName(kindOf(node)) : tr("directory"));
}

void TreemapScene::paint(QImage &image, const TreemapColors &colors, const QFont &font) const
{
    QPainter painter(&image);
    painter.fillRect(image.rect(), colors.background);
    if (!m_tree)
        return;
    std::array<QColor, fileKindCount> edges;
    for (std::size_t k = 0; k < edges.size(); ++k)
        edges[k] = colors.kinds[k].darker(135);
    painter.setFont(font);
    painter.setPen(colors.label);
    const QFontMetrics metrics(font);
    const int frame = int(std::lround(m_options.frame));
    const int minLabel = metrics.horizontalAdvance(QLatin1String("MMM"));
    for (const TreemapTile &tile : m_tiles) {
        const QRect r = pixelRect(tile.rect);
        if (r.isEmpty())
            continue;
        const std::size_t n = std::size_t(tile.node);
        if (n >= m_dirCount + m_fileNodes)
            continue; // a directory's own area: painted with the directory
        if (n >= m_dirCount) {
            const DirTreeFile &file = m_tree->files()[n - m_dirCount];
            const auto kind = std::size_t(m_kinds.kindOf(m_tree->name(file)));
            // The darker edge shows only on the right and at the bottom, so neighbours are parted
            // by one line and not two. On a tile under 3 pixels it would hide too much of the
            // kind's colour.
            if (r.width() >= 3 && r.height() >= 3) {
                painter.fillRect(r, edges[kind]);
                painter.fillRect(r.adjusted(0, 0, -1, -1), colors.kinds[kind]);
            } else {
                painter.fillRect(r, colors.kinds[kind]);
            }
            continue;
        }
        // The whole tile is filled first and the inner area painted over it; what stays uncovered
        // is the frame.
        painter.fillRect(r, colors.frame);
        const QRectF innerF = TreemapLayout::innerRect(tile.rect, m_options);
        const QRect inner = pixelRect(innerF);
        if (!inner.isEmpty())
            painter.fillRect(inner, colors.own);
        const int headerTop = r.top() + frame;
        // The strip is whatever innerRect() left between the frame and the inner area: with
        // r.top() at 100, a frame of 2 and the inner area at 118, it is 16 high.
        const int headerHeight = inner.isEmpty() ? 0 : inner.top() - headerTop;
        if (headerHeight > 2) {
            const QRect header(r.left() + frame, headerTop, r.width() - 2 * frame, headerHeight);
            painter.fillRect(header, colors.header);
            if (header.width() >= minLabel) {
                const DirTreeDir &dir = m_tree->dir(tile.node);
                // The shown root has no parent tile to place it, so it gets its full path; the
                // others need only their name.
                const QString name = tile.depth == 0 ? QFile::decodeName(m_tree->hostPath(tile.node))
                                                     : QFile::decodeName(m_tree->name(dir).toByteArray());
                const QRect text = header.adjusted(3, 0, -2, 0);
                painter.drawText(
                    text, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(name, Qt::ElideRight, text.width()));
            }
        }
    }
}

} // namespace zv
