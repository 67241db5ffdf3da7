/*
 * Stores a window's position, size and column widths in a settings group of its own, and shifts a
 * window that lies off the screens. Loading yields nothing when position or size is unusable. The
 * corner is worked out on plain rectangles; only the last step reads the real screens.
 */
#include "common/windowplace.h"

#include "common/fontfit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStringList>
#include <QWidget>
#include <algorithm>

namespace zv
{

namespace
{

// The keys of a window's group, as they read in the configuration file.
const QString positionKey = QStringLiteral("position");
const QString sizeKey = QStringLiteral("size");

qint64 area(const QRect &r)
{
    // Widened before multiplying, so that large sides cannot overflow int.
    return r.isEmpty() ? 0 : qint64(r.width()) * r.height();
}

} // namespace

std::optional<WindowPlace> loadWindowPlace(QSettings &store, const QString &window, const QString &columnsKey)
{
    store.beginGroup(window);
    const QVariant position = store.value(positionKey);
    const QVariant size = store.value(sizeKey);
    const QStringList columns = store.value(columnsKey).toStringList();
    store.endGroup();
    if (!position.canConvert<QPoint>() || !size.canConvert<QSize>() || !size.toSize().isValid()
        || size.toSize().isEmpty())
        return std::nullopt;
    WindowPlace place {position.toPoint(), size.toSize(), {}};
    for (const QString &column : columns) {
        bool ok = false;
        const int width = column.trimmed().toInt(&ok);
        // Widths are matched to columns by index, so a bad one ends the list: "120, x, 80" gives
        // just 120.
        if (!ok || width <= 0)
            break;
        place.columnWidths << width;
    }
    return place;
}

bool saveWindowPlace(QSettings &store, const QString &window, const QString &columnsKey, const WindowPlace &place)
{
    QStringList columns;
    for (int width : place.columnWidths)
        columns << QString::number(width);
    store.beginGroup(window);
    store.setValue(positionKey, place.position);
    store.setValue(sizeKey, place.size);
    store.setValue(columnsKey, columns);
    store.endGroup();
    // Writes now, so that status() can report a failed write.
    store.sync();
    return store.status() == QSettings::NoError;
}

QPoint placeOnScreens(const QRect &frame, const QList<QRect> &screens)
{
    if (screens.isEmpty())
        return frame.topLeft();
    // Stays the choice when no screen overlaps the frame, and on ties.
    const QRect *best = &screens.front();
    for (const QRect &screen : screens) {
        if (screen.contains(frame))
            return frame.topLeft();
        if (area(screen.intersected(frame)) > area(best->intersected(frame)))
            best = &screen;
    }
    // QRect::right() is left + width - 1, hence the + 1: on a screen from 0 to 1919, a frame 400
    // wide at 1800 moves to 1520. The outer max wins for a frame wider than the screen, keeping
    // its left edge in view.
    const int x = std::max(best->left(), std::min(frame.left(), best->right() + 1 - frame.width()));
    const int y = std::max(best->top(), std::min(frame.top(), best->bottom() + 1 - frame.height()));
    return QPoint(x, y);
}

void keepOnScreen(QWidget &window)
{
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens << screen->availableGeometry();
    const QRect frame = window.geometry().marginsAdded(frameMargins(window));
    const QPoint corner = placeOnScreens(frame, screens);
    if (corner != frame.topLeft())
        window.move(window.pos() + (corner - frame.topLeft()));
}

} // namespace zv
