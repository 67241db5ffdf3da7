#pragma once
// The base of the three tool windows: a modal window that hides the launcher while it
// is shown and owns the window's scan controller. Its closing ends the modal loop; the
// launcher shows itself again. No road closes the window while a walk or a deletion
// runs. Escape closes the window; during a walk it aborts the walk instead, and during
// a deletion it does nothing. The Delete key in the result list starts the window's
// deletion, never during a walk or another deletion. Where the program keeps settings,
// the window's place and its list's column widths are kept when it closes and taken
// back when it next shows; it always shows on a screen.

#include "common/scancontroller.h"
#include "common/services.h"

#include <QDialog>
#include <functional>
#include <initializer_list>

class QHeaderView;

namespace zv
{

class TabListBox;

class ToolWindow : public QDialog
{
    Q_OBJECT
public:
    ToolWindow(Services &services, QWidget *launcher);

public Q_SLOTS:
    // Every way of closing ends here: the Close button, Escape (reject), the title bar's
    // close box (closeEvent) and done() itself. While a walk or a deletion runs none of
    // them closes the window, since they work on its lists; otherwise aboutToClose()
    // runs first.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Runs each time the program shows the window, after the launcher was hidden (not
    // when the desktop merely restores the window).
    virtual void aboutToShow() { }
    // Runs when the window is about to close (never while a walk runs).
    virtual void aboutToClose() { }
    // The key its list's column widths are kept under in the window's group of the
    // settings.
    virtual QString columnsKey() const { return QStringLiteral("columns"); }

    // What the window shows: a page that scrolls when the window is smaller than it.
    QWidget *page() const { return m_page; }

    ScanController &scanController() { return m_scanController; }
    const ScanController &scanController() const { return m_scanController; }

    // Runs one deletion of the window (the Delete button, the Delete key, a double-click,
    // Move to Trash): while it runs, Escape does nothing, the Delete key starts no other
    // deletion and the window does not close.
    void runDeletion(const std::function<void()> &deletion);
    // The Delete key in `view` runs `deletion` through runDeletion(), unless a walk or a
    // deletion runs.
    void setDeleteKey(QWidget *view, std::function<void()> deletion);
    // Tab goes from each widget to the next, a drive panel's boxes following the panel.
    static void setTabChain(std::initializer_list<QWidget *> widgets);

    Services &m_services;
    // Every box this window shows is modal to it, whatever window is active by then.
    WindowMessages m_messages;

private:
    QHeaderView *resultHeader() const; // the result list's header, if it has one
    void restorePlace();
    void keepPlace();

    QWidget *m_launcher;
    QWidget *m_page;
    ScanController m_scanController;
    bool m_deleting = false;
};

} // namespace zv
