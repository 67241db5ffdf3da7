#pragma once
// The result list of every tool window: a list view over a LineList that draws each
// tab-separated field of a line in its own column.

#include "common/linedisplay.h"
#include "common/linegroups.h"
#include "common/linelist.h"
#include "common/linesort.h"

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QListView>
#include <QStyledItemDelegate>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QHeaderView;

namespace zv
{

// A column of a list with a header: its caption, the caption's tooltip, where it starts
// at first, in dialog units from the list's left edge, and what its field holds.
struct ListColumn {
    QString caption;
    QString hint;
    int start = 0;
    FieldKind kind = FieldKind::Text;
};

// Presents a LineList to a view. Lines added while a walk runs are announced in
// batches when the event loop runs, so adding a line costs no signal. Each
// announcement makes the view lay out all its rows again, so a long list is announced
// less often: at most once per 2 ms for each thousand rows shown (2 s at most).
class LineListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit LineListModel(LineList::Order order, QObject *parent = nullptr);

    LineList &lines() { return m_lines; }
    const LineList &lines() const { return m_lines; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // What a row of a group of lines says besides its line: the group's number and count
    // of lines on its first line ("#12 ×3", see LineGroups::label), and the group's
    // shade, 0 or 1 from one group to the next; nothing for a line in no group.
    enum Role { GroupLabelRole = Qt::UserRole + 1, GroupShadeRole };
    // A row shows its line as the display makes it.
    QVariant data(const QModelIndex &index, int role) const override;
    // How the lines form groups, for the roles above; none: no line is in a group.
    void setGrouping(SameGroup sameGroup);
    // The groups of the lines as they stand, found again after every change.
    const LineGroups &groups() const;
    LineDisplay &display() { return m_display; }
    const LineDisplay &display() const { return m_display; }

    // The order the lines stand in: sorted by a column (-1 for the tool's own order),
    // and whether that way round.
    int sortColumn() const { return m_sortColumn; }
    bool sortReversed() const { return m_sortReversed; }
    // Each row's place in the tool's own order; empty while the lines stand in it.
    const std::vector<std::uint32_t> &ownRanks() const { return m_ownRanks; }
    // Puts the lines in `order` (for each place, the row that goes there) as sorted by
    // `column`, or back in the tool's own order for -1; announced at once. False, moving
    // nothing, when `order` is not of every line.
    bool arrange(const std::vector<std::uint32_t> &order, int column, bool reversed);

    // Announces lines added or removed behind the model's back (by code that works on
    // lines() directly): changed() once the event loop runs and the interval above has
    // passed, flush() at once (as when a walk ends). A sorted list is sorted then; its
    // rows show nothing until it is.
    void changed();
    void flush();
    // The column names a screen reader says before each field of a row.
    void setColumnNames(const QStringList &names) { m_columnNames = names; }
    // Removes one line and announces it at once, so a view keeps its selection and its
    // place in the list.
    void removeLine(std::size_t index);
    // Removes the lines at these indexes (ascending, no repeats), announced at once.
    void removeLines(const std::vector<std::size_t> &rows);

Q_SIGNALS:
    // The lines went into another order, or back into the tool's own.
    void arrangementChanged();

private:
    // Forgets the order by a column: the lines stand as they are, as the tool's own order.
    void forgetArrangement();

    LineList m_lines;
    LineDisplay m_display;
    SameGroup m_sameGroup;
    mutable LineGroups m_groups; // found when first asked for after a change
    QStringList m_columnNames;
    int m_sortColumn = -1;
    bool m_sortReversed = false;
    std::vector<std::uint32_t> m_ownRanks;
    int m_shown = 0;
    std::uint64_t m_removalsShown = 0; // lines().removalCount() at the last announcement
    bool m_flushQueued = false;
    QElapsedTimer m_sinceShown; // since the last announcement
};

class TabListBox : public QListView
{
    Q_OBJECT
public:
    explicit TabListBox(QWidget *parent = nullptr, LineList::Order order = LineList::Order::Insertion);

