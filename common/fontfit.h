#pragma once
// Fitting the windows to the desktop's font. Their places were drawn for DejaVu Sans 9 pt
// at 96 dpi (12 pixels); with a bigger font each place grows by as much as its text
// does, no text gets less room than it asks for, and a widget that grows pushes the
// widgets beside and below it further out, so that none runs into another. At the
// reference font every place stays as drawn, but for a widget whose text needs a few
// more pixels than it was given.

#include <QMargins>
#include <QRect>
#include <QSize>
#include <initializer_list>
#include <vector>

class QFont;
class QScrollArea;
class QWidget;

namespace zv
{

// How much bigger a font is than the reference font: across, by its average character
// width, and down, by its line spacing. Never below 1: with a smaller font the places
// stay as drawn. A font within a hundredth of the reference's size counts as it.
struct FontScale {
    double across = 1.0;
    double down = 1.0;

    // The scale of a font, weighed without its bold or italic: the bold font of a window
    // is measured as the general font it is made from.
    static FontScale of(const QFont &font);

    int x(int v) const;
    int y(int v) const;
    QRect rect(const QRect &r) const { return QRect(x(r.x()), y(r.y()), x(r.width()), y(r.height())); }
    QSize size(QSize s) const { return QSize(x(s.width()), y(s.height())); }
};

// Places the children of one container from their places at the reference font. Each
// is scaled and made at least as big as it needs: a label, check box, radio button, push
// button or calendar its size hint, a word-wrapped label the height of its text at its
// width, a widget of fixed size that size, any other its minimum size hint. A widget
// beside another in the reference (their rows overlap) stays beside it, at least the
// scaled gap away; one below another stays below it; widgets whose left edges line up
// in a column keep them lined up, and so do the top edges of widgets in a row. Hidden widgets are placed too, so that
// they fit when they show.
class FitPlacer
{
public:
    // Widgets given the same reference place take turns there: they get one place, big
    // enough for each of them. A widget added again takes its new reference place.
    void add(QWidget *widget, const QRect &reference);
    // Each widget at its geometry now, as made from its reference place.
    void add(std::initializer_list<QWidget *> widgets);
    void remove(QWidget *widget);
    // Places every widget for the font's scale (again, at each call) and returns the size
    // the container needs: its reference size, scaled, or more where the widgets reach
    // further, with the smallest of their reference margins to its right and bottom edges.
    QSize place(FontScale scale, QSize containerReference);

private:
    struct Item {
        QWidget *widget;
        QRect reference;
    };
    static QSize needed(const Item &item, FontScale scale);

    std::vector<Item> m_items;
};

// A scroll area that fills `window` and shows scroll bars only when the window is
// smaller than what it holds; returns the page the window puts its widgets on. A page
// that `followsWindow` is as big as the window whenever the window is at least as big
// as its minimum size (for a page with a layout); otherwise it keeps the size it is
// given. The scroll area takes no focus of its own and, without scroll bars, takes no
// room: every widget stands where it would stand on the window itself.
QWidget *makeScrollingPage(QWidget *window, bool followsWindow);
// The scroll area of such a window; nullptr for a window without one.
QScrollArea *pageScroller(const QWidget &window);

// The room the desktop's frame takes around a window: as the window has it, or, while it
// has none yet, room for a title bar above it and a border on each side.
QMargins frameMargins(const QWidget &window);
// `wanted` cut to the room of the window's screen, leaving room for its frame.
QSize sizeOnScreen(const QWidget &window, QSize wanted);
// The window's size set to `wanted` cut to its screen, as a fixed size when `fixed`.
void resizeOnScreen(QWidget &window, QSize wanted, bool fixed = false);

} // namespace zv
