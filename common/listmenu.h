#pragma once
// The context menu of a result list, opened by the right mouse button, the Menu key or
// Shift+F10:
// "Open Containing Folder" shows the folder of the line's file in the desktop's file
// manager, "Copy Host Path" puts the real paths of the selected lines on the
// clipboard, and "Move to Trash" asks the window to move the selected files to the
// trash.

#include "common/linelist.h"

#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QAbstractItemView;
class QAction;
class QMenu;

namespace zv
{

class ClipboardService;
class MessageService;
class TabListBox;

// What the menu acts on, in a view of something else than result lines.
struct MenuEntries {
    std::function<bool()> anySelected; // whether any selected row stands for an entry
    std::function<QString()> currentFolder; // the folder holding the current row's entry, or empty
    std::function<QStringList()> selectedHostPaths; // the real paths of the selected rows' entries
};

// The real host paths of the lines of `rows` that stand for an entry, in row order.
QStringList hostPaths(const LineList &lines, const std::vector<std::size_t> &rows);
// The folder that holds the entry of line `row` (for a directory's line, its parent);
// empty for a line that stands for no entry.
QString containingFolder(const LineList &lines, std::size_t row);
// The folder that holds the entry at a host path; empty for a path without a folder.
QString containingFolderOf(QByteArray hostPath);

class ResultListMenu : public QObject
{
    Q_OBJECT
public:
    ResultListMenu(TabListBox &list, ClipboardService &clipboard, MessageService &messages);
    ResultListMenu(QAbstractItemView &view, MenuEntries entries, ClipboardService &clipboard, MessageService &messages);

    // Whether "Move to Trash" is offered; the window turns it off while it scans.
    void setTrashEnabled(bool enabled);
    QMenu *menu() const { return m_menu; }
    // Shows the menu for the list's current line, at `at` in the list's viewport.
    void popup(QPoint at);
    // The same, at a place on the screen (asked for by another view of the same rows).
    void popupAt(QPoint global);

Q_SIGNALS:
    void moveToTrashRequested();

protected:
    // Shift+F10 and the Menu key on the list open the menu at the current line.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPoint currentLinePlace() const;
    void openContainingFolder();
    void copyHostPaths();
    void updateActions();

    QAbstractItemView &m_view;
    MenuEntries m_entries;
    ClipboardService &m_clipboard;
    MessageService &m_messages;
    QMenu *m_menu;
    QAction *m_openFolder;
    QAction *m_copyPaths;
    QAction *m_moveToTrash;
    bool m_trashEnabled = true;
};

} // namespace zv
