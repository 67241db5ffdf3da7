/*
 * Drives the action menu of a result list and checks what comes out of it: clipboard text, a URL
 * handed to the desktop, or a signal. The tests share one set of three lines, whose middle line
 * has no path, so rows 0 to 2 mean the same throughout. What an action does and whether it is
 * enabled depend on the selection, so a test picks its rows first and then triggers an action or
 * pops up the menu.
 */
#include "common/listmenu.h"
#include "common/tablistbox.h"
#include "platform/clipboardservice.h"
#include "platform/messageservice.h"

#include <QAction>
#include <QDesktopServices>
#include <QMenu>
#include <QTest>
#include <QUrl>

using namespace zv;

namespace
{

// Takes the URLs the desktop would open, in place of starting a file manager.
class OpenedUrls : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl &url) { urls << url; }
};

// The numbers belong to no real file. No test here moves anything; the trash test only counts a
// signal.
FileIdentity someFile()
{
    FileIdentity id;
    id.device = 1;
    id.inode = 2;
    id.size = 3;
    return id;
}

// A list of three lines: a file in /data/photos, the abort line, a directory's own line.
void fill(TabListBox &list)
{
    LineList &lines = list.lines();
    // The returned number ties later lines to this directory, so a directory is added before its
    // lines.
    const std::uint32_t photos = lines.addDirectory("/data/photos");
    lines.add("beach.jpg\t 12 K", photos, "beach.jpg", someFile());
    lines.addText(" LIST INCOMPLETE ... ABORTED BY USER");
    const std::uint32_t data = lines.addDirectory("/data");
    // The text says PHOTOS and the name says photos: the expected path /data/photos can only come
    // from the directory and the name, not from what is displayed.
    lines.add("  99 K\tPHOTOS", data, "photos", someFile());
    list.lineModel()->flush();
}

// Actions are found by object name. With no match findChild() gives null, and the tests use the
// result at once, so renaming an action crashes them instead of failing a check.
QAction *action(const ResultListMenu &menu, const char *name)
{
    return menu.menu()->findChild<QAction *>(QString::fromLatin1(name));
}

// A multiple-selection list of those three lines with its menu.
struct MenuOnList {
    MenuOnList()
    {
        list.setMultiSelect(true);
        fill(list);
    }

    TabListBox list;
    QtClipboardService clipboard;
    ScriptedMessageService messages;
    // Stays last: members are built in the order they are declared, and the menu takes the three
    // above. It is also destroyed before them.
    ResultListMenu menu {list, clipboard, messages};
};

} // namespace

class TestListMenu : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pathsAndFolders();
    void copyHostPathCopiesTheSelection();
    void openContainingFolderOpensTheFileManager();
    void actionsFollowTheSelection();
    void keysOpenTheMenu_data();
    void keysOpenTheMenu();
};

void TestListMenu::pathsAndFolders()
{
    TabListBox list;
    fill(list);
    // Three rows give two paths: row 1 is left out and adds no empty entry.
    QCOMPARE(hostPaths(list.lines(), {0, 1, 2}), (QStringList {"/data/photos/beach.jpg", "/data/photos"}));
    QCOMPARE(containingFolder(list.lines(), 0), QStringLiteral("/data/photos"));
    QCOMPARE(containingFolder(list.lines(), 1), QString());
    // Row 2 stands for /data/photos itself, so its containing folder is the parent, /data.
    QCOMPARE(containingFolder(list.lines(), 2), QStringLiteral("/data"));
}

void TestListMenu::copyHostPathCopiesTheSelection()
{
    MenuOnList m;
    m.list.selectAll();
    action(m.menu, "copyHostPathAction")->trigger();
    // Real paths, one a line, each ended by a line feed; the abort line has none.
    QCOMPARE(m.clipboard.text(), QStringLiteral("/data/photos/beach.jpg\n/data/photos\n"));
}