    // Puts a header over the list whose sections are these columns, and draws each
    // tab-separated field of a line in its own column, cut short with an ellipsis
    // where it is wider (the row's tooltip then shows the whole line); a line's last
    // field takes the rest of the row. Each column is at least as wide as its field in
    // `widestLine`. The user can drag a column wider. Without columns a line is drawn
    // as one text.
    void setColumns(const std::vector<ListColumn> &columns, const QString &widestLine = QString());
    QHeaderView *header() const { return m_header; }
    // With a column, the next setColumns puts it before the others: it shows each group's
    // number and count of lines (see setGrouping) on the group's first line, and the
    // groups are shaded in turn. It is the header's last section, drawn first; it holds
    // no field of the lines, so what is copied or printed stays as it was. None: no
    // groups show.
    void setGroupColumn(std::optional<ListColumn> column);
    // The header's section of the group column; -1 without one.
    int groupSection() const { return m_groupColumn && m_header ? int(m_columns.size()) : -1; }
    // Where the fields of the line in `row` are drawn, in viewport pixels, whether each
    // is cut short, and the text drawn, where the painting draws it: a size right-aligned
    // in its column, without the blanks that pad it, any other field from the column's
    // left edge. Empty without columns.
    struct FieldPlace {
        QRect rect;
        bool elided = false;
        QString shown; // the field, or the start of it and an ellipsis when cut short
        int textLeft = 0; // where the text drawn starts
    };
    std::vector<FieldPlace> fieldPlaces(int row) const;

    // The settings the lines show by (host paths, sizes in KB, MB and GB), read as they
    // stand whenever a line is shown, copied or printed.
    void setDisplaySettings(const Settings &settings) { m_model->display().setSettings(&settings); }
    const LineDisplay &display() const { return m_model->display(); }
    // How the lines form groups that every order by a column keeps whole; none: every
    // line stands alone.
    void setGrouping(SameGroup sameGroup);
    // Whether a click on a column's header sorts the list; a scan turns it off while it
    // runs. On unless set.
    void setHeaderSorting(bool on);
    // What a click on the header of `column` does: the first sorts the lines by it (see
    // columnOrder), the second the other way round, the third puts them back in the
    // tool's own order; a click on another column sorts by that one. The selection stays
    // on its lines. A list of offThreadLines or more is sorted on another thread while
    // events run; meanwhile the list takes no input and the sort hold is told.
    void sortByColumn(int column);
    int sortColumn() const { return m_model->sortColumn(); }
    bool sortReversed() const { return m_model->sortReversed(); }
    static constexpr std::size_t offThreadLines = 50000;
    // Told true before a sort on another thread and false once it is over, so the window
    // holds its commands meanwhile.
    void setSortHold(std::function<void(bool held)> hold) { m_sortHold = std::move(hold); }

    void setMultiSelect(bool multi); // extended selection when true, else single

    LineList &lines() { return m_model->lines(); }
    const LineList &lines() const { return m_model->lines(); }
    LineListModel *lineModel() const { return m_model; }

    std::size_t count() const { return lines().count(); }
    void addText(const QString &text);
    void clear();
    void deleteLine(std::size_t index);
    void deleteLines(const std::vector<std::size_t> &rows); // ascending, no repeats
    void changed() { m_model->changed(); } // after working on lines() directly

    bool isSelected(std::size_t index) const;
    int selCount() const;
    // The selected lines, ascending.
    std::vector<std::size_t> selectedRows() const;
    // Selects these lines (ascending, no repeats) and no others.
    void selectRows(const std::vector<std::size_t> &rows);
    // The selected lines as ranges of neighbouring rows, first and last, ascending and
    // apart: read from the selection's ranges, whatever the number of lines.
    std::vector<std::pair<std::size_t, std::size_t>> selectedRanges() const;
    // The selected line of a single-selection list, the focused line of a multiple-selection
    // list; -1 when none.
    int itemIndex() const;

protected:
    void updateGeometries() override;
    bool viewportEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    // No type-to-search: a typed key (Space among them) would move the selection to
    // another line, and the next Delete would delete that line's file.
    void keyboardSearch(const QString &) override { }

private:
    class Delegate;
    class ColumnCaptions;

    // Lays the fields of `text` out in the columns: calls place(field, column, rect) for
    // each.
    template <typename Place>
    void layoutColumns(const QRect &row, QStringView text, Place place) const;
    void sizeColumns();
    // Where and what the field of `column` in `rect` draws.
    FieldPlace placeField(const QFontMetrics &metrics, QStringView field, int column, const QRect &rect) const;
    // Puts the lines in `order`, keeping the selection and the current line on their
    // lines, and shows the order in the header.
    void showInOrder(const std::vector<std::uint32_t> &order, int column, bool reversed);
    void showSortIndicator();

    LineListModel *m_model;
    QHeaderView *m_header = nullptr;
    ColumnCaptions *m_captions = nullptr;
    std::vector<ListColumn> m_columns;
    QString m_widestLine;
    SameGroup m_sameGroup;
    std::optional<ListColumn> m_groupColumn;
    std::function<void(bool)> m_sortHold;
    bool m_headerSorting = true;
    bool m_sorting = false; // a sort runs on another thread
};

} // namespace zv
