/*
 * Drives a tree view over a DirTreeModel: which rows are open, which one is current, how wide the
 * columns are and which order is asked for. The rows and their sorting live in the model, so
 * setTreeModel comes first; until then the methods that read m_model do nothing or give an empty
 * row. Header clicks step through a cycle kept in m_clickedColumn and m_reversed, which resetSort
 * ends. A change of the current row and the Enter key go out as signals.
 */
#include "dirhog/dirtreeview.h"

#include "common/linelist.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <algorithm>

namespace zv
{

DirTreeView::DirTreeView(QWidget *parent)
    : QTreeView(parent)
{
    setObjectName(QStringLiteral("dirTreeView"));
    setAccessibleName(tr("Directory tree"));
    // Every row is one line high: the view then lays out a million rows without
    // measuring them.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setExpandsOnDoubleClick(true);
    // Without clickable sections the header never emits sectionClicked, and sortByHeader would not
    // run.
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    header()->setStretchLastSection(false);
    connect(header(), &QHeaderView::sectionClicked, this, &DirTreeView::sortByHeader);
    // Opening a row only ever widens the names' column: in a viewport 900 wide it grows up to 450,
    // and a wider column set by hand stays.
    connect(this, &QTreeView::expanded, this, [this] {
        const int wanted = std::min(sizeHintForColumn(DirTreeModel::NameColumn), viewport()->width() / 2);
        if (wanted > columnWidth(DirTreeModel::NameColumn))
            setColumnWidth(DirTreeModel::NameColumn, wanted);
    });
}

void DirTreeView::fitColumns()
{
    for (int column = 1; column < DirTreeModel::ColumnCount; ++column)
        resizeColumnToContents(column);
    // std::clamp needs an upper bound no lower than its lower one, which the max keeps. At 900
    // wide, a hint of 200 gives 300 and one of 600 gives 450.
    const int names = std::clamp(sizeHintForColumn(DirTreeModel::NameColumn), viewport()->width() / 3,
        std::max(viewport()->width() / 2, viewport()->width() / 3));
    setColumnWidth(DirTreeModel::NameColumn, names);
}

void DirTreeView::setTreeModel(DirTreeModel *model)
{
    m_model = model;
    setModel(model);
    header()->setSectionResizeMode(DirTreeModel::NameColumn, QHeaderView::Interactive);
    // Connected after setModel, because that call gives the view a new selection model.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex &current) { Q_EMIT currentRowChanged(m_model->rowOf(current)); });
}

DirTreeRow DirTreeView::currentRow() const
{
    return m_model ? m_model->rowOf(currentIndex()) : DirTreeRow {};
}

void DirTreeView::showRow(const DirTreeRow &row)
{
    if (!m_model)
        return;
    const QModelIndex index = m_model->indexOf(row);
    if (!index.isValid())
        return;
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        expand(up);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

void DirTreeView::addShownLines(LineList &lines) const
{
    if (!m_model)
        return;
    // Down the rows as laid out: open rows bring their children.
    for (QModelIndex index = m_model->index(0, 0); index.isValid(); index = indexBelow(index))
        lines.addText(m_model->lineText(index));
}

void DirTreeView::resetSort()
{
    // With no clicked column left, the next click on any header, the size column's too, counts as
    // a first click.
    m_clickedColumn = -1;
    m_reversed = false;
    header()->setSortIndicatorShown(false);
    if (m_model)
        m_model->sort(DirTreeModel::SizeColumn, Qt::DescendingOrder);
}

void DirTreeView::sortByHeader(int column)
{
    if (!m_model)
        return;
    // For the size column, click one sorts descending, click two ascending, and click three ends
    // here. A click on another column starts over with that column's natural order.
    if (column == m_clickedColumn && m_reversed) {
        resetSort();
        return;
    }
    m_reversed = column == m_clickedColumn;
    m_clickedColumn = column;
    // Names go A-Z, everything else largest first; the second click turns it round.
    const bool namesFirst = column == DirTreeModel::NameColumn;
    const Qt::SortOrder natural = namesFirst ? Qt::AscendingOrder : Qt::DescendingOrder;
    const Qt::SortOrder order
        = m_reversed ? (natural == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder) : natural;
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(column, order);
    const QModelIndex current = currentIndex();
    m_model->sort(column, order);
    if (current.isValid())
        scrollTo(currentIndex());
}

void DirTreeView::keyPressEvent(QKeyEvent *event)
{
    // Enter stops here and does not reach QTreeView; without a current row it goes on to the base
    // class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        Q_EMIT rowEntered(currentRow());
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

} // namespace zv
