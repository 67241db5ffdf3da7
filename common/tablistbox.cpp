#include "common/tablistbox.h"

#include "common/accessible.h"
#include "common/offthread.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <limits>
#include <numeric>

namespace zv
{

namespace
{

constexpr int textMargin = 2; // pixels left and right of a field

// Dialog units in pixels: a dialog unit is a quarter of the average character width.
int dialogUnitPixels(int units, int averageCharWidth)
{
    return int(std::int64_t(units) * std::max(1, averageCharWidth) / 4);
}

// A field as a column shows it: the blanks that pad it out to a tab stop say nothing
// once each field has a column of its own.
QStringView columnText(QStringView field)
{
    qsizetype end = field.size();
    while (end > 0 && field[end - 1] == u' ')
        --end;
    return field.first(end);
}

// A field as its column draws it: cut short with an ellipsis at its right end where
// it is wider than the column.
QString shownField(const QFontMetrics &metrics, QStringView field, int width)
{
    return metrics.elidedText(field.toString(), Qt::ElideRight, width);
}

// The blanks before a size say nothing once it is drawn right-aligned.
QStringView withoutLeadingBlanks(QStringView field)
{
    qsizetype start = 0;
    while (start < field.size() && field[start] == u' ')
        ++start;
    return field.sliced(start);
}

// The shade of every other group of lines: the palette's alternate base, or where that
// barely differs from the base (as in some light palettes), the base with a tenth of the
// text colour in it. Either way the text stays as readable as on the base.
QColor groupShade(const QPalette &palette, QPalette::ColorGroup group)
{
    const QColor base = palette.color(group, QPalette::Base);
    const QColor alternate = palette.color(group, QPalette::AlternateBase);
    constexpr int leastDifference = 12; // of lightness, 0 to 255
    if (std::abs(alternate.lightness() - base.lightness()) >= leastDifference)
        return alternate;
    const QColor text = palette.color(group, QPalette::Text);
    const auto mix = [](int a, int b) { return (a * 9 + b) / 10; };
    return QColor(mix(base.red(), text.red()), mix(base.green(), text.green()), mix(base.blue(), text.blue()));
}

// The fields of a line with their names, for a screen reader: "Size: 302 K, Name: ...".
QString namedFields(const QString &line, const QStringList &names)
{
    const QStringList fields = line.split(u'\t');
    if (fields.size() == 1) // a line of one field, such as the abort line, is no row of the columns
        return line.trimmed();
    QStringList parts;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QString value = fields[i].trimmed();
        if (value.isEmpty())
            continue;
        parts << (i < names.size() ? names[i] + QStringLiteral(": ") + value : value);
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

// The captions of the header's sections; the header needs a model with one column per
// section and no rows.
class TabListBox::ColumnCaptions : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setColumns(const std::vector<ListColumn> &columns)
    {
        beginResetModel();
        m_columns = columns;
        endResetModel();
    }
    int rowCount(const QModelIndex &) const override { return 0; }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : int(m_columns.size()); }
    QVariant data(const QModelIndex &, int) const override { return {}; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || std::size_t(section) >= m_columns.size())
            return {};
        const ListColumn &column = m_columns[std::size_t(section)];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return column.caption;
        case Qt::ToolTipRole:
            return column.hint.isEmpty() ? QVariant() : QVariant(column.hint);
        case Qt::TextAlignmentRole:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
        }
    }

