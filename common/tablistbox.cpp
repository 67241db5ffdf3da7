#include "common/tablistbox.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <limits>

namespace zv
{

namespace
{

// A list that was given no stops has one every 32 dialog units.
constexpr std::int16_t defaultStop = 32;
constexpr int textMargin = 2; // pixels left of the first field

// The stops of a list: the listed ones, and beyond the last the same gap again and
// again. A single value lists none and repeats from zero. Stops are kept in dialog
// units and converted one by one, so repeated stops gather no rounding error.
class TabStops
{
public:
    TabStops(const std::vector<std::int16_t> &stops, int averageCharWidth)
        : m_average(std::max(1, averageCharWidth))
    {
        if (stops.size() <= 1) {
            const int value = stops.empty() ? defaultStop : stops.front();
            m_gap = value > 0 ? value : defaultStop;
            return;
        }
        m_listed.assign(stops.begin(), stops.end());
        std::sort(m_listed.begin(), m_listed.end());
        const int last = m_listed.back() - m_listed[m_listed.size() - 2];
        m_gap = last > 0 ? last : defaultStop;
    }

    // A dialog unit is a quarter of the average character width.
    int pixels(std::int64_t units) const { return int(units * m_average / 4); }

    // The first stop strictly right of pixel x.
    int after(int x) const
    {
        for (int stop : m_listed)
            if (pixels(stop) > x)
                return pixels(stop);
        const std::int64_t base = m_listed.empty() ? 0 : m_listed.back();
        const std::int64_t least = (4 * (std::int64_t(x) + 1) + m_average - 1) / m_average; // units past x
        const std::int64_t repeats = std::max<std::int64_t>(1, (least - base + m_gap - 1) / m_gap);
        return pixels(base + repeats * m_gap);
    }

    int farthest() const { return pixels(m_listed.empty() ? m_gap : m_listed.back()); }

private:
    std::vector<int> m_listed; // dialog units, ascending
    int m_gap; // dialog units
    int m_average;
};

// Calls place(field, x) for each tab-separated field of text: the first at 0, each next
// one at the first stop past the end of the one before. Returns where the last one ends.
template <typename Place>
int layoutFields(const QFontMetrics &metrics, const TabStops &stops, QStringView text, Place place)
{
    int x = 0;
    qsizetype from = 0;
    while (true) {
        const qsizetype tab = text.indexOf(u'\t', from);
        const QString field = text.mid(from, tab < 0 ? text.size() - from : tab - from).toString();
        place(field, x);
        const int end = x + metrics.horizontalAdvance(field);
        if (tab < 0)
            return end;
        x = stops.after(end);
        from = tab + 1;
    }
}

} // namespace

class TabListBox::Delegate : public QStyledItemDelegate
{
public:
    explicit Delegate(TabListBox *box)
        : QStyledItemDelegate(box)
        , m_box(box)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear(); // the style draws background, selection and focus; the fields follow
        const QWidget *widget = opt.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        QPalette::ColorGroup group = QPalette::Normal;
        if (!(opt.state & QStyle::State_Enabled))
            group = QPalette::Disabled;
        else if (!(opt.state & QStyle::State_Active))
            group = QPalette::Inactive;
        const bool selected = opt.state & QStyle::State_Selected;

        painter->save();
        painter->setFont(opt.font);
        painter->setPen(opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        const QFontMetrics &metrics = opt.fontMetrics;
        const int left = opt.rect.left() + textMargin;
        const int baseline = opt.rect.top() + (opt.rect.height() - metrics.height()) / 2 + metrics.ascent();
        const TabStops stops(m_box->tabStops(), metrics.averageCharWidth());
        const int end = layoutFields(metrics, stops, text, [&](const QString &field, int x) {
            if (!field.isEmpty())
                painter->drawText(QPoint(left + x, baseline), field);
        });
        painter->restore();

        // The rows' width is estimated from the longest line's length; a shown line that
        // turns out wider widens all rows, so the scroll bar reaches its end.
        const int width = end + 2 * textMargin;
        if (width > m_box->m_paintedWidth) {
            m_box->m_paintedWidth = width;
            if (width > opt.rect.width())
                QMetaObject::invokeMethod(
                    m_box, [box = m_box] { box->scheduleDelayedItemsLayout(); }, Qt::QueuedConnection);
        }
    }

    // Every row has this size, so the view asks once per layout.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        const QFontMetrics &metrics = option.fontMetrics;
        const int average = metrics.averageCharWidth();
        const TabStops stops(m_box->tabStops(), average);
        constexpr std::size_t widest = 1'000'000; // pixels; keeps the product in range
        const std::size_t text = std::min(m_box->lines().longestText(), widest) * std::size_t(average);
        const int estimate = int(std::min(text + std::size_t(stops.farthest()), widest)) + 2 * textMargin;
        return QSize(std::max(estimate, m_box->m_paintedWidth), metrics.height() + 2);
    }

private:
    TabListBox *m_box;
};

LineListModel::LineListModel(LineList::Order order, QObject *parent)
    : QAbstractListModel(parent)
    , m_lines(order)
{
}

int LineListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_shown;
}

QVariant LineListModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_shown)
        return {};
    const std::size_t row = std::size_t(index.row());
    if (row >= m_lines.count()) // removed behind the model's back, not yet announced
        return {};
    return m_lines.text(row);
}

