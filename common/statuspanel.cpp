#include "common/statuspanel.h"

#include "common/accessible.h"

#include <QPainter>
#include <algorithm>

namespace zv
{

namespace
{

constexpr int textMargin = 3; // pixels between the frame and the text

} // namespace

StatusPanel::StatusPanel(QWidget *parent, const QString &name)
    : QFrame(parent)
{
    setObjectName(name);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    installAccessibleInterfaces();
}

void StatusPanel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setToolTip(text);
    // A screen reader reads the panel as its whole text, also where the panel shows it
    // elided, and hears when it changes.
    setAccessibleName(text);
    update();
}

QSize StatusPanel::sizeHint() const
{
    return QSize(8 * fontMetrics().averageCharWidth(), fontMetrics().height() + 2 * (frameWidth() + 1));
}

QSize StatusPanel::minimumSizeHint() const
{
    // Room for the frame and margins only, so the text may shrink to nothing.
    return QSize(2 * (frameWidth() + textMargin), sizeHint().height());
}

QRect StatusPanel::textRoom() const
{
    return contentsRect().adjusted(textMargin, 0, -textMargin, 0);
}

QString StatusPanel::shownText() const
{
    const QFontMetrics metrics = fontMetrics();
    const int room = textRoom().width();
    // Eliding lays out every character of the text, which for a deep path takes longer
    // the deeper it is, at every update. A text far longer than the panel has room for
    // is elided from its two ends alone: what shows of it lies within them, and it is
    // the whole text's elision as long as what shows of each end stays well inside it
    // (a character is a pixel wide or more but for rare ones; where they make up the
    // ends, the whole text is elided).
    constexpr qsizetype margin = 16; // characters that may shape with their neighbours
    const qsizetype keep = qsizetype(std::max(room, 0)) + 4 * margin;
    if (m_text.size() > 4 * keep) {
        const QString ends = m_text.first(keep) + m_text.last(keep);
        const QString shown = metrics.elidedText(ends, Qt::ElideMiddle, room);
        const auto common
            = [&](auto from, auto to, auto other) { return qsizetype(std::mismatch(from, to, other).first - from); };
        const qsizetype left = common(shown.begin(), shown.end(), ends.begin());
        const qsizetype right = common(shown.rbegin(), shown.rend(), ends.rbegin());
        if (left + margin < keep && right + margin < keep)
            return shown;
    }
    return metrics.elidedText(m_text, Qt::ElideMiddle, room);
}

void StatusPanel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (m_text.isEmpty())
        return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(textRoom(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

} // namespace zv