private:
    std::vector<ListColumn> m_columns;
};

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
        if (!m_box->m_header) { // a list without columns, such as a hidden collection
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear(); // the style draws background, selection and focus; the fields follow
        QPalette::ColorGroup group = QPalette::Normal;
        if (!(opt.state & QStyle::State_Enabled))
            group = QPalette::Disabled;
        else if (!(opt.state & QStyle::State_Active))
            group = QPalette::Inactive;
        const bool selected = opt.state & QStyle::State_Selected;
        // Every other group of lines is shaded; a selected line shows the selection.
        if (index.data(LineListModel::GroupShadeRole).toInt() == 1)
            opt.backgroundBrush = groupShade(opt.palette, group);
        const QWidget *widget = opt.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        painter->save();
        painter->setFont(opt.font);
        painter->setPen(opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        const QFontMetrics &metrics = opt.fontMetrics;
        const int baseline = opt.rect.top() + (opt.rect.height() - metrics.height()) / 2 + metrics.ascent();
        m_box->layoutColumns(opt.rect, text, [&](QStringView field, int column, const QRect &rect) {
            const FieldPlace place = m_box->placeField(metrics, field, column, rect);
            if (!place.shown.isEmpty())
                painter->drawText(QPoint(place.textLeft, baseline), place.shown);
        });
        const int groupSection = m_box->groupSection();
        if (groupSection >= 0) {
            const QString label = index.data(LineListModel::GroupLabelRole).toString();
            const int left = opt.rect.left() + m_box->m_header->sectionPosition(groupSection) + textMargin;
            const int width = m_box->m_header->sectionSize(groupSection) - 2 * textMargin;
            if (!label.isEmpty() && width > 0)
                painter->drawText(QPoint(left, baseline), metrics.elidedText(label, Qt::ElideRight, width));
        }
        painter->restore();
    }

    // Every row has this size, so the view asks once per layout.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!m_box->m_header)
            return QStyledItemDelegate::sizeHint(option, index);
        return QSize(m_box->m_header->length(), option.fontMetrics.height() + 2);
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
    if (role == GroupLabelRole || role == GroupShadeRole) {
        if (!m_sameGroup || !index.isValid() || index.row() >= m_shown)
            return {};
        const std::size_t row = std::size_t(index.row());
        if (row >= m_lines.count() || !m_lines.isSorted())
            return {};
        const LineGroups &found = groups();
        const std::uint32_t group = found.groupOf(row);
        if (group == LineGroups::noGroup)
            return {};
        return role == GroupShadeRole ? QVariant(int(group % 2)) : QVariant(found.label(row));
    }
    const bool spoken = role == Qt::AccessibleTextRole && !m_columnNames.isEmpty();
    if ((role != Qt::DisplayRole && !spoken) || !index.isValid() || index.row() >= m_shown)
        return {};
    const std::size_t row = std::size_t(index.row());
    // Removed behind the model's back, or added to a sorted list and not yet put in their
    // places: not yet announced.
    if (row >= m_lines.count() || !m_lines.isSorted())
        return {};
    const QString text = m_display.text(m_lines, row);
    return spoken ? namedFields(text, m_columnNames) : text;
}

void LineListModel::setGrouping(SameGroup sameGroup)
{
    m_sameGroup = std::move(sameGroup);
    m_groups.clear();
}

const LineGroups &LineListModel::groups() const
{
    if (!m_groups.isBuilt())
        m_groups.build(m_lines, m_sameGroup);
    return m_groups;
}

