#pragma once
// The result list of every tool window: a list view over a LineList that draws each
// tab-separated field of a line in its own column.

#include "common/linelist.h"

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QListView>
#include <QStyledItemDelegate>
#include <cstdint>
#include <vector>

class QHeaderView;

namespace zv
{

// A column of a list with a header: its caption, the caption's tooltip, and where it
// starts at first, in dialog units from the list's left edge.
struct ListColumn {
    QString caption;
    QString hint;
    int start = 0;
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
    QVariant data(const QModelIndex &index, int role) const override;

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

private:
    QString accessibleText(const QString &line) const;

    LineList m_lines;
    QStringList m_columnNames;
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
    // Where the fields of the line in `row` are drawn, in viewport pixels, whether each
    // is cut short, and the text drawn. Empty without columns.
    struct FieldPlace {
        QRect rect;
        bool elided = false;
        QString shown; // the field, or the start of it and an ellipsis when cut short
    };
    std::vector<FieldPlace> fieldPlaces(int row) const;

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

    // Lays the fields of `text` out in the columns: calls place(field, rect) for each.
    template <typename Place>
    void layoutColumns(const QRect &row, QStringView text, Place place) const;
    void sizeColumns();

    LineListModel *m_model;
    QHeaderView *m_header = nullptr;
    ColumnCaptions *m_captions = nullptr;
    std::vector<ListColumn> m_columns;
    QString m_widestLine;
};

} // namespace zv
