#include "common/accessible.h"

#include "common/tablistaccessible.h"
#include "common/tablistbox.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QFocusFrame>
#include <QMenu>
#include <QWidget>
#include <unordered_set>

namespace zv
{

namespace
{

// The containers that list only their shown children. A container leaves the set when
// it sends destroyed(): a widget's destruction may still ask for its interface after
// that, and then Qt's own factory answers, which makes none for a widget going away.
std::unordered_set<const QObject *> &shownOnlyContainers()
{
    static std::unordered_set<const QObject *> containers;
    return containers;
}

// Whether Qt sees the widget as a plain container: the first of Qt's classes in its chain
// (the program's own skipped) is a plain widget, frame or dialog, and the program gives
// it no interface of its own.
bool isPlainContainer(const QWidget *widget)
{
    for (const QMetaObject *meta = widget->metaObject(); meta; meta = meta->superClass()) {
        const QLatin1StringView name(meta->className());
        if (name == QLatin1StringView("zv::StatusPanel") || name == QLatin1StringView("zv::TabListBox"))
            return false;
        if (!name.startsWith(QLatin1StringView("zv::")))
            return name == QLatin1StringView("QWidget") || name == QLatin1StringView("QFrame")
                || name == QLatin1StringView("QDialog");
    }
    return false;
}

// A container with the role Qt gives it, whose children are the child widgets Qt would
// list, less the hidden ones.
class ShownChildrenAccessible : public QAccessibleWidget
{
public:
    using QAccessibleWidget::QAccessibleWidget;

    int childCount() const override { return int(shownChildren().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> children = shownChildren();
        return index >= 0 && index < children.size() ? QAccessible::queryAccessibleInterface(children[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        auto *widget = child ? qobject_cast<QWidget *>(child->object()) : nullptr;
        return widget ? int(shownChildren().indexOf(widget)) : -1;
    }

private:
    QList<QWidget *> shownChildren() const
    {
        // Windows, menus and focus frames are no children of a container, nor is the line
        // edit inside a spin box, which the spin box stands for.
        QList<QWidget *> children;
        for (QObject *object : widget()->children()) {
            auto *child = qobject_cast<QWidget *>(object);
            if (!child || child->isWindow() || child->isHidden() || qobject_cast<QFocusFrame *>(child)
                || qobject_cast<QMenu *>(child) || child->objectName() == QLatin1StringView("qt_rubberband")
                || child->objectName() == QLatin1StringView("qt_spinbox_lineedit"))
                continue;
            children << child;
        }
        return children;
    }
};

// A status panel: a line of text, read as the whole text it shows, which is its name.
// Its tooltip, the same text again, is not read a second time as its description.
class StatusTextAccessible : public QAccessibleWidget
{
public:
    explicit StatusTextAccessible(QWidget *panel)
        : QAccessibleWidget(panel, QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Description)
            return widget()->accessibleDescription();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *programInterface(const QString &className, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    if (className == QLatin1StringView("zv::StatusPanel"))
        return new StatusTextAccessible(widget);
    if (className == QLatin1StringView("zv::TabListBox"))
        return new TabListAccessible(static_cast<TabListBox *>(widget));
    if (!shownOnlyContainers().contains(object))
        return nullptr;
    if (className == QLatin1StringView("QDialog"))
        return new ShownChildrenAccessible(widget, QAccessible::Dialog);
    if (className == QLatin1StringView("QFrame"))
        return new ShownChildrenAccessible(widget, QAccessible::Border);
    if (className == QLatin1StringView("QWidget"))
        return new ShownChildrenAccessible(widget, QAccessible::Client);
    return nullptr;
}

void markShownChildrenOnly(QWidget *container)
{
    if (!isPlainContainer(container) || !shownOnlyContainers().insert(container).second)
        return;
    QObject::connect(container, &QObject::destroyed, [](QObject *gone) { shownOnlyContainers().erase(gone); });
    // An interface Qt made before (a window's title change asks for one) gives way to the
    // container's own.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(container);
    if (made && !dynamic_cast<ShownChildrenAccessible *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace

void installAccessibleInterfaces()
{
    // The factory installed last is asked first, so the program's interfaces come before
    // Qt's for the same class; a factory installed already stays where it is.
    QAccessible::installFactory(&programInterface);
}

QRect onScreen(const QAbstractItemView *view, const QRect &inViewport)
{
    return QRect(view->viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size());
}

QAccessible::State itemState(const QAbstractItemView *view, const QModelIndex &index)
{
    QAccessible::State state;
    if (!view || !index.isValid())
        return state;
    state.invisible = !view->viewport()->rect().intersects(view->visualRect(index));
    state.selected = view->selectionModel()->isSelected(index);
    state.focused = view->currentIndex() == index;
    if (index.flags() & Qt::ItemIsSelectable) {
        state.selectable = true;
        state.focusable = true;
        state.multiSelectable = view->selectionMode() == QAbstractItemView::MultiSelection;
        state.extSelectable = view->selectionMode() == QAbstractItemView::ExtendedSelection;
    }
    return state;
}

void listShownChildrenOnly(QWidget *root)
{
    installAccessibleInterfaces();
    markShownChildrenOnly(root);
    for (QWidget *widget : root->findChildren<QWidget *>())
        markShownChildrenOnly(widget);
}

} // namespace zv