bool LineListModel::arrange(const std::vector<std::uint32_t> &order, int column, bool reversed)
{
    flush();
    if (order.size() != m_lines.count())
        return false;
    beginResetModel();
    m_groups.clear();
    std::vector<std::uint32_t> ranks(order.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        ranks[k] = m_ownRanks.empty() ? order[k] : m_ownRanks[order[k]];
    m_lines.reorder(order);
    m_sortColumn = column;
    m_sortReversed = column >= 0 && reversed;
    if (column >= 0)
        m_ownRanks.swap(ranks);
    else
        m_ownRanks.clear();
    endResetModel();
    Q_EMIT arrangementChanged();
    return true;
}

void LineListModel::forgetArrangement()
{
    if (m_sortColumn < 0 && m_ownRanks.empty())
        return;
    m_sortColumn = -1;
    m_sortReversed = false;
    m_ownRanks.clear();
    Q_EMIT arrangementChanged();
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
    m_lines.sort(); // a sorted list's new lines go to their places
    const int count = int(std::min<std::size_t>(m_lines.count(), std::numeric_limits<int>::max()));
    const bool removed = m_lines.removalCount() != m_removalsShown;
    if (!removed && count == m_shown)
        return;
    m_groups.clear();
    if (m_sortColumn >= 0 && m_ownRanks.size() != m_lines.count()) {
        // Lines came or went behind the model's back while sorted by a column. Lines
        // appended to a list in insertion order follow the others in its own order;
        // otherwise the lines as they stand become the own order (a sorted list took them
        // in its order again).
        if (!removed && m_lines.order() == LineList::Order::Insertion && m_lines.count() > m_ownRanks.size()) {
            std::uint32_t next = m_ownRanks.empty() ? 0 : *std::max_element(m_ownRanks.begin(), m_ownRanks.end()) + 1;
            while (m_ownRanks.size() < m_lines.count())
                m_ownRanks.push_back(next++);
        } else {
            forgetArrangement();
        }
    }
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
    m_groups.clear();
    m_lines.remove(index);
    if (!m_ownRanks.empty())
        m_ownRanks.erase(m_ownRanks.begin() + std::ptrdiff_t(index));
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
    m_groups.clear();
    m_lines.removeRows(rows);
    if (!m_ownRanks.empty()) {
        std::size_t kept = 0, next = 0;
        for (std::size_t i = 0; i < m_ownRanks.size(); ++i) {
            if (next < rows.size() && rows[next] == i)
                ++next;
            else
                m_ownRanks[kept++] = m_ownRanks[i];
        }
        m_ownRanks.resize(kept);
    }
    m_shown = int(std::min<std::size_t>(m_lines.count(), std::numeric_limits<int>::max()));
    m_removalsShown = m_lines.removalCount();
    endResetModel();
}

TabListBox::TabListBox(QWidget *parent, LineList::Order order)
    : QListView(parent)
    , m_model(new LineListModel(order, this))
{
    installAccessibleInterfaces();
    setModel(m_model);
    setItemDelegate(new Delegate(this));
    setUniformItemSizes(true);
    // A million rows are laid out a batch at a time with events in between, so showing
    // a long list never holds the window up.
    setLayoutMode(Batched);
    setBatchSize(50000);
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    connect(m_model, &LineListModel::arrangementChanged, this, &TabListBox::showSortIndicator);
}

void TabListBox::setColumns(const std::vector<ListColumn> &columns, const QString &widestLine)
{
    m_columns = columns;
    m_widestLine = widestLine;
    if (!m_header) {
        m_captions = new ColumnCaptions(this);
        m_header = new QHeaderView(Qt::Horizontal, this);
        m_header->setObjectName(objectName() + QStringLiteral("Header"));
        m_header->setModel(m_captions);
        m_header->setSectionsClickable(m_headerSorting);
        m_header->setSortIndicatorShown(false);
        m_header->setSectionsMovable(false);
        m_header->setSectionResizeMode(QHeaderView::Interactive);
        m_header->setStretchLastSection(true);
        m_header->setFocusPolicy(Qt::NoFocus);
        setHorizontalScrollMode(ScrollPerPixel);
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_header, &QHeaderView::setOffset);
        connect(m_header, &QHeaderView::sectionResized, this, [this] {
            scheduleDelayedItemsLayout(); // the rows are as wide as the header
            viewport()->update();
        });
        connect(m_header, &QHeaderView::sectionClicked, this, &TabListBox::sortByColumn);
    }
    std::vector<ListColumn> sections = columns;
    if (m_groupColumn)
        sections.push_back(*m_groupColumn);
    m_captions->setColumns(sections);
    // The group column is the last section, so the sections of the fields keep their
    // numbers, and it stands first.
    if (m_groupColumn)
        m_header->moveSection(m_header->visualIndex(int(columns.size())), 0);
    QStringList names;
    std::vector<FieldKind> kinds;
    for (const ListColumn &column : columns) {
        names << column.caption;
        kinds.push_back(column.kind);
    }
    m_model->setColumnNames(names);
    m_model->display().setKinds(std::move(kinds));
    m_header->show();
    sizeColumns();
    updateGeometries();
}

void TabListBox::sizeColumns()
{
    if (!m_header)
        return;
    // Each column from its start to the next one's, and wide enough for its field of
    // the widest line; the last one takes the rest of the list.
    // The caption fits too, with the header's margins on both sides.
    const QFontMetrics metrics(font());
    const QFontMetrics captionMetrics(m_header->font());
    const int captionMargins = 3 * m_header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, m_header);
    const QStringList sample = m_widestLine.split(u'\t');
    for (std::size_t i = 0; i + 1 < m_columns.size(); ++i) {
        int width = dialogUnitPixels(m_columns[i + 1].start - m_columns[i].start, metrics.averageCharWidth());
        width = std::max(width, captionMetrics.horizontalAdvance(m_columns[i].caption) + captionMargins);
        if (qsizetype(i) < sample.size())
            width = std::max(width,
                metrics.horizontalAdvance(columnText(sample[qsizetype(i)]).toString()) + 2 * textMargin
                    + metrics.averageCharWidth());
        m_header->resizeSection(int(i), width);
    }
    if (m_groupColumn) {
        const int label = metrics.horizontalAdvance(QStringLiteral("#8888 \u00d788")) + 2 * textMargin;
        m_header->resizeSection(int(m_columns.size()),
            std::max(label, captionMetrics.horizontalAdvance(m_groupColumn->caption) + captionMargins));
    }
}