void LineListModel::changed()
{
    if (m_flushQueued)
        return;
    m_flushQueued = true;
    // Laying out a million rows (and merging new lines into a sorted list) takes tens
    // of milliseconds; spacing the announcements by the list's length keeps that a
    // small share of a walk's time, while a short list shows its lines at once.
    const qint64 interval = std::min(m_shown / 500, 2000);
    const qint64 since = m_sinceShown.isValid() ? m_sinceShown.elapsed() : interval;
    if (since >= interval)
        QMetaObject::invokeMethod(
            this, [this] { flush(); }, Qt::QueuedConnection);
    else
        QTimer::singleShot(int(interval - since), this, [this] { flush(); });
}

void LineListModel::flush()
{
    m_flushQueued = false;
    const int count = int(std::min<std::size_t>(m_lines.count(), std::numeric_limits<int>::max()));
    const bool removed = m_lines.removalCount() != m_removalsShown;
    if (!removed && count == m_shown)
        return;
    m_sinceShown.start();
    if (!removed && m_lines.order() == LineList::Order::Insertion && count > m_shown) {
        // Only new lines at the end: the rows already shown and their selection stay.
        beginInsertRows(QModelIndex(), m_shown, count - 1);
        m_shown = count;
        endInsertRows();
        return;
    }
    beginResetModel();
    m_shown = count;
    m_removalsShown = m_lines.removalCount();
    endResetModel();
}

void LineListModel::removeLine(std::size_t index)
{
    flush();
    if (index >= std::size_t(m_shown))
        return;
    beginRemoveRows(QModelIndex(), int(index), int(index));
    m_lines.remove(index);
    m_shown = int(std::min<std::size_t>(m_lines.count(), std::numeric_limits<int>::max()));
    m_removalsShown = m_lines.removalCount();
    endRemoveRows();
}

void LineListModel::removeLines(const std::vector<std::size_t> &rows)
{
    flush();
    // A few lines go one by one, so the view keeps its place and selection; many at
    // once in one pass.
    constexpr std::size_t oneByOne = 64;
    if (rows.size() <= oneByOne) {
        for (auto row = rows.rbegin(); row != rows.rend(); ++row)
            removeLine(*row);
        return;
    }
    beginResetModel();
    m_lines.removeRows(rows);
    m_shown = int(std::min<std::size_t>(m_lines.count(), std::numeric_limits<int>::max()));
    m_removalsShown = m_lines.removalCount();
    endResetModel();
}

TabListBox::TabListBox(QWidget *parent, LineList::Order order)
    : QListView(parent)
    , m_model(new LineListModel(order, this))
{
    setModel(m_model);
    setItemDelegate(new Delegate(this));
    setUniformItemSizes(true);
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
}

void TabListBox::SetTabStops(const std::vector<std::int16_t> &stops)
{
    m_stops = stops;
    m_paintedWidth = 0;
    scheduleDelayedItemsLayout(); // the rows' width depends on the stops
    viewport()->update();
}

std::vector<int> TabListBox::fieldPositions(const QString &text) const
{
    const QFontMetrics metrics(font());
    std::vector<int> positions;
    layoutFields(metrics, TabStops(m_stops, metrics.averageCharWidth()), text,
        [&positions](const QString &, int x) { positions.push_back(x); });
    return positions;
}

void TabListBox::setMultiSelect(bool multi)
{
    setSelectionMode(multi ? ExtendedSelection : SingleSelection);
}

void TabListBox::addText(const QString &text)
{
    lines().addText(text);
    m_model->changed();
}

void TabListBox::clear()
{
    lines().clear();
    m_paintedWidth = 0;
    m_model->flush();
}

void TabListBox::deleteLine(std::size_t index)
{
    m_model->removeLine(index);
}

void TabListBox::deleteLines(const std::vector<std::size_t> &rows)
{
    m_model->removeLines(rows);
}

bool TabListBox::isSelected(std::size_t index) const
{
    if (index >= std::size_t(m_model->rowCount()))
        return false;
    return selectionModel()->isRowSelected(int(index), QModelIndex());
}

int TabListBox::selCount() const
{
    // Count rows of the selection's ranges, each row once even where ranges overlap.
    std::vector<std::pair<int, int>> ranges;
    for (const QItemSelectionRange &range : selectionModel()->selection())
        ranges.emplace_back(range.top(), range.bottom());
    std::sort(ranges.begin(), ranges.end());
    int count = 0;
    int next = std::numeric_limits<int>::min(); // first row not yet counted
    for (const auto &[top, bottom] : ranges) {
        const int from = std::max(top, next);
        if (bottom >= from) {
            count += bottom - from + 1;
            next = bottom + 1;
        }
    }
    return count;
}

std::vector<std::size_t> TabListBox::selectedRows() const
{
    // From the selection's ranges, not a look-up per line: a list may hold millions.
    std::vector<std::size_t> rows;
    for (const QItemSelectionRange &range : selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(std::size_t(row));
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int TabListBox::itemIndex() const
{
    // A single-selection list names its selected line; the view's focus alone, which
    // it moves to the first line when it gets the focus, selects nothing.
    if (selectionMode() == SingleSelection) {
        const QModelIndexList rows = selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.front().row();
    }
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

} // namespace zv
