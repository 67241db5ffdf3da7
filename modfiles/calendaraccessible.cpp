#include "modfiles/calendaraccessible.h"

#include "common/accessible.h"

#include <QAccessibleWidget>
#include <QCalendarWidget>
#include <QHeaderView>
#include <QPointer>
#include <QTableView>

namespace zv
{

namespace
{

QCalendarWidget *calendarOf(const QTableView *view)
{
    return view ? qobject_cast<QCalendarWidget *>(view->parentWidget()) : nullptr;
}

// The row of the grid with the first week: below the names of the days when the grid
// shows them.
int firstWeekRow(const QCalendarWidget *calendar)
{
    return calendar && calendar->horizontalHeaderFormat() != QCalendarWidget::NoHorizontalHeader ? 1 : 0;
}

// The column of the first day of the week: right of the week numbers when the grid shows
// them.
int firstDayColumn(const QCalendarWidget *calendar)
{
    return calendar && calendar->verticalHeaderFormat() != QCalendarWidget::NoVerticalHeader ? 1 : 0;
}

QString dayName(const QTableView *view, int column)
{
    const QCalendarWidget *calendar = calendarOf(view);
    if (!calendar)
        return {};
    const int day = (int(calendar->firstDayOfWeek()) - 1 + column - firstDayColumn(calendar) + 7) % 7 + 1;
    return view->locale().dayName(day, QLocale::LongFormat);
}

// The date of a day of the grid, from the number it shows and the month on the page: the
// first week may begin in the month before and the last two may end in the month after.
QDate dateOfDay(const QCalendarWidget *calendar, const QModelIndex &day)
{
    const int number = day.data(Qt::DisplayRole).toInt();
    if (number <= 0)
        return {};
    const int week = day.row() - firstWeekRow(calendar);
    QDate month(calendar->yearShown(), calendar->monthShown(), 1);
    if (week == 0 && number > 7)
        month = month.addMonths(-1);
    else if (week >= 4 && number < 15)
        month = month.addMonths(1);
    return QDate(month.year(), month.month(), number);
}

// A child of the grid: a cell of the view's model, or (at row or column -1) a section of
// the view's own headers, which a calendar keeps hidden, or their corner.
class GridPart : public QAccessibleInterface, public QAccessibleTableCellInterface
{
public:
    GridPart(QTableView *view, int row, int column)
        : m_view(view)
        , m_row(row)
        , m_column(column)
    {
    }

    int gridRow() const { return m_row; }
    int gridColumn() const { return m_column; }

    bool isValid() const override
    {
        return m_view && m_view->model() && m_row < m_view->model()->rowCount()
            && m_column < m_view->model()->columnCount();
    }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
    }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    void setText(QAccessible::Text, const QString &) override { }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return {};
        if (m_row < 0 || m_column < 0) {
            if (m_row < 0 && m_column < 0)
                return {};
            const bool across = m_row < 0;
            return m_view->model()
                ->headerData(across ? m_column : m_row, across ? Qt::Horizontal : Qt::Vertical)
                .toString();
        }
        const QCalendarWidget *calendar = calendarOf(m_view);
        const QModelIndex cell = index();
        if (calendar && m_row < firstWeekRow(calendar))
            return dayName(m_view, m_column);
        if (calendar && m_column >= firstDayColumn(calendar)) {
            const QDate date = dateOfDay(calendar, cell);
            if (date.isValid())
                return m_view->locale().toString(date, QLocale::LongFormat);
        }
        return cell.data(Qt::DisplayRole).toString();
    }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        if (m_row >= 0 && m_column >= 0) {
            return onScreen(m_view, m_view->visualRect(index()));
        }
        const QHeaderView *header = m_row < 0 ? m_view->horizontalHeader() : m_view->verticalHeader();
        if (!header->isVisible() || (m_row < 0 && m_column < 0))
            return {};
        const int section = m_row < 0 ? m_column : m_row;
        const int at = header->sectionViewportPosition(section);
        const QPoint origin = header->mapToGlobal(m_row < 0 ? QPoint(at, 0) : QPoint(0, at));
        return m_row < 0 ? QRect(origin, QSize(header->sectionSize(section), header->height()))
                         : QRect(origin, QSize(header->width(), header->sectionSize(section)));
    }
    QAccessible::Role role() const override
    {
        const QCalendarWidget *calendar = calendarOf(m_view);
        if (m_row < 0 && m_column < 0)
            return QAccessible::Pane;
        if (m_row < 0 || (m_row >= 0 && m_column >= 0 && m_row < firstWeekRow(calendar)))
            return QAccessible::ColumnHeader;
        if (m_column < firstDayColumn(calendar))
            return QAccessible::RowHeader;
        return QAccessible::Cell;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        if (m_row < 0 || m_column < 0) {
            const QHeaderView *header = m_row < 0 ? m_view->horizontalHeader() : m_view->verticalHeader();
            state.invisible = !header->isVisible() || (m_row < 0 && m_column < 0);
            return state;
        }
        return itemState(m_view, index());
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        const bool cell = m_row >= 0 && m_column >= 0;
        return cell && type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface *>(this)
                                                               : nullptr;
    }

    bool isSelected() const override { return state().selected; }
    QList<QAccessibleInterface *> columnHeaderCells() const override
    {
        // A day stands under the name of its day of the week.
        QAccessibleInterface *grid = parent();
        const QCalendarWidget *calendar = calendarOf(m_view);
        if (!grid || !grid->tableInterface() || m_row < firstWeekRow(calendar) || firstWeekRow(calendar) == 0)
            return {};
        QAccessibleInterface *name = grid->tableInterface()->cellAt(0, m_column);
        return name ? QList<QAccessibleInterface *> {name} : QList<QAccessibleInterface *> {};
    }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

