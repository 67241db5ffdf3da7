#pragma once
// The treemap of the directory-hog tool's tree: one directory's subtree as nested
// tiles, each with an area by its size, directories framed (with their name in a
// header strip where the tile is big enough), files coloured by their kind, and a
// legend of the kinds' colours under the map.
//
// Hovering tells a tile's path and size; a click selects a tile; Enter or a double
// click on a directory shows it alone, Backspace its parent; Delete and the context
// menu are asked of the owner. The map is painted once into a picture at the widget's
// size and laid out again only when the size, the root or the tree changes; the
// selection is drawn over the picture.

#include "dirhog/dirtreenode.h"
#include "dirhog/treemapscene.h"

#include <QImage>
#include <QWidget>
#include <cstdint>

namespace zv
{

class DirTree;

// The legend under the map: a swatch and a name for each kind, wrapped into rows.
class TreemapLegend : public QWidget
{
    Q_OBJECT
public:
    explicit TreemapLegend(QWidget *parent = nullptr);
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Where each kind's swatch and name go in a legend `width` wide.
    std::vector<QRect> itemRects(int width) const;
};

class TreemapView : public QWidget
{
    Q_OBJECT
public:
    explicit TreemapView(QWidget *parent = nullptr);
    ~TreemapView() override;

    // The tree shown (or none), from its root; it must outlive the view or be set
    // again before it goes. The selection is cleared. With the tree's index when it was
    // built already (off the GUI thread).
    void setTree(const DirTree *tree);
    void setTree(const DirTree *tree, TreemapIndex index);
    const DirTree *tree() const { return m_scene.tree(); }
    // The directory whose subtree is shown, with rootChanged() when it changes; one that
    // is not in the tree, or was removed, is ignored.
    void setRoot(std::int32_t dir);
    std::int32_t root() const { return m_scene.root(); }
    // Call after the tree's sizes changed (a removal) or after a new scan into it: the
    // map is laid out again, and a selection that is no longer there is cleared.
    void treeChanged();

    // Highlights the node's tile (or its nearest ancestor's that has one); an invalid
    // node clears the selection. Emits nothing.
    void setSelected(DirTreeNode node);
    DirTreeNode selected() const { return m_selected; }

    // The rectangle of the map (the widget less the legend), and of the tile the
    // selection is shown on (empty when none), in widget coordinates.
    QRect mapRect() const;
    QRectF selectedTileRect();
    // The node at a point of the widget, invalid where there is no tile.
    DirTreeNode nodeAt(const QPoint &pos);
    // What a tooltip at a point says: path, size and kind; empty where there is no tile.
    QString toolTipAt(const QPoint &pos);

    const TreemapScene &scene() const { return m_scene; }
    TreemapLegend *legend() const { return m_legend; }

    QSize sizeHint() const override;

Q_SIGNALS:
    // A tile was clicked (or right-clicked): it is the selection now.
    void nodeClicked(zv::DirTreeNode node);
    // The map shows another directory: zoomed in or out, or the one it was at is gone.
    void rootChanged(std::int32_t dir);
    // Delete was pressed: the owner deletes the selection, if it does.
    void deleteRequested();
    // A right click or the menu key: where the owner's menu goes, on the screen.
    void contextMenuRequested(const QPoint &globalPos);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // Lays the map out and paints its picture when the size, the root or the tree
    // changed since the last time.
    void ensurePicture();
    void invalidate();
    int tileAt(const QPoint &pos);
    void selectAt(const QPoint &pos);
    void updateDescription();

    TreemapScene m_scene;
    TreemapLegend *m_legend;
    QImage m_picture;
    bool m_stale = true;
    DirTreeNode m_selected;
};

} // namespace zv
