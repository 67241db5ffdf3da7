/*
 * Presents a list box to assistive tools as a table: the list hands out rows, a row hands out its
 * fields, and header sections name the columns. The parts store just a guarded pointer to the box
 * and their row or column number, and look up text, state and place in the box at each call, so
 * they follow changed data by themselves. What they cannot follow is a shift of line numbers, so
 * modelChange() must drop the rows affected. Parts find their way back up by asking Qt for the
 * box's interface.
 */
#include "common/tablistaccessible.h"

#include "common/tablistbox.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>

namespace zv
{

namespace
{

// The header of the list, or null: the columns are its sections.
QHeaderView *headerOf(const TabListBox *box)
{
    // A header with no sections counts as none, so a caller that gets a header has at least one
    // column.
    return box && box->header() && box->header()->count() > 0 ? box->header() : nullptr;
}

// Gives an invalid index when the box is gone or the row is outside the list, which is how a part
// that has outlived its line notices. Lines live in column 0 of the model, whatever the header
// shows.
QModelIndex indexOfRow(const TabListBox *box, int row)
{
    return box && row >= 0 && row < box->model()->rowCount() ? box->model()->index(row, 0) : QModelIndex();
}

// The fields of a line as the columns show them: one a column, the last column holding
// the rest of the line, the blanks around each left out.
QStringList columnFields(const QString &line, int columns)
{
    // For three columns, "1", "2", " 3", "" and "4" between tabs become "1", "2" and "3 4": the
    // surplus is trimmed, its empty fields are dropped, and the rest is joined with blanks.
    QStringList fields = line.split(u'\t');
    if (columns > 0 && fields.size() > columns) {
        const QStringList rest = fields.mid(columns - 1);
        fields.resize(columns - 1);
        QStringList trimmed;
        for (const QString &field : rest)
            trimmed << field.trimmed();
        trimmed.removeAll(QString());
        fields << trimmed.join(u' ');
    }
    for (QString &field : fields)
        field = field.trimmed();
    // A short line is padded, so a caller can index any column below `columns`.
    while (fields.size() < columns)
        fields << QString();
    return fields;
}

// What the parts share: the list they belong to, which may go before they do.
class ListPart : public QAccessibleInterface
{
public:
    explicit ListPart(TabListBox *box)
        : m_box(box)
    {
    }

    // No QObject stands behind a part; it is known by its interface alone.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_box ? m_box->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    void setText(QAccessible::Text, const QString &) override { }

protected:
    // Null when the box is gone or its interface is of another class, so callers test the result
    // before they use it.
    TabListAccessible *list() const
    {
        return m_box ? dynamic_cast<TabListAccessible *>(QAccessible::queryAccessibleInterface(m_box.data())) : nullptr;
    }

    // Becomes null by itself when the box is destroyed, while a client may still hold the part.
    QPointer<TabListBox> m_box;
};

// A cell of a row: selected, focused and seen with its row.
class RowPart : public ListPart, public QAccessibleTableCellInterface
{
public:
    RowPart(TabListBox *box, int row)
        : ListPart(box)
        , m_row(row)
    {
    }

    // Fields inherit this too: the state is worked out for the row's index, so all cells of a row
    // report the same selection and focus.
    QAccessible::State state() const override { return itemState(m_box, indexOfRow(m_box, m_row)); }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: with two base classes the cell interface lies at another address than
        // the object, and the caller gets a bare void pointer.
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface *>(this) : nullptr;
    }

    bool isSelected() const override { return state().selected; }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int rowIndex() const override { return m_row; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return list(); }

protected:
    // The place in the list when the part was made. It is not renumbered when lines are inserted
    // or removed above it.
    int m_row;
};

// A field of a row: the cell of the row and a column.
class FieldCell : public RowPart
{
public:
    FieldCell(TabListBox *box, int row, int column)
        : RowPart(box, row)
        , m_column(column)
    {
    }

    bool isValid() const override
    {
        const QHeaderView *header = headerOf(m_box);
        // The column is tested as well as the row, because the header may have lost sections since
        // the cell was made.
        return indexOfRow(m_box, m_row).isValid() && header && m_column < header->count();
    }
    QAccessibleInterface *parent() const override { return list() ? list()->row(m_row) : nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return {};
        // The group column says the group's number and copies; the others hold the fields.
        const QModelIndex index = indexOfRow(m_box, m_row);
        if (m_column == m_box->groupSection())
            return index.data(LineListModel::GroupLabelRole).toString();
        // The group's section takes no field of the line. With four sections, one of them the
        // group's, the line is folded into three fields, and the third takes the rest of the line.
        const int fields = headerOf(m_box)->count() - (m_box->groupSection() >= 0 ? 1 : 0);
        return columnFields(index.data(Qt::DisplayRole).toString(), fields).value(m_column);
    }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // Where the list draws the field; a column the line has no field for keeps its
        // section of the row.
        const std::vector<TabListBox::FieldPlace> places = m_box->fieldPlaces(m_row);
        // Places may be fewer than the sections when the line has few fields, hence the test
        // before indexing.
        if (std::size_t(m_column) < places.size())
            return onScreen(m_box, places[std::size_t(m_column)].rect);
        const QHeaderView *header = headerOf(m_box);
        const QRect row = m_box->visualRect(indexOfRow(m_box, m_row));
        // The section's position is counted from the start of the header, so it is added to the
        // row's left edge, which is in viewport coordinates.
        return onScreen(m_box,
            QRect(row.left() + header->sectionPosition(m_column), row.top(), header->sectionSize(m_column),
                row.height()));
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }

