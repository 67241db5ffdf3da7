#pragma once
// What the tests of a tool window share: the machine the window runs on (real file
// services over the given drive table, scripted answers, the desktop clipboard, a
// printer that records, a pump that lets events run at every call, so that a test can
// act in the middle of a walk, and the program's settings, all off until a test turns
// one on), finding the window's widgets by object name, keys pressed as a user's, and
// clicking a list's header.

#include "common/searchpath.h"
#include "common/services.h"
#include "common/tablistbox.h"

#include <QApplication>
#include <QHeaderView>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <vector>

namespace zv::test
{

// A widget of the window found by its object name; a missing one ends the run.
template <typename T>
T *child(const QWidget &window, const char *name)
{
    T *widget = window.findChild<T *>(QString::fromLatin1(name));
    if (!widget)
        qFatal("the window has no %s named %s", T::staticMetaObject.className(), name);
    return widget;
}

// The window made the active one, so that keys reach it as a user's would.
inline bool activate(QWidget &window)
{
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// A key pressed where the focus is, as a user presses it; the window takes it when
// nothing has the focus.
inline void press(QWidget &window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *focused = QApplication::focusWidget();
    QTest::keyClick(focused ? focused : &window, key, modifiers);
}

// The object names of the widgets that Tab takes the focus to, press after press.
inline QStringList tabOrder(QWidget &window, int presses)
{
    QStringList visited;
    for (int i = 0; i < presses; ++i) {
        press(window, Qt::Key_Tab);
        visited << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
    }
    return visited;
}

// A click of the mouse in the middle of the header of a list's column.
inline void clickHeader(QHeaderView &header, int column)
{
    const QPoint at(header.sectionViewportPosition(column) + header.sectionSize(column) / 2, header.height() / 2);
    QTest::mouseClick(header.viewport(), Qt::LeftButton, Qt::NoModifier, at);
}
inline void clickHeader(TabListBox &list, int column)
{
    clickHeader(*list.header(), column);
}

// The lines at these places of `lines`, in the order of `places`: a list's order after
// a sort, written as the places its lines had in the list a scan made.
inline QStringList linesAt(const QStringList &lines, const QList<int> &places)
{
    QStringList out;
    for (int place : places)
        out << lines.value(place);
    return out;
}

struct ToolMachine {
    explicit ToolMachine(std::vector<Drive> drives, QStringList searchPathLines = {})
        : files(std::move(drives))
        , searchPath(std::move(searchPathLines))
        , services {files, messages, clipboard, [this] { return printed.newChannel(); }, pump, searchPath, settings}
    {
    }
    ToolMachine(const ToolMachine &) = delete;
    ToolMachine &operator=(const ToolMachine &) = delete;

    FileServices files;
    ScriptedMessageService messages;
    QtClipboardService clipboard;
    RecordingPrinterChannel printed;
    EventPump pump {0};
    SearchPathList searchPath;
    Settings settings;
    Services services;
};

} // namespace zv::test
