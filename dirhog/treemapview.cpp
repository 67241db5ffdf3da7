/*
 * Shows the scene as a widget: a picture kept in device pixels, with the selection and the focus
 * frame drawn over it at each paint, and a legend below. Changes of tree, root, size, font or
 * palette mark the picture stale, and ensurePicture() renews it at the next paint or the next
 * question about a tile. The methods that look up tiles therefore call it first, then convert
 * between widget coordinates and the picture's pixels by its ratio. Clicks and keys change the
 * selection or the root here, while deleting and menus are left to the owner through signals.
 */
#include "dirhog/treemapview.h"

#include "dirhog/dirtree.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <cmath>
#include <limits>

namespace zv
{

namespace
{

constexpr int swatchSize = 12;
constexpr int legendGap = 14; // between one kind's name and the next swatch
constexpr int legendMargin = 4;

// A rectangle's outline `width` pixels wide, inside it.
void fillOutline(QPainter &painter, const QRect &rect, int width, const QColor &color)
{
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), width), color);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: for rows 0 to 9 and a
    // width of 2 this fills rows 8 and 9. The right side works the same way.
    painter.fillRect(QRect(rect.left(), rect.bottom() - width + 1, rect.width(), width), color);
    painter.fillRect(QRect(rect.left(), rect.top(), width, rect.height()), color);
    painter.fillRect(QRect(rect.right() - width + 1, rect.top(), width, rect.height()), color);
}

} // namespace

TreemapLegend::TreemapLegend(QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(tr("Treemap legend"));
    QStringList names;
    for (int k = 0; k < fileKindCount; ++k)
        names << fileKindName(FileKind(k));
    // The names are only painted, so a screen reader gets them from here.
    setAccessibleDescription(names.join(QStringLiteral(", ")));
}

std::vector<QRect> TreemapLegend::itemRects(int width) const
{
    const QFontMetrics metrics(font());
    const int line = std::max(metrics.height(), swatchSize) + 4;
    std::vector<QRect> rects;
    int x = legendMargin;
    int y = legendMargin;
    for (int k = 0; k < fileKindCount; ++k) {
        // Swatch, a gap of 5 and the name. paintEvent() starts the name at the same offset, so the
        // two have to change together.
        const int w = swatchSize + 5 + metrics.horizontalAdvance(fileKindName(FileKind(k)));
        // The first item of a row never wraps, however narrow the legend is; otherwise it would
        // leave an empty row behind.
        if (x > legendMargin && x + w > width - legendMargin) {
            x = legendMargin;
            y += line;
        }
        rects.emplace_back(x, y, w, line);
        x += w + legendGap;
    }
    return rects;
}

int TreemapLegend::heightForWidth(int width) const
{
    // The last item is always in the lowest row, so its bottom edge gives the height.
    return itemRects(width).back().bottom() + 1 + legendMargin;
}

QSize TreemapLegend::sizeHint() const
{
    // A width that no row of names reaches, so nothing wraps and the hint is that of a single row.
    const std::vector<QRect> rects = itemRects(std::numeric_limits<int>::max() / 2);
    return QSize(rects.back().right() + 1 + legendMargin, rects.back().bottom() + 1 + legendMargin);
}

void TreemapLegend::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const TreemapColors colors = TreemapColors::forPalette(palette());
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::WindowText));
    const std::vector<QRect> rects = itemRects(width());
    for (int k = 0; k < fileKindCount; ++k) {
        const QRect &item = rects[std::size_t(k)];
        const QRect swatch(item.left(), item.center().y() - swatchSize / 2, swatchSize, swatchSize);
        painter.fillRect(swatch, colors.frame);
        painter.fillRect(swatch.adjusted(1, 1, -1, -1), colors.kind(FileKind(k)));
        painter.drawText(
            item.adjusted(swatchSize + 5, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, fileKindName(FileKind(k)));
    }
}

TreemapView::TreemapView(QWidget *parent)
    : QWidget(parent)
    , m_legend(new TreemapLegend(this))
{
    setFocusPolicy(Qt::StrongFocus);
    // Qt then does not clear the background first, so paintEvent() has to cover the map; the
    // legend fills its own part.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(tr("Treemap"));
    // Lets nodeClicked() carry its argument over a queued connection.
    qRegisterMetaType<DirTreeNode>();
}

TreemapView::~TreemapView() = default;

QSize TreemapView::sizeHint() const
{
    return QSize(600, 400);
}

void TreemapView::setTree(const DirTree *tree)
{
    setTree(tree, TreemapIndex(tree));
}

void TreemapView::setTree(const DirTree *tree, TreemapIndex index)
{
    const std::int32_t before = m_scene.root();
    m_scene.setTree(tree, std::move(index));
    // The selection is a row number, which means nothing in another tree.
    m_selected = {};
    invalidate();
    updateDescription();
    // Sent last, when the view is consistent again, and only for a different number: a new tree
    // set while the root was 0 sends nothing.
    if (m_scene.root() != before)
        Q_EMIT rootChanged(m_scene.root());
}