    QList<QAccessibleInterface *> columnHeaderCells() const override
    {
        // Without a header section the answer is an empty list, not a list holding a null pointer.
        QAccessibleInterface *header = list() ? list()->columnHeader(m_column) : nullptr;
        return header ? QList<QAccessibleInterface *> {header} : QList<QAccessibleInterface *> {};
    }
    int columnIndex() const override { return m_column; }
    int columnExtent() const override { return 1; }

private:
    int m_column;
};

// A row: its line, read with the column names, as a cell across every column; its
// children are its fields.
class RowItem : public RowPart
{
public:
    using RowPart::RowPart;

    bool isValid() const override { return indexOfRow(m_box, m_row).isValid(); }
    QAccessibleInterface *parent() const override { return list(); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        return m_fields.at(index, [this, index] { return new FieldCell(m_box, m_row, index); });
    }
    int childCount() const override
    {
        const QHeaderView *header = headerOf(m_box);
        // Zero without a header: the row then has no fields and stands as the single cell of its
        // line.
        return isValid() && header ? header->count() : 0;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // The cast away from const is needed because tableCellInterface() is not a const method;
        // nothing is changed through it.
        const QAccessibleTableCellInterface *cell
            = child ? const_cast<QAccessibleInterface *>(child)->tableCellInterface() : nullptr;
        // Comparing parents by address works as long as the list's row() returns this same object
        // for the row. A cell of another row gives -1, and so does a row, whose parent is the
        // list.
        return cell && child->parent() == this && cell->columnIndex() < childCount() ? cell->columnIndex() : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // Tests the fields in column order against their screen rectangles; a point in the row but
        // in no field gives null, not the row.
        for (int column = 0; column < childCount(); ++column) {
            if (child(column)->rect().contains(x, y))
                return child(column);
        }
        return nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return {};
        const QModelIndex index = indexOfRow(m_box, m_row);
        // The spoken text comes from the model; a line without one is read as it is displayed.
        const QString spoken = index.data(Qt::AccessibleTextRole).toString();
        return spoken.isEmpty() ? index.data(Qt::DisplayRole).toString() : spoken;
    }
    QRect rect() const override
    {
        return isValid() ? onScreen(m_box, m_box->visualRect(indexOfRow(m_box, m_row))) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QList<QAccessibleInterface *> columnHeaderCells() const override
    {
        QList<QAccessibleInterface *> headers;
        if (TabListAccessible *table = list()) {
            // The row spans all the columns, so it names all their headers, where a field names
            // one.
            for (int column = 0; column < childCount(); ++column)
                headers << table->columnHeader(column);
        }
        return headers;
    }
    int columnIndex() const override { return 0; }
    int columnExtent() const override { return list() ? list()->columnCount() : 1; }

private:
    // Mutable because child() is const yet has cells made and kept here.
    mutable AccessibleParts m_fields;
};

// A section of the header: the caption of its column, with the column's hint.
class ColumnHeader : public ListPart
{
public:
    ColumnHeader(TabListBox *box, int column)
        : ListPart(box)
        , m_column(column)
    {
    }

    bool isValid() const override
    {
        const QHeaderView *header = headerOf(m_box);
        return header && m_column < header->count();
    }
    QAccessibleInterface *parent() const override { return list(); }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        // Captions come from the header's own model, not from the model of the list's lines.
        const QAbstractItemModel *captions = headerOf(m_box)->model();
        switch (t) {
        case QAccessible::Name:
            return captions->headerData(m_column, Qt::Horizontal, Qt::DisplayRole).toString();
        case QAccessible::Description:
            return captions->headerData(m_column, Qt::Horizontal, Qt::ToolTipRole).toString();
        default:
            return {};
        }
    }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QHeaderView *header = headerOf(m_box);
        // The viewport position takes the header's scrolling into account, so the rectangle
        // matches the section as it is seen.
        const QPoint origin = header->mapToGlobal(QPoint(header->sectionViewportPosition(m_column), 0));
        return QRect(origin, QSize(header->sectionSize(m_column), header->height()));
    }
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (const QHeaderView *header = headerOf(m_box))
            state.invisible = !header->isVisible();
        return state;
    }

private:
    int m_column;
};

} // namespace

TabListAccessible::TabListAccessible(TabListBox *box)
    : QAccessibleWidget(box, QAccessible::List)
{
}

TabListBox *TabListAccessible::box() const
{
    // The constructor takes nothing but a TabListBox, which makes the unchecked cast valid. Most
    // methods below use the result without a null test, so they need the widget to be alive.
    return static_cast<TabListBox *>(widget());
}

