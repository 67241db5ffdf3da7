#pragma once
// The directory-hog window: lists the directories of the ticked drives by the space
// their files take, biggest first, either every directory with its own files or each
// main directory (one directly under a root) with its whole subtree; deletes the tree
// of a listed directory or moves it to the trash, prints the list and copies it to the
// clipboard.

#include "common/fontfit.h"
#include "common/linelist.h"
#include "common/toolwindow.h"

#include <QList>
#include <cstddef>
#include <memory>

class QFrame;
class QLabel;
class QPushButton;

namespace zv
{

class BusyIndicator;

class DirHogWalk;
class DrivePanel;
class DriveSource;
class ResultListMenu;
class StatusPanel;
class TabListBox;

class DirHogWindow : public ToolWindow
{
    Q_OBJECT
public:
    DirHogWindow(Services &services, QWidget *launcher);
    ~DirHogWindow() override;

    // Most lines the sorted collection takes before the resource-limit stop.
    static constexpr std::size_t collectionCapacity = 10'000'000;
    void setCollectionCapacity(std::size_t lines);

protected:
    void aboutToShow() override;

private:
    void scanMainDirectories();
    void scanAllDirectories();
    void scan(bool mainDirs);
    void prepareScan();
    void walkDrive();
    void fillResultList();
    void showTotals();
    void updateScanButtons();
    void deleteSelectedDirectory();
    void moveSelectedDirectoryToTrash();
    void removeSelectedDirectory(bool toTrash);
    void printList();
    void placeColumns();

    QFrame *m_controlPanel;
    FitPlacer m_panelFit; // the control panel's widgets, scaled on every show
    QLabel *m_mainModeLabel;
    QLabel *m_mainModeText;
    QLabel *m_allModeLabel;
    QLabel *m_allModeText;
    QLabel *m_drivesLabel;
    QPushButton *m_mainDirsButton;
    QPushButton *m_allDirsButton;
    QPushButton *m_closeButton;
    QPushButton *m_abortButton;
    QPushButton *m_deleteButton;
    QPushButton *m_printButton;
    QPushButton *m_clipboardButton;
    DrivePanel *m_drivePanel;
    DriveSource *m_driveSource;
    TabListBox *m_resultList; // what the user sees, prints, copies and deletes from
    ResultListMenu *m_listMenu; // the result list's context menu
    StatusPanel *m_scanStatus; // the directory being read, then the count
    BusyIndicator *m_busyIndicator;

    bool m_mainDirs = false; // of the scan running
    bool m_diskUsage = false; // whether the list's totals are disk usage
    // The walks' lines, keyed by their totals; the result list shows them in reverse.
    LineList m_collection {LineList::Order::Sorted};
    std::unique_ptr<DirHogWalk> m_walk;
};

} // namespace zv