void TreemapView::setRoot(std::int32_t dir)
{
    // The root already shown is sorted out first, as the scene would accept it and rootChanged()
    // would go out for no change.
    if (dir == m_scene.root() || !m_scene.setRoot(dir))
        return;
    invalidate();
    Q_EMIT rootChanged(dir);
}

void TreemapView::treeChanged()
{
    const std::int32_t before = m_scene.root();
    m_scene.treeChanged();
    const DirTree *tree = m_scene.tree();
    if (tree && m_selected.isValid()) {
        // The range is checked before the row is read, since a new scan may have left fewer rows
        // than the selection's index.
        const bool gone = m_selected.isFile
            ? m_selected.index >= tree->files().size() || tree->files()[m_selected.index].removed
            : m_selected.index >= tree->dirCount() || tree->dir(std::int32_t(m_selected.index)).removed;
        if (gone)
            m_selected = {};
    }
    invalidate();
    updateDescription();
    if (m_scene.root() != before)
        Q_EMIT rootChanged(m_scene.root());
}

void TreemapView::setSelected(DirTreeNode node)
{
    const DirTree *tree = m_scene.tree();
    const bool inTree
        = tree && (node.isFile ? node.index < tree->files().size() : node.index < std::uint32_t(tree->dirCount()));
    // A row that the tree does not have becomes the invalid node, which clears the selection.
    if (!inTree)
        node = {};
    if (node == m_selected)
        return;
    m_selected = node;
    // A repaint is enough, as the selection is not part of the picture.
    update();
    updateDescription();
}

QRect TreemapView::mapRect() const
{
    // The legend can be taller than a very small widget; the map is then empty rather than of
    // negative height.
    return QRect(0, 0, width(), std::max(0, height() - m_legend->height()));
}

void TreemapView::invalidate()
{
    // Nothing is painted here, so several changes in a row cost one new picture.
    m_stale = true;
    update();
}

void TreemapView::ensurePicture()
{
    const qreal ratio = devicePixelRatioF();
    // At a ratio of 1.5 a map of 400 by 300 gets a picture of 600 by 450. Comparing sizes also
    // catches a changed ratio, for which m_stale may not have been set.
    const QSize pixels = (QSizeF(mapRect().size()) * ratio).toSize();
    if (!m_stale && m_picture.size() == pixels)
        return;
    // The picture is painted at a ratio of 1, so the font is enlarged instead: 10 points become 20
    // at a ratio of 2. A font set in pixels reports a point size of -1 and is scaled by its
    // pixels.
    QFont labelFont = font();
    if (labelFont.pointSizeF() > 0)
        labelFont.setPointSizeF(labelFont.pointSizeF() * ratio);
    else
        labelFont.setPixelSize(int(std::lround(labelFont.pixelSize() * ratio)));
    const QFontMetrics metrics(labelFont);
    TreemapOptions options;
    options.frame = std::max<qreal>(1, std::round(ratio));
    options.header = metrics.height() + 2;
    options.headerMinWidth = metrics.averageCharWidth() * 8;
    options.headerMinHeight = options.header * 3;
    // The smallest tile covers 9 square units of the widget whatever the screen: 36 device pixels
    // at a ratio of 2.
    options.minArea = 9 * ratio * ratio;
    m_scene.setOptions(options);
    m_scene.layout(QRectF(QPointF(0, 0), QSizeF(pixels)));
    // At least one pixel, because a QPainter cannot begin on a null image.
    m_picture = QImage(pixels.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    m_scene.paint(m_picture, TreemapColors::forPalette(palette()), labelFont);
    // Set only after painting: a painter on an image with a ratio would scale coordinates that are
    // in device pixels already.
    m_picture.setDevicePixelRatio(ratio);
    m_stale = false;
}

QRectF TreemapView::selectedTileRect()
{
    ensurePicture();
    const int tile = m_scene.tileOf(m_selected);
    if (tile < 0)
        return {};
    const qreal ratio = m_picture.devicePixelRatio();
    const QRectF &r = m_scene.tiles()[std::size_t(tile)].rect;
    return QRectF(r.topLeft() / ratio, r.size() / ratio).translated(mapRect().topLeft());
}

int TreemapView::tileAt(const QPoint &pos)
{
    ensurePicture();
    if (!mapRect().contains(pos))
        return -1;
    // The scene works in device pixels: at a ratio of 2 the point (30, 40) is looked up at (60,
    // 80).
    const QPointF at = QPointF(pos - mapRect().topLeft()) * m_picture.devicePixelRatio();
    return m_scene.tileAt(at);
}

DirTreeNode TreemapView::nodeAt(const QPoint &pos)
{
    const int tile = tileAt(pos);
    return tile < 0 ? DirTreeNode() : m_scene.nodeOf(m_scene.tiles()[std::size_t(tile)]);
}

QString TreemapView::toolTipAt(const QPoint &pos)
{
    const DirTreeNode node = nodeAt(pos);
    if (!node.isValid())
        return {};
    QString text = m_scene.pathOf(node) + QLatin1Char('\n') + treemapSizeText(m_scene.sizeOf(node));
    if (node.isFile)
        text += QLatin1Char('\n') + fileKindName(m_scene.kindOf(node));
    return text;
}

void TreemapView::selectAt(const QPoint &pos)
{
    const DirTreeNode node = nodeAt(pos);
    if (!node.isValid())
        return;
    // Selected before the signal, so that a slot asking for selected() gets the new node. A click
    // on the node already selected still sends nodeClicked().
    setSelected(node);
    Q_EMIT nodeClicked(node);
}

void TreemapView::updateDescription()
{
    const QString description = m_scene.describe(m_selected);
    // An unchanged text is not set again, so that a screen reader is not told of it for nothing.
    if (description == accessibleDescription())
        return;
    setAccessibleDescription(description); // which tells a screen reader it changed
}

bool TreemapView::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QString text = toolTipAt(help->pos());
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), text, this);
        }
        return true;
    }
    return QWidget::event(event);
}

