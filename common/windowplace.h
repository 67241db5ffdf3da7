#pragma once
// Where a tool window stands: kept in the program's settings when it closes and taken
// back when it next shows, so that it comes back where the user left it, as big as they
// made it, with its list's columns as wide. A place on a screen that is no longer there
// is brought back onto one that is.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

class QSettings;
class QWidget;

namespace zv
{

struct WindowPlace {
    QPoint position; // the frame's top left corner
    QSize size; // the window's inside
    QList<int> columnWidths; // the list's columns but the last, which takes the rest

    friend bool operator==(const WindowPlace &, const WindowPlace &) = default;
};

// The place kept for the window of that object name, its columns under `columnsKey`;
// none when the store holds no position and size for it. Column widths that do not
// read as positive numbers are left out.
std::optional<WindowPlace> loadWindowPlace(QSettings &store, const QString &window, const QString &columnsKey);
// Keeps the place in the store and flushes it to the store's file; false when the file
// could not be written.
bool saveWindowPlace(QSettings &store, const QString &window, const QString &columnsKey, const WindowPlace &place);

// Where a frame stands so that it lies on a screen: where it is when it lies wholly on
// one of `screens`; otherwise moved the least onto the screen it overlaps most (the
// first one when it overlaps none), its top left corner inside when it is bigger.
QPoint placeOnScreens(const QRect &frame, const QList<QRect> &screens);
// Moves the window onto the screens' available room by that rule.
void keepOnScreen(QWidget &window);

} // namespace zv
