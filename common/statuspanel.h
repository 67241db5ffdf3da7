#pragma once
// A status line of a tool window: one line of text in a sunken panel. A text wider than
// the panel is elided in the middle, so both the drive and the last directory of a long
// path stay in sight, and the whole text is the tooltip and what a screen reader reads.
// The panel never asks for more room than one short line: a deep directory name cannot
// widen the window.

#include <QFrame>
#include <QString>

namespace zv
{

class StatusPanel : public QFrame
{
    Q_OBJECT
public:
    StatusPanel(QWidget *parent, const QString &name);

    QString text() const { return m_text; } // the whole text, as it was set
    // The text as the panel shows it at its width now: elided in the middle when too wide.
    QString shownText() const;
    void setText(const QString &text);
    void clear() { setText(QString()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect textRoom() const;

    QString m_text;
};

} // namespace zv
