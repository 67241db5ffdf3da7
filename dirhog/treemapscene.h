#pragma once
// What a treemap of a DirTree shows, apart from the widget that shows it: the tiles of
// one directory's subtree laid out in a rectangle, which tree node each tile stands
// for, the tile under a point, the tile that stands for a node (or for the nearest
// ancestor that has one), the picture of the tiles, and its colours and texts.
//
// With file rows, every kept file gets a tile; without (or for a directory's files
// beyond the row limit) the directory's own files fill one area of it. Children too
// small for a tile of their own are painted as their directory's own area too.

#include "dirhog/dirtreenode.h"
#include "dirhog/filekinds.h"
#include "dirhog/treemaplayout.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QImage;
class QPalette;

namespace zv
{

class DirTree;

// The contrast ratio of two colours by their relative luminance: 1 for the same
// luminance up to 21 for black on white.
double contrastRatio(const QColor &a, const QColor &b);

// A size as "302.5 KB (309,760 bytes)": KB, MB or GB with one decimal, then the bytes.
QString treemapSizeText(std::int64_t bytes);

// The colours of a treemap, from the palette it is shown in: directories framed in a
// colour between the palette's Base and Text, a header strip and a directory's own
// area lighter than the frame, files in one colour per kind, chosen for the palette's
// lightness so that kinds stay apart from each other and from the frames.
struct TreemapColors {
    QColor background;
    QColor frame;
    QColor header;
    QColor label; // the directory names in the header strips
    QColor own; // a directory's own files and merged small children
    std::array<QColor, fileKindCount> kinds;
    QColor selection;
    QColor selectionInner;

    static TreemapColors forPalette(const QPalette &palette);
    QColor kind(FileKind k) const { return kinds[std::size_t(k)]; }
};

// What a scene lays a tree out from: the layout's index of the tree's nodes (every
// directory, every file row when there are rows, and each directory's own area). Its
// making reads the tree, and with file rows the MIME patterns the tiles' kinds are told
// by (FileKinds::loadPatterns()), and nothing else: so it may be made on another thread
// while nothing changes the tree. At a million files it takes tens of milliseconds.
class TreemapIndex
{
public:
    TreemapIndex();
    explicit TreemapIndex(const DirTree *tree); // none for a null or an empty tree
    TreemapIndex(TreemapIndex &&) noexcept;
    TreemapIndex &operator=(TreemapIndex &&) noexcept;
    ~TreemapIndex();

private:
    friend class TreemapScene;
    const DirTree *m_tree = nullptr;
    std::unique_ptr<TreemapLayout> m_layout;
    std::size_t m_dirCount = 0;
    std::size_t m_fileNodes = 0; // file rows that are nodes: all of them, or none
    std::vector<std::int32_t> m_ownOf; // node m_dirCount + m_fileNodes + k is the own area of m_ownOf[k]
};

class TreemapScene
{
public:
    TreemapScene();
    ~TreemapScene();

    // A new tree (or none), shown from its root; with the tree's index when it was built
    // already.
    void setTree(const DirTree *tree);
    void setTree(const DirTree *tree, TreemapIndex index);
    const DirTree *tree() const { return m_tree; }
    // The sizes of the tree changed (a removal): indexes it again, keeping the root
    // while it is still there, else its nearest ancestor that is.
    void treeChanged();
    // The directory shown; false, and nothing changes, for one that is not in the tree
    // or was removed.
    bool setRoot(std::int32_t dir);
    std::int32_t root() const { return m_root; }

    // The options every layout takes: frame, header strip and their minimum sizes.
    void setOptions(const TreemapOptions &options) { m_options = options; }
    const TreemapOptions &options() const { return m_options; }
    // Lays out the root's subtree in rect.
    void layout(const QRectF &rect);
    const std::vector<TreemapTile> &tiles() const { return m_tiles; }

    // The node a tile stands for; a directory's own area stands for the directory.
    DirTreeNode nodeOf(const TreemapTile &tile) const;
    bool isOwnArea(const TreemapTile &tile) const;
    // The deepest tile under a point, or -1.
    int tileAt(const QPointF &point) const;
    // The node's tile; for a node without one (merged into its directory's area, or a
    // file without a row in the layout) its nearest ancestor's; for the root or any
    // ancestor of it the root's tile; -1 for a node outside the root's subtree.
    int tileOf(DirTreeNode node) const;

    // A node's host path, size and kind.
    QString pathOf(DirTreeNode node) const;
    std::int64_t sizeOf(DirTreeNode node) const;
    FileKind kindOf(DirTreeNode node) const; // Other for a directory
    // "path, size, kind" for a screen reader and a tooltip's lines.
    QString describe(DirTreeNode node) const;

    // Paints the tiles into image (whose pixels the layout's rect is in), parents first:
    // each directory's frame, header strip with its name where one fits, own area, and
    // the files in their kinds' colours.
    void paint(QImage &image, const TreemapColors &colors, const QFont &font) const;

private:
    std::int32_t dirOfNode(qint32 node) const;
    // Takes the tree's index, keeping the root while it is still there.
    void takeIndex(TreemapIndex index);

    const DirTree *m_tree = nullptr;
    std::unique_ptr<TreemapLayout> m_layout;
    std::size_t m_dirCount = 0;
    std::size_t m_fileNodes = 0;
    std::vector<std::int32_t> m_ownOf;
    std::int32_t m_root = 0;
    TreemapOptions m_options;
    QRectF m_rect;
    std::vector<TreemapTile> m_tiles;
    std::vector<qint32> m_tileOfNode; // -1 for nodes without a tile
    mutable FileKinds m_kinds;
};

} // namespace zv
