#pragma once
// The small widgets the tool windows are built of, each named, worded and placed in
// one call.

#include <QRect>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace zv
{

// A push button with its tooltip. It never becomes the default button by taking the
// focus, so Enter on it presses it alone.
QPushButton *makeButton(
    QWidget *parent, const char *name, const QString &text, const QString &hint, const QRect &place);

// A label at a place of its own size.
QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, const QRect &place);

} // namespace zv
