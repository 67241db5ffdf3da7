#pragma once
// The directory-hog window: lists the directories of the ticked drives by the space
// their files take, biggest first, either every directory with its own files or each
// main directory (one directly under a root) with its whole subtree; deletes the tree
// of a listed directory, prints the list and copies it to the clipboard.

#include "common/drivepanel.h"
#include "common/statuspanel.h"
#include "common/tablistbox.h"
#include "common/toolwindow.h"
#include "dirhog/dirhogwalk.h"

#include <QElapsedTimer>
#include <cstdint>
#include <memory>

class QFrame;
class QLabel;
class QPushButton;

namespace zv
{

class DirHogWindow : public ToolWindow
{
    Q_OBJECT
public:
    DirHogWindow(Services &services, QWidget *launcher);

    QFrame *Panel1;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5;
    QPushButton *btTop, *btAll, *btClose, *btAbort, *btDelete, *btPrint, *btClip;
    DrivePanel *pnlDrives;
    DriveSource *cbDrive;
    QFrame *Panel2;
    TabListBox *lb; // what the user sees, prints, copies and deletes from
    TabListBox *lb2; // hidden: the walks' sorted collection
    StatusPanel *pnlScan;

    // Most lines the sorted collection takes before the resource-limit stop.
    static constexpr std::size_t collectionCapacity = 10'000'000;

protected:
    void FormShow() override;
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void btTopClick();
    void btAllClick();
    void scan(bool mainDirs);
    void ScanAllDrives(bool mainDirs);
    void copylb2tolb();
    void endScan();
    void btAbortClick();
    void cb1Click();
    void btDeleteClick();
    void btClipClick();
    void btPrintClick();
    void btCloseClick();

    void showScan(const DirPlace &dir);
    void placeHeaders();

    bool AbortScan = false;
    std::int64_t DiskCapacity = -1; // of the drive being walked; -1 when it reports none
    bool m_scanning = false;
    std::unique_ptr<DirHogWalk> m_walk;
    QList<QLabel *> m_headers;
    QElapsedTimer m_sinceShown; // since pnlScan last showed a directory
};

} // namespace zv