QAccessible::State TabListAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    // Extended selection sets both flags, plain multiple selection just this one.
    state.multiSelectable = box()->selectionMode() == QAbstractItemView::MultiSelection
        || box()->selectionMode() == QAbstractItemView::ExtendedSelection;
    state.extSelectable = box()->selectionMode() == QAbstractItemView::ExtendedSelection;
    return state;
}

int TabListAccessible::rowCount() const
{
    return box()->model()->rowCount();
}

int TabListAccessible::columnCount() const
{
    const QHeaderView *header = headerOf(box());
    return header ? header->count() : 1;
}

QAccessibleInterface *TabListAccessible::row(int index) const
{
    // Callers lean on this test: an invalid model index has row -1, so a point off the lines or a
    // list without a current line ends here as null.
    if (index < 0 || index >= rowCount())
        return nullptr;
    return m_rows.at(index, [this, index] { return new RowItem(box(), index); });
}

QAccessibleInterface *TabListAccessible::columnHeader(int column) const
{
    // columnCount() is 1 even without a header, so the header has to be tested separately.
    if (column < 0 || column >= columnCount() || !headerOf(box()))
        return nullptr;
    return m_headers.at(column, [this, column] { return new ColumnHeader(box(), column); });
}

int TabListAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    // A field has the role Cell and is turned away here. What passes is a row of this list, so the
    // cell interface used below is there.
    if (!child || child->role() != QAccessible::ListItem || child->parent() != this)
        return -1;
    return const_cast<QAccessibleInterface *>(child)->tableCellInterface()->rowIndex();
}

QAccessibleInterface *TabListAccessible::childAt(int x, int y) const
{
    // indexAt() expects viewport coordinates, while the point arrives in screen coordinates.
    return row(box()->indexAt(box()->viewport()->mapFromGlobal(QPoint(x, y))).row());
}

QAccessibleInterface *TabListAccessible::focusChild() const
{
    if (QAccessibleInterface *current = row(box()->currentIndex().row()))
        return current;
    return QAccessibleWidget::focusChild();
}

void *TabListAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface *TabListAccessible::cellAt(int rowNumber, int column) const
{
    QAccessibleInterface *line = row(rowNumber);
    // Columns are checked here also for a list without a header, which accepts column 0 alone.
    if (!line || column < 0 || column >= columnCount())
        return nullptr;
    // Without a header the row is the only cell of its line.
    return headerOf(box()) ? line->child(column) : line;
}

QList<QAccessibleInterface *> TabListAccessible::selectedCells() const
{
    QList<QAccessibleInterface *> cells;
    // Each selected line adds one entry, the row itself and not its fields, which keeps the list
    // in step with selectedCellCount().
    for (const std::size_t selected : box()->selectedRows())
        cells << row(int(selected));
    return cells;
}

QString TabListAccessible::columnDescription(int column) const
{
    QAccessibleInterface *header = columnHeader(column);
    return header ? header->text(QAccessible::Name) : QString();
}

int TabListAccessible::selectedRowCount() const
{
    return box()->selCount();
}

QList<int> TabListAccessible::selectedRows() const
{
    QList<int> rows;
    for (const std::size_t selected : box()->selectedRows())
        rows << int(selected);
    return rows;
}

bool TabListAccessible::isRowSelected(int rowNumber) const
{
    // The sign is tested before the conversion, which would turn -1 into a huge row number.
    return rowNumber >= 0 && box()->isSelected(std::size_t(rowNumber));
}

bool TabListAccessible::selectRow(int rowNumber)
{
    const QModelIndex index = indexOfRow(box(), rowNumber);
    if (!index.isValid() || box()->selectionMode() == QAbstractItemView::NoSelection)
        return false;
    // A single-selection list swaps its line; a list of many adds to its selection.
    const bool single = box()->selectionMode() == QAbstractItemView::SingleSelection;
    box()->selectionModel()->select(index, single ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select);
    return true;
}

bool TabListAccessible::unselectRow(int rowNumber)
{
    const QModelIndex index = indexOfRow(box(), rowNumber);
    if (!index.isValid())
        return false;
    // Deselecting a line that is not selected changes nothing and still returns true; false means
    // there is no such row.
    box()->selectionModel()->select(index, QItemSelectionModel::Deselect);
    return true;
}

void TabListAccessible::modelChange(QAccessibleTableModelChangeEvent *event)
{
    // A row's interface stands for its place in the list: the rows from the first one
    // that changed on stand for other lines now.
    switch (event->modelChangeType()) {
    case QAccessibleTableModelChangeEvent::ModelReset:
        // The smallest int lies below any row number, so every row is dropped.
        m_rows.dropFrom(std::numeric_limits<int>::min());
        break;
    case QAccessibleTableModelChangeEvent::RowsInserted:
    case QAccessibleTableModelChangeEvent::RowsRemoved:
        m_rows.dropFrom(event->firstRow());
        break;
    // Other changes move no lines, and the rows that are kept read their new text at the next
    // call.
    default:
        break;
    }
}

} // namespace zv
