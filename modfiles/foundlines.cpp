/*
 * Holds new lines in m_found until moveToList adds them to the list box's lines, sorts these and
 * carries the selection and the current row over to the new row numbers. due() tells when a batch
 * has waited long enough. The list and m_found share one total capacity, so updateRoom runs after
 * the changes made here to either.
 */
#include "modfiles/foundlines.h"

#include "common/tablistbox.h"

#include <QItemSelectionModel>
#include <optional>
#include <vector>

namespace zv
{

namespace
{

// A line as the selection knows it across a re-sort: its text and its entry.
struct LineKey {
    QByteArray text;
    QByteArray hostPath;
};

LineKey keyOf(const LineList &lines, std::size_t row)
{
    return {lines.utf8(row).toByteArray(), lines.hostPath(row)};
}

// The row of a line in a sorted list, or -1; `taken` marks rows already given to an
// equal key, so equal lines each find their own row.
int rowOf(const LineList &lines, const LineKey &key, std::vector<bool> &taken)
{
    // Finds the first row whose text is not less than the key's, so the list must be sorted as
    // LineList::compare orders it. Rows of equal text follow one another from there, and hostPath
    // tells them apart.
    std::size_t low = 0, high = lines.count();
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (LineList::compare(lines.utf8(mid), LineText(key.text)) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    for (std::size_t row = low; row < lines.count() && lines.utf8(row) == LineText(key.text); ++row) {
        if (!taken[row] && lines.hostPath(row) == key.hostPath) {
            taken[row] = true;
            return int(row);
        }
    }
    return -1;
}

} // namespace

FoundLines::FoundLines(TabListBox &list)
    : m_list(list)
    , m_found(LineList::Order::Insertion, list.lines())
    , m_capacity(list.lines().capacity())
{
    m_sinceMove.start();
}

void FoundLines::setCapacity(std::size_t lines)
{
    m_capacity = lines;
    m_list.lines().setCapacity(lines);
    updateRoom();
}

void FoundLines::updateRoom()
{
    const std::size_t held = m_list.lines().count() + m_found.count();
    // With a capacity of 1000, 600 lines in the list and 100 here, the limit becomes 100 + 300 =
    // 400. The test keeps the unsigned subtraction from wrapping when more is held than the
    // capacity.
    m_found.setCapacity(m_found.count() + (m_capacity > held ? m_capacity - held : 0));
}

void FoundLines::clear()
{
    m_found.clear();
    updateRoom();
    m_sinceMove.start();
}

bool FoundLines::due() const
{
    // Each 1000 lines in the list lengthen the wait by a millisecond: 50000 lines add 50 ms.
    return !m_found.isEmpty() && m_sinceMove.elapsed() >= m_refreshMs + qint64(m_list.count() / 1000);
}

void FoundLines::addText(const char *utf8Text)
{
    // Makes room for this text even when the total is used up; updateRoom then sets the shared
    // limit again.
    m_found.setCapacity(m_found.count() + 1);
    m_found.addText(utf8Text);
    updateRoom();
}

void FoundLines::moveToList()
{
    m_sinceMove.start();
    if (m_found.isEmpty())
        return;
    LineList &lines = m_list.lines();
    QItemSelectionModel *selection = m_list.selectionModel();

    // Taken before the sort, after which the same row numbers may mean other lines.
    std::vector<LineKey> selected;
    for (const QItemSelectionRange &range : selection->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            selected.push_back(keyOf(lines, std::size_t(row)));
    }
    std::optional<LineKey> current;
    if (selection->currentIndex().isValid())
        current = keyOf(lines, std::size_t(selection->currentIndex().row()));

    for (std::size_t i = 0; i < m_found.count(); ++i)
        lines.addFrom(m_found, i);
    m_found.clear();
    updateRoom();
    lines.sort();
    m_list.lineModel()->flush();

    if (current) {
        // Separate marks from the selection's below: the current row may be selected too, and must
        // be found both times.
        std::vector<bool> taken(lines.count(), false);
        const int row = rowOf(lines, *current, taken);
        // NoUpdate moves the current row without touching the selection.
        if (row >= 0)
            selection->setCurrentIndex(m_list.lineModel()->index(row), QItemSelectionModel::NoUpdate);
    }
    if (selected.empty())
        return;
    std::vector<bool> taken(lines.count(), false);
    QItemSelection again;
    for (const LineKey &key : selected) {
        const int row = rowOf(lines, key, taken);
        if (row >= 0) {
            const QModelIndex index = m_list.lineModel()->index(row);
            again.select(index, index);
        }
    }
    selection->select(again, QItemSelectionModel::Select);
}

} // namespace zv
