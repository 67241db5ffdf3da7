/*
 * Creates child widgets in one call, each owned by its parent and set to a fixed rectangle, with
 * no layout involved.
 */
#include "common/toolwidgets.h"

#include <QLabel>
#include <QPushButton>

namespace zv
{

QPushButton *makeButton(QWidget *parent, const char *name, const QString &text, const QString &hint, const QRect &place)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setGeometry(place);
    // Inside a QDialog a push button starts out auto-default, so this must be turned off
    // explicitly.
    b->setAutoDefault(false);
    return b;
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, const QRect &place)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(place);
    return l;
}

} // namespace zv
