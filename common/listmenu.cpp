/*
 * Gives a list view a context menu whose three actions work on host paths. The free functions turn
 * rows into paths and folders, and the menu class reaches them only through the callbacks in its
 * MenuEntries, so the same menu can serve a view that holds no result lines. A mouse request or a
 * key press leads through popup to popupAt, which refreshes the actions from those callbacks
 * before the menu shows. Opening a folder and copying paths are done here, while moving to the
 * trash is only signalled onwards.
 */
#include "common/listmenu.h"

#include "common/tablistbox.h"
#include "platform/clipboardservice.h"
#include "platform/messageservice.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFile>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QUrl>

namespace zv
{

QStringList hostPaths(const LineList &lines, const std::vector<std::size_t> &rows)
{
    QStringList paths;
    // Rows past the end of the list, and lines without an entry, are skipped, so the result can be
    // shorter than `rows` or empty.
    for (const std::size_t row : rows) {
        if (row < lines.count() && lines.hasEntry(row))
            paths << QFile::decodeName(lines.hostPath(row));
    }
    return paths;
}

QString containingFolder(const LineList &lines, std::size_t row)
{
    if (row >= lines.count() || !lines.hasEntry(row))
        return {};
    return containingFolderOf(lines.hostPath(row));
}

QString containingFolderOf(QByteArray path)
{
    // Trailing slashes go first, or a directory would count as its own parent: "/a/b/" becomes
    // "/a/b" and yields "/a". The size check keeps the root "/" from being cut to nothing.
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {};
    // A slash at index 0 is the root itself, which left(0) would turn into an empty path: "/a"
    // yields "/".
    return QFile::decodeName(slash == 0 ? QByteArray("/") : path.left(slash));
}

namespace
{

// Whether any selected line stands for an entry: straight from the selection's ranges,
// stopping at the first entry, so that a list may hold a million selected lines and the
// menu opens at once all the same.
bool anySelectedLine(const TabListBox &list)
{
    const LineList &lines = list.lines();
    for (const QItemSelectionRange &range : list.selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            if (std::size_t(row) < lines.count() && lines.hasEntry(std::size_t(row)))
                return true;
        }
    }
    return false;
}

} // namespace

// Delegates to the general constructor with callbacks that read the list each time they are
// called, so they follow its current selection. They hold the list by reference, which therefore
// has to outlive their use.
ResultListMenu::ResultListMenu(TabListBox &list, ClipboardService &clipboard, MessageService &messages)
    : ResultListMenu(list,
        {.anySelected = [&list] { return anySelectedLine(list); },
            .currentFolder =
                [&list] {
                    const int current = list.itemIndex();
                    return current < 0 ? QString() : containingFolder(list.lines(), std::size_t(current));
                },
            .selectedHostPaths = [&list] { return hostPaths(list.lines(), list.selectedRows()); }},
        clipboard,
        messages)
{
}

ResultListMenu::ResultListMenu(
    QAbstractItemView &view, MenuEntries entries, ClipboardService &clipboard, MessageService &messages)
    : QObject(&view)
    , m_view(view)
    , m_entries(std::move(entries))
    , m_clipboard(clipboard)
    , m_messages(messages)
    , m_menu(new QMenu(&view))
{
    // The view's object name is read once, here, so it has to be set before the menu is built.
    m_menu->setObjectName(view.objectName() + QStringLiteral("Menu"));
    m_menu->setAccessibleName(tr("Result line actions"));
    m_openFolder = m_menu->addAction(tr("Open Containing Folder"), this, &ResultListMenu::openContainingFolder);
    m_copyPaths = m_menu->addAction(tr("Copy Host Path"), this, &ResultListMenu::copyHostPaths);
    m_menu->addSeparator();
    // Signal connected to signal: choosing the action just emits moveToTrashRequested, and its
    // receiver has to fetch the paths itself.
    m_moveToTrash = m_menu->addAction(tr("Move to Trash"), this, &ResultListMenu::moveToTrashRequested);
    m_openFolder->setObjectName(QStringLiteral("openFolderAction"));
    m_copyPaths->setObjectName(QStringLiteral("copyHostPathAction"));
    m_moveToTrash->setObjectName(QStringLiteral("moveToTrashAction"));

    view.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&view, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        // The Menu key opens the menu at the current line rather than at the pointer.
        if (m_view.currentIndex().isValid() && !m_view.viewport()->rect().contains(at))
            at = currentLinePlace();
        popup(at);
    });
    // The desktop sends no context-menu request for Shift+F10, nor for the Menu key on
    // every platform; the list's own key presses open the menu then.
    view.installEventFilter(this);
}

bool ResultListMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_view && event->type() == QEvent::KeyPress && !m_menu->isVisible()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad flag is masked out because the comparisons below want an exact set of
        // modifiers.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier)
            || (key->key() == Qt::Key_Menu && modifiers == Qt::NoModifier)) {
            popup(currentLinePlace());
            // Returning true ends the event here, so the view doesn't handle the same key press
            // too.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

QPoint ResultListMenu::currentLinePlace() const
{
    const QModelIndex current = m_view.currentIndex();
    // In viewport coordinates, as popup expects; without a current row the menu opens at the
    // viewport's top left corner.
    return current.isValid() ? m_view.visualRect(current).bottomLeft() : QPoint(0, 0);
}

void ResultListMenu::setTrashEnabled(bool enabled)
{
    m_trashEnabled = enabled;
    // Refreshed at once, so a menu that is already open changes too.
    updateActions();
}

void ResultListMenu::popup(QPoint at)
{
    popupAt(m_view.viewport()->mapToGlobal(at));
}

void ResultListMenu::popupAt(QPoint global)
{
    // Selection changes aren't watched, so the enabled states are worked out afresh at each
    // opening.
    updateActions();
    m_menu->popup(global);
}

void ResultListMenu::updateActions()
{
    const bool anyEntry = m_entries.anySelected();
    // This action follows the current row and the other two follow the selection, so either can be
    // enabled without the other.
    m_openFolder->setEnabled(!m_entries.currentFolder().isEmpty());
    m_copyPaths->setEnabled(anyEntry);
    m_moveToTrash->setEnabled(anyEntry && m_trashEnabled);
}

void ResultListMenu::openContainingFolder()
{
    const QString folder = m_entries.currentFolder();
    if (folder.isEmpty())
        return;
    // The desktop's file manager shows the folder; the program waits for nothing.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        m_messages.error(tr("Couldn't open folder - ") + folder);
}

void ResultListMenu::copyHostPaths()
{
    const QStringList paths = m_entries.selectedHostPaths();
    // Every path ends in a line feed, the last one too: "/a" and "/b" give "/a\n/b\n". With no
    // paths the clipboard keeps what it held.
    if (!paths.isEmpty())
        m_clipboard.setText(paths.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

} // namespace zv
