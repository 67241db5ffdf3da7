#pragma once
// What a screen reader is told about the program's widgets beyond what Qt tells by
// itself: a status panel reads as the text it shows, a result list is a table whose
// columns are its header's sections, and a window lists only the widgets it shows, not
// the ones it keeps hidden (lists that hold data, drive boxes of drives that are not
// there). The accessible interfaces of the parts of a view are kept here too.

#include <QAccessible>
#include <limits>
#include <map>

class QAbstractItemView;
class QModelIndex;
class QRect;
class QWidget;

namespace zv
{

// Puts the program's accessible interfaces in place of Qt's; the widgets that have one
// call it when they are made, and it does its work once.
void installAccessibleInterfaces();

// A screen reader sees only the shown children of `root` and of the containers below it
// (plain widgets, frames and dialogs): a child that was hidden is left out of its
// parent's children until it is shown again. For the containers there when it is called.
void listShownChildrenOnly(QWidget *root);

// Where a rectangle of a view's viewport is on the screen.
QRect onScreen(const QAbstractItemView *view, const QRect &inViewport);

// The state of an item of a view for a screen reader: out of sight while scrolled away,
// selected, focused when it is the view's current item, and selectable as the view
// selects.
QAccessible::State itemState(const QAbstractItemView *view, const QModelIndex &index);

// The interfaces of the parts of a widget (the rows of a list, the cells of a grid), each
// made once and kept by Qt's cache of interfaces until its owner lets it go.
class AccessibleParts
{
public:
    AccessibleParts() = default;
    AccessibleParts(const AccessibleParts &) = delete;
    AccessibleParts &operator=(const AccessibleParts &) = delete;
    ~AccessibleParts() { dropFrom(std::numeric_limits<int>::min()); }

    // The part at `key`, made by make() the first time it is asked for.
    template <typename Make>
    QAccessibleInterface *at(int key, Make make)
    {
        const auto found = m_ids.find(key);
        if (found != m_ids.end()) {
            if (QAccessibleInterface *part = QAccessible::accessibleInterface(found->second))
                return part;
            m_ids.erase(found);
        }
        QAccessibleInterface *part = make();
        if (part)
            m_ids.emplace(key, QAccessible::registerAccessibleInterface(part));
        return part;
    }
    // Lets go of the parts at `key` and after, as when the rows from there on changed.
    void dropFrom(int key)
    {
        for (auto part = m_ids.lower_bound(key); part != m_ids.end(); part = m_ids.erase(part))
            QAccessible::deleteAccessibleInterface(part->second);
    }

private:
    std::map<int, QAccessible::Id> m_ids;
};

} // namespace zv
