#pragma once
// Finds a control of a window or dialog by its object name. A test that asks for a
// control the window does not have stops there, naming the control.

#include <QObject>
#include <QString>
#include <QtGlobal>

namespace zv::test
{

template <typename T>
T *widgetByName(const QObject &parent, const char *name)
{
    T *found = parent.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("%s has no %s named %s", qPrintable(parent.objectName()), T::staticMetaObject.className(), name);
    return found;
}

} // namespace zv::test
