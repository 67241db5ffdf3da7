/*
 * Grows widget places drawn for a reference font to suit the font in use, and pushes widgets apart
 * where the growth would make them collide. FontScale::of compares a font with the reference once
 * for width and once for height; FitPlacer applies both ratios to its collected items, turns their
 * drawn layout into distance and alignment rules, and moves the widgets until the rules hold. The
 * container size it returns can then go to the window helpers at the end, which cut a size to the
 * screen less the window's frame. Items have to be added before place() runs, since it works from
 * their reference places alone.
 */
#include "common/fontfit.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace zv
{

namespace
{

// The reference font: DejaVu Sans at 9 pt on a 96 dpi screen.
constexpr int referencePixels = 12;

struct ReferenceMetrics {
    double averageCharWidth;
    double lineSpacing;
};

// Measured on the first call and kept from then on, so that call has to come after the
// QGuiApplication exists, which font metrics need.
const ReferenceMetrics &referenceMetrics()
{
    // Measured by the same font engine as the windows' fonts, so that the desktop's
    // hinting changes both alike.
    static const ReferenceMetrics metrics = [] {
        QFont font(QStringLiteral("DejaVu Sans"));
        // A size in pixels does not follow the screen's dpi as one in points would, so the
        // reference stays the same on a denser screen.
        font.setPixelSize(referencePixels);
        const QFontMetricsF m(font);
        return ReferenceMetrics {m.averageCharWidth(), m.lineSpacing()};
    }();
    return metrics;
}

double ratio(double measured, double reference)
{
    // A reference of zero gives 1.0 instead of a division by zero. 15 against 12 gives 1.25, while
    // 12.1 against 12 (1.008) and 9 against 12 both give 1.0.
    const double r = reference > 0 ? measured / reference : 1.0;
    return r < 1.01 ? 1.0 : r;
}

// Whether the widget's size hint is the room its text needs, not a preference.
bool hintIsNeed(const QWidget *w)
{
    return qobject_cast<const QLabel *>(w) || qobject_cast<const QCheckBox *>(w)
        || qobject_cast<const QRadioButton *>(w) || qobject_cast<const QPushButton *>(w)
        || qobject_cast<const QCalendarWidget *>(w);
}

// The room a desktop's frame takes around a window that has not been framed yet: a title
// bar above it and a border on each side.
constexpr QMargins unframedAllowance(8, 40, 8, 8);

} // namespace

FontScale FontScale::of(const QFont &font)
{
    QFont general(font);
    general.setBold(false);
    general.setItalic(false);
    const QFontMetricsF m(general);
    const ReferenceMetrics &reference = referenceMetrics();
    return {ratio(m.averageCharWidth(), reference.averageCharWidth), ratio(m.lineSpacing(), reference.lineSpacing)};
}

int FontScale::x(int v) const
{
    // Each value is rounded by itself, so scaled parts need not add up to the scaled whole: at
    // 1.25, x(1) + x(1) is 2 but x(2) is 3.
    return int(std::lround(v * across));
}

int FontScale::y(int v) const
{
    return int(std::lround(v * down));
}

void FitPlacer::add(QWidget *widget, const QRect &reference)
{
    for (Item &item : m_items) {
        if (item.widget == widget) {
            // The item keeps its position in the list, which matters in place(): the earliest item
            // of a shared place stands for the others.
            item.reference = reference;
            return;
        }
    }
    m_items.push_back({widget, reference});
}

void FitPlacer::add(std::initializer_list<QWidget *> widgets)
{
    for (QWidget *w : widgets)
        add(w, w->geometry());
}

void FitPlacer::remove(QWidget *widget)
{
    std::erase_if(m_items, [widget](const Item &item) { return item.widget == widget; });
}

QSize FitPlacer::needed(const Item &item, FontScale scale)
{
    const QWidget *w = item.widget;
    QSize size = scale.size(item.reference.size());
    const auto *label = qobject_cast<const QLabel *>(w);
    const bool wraps = label && label->wordWrap();
    // A wrapped label gives only a width here, as its height depends on the final width. The
    // invalid QSize marks a widget whose hint is a mere preference.
    QSize hint = wraps ? QSize(label->minimumSizeHint().width(), 0) : hintIsNeed(w) ? w->sizeHint() : QSize();
    // An input field or a frame keeps its drawn size at the reference font; with a bigger
    // font it is never smaller than its minimum size hint.
    if (!hint.isValid() && !wraps) {
        const QSize least = w->minimumSizeHint();
        hint = QSize(scale.across > 1 ? least.width() : 0, scale.down > 1 ? least.height() : 0);
    }
    size = size.expandedTo(hint).expandedTo(w->minimumSize());
    if (w->minimumWidth() == w->maximumWidth())
        size.setWidth(w->minimumWidth());
    // Asked only once the width is final, fixed width included; a height taken for an earlier
    // width could cut off lines.
    if (wraps)
        size.setHeight(std::max(size.height(), label->heightForWidth(size.width())));
    if (w->minimumHeight() == w->maximumHeight())
        size.setHeight(w->minimumHeight());
    return size;
}

QSize FitPlacer::place(FontScale scale, QSize containerReference)
{
    const std::size_t n = m_items.size();
    // Each item's slot: the first item with the same reference place.
    std::vector<std::size_t> slot(n);
    for (std::size_t i = 0; i < n; ++i) {
        slot[i] = i;
        for (std::size_t j = 0; j < i; ++j) {
            if (m_items[j].reference == m_items[i].reference) {
                slot[i] = slot[j];
                break;
            }
        }
    }
    std::vector<QRect> placed(n);
    for (std::size_t i = 0; i < n; ++i) {
        QRect &p = placed[slot[i]];
        // A slot's first item has its lowest index, so the position is set before later sharers
        // enlarge the rectangle.
        if (slot[i] == i)
            p = QRect(QPoint(scale.x(m_items[i].reference.x()), scale.y(m_items[i].reference.y())), QSize(0, 0));
        p.setSize(p.size().expandedTo(needed(m_items[i], scale)));
    }

    // How the slots keep apart: `to` stays at least `gap` right of (or below) `from`.
    struct Keep {
        std::size_t from;
        std::size_t to;
        int gap;
        bool across;
    };
    std::vector<Keep> keeps;
    std::vector<std::pair<std::size_t, std::size_t>> diagonal;
    // The slot whose left edge a slot lines up with, in a column, and whose top edge, in
    // a row.
    std::vector<std::size_t> column(n), row(n);
    // Each slot starts as its own head. Linking one head to another merges two whole lines, so
    // slots can line up through a third one.
    std::iota(column.begin(), column.end(), std::size_t(0));
    std::iota(row.begin(), row.end(), std::size_t(0));
    const auto headOf = [](std::vector<std::size_t> &line, std::size_t i) {
        while (line[i] != i)
            i = line[i];
        return i;
    };
    for (std::size_t a = 0; a < n; ++a) {
        for (std::size_t b = 0; b < n; ++b) {
            // Both orders of a pair come by, so the tests below only look for `a` left of or above
            // `b`. Places that overlap in the reference get no rule.
            if (a == b || slot[a] != a || slot[b] != b)
                continue;
            const QRect ra = m_items[a].reference, rb = m_items[b].reference;
            const bool rowsMeet = ra.top() <= rb.bottom() && rb.top() <= ra.bottom();
            const bool columnsMeet = ra.left() <= rb.right() && rb.left() <= ra.right();
            if (rowsMeet && ra.right() < rb.left()) {
                // QRect::right() is the last pixel inside, hence the 1: a box at 8, 37 wide, ends
                // at 44, and a neighbour at 46 gives a gap of 1.
                keeps.push_back({a, b, scale.x(rb.left() - ra.right() - 1), true});
                if (ra.top() == rb.top())
                    row[headOf(row, b)] = headOf(row, a);
            } else if (columnsMeet && ra.bottom() < rb.top()) {
                keeps.push_back({a, b, scale.y(rb.top() - ra.bottom() - 1), false});
                if (ra.left() == rb.left())
                    column[headOf(column, b)] = headOf(column, a);
            } else if (!rowsMeet && !columnsMeet && a < b) {
                diagonal.emplace_back(a, b);
            }
        }
    }

    // Pushes the slots out until every one keeps its distances and its lines; each round
    // only moves slots right or down, so it ends. Diagonal neighbours that come to overlap keep
    // apart along the axis of their wider reference gap from then on.
    for (std::size_t round = 0; round < 4 * n * n + 4; ++round) {
        bool moved = false;
        for (const Keep &k : keeps) {
            QRect &to = placed[k.to];
            const QRect &from = placed[k.from];
            // If that box grows to 45 wide it ends at 52, and with a gap of 1 its neighbour moves
            // from 46 to 54.
            if (k.across && to.left() < from.right() + 1 + k.gap) {
                to.moveLeft(from.right() + 1 + k.gap);
                moved = true;
            } else if (!k.across && to.top() < from.bottom() + 1 + k.gap) {
                to.moveTop(from.bottom() + 1 + k.gap);
                moved = true;
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (slot[i] != i)
                continue;
            QRect &columnHead = placed[headOf(column, i)];
            if (placed[i].left() != columnHead.left()) {
                // Slot and head both take the larger value, as moving either back could break a
                // distance already kept. Other members follow in their turn or in the next round.
                const int left = std::max(placed[i].left(), columnHead.left());
                placed[i].moveLeft(left);
                columnHead.moveLeft(left);
                moved = true;
            }
            QRect &rowHead = placed[headOf(row, i)];
            if (placed[i].top() != rowHead.top()) {
                const int top = std::max(placed[i].top(), rowHead.top());
                placed[i].moveTop(top);
                rowHead.moveTop(top);
                moved = true;
            }
        }
        // Diagonal pairs wait until the other rules have settled, so that a passing overlap does
        // not leave a lasting rule behind.
        if (moved)
            continue;
        for (auto it = diagonal.begin(); it != diagonal.end(); ++it) {
            const auto [a, b] = *it;
            if (!placed[a].intersects(placed[b]))
                continue;
            const QRect ra = m_items[a].reference, rb = m_items[b].reference;
            // Neither rows nor columns meet in these pairs, so not left means right and not above
            // means below, and neither gap is negative. Equal gaps keep the pair side by side.
            const bool aLeft = ra.right() < rb.left(), aAbove = ra.bottom() < rb.top();
            const int across = scale.x(aLeft ? rb.left() - ra.right() - 1 : ra.left() - rb.right() - 1);
            const int down = scale.y(aAbove ? rb.top() - ra.bottom() - 1 : ra.top() - rb.bottom() - 1);
            if (across >= down)
                keeps.push_back({aLeft ? a : b, aLeft ? b : a, across, true});
            else
                keeps.push_back({aAbove ? a : b, aAbove ? b : a, down, false});
            diagonal.erase(it);
            moved = true;
            // The erase has invalidated the iterator, and the new rule may part other pairs too,
            // so the distances are worked through again first.
            break;
        }
        if (!moved)
            break;
    }

    QSize reach(0, 0);
    QSize margin = containerReference;
    for (std::size_t i = 0; i < n; ++i) {
        const QRect p(placed[slot[i]].topLeft(), placed[slot[i]].size());
        m_items[i].widget->setGeometry(p);
        reach = reach.expandedTo(QSize(p.right() + 1, p.bottom() + 1));
        const QRect r = m_items[i].reference;
        // In a container 201 wide, a widget whose last pixel is 196 leaves 201 - 196 - 1 = 4.
        // Without items the margin stays the whole container, and the result is its scaled size.
        margin = margin.boundedTo(
            QSize(containerReference.width() - r.right() - 1, containerReference.height() - r.bottom() - 1));
    }
    // A widget drawn past the container's edge gives a negative margin, which would otherwise
    // shrink the result.
    margin = margin.expandedTo(QSize(0, 0));
    return scale.size(containerReference).expandedTo(reach + scale.size(margin));
}

QWidget *makeScrollingPage(QWidget *window, bool followsWindow)
{
    auto *scroller = new QScrollArea(window);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setWidgetResizable(followsWindow);
    // Made without a parent because setWidget() takes ownership of it.
    auto *page = new QWidget;
    scroller->setWidget(page);
    // Becomes the window's own layout, so the window must not have one yet.
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroller);
    return page;
}

QScrollArea *pageScroller(const QWidget &window)
{
    // Direct children only, so that a scroll area placed on the page itself is not taken for the
    // window's.
    return window.findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
}

QMargins frameMargins(const QWidget &window)
{
    const QRect frame = window.frameGeometry(), inner = window.geometry();
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
        frame.bottom() - inner.bottom());
    // Only the top margin is tested, so a framed window without a title bar gets the allowance as
    // well.
    return margins.top() > 0 ? margins : unframedAllowance;
}

QSize sizeOnScreen(const QWidget &window, QSize wanted)
{
    const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return wanted;
    // An unframed window on a screen with 1920 by 1080 available gets at most 1904 by 1032.
    return wanted.boundedTo(screen->availableGeometry().size().shrunkBy(frameMargins(window)));
}

void resizeOnScreen(QWidget &window, QSize wanted, bool fixed)
{
    const QSize size = sizeOnScreen(window, wanted);
    // A fixed size sets both minimum and maximum, so a later call without `fixed` cannot resize
    // the window until those limits are lifted.
    if (fixed)
        window.setFixedSize(size);
    else
        window.resize(size);
}

} // namespace zv
