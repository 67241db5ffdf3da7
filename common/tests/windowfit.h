#pragma once
// What the tests of the windows' fit share: where each widget of a window stands, which
// visible siblings run into each other, which texts have less room than they need, and
// whether a window fits on a screen.

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStringList>
#include <QWidget>

namespace zv::test
{

// Where the window stands on the screen (its frame's top left corner, its inner size) and
// where each of its visible widgets stands in the window, by object name. Qt's own inner
// parts ("qt_..." names) and widgets without a name are left out.
inline QMap<QString, QRect> placesInWindow(const QWidget &window)
{
    QMap<QString, QRect> places;
    places.insert(QStringLiteral("window"), QRect(window.pos(), window.size()));
    for (const QWidget *w : window.findChildren<QWidget *>()) {
        const QString name = w->objectName();
        if (w->isWindow() || !w->isVisibleTo(&window) || name.isEmpty() || name.startsWith(QLatin1String("qt_")))
            continue;
        places.insert(name, QRect(w->mapTo(&window, QPoint(0, 0)), w->size()));
    }
    return places;
}

inline QString rectText(const QRect &r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

inline QString widgetName(const QWidget *w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// The widgets whose children the checks look at: plain containers, and the page of a
// scroll area. A complex widget (a list, a combo box, a spin box, a calendar) lays out
// its own parts.
inline QList<QWidget *> checkedChildren(const QWidget &container)
{
    QList<QWidget *> children;
    if (const auto *scroller = qobject_cast<const QScrollArea *>(&container)) {
        if (scroller->widget() && scroller->widget()->isVisibleTo(&container))
            children << scroller->widget();
        return children;
    }
    if (qobject_cast<const QAbstractScrollArea *>(&container) || qobject_cast<const QComboBox *>(&container)
        || qobject_cast<const QAbstractSpinBox *>(&container) || qobject_cast<const QCalendarWidget *>(&container)
        || qobject_cast<const QAbstractButton *>(&container) || qobject_cast<const QLabel *>(&container))
        return children;
    for (QWidget *w : container.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // A size grip is drawn over the corner of whatever is there, as it is meant to be.
        if (!w->isWindow() && w->isVisibleTo(&container) && !qobject_cast<QSizeGrip *>(w))
            children << w;
    }
    return children;
}

// Every pair of visible widgets of one parent whose places intersect, as "parent: a / b".
inline QStringList overlappingSiblings(const QWidget &container)
{
    QStringList found;
    const QList<QWidget *> children = checkedChildren(container);
    for (qsizetype i = 0; i < children.size(); ++i) {
        for (qsizetype j = i + 1; j < children.size(); ++j) {
            if (children[i]->geometry().intersects(children[j]->geometry()))
                found << QStringLiteral("%1: %2 %3 / %4 %5")
                             .arg(widgetName(&container), widgetName(children[i]), rectText(children[i]->geometry()),
                                 widgetName(children[j]), rectText(children[j]->geometry()));
        }
    }
    for (QWidget *w : children)
        found << overlappingSiblings(*w);
    return found;
}

inline QString sizeText(QSize s)
{
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

// Every visible label, check box, push button and radio button with less room than it
// asks for (its size hint; a word-wrapped label: the height its text takes at its width;
// a status line: the height of its line),
// and every widget that its parent cuts off: "name size < needed".
inline QStringList clippedTexts(const QWidget &container)
{
    QStringList found;
    for (QWidget *w : checkedChildren(container)) {
        QSize needed;
        const auto *label = qobject_cast<const QLabel *>(w);
        if (label && label->wordWrap())
            needed = QSize(label->minimumSizeHint().width(), label->heightForWidth(label->width()));
        else if (label || qobject_cast<QCheckBox *>(w) || qobject_cast<QPushButton *>(w)
            || qobject_cast<QRadioButton *>(w))
            needed = w->sizeHint();
        else if (w->inherits("zv::StatusPanel"))
            needed = QSize(0, w->sizeHint().height()); // a line of text; a long one is elided
        if (needed.isValid() && (w->width() < needed.width() || w->height() < needed.height()))
            found << QStringLiteral("%1 %2 < %3").arg(widgetName(w), sizeText(w->size()), sizeText(needed));
        if (!qobject_cast<const QScrollArea *>(&container) && !container.rect().contains(w->geometry()))
            found << QStringLiteral("%1 at %2 beyond %3 %4")
                         .arg(widgetName(w), rectText(w->geometry()), widgetName(&container),
                             sizeText(container.size()));
        found << clippedTexts(*w);
    }
    return found;
}

// The room a desktop's title bar takes above a window, which the offscreen platform does
// not draw.
inline constexpr int titleBarAllowance = 32;

// Whether the window with its frame stands inside `screen`.
inline bool standsInside(const QWidget &window, const QRect &screen)
{
    return screen.contains(window.frameGeometry());
}

// Whether the window with its frame and a desktop's title bar is no bigger than `screen`.
inline bool fitsWithTitleBar(const QWidget &window, QSize screen)
{
    const QSize frame = window.frameGeometry().size();
    return frame.width() <= screen.width() && frame.height() + titleBarAllowance <= screen.height();
}

// Whether some scroll area of the window shows a scroll bar for its page: the window is
// smaller than what it holds.
inline bool scrollsItsPage(const QWidget &window)
{
    for (const QScrollArea *s : window.findChildren<QScrollArea *>()) {
        if (s->horizontalScrollBar()->isVisible() || s->verticalScrollBar()->isVisible())
            return true;
    }
    return false;
}

} // namespace zv::test