private:
    QModelIndex index() const { return m_view->model()->index(m_row, m_column, m_view->rootIndex()); }

    QPointer<QTableView> m_view;
    int m_row;
    int m_column;
};

// The grid: a table of the view's model. Its children come row by row, the view's own
// header first and each row led by the view's own row header, as a table view counts
// them in its focus reports.
class CalendarGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit CalendarGridAccessible(QTableView *view)
        : QAccessibleWidget(view, QAccessible::Table)
    {
    }

    int childCount() const override { return (rowCount() + 1) * (columnCount() + 1); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        const int across = columnCount() + 1;
        return m_parts.at(
            index, [this, index, across] { return new GridPart(view(), index / across - 1, index % across - 1); });
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto *part = dynamic_cast<const GridPart *>(child);
        return part && part->parent() == this ? childIndex(part->gridRow(), part->gridColumn()) : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QModelIndex cell = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return cell.isValid() ? cellAt(cell.row(), cell.column()) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        const QModelIndex current = view()->currentIndex();
        return current.isValid() ? cellAt(current.row(), current.column()) : QAccessibleWidget::focusChild();
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override
    {
        if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
            return nullptr;
        return child(childIndex(row, column));
    }
    int selectedCellCount() const override { return int(view()->selectionModel()->selectedIndexes().size()); }
    QList<QAccessibleInterface *> selectedCells() const override
    {
        QList<QAccessibleInterface *> cells;
        for (const QModelIndex &cell : view()->selectionModel()->selectedIndexes())
            cells << cellAt(cell.row(), cell.column());
        return cells;
    }
    QString columnDescription(int column) const override
    {
        return calendarOf(view()) ? dayName(view(), column)
                                  : view()->model()->headerData(column, Qt::Horizontal).toString();
    }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return view()->model() ? view()->model()->columnCount() : 0; }
    int rowCount() const override { return view()->model() ? view()->model()->rowCount() : 0; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    // One day is chosen at a time, by the grid's own keys and clicks.
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *event) override
    {
        // A child stands for a place of the grid, and its text follows the page; only a
        // grid of another shape has its children elsewhere.
        if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged)
            m_parts.dropFrom(std::numeric_limits<int>::min());
    }

private:
    QTableView *view() const { return static_cast<QTableView *>(widget()); }
    int childIndex(int row, int column) const { return (row + 1) * (columnCount() + 1) + column + 1; }

    mutable AccessibleParts m_parts;
};

QAccessibleInterface *calendarInterface(const QString &className, QObject *object)
{
    // The grid is a table view of Qt's own inside the calendar widget.
    if (className != QLatin1StringView("QCalendarView"))
        return nullptr;
    auto *view = qobject_cast<QTableView *>(object);
    return view && calendarOf(view) ? new CalendarGridAccessible(view) : nullptr;
}

} // namespace

void installCalendarAccessible()
{
    // A factory installed already stays where it is.
    QAccessible::installFactory(&calendarInterface);
}

} // namespace zv