void TreemapView::paintEvent(QPaintEvent *)
{
    ensurePicture();
    QPainter painter(this);
    painter.drawImage(mapRect().topLeft(), m_picture);
    const QRectF selected = selectedTileRect();
    if (!selected.isEmpty()) {
        const QRect r = selected.toRect();
        const TreemapColors colors = TreemapColors::forPalette(palette());
        // The two outlines take 3 pixels on each side, so 6 is the least that holds them.
        if (r.width() >= 6 && r.height() >= 6) {
            fillOutline(painter, r, 2, colors.selection);
            fillOutline(painter, r.adjusted(2, 2, -2, -2), 1, colors.selectionInner);
        } else {
            // Too small for a frame: a mark around it, the same colour.
            fillOutline(painter, r.adjusted(-2, -2, 2, 2), 2, colors.selection);
        }
    }
    if (hasFocus()) {
        // Dashed, so that it is not taken for the selection of the whole map.
        QPen pen(palette().color(QPalette::Highlight), 2, Qt::DashLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // Half of a pen 2 wide falls outside the line it draws; moving the line in by 1 keeps all
        // of it inside the map.
        painter.drawRect(QRectF(mapRect()).adjusted(1, 1, -1, -1));
    }
}

// The legend's height follows from the width, as its names wrap. changeEvent() calls this with
// null, so nothing here may read from the event.
void TreemapView::resizeEvent(QResizeEvent *event)
{
    const int legendHeight = m_legend->heightForWidth(width());
    m_legend->setGeometry(0, height() - legendHeight, width(), legendHeight);
    invalidate();
    QWidget::resizeEvent(event);
}

void TreemapView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange
        || event->type() == QEvent::StyleChange) {
        // A new font changes the legend's height and the map's header strips, so the geometry is
        // redone along with the picture.
        resizeEvent(nullptr);
    }
    QWidget::changeEvent(event);
}

void TreemapView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        selectAt(event->position().toPoint());
    QWidget::mousePressEvent(event);
}

void TreemapView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The base class is not called, as it would treat the double click as another press and select
    // again.
    if (event->button() != Qt::LeftButton)
        return;
    const DirTreeNode node = nodeAt(event->position().toPoint());
    // A directory's own area stands for the directory, so a double click there opens it too.
    if (node.isValid() && !node.isFile)
        setRoot(std::int32_t(node.index));
}

void TreemapView::keyPressEvent(QKeyEvent *event)
{
    const DirTree *tree = m_scene.tree();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_selected.isValid() && !m_selected.isFile)
            setRoot(std::int32_t(m_selected.index));
        return;
    case Qt::Key_Backspace:
        // The root is 0 even when there is no tree or an empty one, so both are ruled out before
        // its row is read.
        if (tree && tree->dirCount() > 0 && tree->dir(m_scene.root()).parent >= 0)
            setRoot(tree->dir(m_scene.root()).parent);
        return;
    case Qt::Key_Delete:
        Q_EMIT deleteRequested();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TreemapView::contextMenuEvent(QContextMenuEvent *event)
{
    if (event->reason() == QContextMenuEvent::Mouse) {
        // The owner's menu is to act on what is under the pointer, so that is selected first.
        // Where there is no tile the selection stays, and the menu is still asked for.
        selectAt(event->pos());
        Q_EMIT contextMenuRequested(event->globalPos());
        return;
    }
    // From the keyboard there is no pointer to go by: the menu goes to the middle of the selected
    // tile, or of the map when no tile shows the selection.
    const QRectF selected = selectedTileRect();
    const QPoint at = selected.isEmpty() ? mapRect().center() : selected.center().toPoint();
    Q_EMIT contextMenuRequested(mapToGlobal(at));
}

} // namespace zv
