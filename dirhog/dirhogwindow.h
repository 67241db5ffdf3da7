#pragma once
// The directory-hog window: lists the directories of the ticked drives by the space
// their files take, biggest first, either every directory with its own files or each
// main directory (one directly under a root) with its whole subtree, or shows them as a
// tree of subtree totals; deletes the tree of a listed directory or moves it to the
// trash (and, in the tree, a file), prints the list and copies it to the clipboard.

#include "common/deletefiles.h"
#include "common/fontfit.h"
#include "common/linelist.h"
#include "common/toolwindow.h"
#include "dirhog/dirtreemodel.h"

#include <QList>
#include <cstddef>
#include <memory>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QSplitter;

namespace zv
{

class BusyIndicator;

class DirHogWalk;
class DirTreeView;
class TreemapView;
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

    // What the window shows: one of the two lists, or the tree.
    enum class View { MainDirectories, AllDirectories, Tree };
    View view() const { return m_view; }
    DirTreeModel &treeModel() { return m_treeModel; }

protected:
    void aboutToShow() override;
    void aboutToClose() override;

private:
    void scan(View view);
    void prepareScan();
    void walkDrive(QChar drive);
    void fillResultList();
    void showTotals();
    void updateScanButtons();
    void deleteSelected();
    void moveSelectedToTrash();
    void removeSelected(bool toTrash);
    void removeSelectedDirectory(bool toTrash);
    void removeSelectedTreeEntry(bool toTrash);
    void copyList();
    void printList();
    void placeColumns();
    void showView(View view);
    void showInTreemap(const DirTreeRow &row);
    void selectTile(const DirTreeNode &node);

    QFrame *m_controlPanel;
    FitPlacer m_panelFit; // the control panel's widgets, scaled on every show
    QLabel *m_mainModeLabel;
    QLabel *m_mainModeText;
    QLabel *m_allModeLabel;
    QLabel *m_allModeText;
    QLabel *m_drivesLabel;
    QPushButton *m_mainDirsButton;
    QPushButton *m_allDirsButton;
    QPushButton *m_treeButton;
    QCheckBox *m_showFilesBox;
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
    QSplitter *m_treePane; // the tree and the treemap, shown in place of the result list
    DirTreeView *m_treeView;
    TreemapView *m_treemap; // the subtree of the tree's current row
    ResultListMenu *m_treeMenu;

    View m_view = View::MainDirectories; // of the scan running, or of the last one
    bool m_grownForTree = false; // whether the window was made roomier for the tree
    bool m_diskUsage = false; // whether the list's totals are disk usage
    // The walks' lines, keyed by their totals; the result list shows them in reverse.
    LineList m_collection {LineList::Order::Sorted};
    std::unique_ptr<DirHogWalk> m_walk;
    // The tree scan: the drives walked so far, then the model over them.
    std::vector<DriveTree> m_scannedTrees;
    bool m_treeAborted = false;
    DirTreeModel m_treeModel;
    DeletionTotals m_deleted; // files deleted from the tree's file rows
};

} // namespace zv