void TabListBox::setGroupColumn(std::optional<ListColumn> column)
{
    m_groupColumn = std::move(column);
    m_model->setGrouping(m_groupColumn ? m_sameGroup : SameGroup());
}

void TabListBox::setGrouping(SameGroup sameGroup)
{
    m_sameGroup = std::move(sameGroup);
    m_model->setGrouping(m_groupColumn ? m_sameGroup : SameGroup());
}

template <typename Place>
void TabListBox::layoutColumns(const QRect &row, QStringView text, Place place) const
{
    const int count = int(m_columns.size()); // the group column holds no field
    int column = 0;
    qsizetype from = 0;
    while (true) {
        const qsizetype tab = text.indexOf(u'\t', from);
        // The last column, or the last field, takes the rest of the line and the row.
        const bool last = tab < 0 || column + 1 >= count;
        const QStringView field = last ? text.sliced(from) : text.sliced(from, tab - from);
        const int left = row.left() + m_header->sectionPosition(column);
        const int right
            = last ? std::max(row.right() + 1, row.left() + m_header->length()) : left + m_header->sectionSize(column);
        place(columnText(field), column,
            QRect(left + textMargin, row.top(), right - left - 2 * textMargin, row.height()));
        if (last)
            return;
        ++column;
        from = tab + 1;
    }
}

std::vector<TabListBox::FieldPlace> TabListBox::fieldPlaces(int row) const
{
    std::vector<FieldPlace> places;
    if (!m_header || row < 0 || row >= m_model->rowCount())
        return places;
    const QModelIndex index = m_model->index(row, 0);
    const QFontMetrics metrics(font());
    const QString text = index.data().toString();
    layoutColumns(visualRect(index), text, [&](QStringView field, int column, const QRect &rect) {
        places.push_back(placeField(metrics, field, column, rect));
    });
    return places;
}

TabListBox::FieldPlace TabListBox::placeField(
    const QFontMetrics &metrics, QStringView field, int column, const QRect &rect) const
{
    // A size stands right-aligned, so its digits line up with the sizes above and below
    // whatever the widths of the font's blanks; a blank's width before the column's end
    // keeps it off the next column's text at any font.
    const bool size = isSizeKind(display().kind(std::size_t(column)));
    if (size)
        field = withoutLeadingBlanks(field);
    FieldPlace place {rect, metrics.horizontalAdvance(field.toString()) > rect.width(),
        shownField(metrics, field, rect.width()), rect.left()};
    if (size) {
        const int room = rect.width() - metrics.horizontalAdvance(place.shown);
        place.textLeft = rect.left() + std::max(0, room - metrics.horizontalAdvance(u' '));
    }
    return place;
}

void TabListBox::setHeaderSorting(bool on)
{
    m_headerSorting = on;
    if (m_header)
        m_header->setSectionsClickable(on);
}

void TabListBox::sortByColumn(int column)
{
    if (m_sorting || !m_headerSorting || column < 0 || std::size_t(column) >= m_columns.size())
        return;
    m_model->flush(); // lines added meanwhile take part
    // The first click sorts, the second reverses, the third goes back to the own order.
    int sortBy = column;
    bool reversed = false;
    if (sortColumn() == column) {
        reversed = !sortReversed();
        if (sortReversed())
            sortBy = -1;
    }
    const LineList &lines = m_model->lines();
    const std::vector<std::uint32_t> ranks = m_model->ownRanks();
    if (sortBy < 0 && ranks.empty())
        return;
    std::vector<std::uint32_t> order;
    const auto work = [&] {
        std::vector<std::uint32_t> own;
        if (ranks.empty()) {
            own.resize(lines.count());
            std::iota(own.begin(), own.end(), std::uint32_t(0));
        } else {
            own = ownOrder(ranks);
        }
        order = sortBy < 0 ? std::move(own)
                           : columnOrder(lines, own, display(), std::size_t(sortBy), reversed, m_sameGroup);
    };
    // What fails (memory that runs out, most likely) leaves the lines in the order they had.
    const auto tried = [](const auto &job) {
        try {
            job();
            return true;
        } catch (...) {
            return false;
        }
    };
    bool done = false;
    if (lines.count() < offThreadLines) {
        done = tried(work);
    } else {
        // The lines stand still while the sort reads them on its thread: the list takes
        // no input, and the window holds whatever else could change them.
        const bool hadFocus = hasFocus();
        m_sorting = true;
        if (m_sortHold)
            m_sortHold(true);
        setEnabled(false);
        done = tried([&work] { runWhileEventsRun(work); });
        setEnabled(true);
        if (m_sortHold)
            m_sortHold(false);
        m_sorting = false;
        if (hadFocus)
            setFocus();
    }
    if (!done) {
        showSortIndicator(); // the header's own flip on the click undone
        return;
    }
    showInOrder(order, sortBy, reversed);
}

