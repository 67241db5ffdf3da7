#pragma once
// The finder window: finds duplicate files, or file hogs (large files), on the ticked
// drives, and deletes, prints or copies what it listed. The launcher sets the mode
// before each show.

#include "common/deletefiles.h"
#include "common/fontfit.h"
#include "common/linelist.h"
#include "common/toolwindow.h"
#include "finder/contentlists.h"
#include "finder/freedspace.h"
#include "finder/resultfill.h"
#include "finder/selectrules.h"

#include <QSpinBox>
#include <cstddef>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

namespace zv
{

class BusyIndicator;
class DrivePanel;
class DriveSource;
class FinderWalk;
class ResultListMenu;
class SelectMenu;
class StatusPanel;
class TabListBox;

// A spin edit that takes no typing: its value changes by the arrows and arrow keys
// only. Tells when it is clicked and when it loses the focus.
class ArrowSpinBox : public QSpinBox
{
    Q_OBJECT
public:
    explicit ArrowSpinBox(QWidget *parent);

Q_SIGNALS:
    void clicked();
    void exited();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

class FinderWindow : public ToolWindow
{
    Q_OBJECT
public:
    FinderWindow(Services &services, QWidget *launcher);
    ~FinderWindow() override;

    // True: the duplicate finder; false: the file-hog finder. Takes effect at the next show.
    void setDupMode(bool dupMode) { m_dupMode = dupMode; }
    bool dupMode() const { return m_dupMode; }

    // The most lines a scan collects before it stops with the capacity warning.
    void setCollectionCapacity(std::size_t lines);
    // The walk's collection, as the last scan left it.
    const LineList &collection() const { return m_collection; }

    // Set by Abort and by the capacity stop; cleared by the next scan.
    bool abortFlagSet() const { return scanController().abortFlagSet(); }
    // Files deleted or moved to the trash since the window was shown, and their bytes.
    const DeletionTotals &deletionTotals() const { return m_deleted; }

protected:
    void aboutToShow() override;
    void aboutToClose() override;
    // Each mode keeps the widths of its own columns.
    QString columnsKey() const override
    {
        return m_dupMode ? QStringLiteral("duplicateColumns") : QStringLiteral("hogColumns");
    }

private:
    void scanByName();
    void scanExactly();
    void scanByContents();
    void scan(bool exactMatch, bool byContents = false);
    void prepareScan();
    void fillResultList();
    void addAbortLine();
    void showTotals();
    void showThresholdInBytes();
    void showPatternMeaning();
    void updateScanButtons();
    void showSelectionCount();
    // Selects the lines `rule` chooses, and says so in the deletion's question.
    void selectByRule(SelectRule rule);
    // Selects `rows` and nothing else; no rule chose them.
    void selectRows(const std::vector<std::size_t> &rows);
    // "Can free" for `selected` lines beside the counts, in the duplicate finder; hidden
    // without a selection.
    void showFreedSpace(std::size_t selected);
    void deleteOnDoubleClick();
    void deleteSelectedFiles();
    void moveSelectedFilesToTrash();
    DeleteMode deleteMode() const; // what Delete does to a file, by the settings
    // Deletes the files of the selected lines, asking first when `confirm` says so;
    // nothing without a selected line.
    void deleteSelection(DeleteMode mode, bool confirm);
    void printList();
    void placeButtons();
    void placeColumns();

    QFrame *m_optionsPanel;
    FitPlacer m_panelFit; // the options panel's widgets, scaled on every show
    QLabel *m_thresholdLabel;
    ArrowSpinBox *m_thresholdBox;
    QLabel *m_thresholdUnitLabel;
    QLabel *m_patternLabel;
    QComboBox *m_patternBox;
    QLabel *m_allFilesLabel;
    QCheckBox *m_sortByAgeBox;
    QCheckBox *m_confirmDeletionsBox;
    QLabel *m_drivesLabel;
    DrivePanel *m_drivePanel;
    DriveSource *m_driveSource;
    QPushButton *m_scanButton;
    QPushButton *m_exactButton;
    QPushButton *m_contentsButton;
    QPushButton *m_closeButton;
    QPushButton *m_abortButton;
    QPushButton *m_deleteButton;
    QPushButton *m_printButton;
    QPushButton *m_clipboardButton;
    QPushButton *m_selectButton; // the menu of the rules that select copies
    SelectMenu *m_selectMenu;
    TabListBox *m_resultList; // what the user sees, prints, copies and deletes from
    ResultListMenu *m_listMenu; // the result list's context menu
    QFrame *m_statusBar;
    StatusPanel *m_selectionStatus; // the directory being read, then the selection count
    StatusPanel *m_scanStatus; // the counts
    StatusPanel *m_freeStatus; // the bytes that deleting the selected duplicates frees
    BusyIndicator *m_busyIndicator;

    bool m_dupMode = false;
    bool m_exactMatch = false; // of the scan running
    bool m_byContents = false; // of the scan running: duplicates by their contents
    // The groups of identical files listed, which every deletion checks first.
    ContentGuard m_contentGuard;
    ListedGroups m_listedGroups = ListedGroups::None; // how the lines listed form groups
    qint64 m_threshold = 0; // kilobytes, of the scan running
    bool m_diskUsage = false; // whether the list's sizes are disk usage
    QString m_wildCard = QStringLiteral("*.*");
    DeletionTotals m_deleted;
    bool m_quietSelection = false; // lines removed or cleared by the program, not chosen
    RuleChoice m_ruleChoice; // the rule that chose the selection, named by the deletion
    FreedSpace m_freedSpace; // counts what deleting the selection frees
    bool m_freedSpaceAgain = false; // a count of the files not yet asked about is due
    ResultFill m_fill; // lists what the walk collected
    // The walk's lines, sorted for the fill; the result list copies its lines from them.
    LineList m_collection {LineList::Order::Sorted};
    std::unique_ptr<FinderWalk> m_walk; // made once the collection exists
};

} // namespace zv
