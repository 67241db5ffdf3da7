#include "common/statuspanel.h"

#include "common/accessible.h"

#include <QPainter>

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
    return QSize(2 * (frameWidth() + textMargin), sizeHint().height());
}

QRect StatusPanel::textRoom() const
{
    return contentsRect().adjusted(textMargin, 0, -textMargin, 0);
}

QString StatusPanel::shownText() const
{
    return fontMetrics().elidedText(m_text, Qt::ElideMiddle, textRoom().width());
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