void TestListMenu::openContainingFolderOpensTheFileManager()
{
    TabListBox list;
    fill(list);
    QtClipboardService clipboard;
    ScriptedMessageService messages;
    ResultListMenu menu(list, clipboard, messages);
    OpenedUrls opened;
    // The handler holds for the whole process and calls the slot by its name, "open".
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    list.setCurrentIndex(list.model()->index(2, 0));
    action(menu, "openFolderAction")->trigger();
    // Removed before the checks, since a failing QCOMPARE returns at once and would leave the
    // handler pointing at a destroyed local object.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(opened.urls, QList<QUrl> {QUrl::fromLocalFile(QStringLiteral("/data"))});
    QVERIFY(messages.asked().empty());
}

void TestListMenu::actionsFollowTheSelection()
{
    TabListBox list;
    list.setMultiSelect(true);
    fill(list);
    QtClipboardService clipboard;
    ScriptedMessageService messages;
    ResultListMenu menu(list, clipboard, messages);
    int trashRequests = 0;
    connect(&menu, &ResultListMenu::moveToTrashRequested, [&] { ++trashRequests; });
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    // Only the abort line chosen: nothing to open, copy or move.
    list.setCurrentIndex(list.model()->index(1, 0));
    // The enabled states are read after a popup each time, because the selection or the trash
    // switch has changed since the last one.
    menu.popup(QPoint(2, 2));
    QVERIFY(!action(menu, "openFolderAction")->isEnabled());
    QVERIFY(!action(menu, "copyHostPathAction")->isEnabled());
    QVERIFY(!action(menu, "moveToTrashAction")->isEnabled());
    menu.menu()->close();

    list.selectAll();
    // The switch affects the trash action alone: with the same selection, copying stays enabled.
    menu.setTrashEnabled(false); // as while a scan runs
    menu.popup(QPoint(2, 2));
    QVERIFY(action(menu, "copyHostPathAction")->isEnabled());
    QVERIFY(!action(menu, "moveToTrashAction")->isEnabled());
    menu.menu()->close();
    menu.setTrashEnabled(true);
    menu.popup(QPoint(2, 2));
    QVERIFY(action(menu, "moveToTrashAction")->isEnabled());
    action(menu, "moveToTrashAction")->trigger();
    QCOMPARE(trashRequests, 1);
    QCOMPARE(menu.menu()->accessibleName(), QStringLiteral("Result line actions"));
}

void TestListMenu::keysOpenTheMenu_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("opens");
    // The casts give each value the exact type of its column, which QtTest checks when a row is
    // filled.
    QTest::newRow("Shift+F10") << int(Qt::Key_F10) << Qt::KeyboardModifiers(Qt::ShiftModifier) << true;
    QTest::newRow("Menu key") << int(Qt::Key_Menu) << Qt::KeyboardModifiers() << true;
    QTest::newRow("F10 alone") << int(Qt::Key_F10) << Qt::KeyboardModifiers() << false;
    // Shift+F10 has to match exactly; one more modifier and the menu stays shut.
    QTest::newRow("Ctrl+Shift+F10") << int(Qt::Key_F10) << (Qt::ControlModifier | Qt::ShiftModifier) << false;
}

void TestListMenu::keysOpenTheMenu()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, opens);
    MenuOnList m;
    TabListBox &list = m.list;
    ResultListMenu &menu = m.menu;
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // A line with a path, so that the trash action can be expected enabled below.
    list.setCurrentIndex(list.model()->index(2, 0));
    QTest::keyClick(&list, Qt::Key(key), modifiers);
    QCOMPARE(menu.menu()->isVisible(), opens);
    if (opens) {
        // At the current line, with its actions.
        const QRect line = list.visualRect(list.currentIndex());
        QCOMPARE(menu.menu()->pos(), list.viewport()->mapToGlobal(line.bottomLeft()));
        QVERIFY(action(menu, "moveToTrashAction")->isEnabled());
        menu.menu()->close();
    }
}

QTEST_MAIN(TestListMenu)
#include "test_listmenu.moc"
