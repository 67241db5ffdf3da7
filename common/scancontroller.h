#pragma once
// One scan of a tool window, from start to end. The controller keeps the window busy
// while a walk lets events run (inputs disabled, list commands hidden, Abort shown, the
// wait pointer over the list, no way to close the window), walks every ticked, ready
// drive, takes the Abort command, keeps the status line on the directory being read,
// and, once the walk is over, shows the list commands with the focus on the result
// list, or "No files found.". It also
// copies and prints the window's result list. The window supplies its walk, how its
// lines reach the visible list and its counts; the steps are plain callbacks.

#include "common/walkstatus.h"

#include <QChar>
#include <QList>
#include <QString>
#include <functional>

class QPushButton;
class QWidget;

namespace zv
{

class BusyIndicator;
class DirPlace;
class DrivePanel;
class LineDisplay;
class LineList;
class MessageService;
class ResultListMenu;
class StatusPanel;
class TabListBox;
struct Services;

// How a scan ended.
enum class ScanEnd {
    Finished, // every ticked, ready drive was walked, or Abort or a capacity stop ended the walk
    BadDrive, // a box's caption named no drive: its error was shown; the drives before it stand
    Failed // a step of the scan failed: its error was shown; no "No files found." follows
};

// Every line of a list, first to last, each followed by CR LF, tabs kept: the clipboard
// text of a result list. With a display, each line as the display shows it.
QString clipboardText(const LineList &lines);
QString clipboardText(const LineList &lines, const LineDisplay &display);

// How many of the list's selected lines are results, the abort line left out: counted
// from the selection's ranges, so selecting a million lines costs no list of them.
std::size_t selectedResultCount(const TabListBox &list);

class ScanController
{
public:
    // The window's widgets the scan works on; any of them may be missing.
    struct Widgets {
        DrivePanel *drives = nullptr; // its ticked boxes that are not hidden are walked
        QPushButton *abortButton = nullptr; // shown while a walk runs, until pressed
        TabListBox *resultList = nullptr; // the list shown, printed and copied; wait pointer over it
        StatusPanel *walkStatus = nullptr; // names the directory being read
        BusyIndicator *busyIndicator = nullptr; // shown while a scan runs, with the entries examined
        QList<QWidget *> inputs {}; // disabled while a scan runs
        QList<QWidget *> listCommands {}; // hidden while a scan runs, shown after one that listed
        ResultListMenu *listMenu = nullptr; // the result list's context menu: no "Move to Trash" while a scan runs
    };

    // What one scan of the window does, in this order: prepare, walkDrive for each drive,
    // fillResultList, showTotals; then the list commands show and the result list takes
    // the focus when listed() says so, or "No files found." comes. Only walkDrive is needed; designated initializers
    // may leave out the others.
    struct Steps {
        std::function<void()> prepare {}; // empties the lists and reads the settings
        std::function<void(QChar drive)> walkDrive {}; // walks the drive whose root was just made current
        // After each drive's walk: why the walk failed, empty when it did not. A failure is
        // shown, ends the scan as Failed and walks no further drive.
        std::function<QString()> walkFailure {};
        std::function<void()> addAbortLine {}; // by default adds the abort line to the result list
        std::function<void()> fillResultList {}; // runs after every walk, also an aborted or stopped one
        std::function<void()> showTotals {}; // writes the counts into the status line
        std::function<bool()> listed {}; // by default: the result list holds a line
    };

    // `window` is the window the controller serves, and the context of its connections.
    ScanController(Services &services, MessageService &messages, QWidget *window);
    ScanController(const ScanController &) = delete;
    ScanController &operator=(const ScanController &) = delete;

    // Takes the widgets, once; the Abort button's click runs abort().
    void setWidgets(Widgets widgets);
    TabListBox *resultList() const { return m_widgets.resultList; }
    // The view that shows the scan's results, when it is another than the result list
    // (null: the result list): it takes the focus after a scan that listed, and shows
    // the wait pointer while the window is busy.
    void setResultView(QWidget *view) { m_resultView = view; }
    void setSteps(Steps steps);

    // One whole scan. A failure of a step is shown in an error box and ends the scan;
    // no exception leaves it, and the window is never left busy.
    ScanEnd scan();
    // The Abort command: sets the abort flag, hides Abort and adds the abort line.
    void abort();
    // While true (a scan runs, or a long sort of the result list), the window cannot be
    // closed by any road.
    bool isScanning() const { return m_scanning || m_holding; }
    // The flag the walks test; Abort and a walk's capacity stop set it, a scan clears it.
    bool &abortFlag() { return m_abortScan; }
    bool abortFlagSet() const { return m_abortScan; }
    // Each time the window is shown: Abort and the list commands hidden, the flag cleared.
    void windowShown();

    // For the walks' progress: the directory being read, shown at the next turn of
    // events; a null place empties the status line at once, as clearDirectory() does.
    void showDirectory(const DirPlace &dir);
    void clearDirectory();

    // The Clipboard command: every line of the result list in the order shown, as the
    // list shows it (clipboardText()).
    void copyToClipboard();
    // The Print command: the result list under `title`, its lines as the list shows them.
    // Every failure, from the printer or in building the lines, is reported through the
    // message service.
    void print(const QString &title);
    // The same for lines the window made from another view.
    void copyToClipboard(const LineList &lines);
    void print(const LineList &lines, const QString &title);

    // How the drive loop makes a drive's root current; the file services' change by
    // default. Tests stand in for a drive that stops answering between the readiness
    // check and the change, a moment the machine does not give on demand.
    void setRootChange(std::function<bool(QChar drive)> changeToRoot);

private:
    void setBusy(bool busy);
    // While the result list sorts on another thread: the inputs and list commands
    // disabled, the wait pointer over the list, the window kept open.
    void holdForSort(bool held);
    // The list shows the wait cursor while a scan or a long sort holds the window.
    void showWaitCursor(bool waiting);
    ScanEnd walkDrives();
    bool listed() const;
    QWidget *resultView() const;

    Services &m_services;
    MessageService &m_messages;
    QWidget *m_window;
    Widgets m_widgets;
    QWidget *m_resultView = nullptr;
    Steps m_steps;
    std::function<bool(QChar)> m_changeToRoot;
    WalkStatus m_walkStatus;
    bool m_scanning = false;
    bool m_holding = false;
    QList<QWidget *> m_heldEnabled; // the widgets a sort's hold disabled
    bool m_abortScan = false;
};

} // namespace zv
