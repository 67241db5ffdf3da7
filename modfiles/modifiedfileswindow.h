#pragma once
// The modified-files window: lists every file on the ticked drives whose date lies
// between two dates, both included, typed or picked from the calendar; the listed
// files can be deleted, and the list printed or copied to the clipboard.

#include "common/deletefiles.h"
#include "common/drivepanel.h"
#include "common/fontfit.h"
#include "common/statuspanel.h"
#include "common/tablistbox.h"
#include "common/toolwindow.h"
#include "modfiles/daterange.h"

#include <QDate>
#include <functional>
#include <memory>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace zv
{

class BusyIndicator;
class FoundLines;
class ModWalk;
class ResultListMenu;

class ModifiedFilesWindow : public ToolWindow
{
    Q_OBJECT
public:
    ModifiedFilesWindow(Services &services, QWidget *launcher);
    ~ModifiedFilesWindow() override;

    // The date that "today" stands for; tests fix it.
    void setToday(std::function<QDate()> today) { m_today = std::move(today); }
    // Most lines the result list takes; a line past it is the resource limit.
    void setCapacity(std::size_t lines);
    // Lines found by a walk reach the result list at most this often (milliseconds),
    // plus one millisecond per thousand lines shown, since each time the view lays out
    // its rows again.
    void setRefreshInterval(int ms);
    bool scanning() const { return scanController().isScanning(); }
    // Set by Abort and by the resource limit; cleared when a scan starts.
    bool abortRequested() const { return scanController().abortFlagSet(); }
    const DeletionTotals &deletionTotals() const { return m_deleted; }

    // One whole scan of the ticked drives, as Start runs it.
    void scan();

protected:
    void aboutToShow() override;
    // The summary of the files deleted since the window was shown.
    void aboutToClose() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Slots
    void pickStartDate();
    void pickEndDate();
    void updateStartButton();
    void showSelectionCount();
    void deleteSelectedFiles();
    void moveSelectedFilesToTrash();
    void printList();

    // The steps of a scan, run by the scan controller.
    void prepareScan();
    // Walks the drive whose root is current; the error of a date field that does not
    // read, or an empty text.
    void addAbortLine();
    void showFoundCount();

    DeleteMode deleteMode() const; // what Delete does to a file, by the settings
    // Deletes the files of the selected lines, asking first when `confirm` says so;
    // nothing without a selected line.
    void deleteSelection(DeleteMode mode, bool confirm);
    void checkDateExit(QLineEdit *field, DateField which, Qt::FocusReason reason);
    void pickDate(QLineEdit *field, DateField which);
    DateRangeInput dateInput() const;
    void placeColumns();
    void moveFoundLines();
    void walkYield();

    QFrame *m_controlsPanel;
    FitPlacer m_panelFit; // the controls panel's widgets, scaled on every show
    QLabel *m_promptLabel;
    QLabel *m_startDateLabel;
    QLineEdit *m_startDateEdit;
    QToolButton *m_startCalendarButton;
    QLabel *m_endDateLabel;
    QLineEdit *m_endDateEdit;
    QToolButton *m_endCalendarButton;
    QLabel *m_drivesLabel;
    DrivePanel *m_drivePanel;
    DriveSource *m_driveSource;
    QPushButton *m_startButton;
    QPushButton *m_closeButton;
    QPushButton *m_abortButton;
    QPushButton *m_deleteButton;
    QPushButton *m_printButton;
    QPushButton *m_clipboardButton;
    QCheckBox *m_confirmDeletionsBox;
    TabListBox *m_resultList;
    ResultListMenu *m_listMenu; // the result list's context menu
    QFrame *m_statusBar;
    StatusPanel *m_scanStatus;
    BusyIndicator *m_busyIndicator;
    StatusPanel *m_selectionStatus;

    std::function<QDate()> m_today = &QDate::currentDate;
    std::unique_ptr<FoundLines> m_found; // lines found since they last reached the result list
    std::unique_ptr<ModWalk> m_walk; // made for each scan
    DeletionTotals m_deleted; // files deleted or trashed since the window was shown, and their bytes
    QString m_scanError; // the date field's error that ended the last walk; empty when none
    bool m_quietSelection = false; // selection changes made by the window, not the user
};

} // namespace zv
