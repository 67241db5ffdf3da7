#pragma once
// Brings the lines a walk finds into a sorted list view while the walk runs. The walk
// adds to a list of its own; from time to time its lines move into the view's sorted
// list, which is then re-sorted and shown again. The view's selection stays on the
// lines the user selected, wherever the new lines push them. Between two moves the
// view's list holds only lines the view knows, so its rows are the rows on screen.

#include "common/linelist.h"

#include <QElapsedTimer>
#include <cstddef>

namespace zv
{

class TabListBox;

class FoundLines
{
public:
    explicit FoundLines(TabListBox &list);

    // The list a walk adds to; it takes no more lines than the view's list has room for.
    LineList &found() { return m_found; }
    // Most lines the view's list takes.
    void setCapacity(std::size_t lines);
    std::size_t capacity() const { return m_capacity; }
    // Lines move at most this often (milliseconds), plus one millisecond per thousand
    // lines shown, since each move makes the view lay out all its rows again.
    void setRefreshInterval(int ms) { m_refreshMs = ms; }

    // Forgets the found lines not moved yet, and starts the clock.
    void clear();
    // True when found lines wait and the interval has passed.
    bool due() const;
    // Adds a line that stands for no entry; only a full list refuses it.
    void addText(const char *utf8Text);
    // Moves the found lines into the view's list, keeping the selection on its lines.
    void moveToList();

private:
    void updateRoom();

    TabListBox &m_list;
    LineList m_found;
    std::size_t m_capacity;
    int m_refreshMs = 100;
    QElapsedTimer m_sinceMove;
};

} // namespace zv