void TabListBox::showInOrder(const std::vector<std::uint32_t> &order, int column, bool reversed)
{
    const std::vector<std::size_t> selected = selectedRows();
    const QModelIndex current = currentIndex();
    const int currentRow = current.isValid() ? current.row() : -1;
    if (!m_model->arrange(order, column, reversed))
        return;
    std::vector<std::uint32_t> placeOf(order.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        placeOf[order[k]] = std::uint32_t(k);
    if (currentRow >= 0 && std::size_t(currentRow) < placeOf.size()) {
        const QModelIndex now = m_model->index(int(placeOf[std::size_t(currentRow)]));
        selectionModel()->setCurrentIndex(now, QItemSelectionModel::NoUpdate);
        scrollTo(now);
    }
    // The selected lines' new rows.
    std::vector<std::size_t> rows;
    rows.reserve(selected.size());
    for (const std::size_t row : selected) {
        if (row < placeOf.size())
            rows.push_back(placeOf[row]);
    }
    std::sort(rows.begin(), rows.end());
    selectRows(rows);
}

void TabListBox::selectRows(const std::vector<std::size_t> &rows)
{
    // As ranges of neighbouring rows: a list may hold millions.
    QItemSelection selection;
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i + 1;
        while (j < rows.size() && rows[j] == rows[j - 1] + 1)
            ++j;
        selection.select(m_model->index(int(rows[i])), m_model->index(int(rows[j - 1])));
        i = j;
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void TabListBox::showSortIndicator()
{
    if (!m_header)
        return;
    const int column = sortColumn();
    if (column < 0) {
        m_header->setSortIndicatorShown(false);
        m_header->setSortIndicator(-1, Qt::AscendingOrder);
        return;
    }
    // Texts go up from A, sizes and dates down from the largest.
    const bool descending = sortsLargestFirst(display().kind(std::size_t(column))) != sortReversed();
    m_header->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    m_header->setSortIndicatorShown(true);
}

void TabListBox::updateGeometries()
{
    if (m_header) {
        // The header stands in a margin above the rows, as wide as the viewport, and
        // scrolls sideways with them.
        const int height = m_header->sizeHint().height();
        if (viewportMargins().top() != height)
            setViewportMargins(0, height, 0, 0);
        const QRect rows = viewport()->geometry();
        m_header->setGeometry(rows.left(), rows.top() - height, rows.width(), height);
        m_header->setOffset(horizontalScrollBar()->value());
    }
    QListView::updateGeometries();
}

bool TabListBox::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && m_header) {
        // A row shows its whole line as a tooltip when a field of it is cut short.
        const auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        bool elided = false;
        for (const FieldPlace &place : fieldPlaces(index.row()))
            elided = elided || place.elided;
        if (elided) {
            QStringList fields;
            for (const QString &field : index.data().toString().split(u'\t'))
                fields << columnText(field).toString();
            QToolTip::showText(help->globalPos(), fields.join(QStringLiteral("   ")), viewport(), visualRect(index));
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QListView::viewportEvent(event);
}

void TabListBox::changeEvent(QEvent *event)
{
    QListView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        sizeColumns();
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

std::vector<std::pair<std::size_t, std::size_t>> TabListBox::selectedRanges() const
{
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    for (const QItemSelectionRange &range : selectionModel()->selection()) {
        if (range.top() >= 0 && range.bottom() >= range.top())
            ranges.emplace_back(std::size_t(range.top()), std::size_t(range.bottom()));
    }
    std::sort(ranges.begin(), ranges.end());
    std::size_t kept = 0;
    for (const auto &range : ranges) {
        if (kept > 0 && range.first <= ranges[kept - 1].second + 1)
            ranges[kept - 1].second = std::max(ranges[kept - 1].second, range.second);
        else
            ranges[kept++] = range;
    }
    ranges.resize(kept);
    return ranges;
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
