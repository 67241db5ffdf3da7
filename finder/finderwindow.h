#pragma once
// The finder window: finds duplicate files, or file hogs (large files), on the ticked
// drives, and deletes, prints or copies what it listed. The launcher sets the mode
// before each show.

#include "common/drivepanel.h"
#include "common/statuspanel.h"
#include "common/tablistbox.h"
#include "common/toolwindow.h"
#include "common/walkstatus.h"
#include "finder/finderactions.h"
#include "finder/finderwalk.h"

#include <QSpinBox>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

namespace zv
{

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

    // True: the duplicate finder; false: the file-hog finder. Takes effect at the next show.
    void setDupMode(bool dupMode) { DupMode = dupMode; }
    bool dupMode() const { return DupMode; }

    // The most lines a scan collects before it stops with the capacity warning.
    void setCollectionCapacity(std::size_t lines);

    bool abortScan() const { return AbortScan; }
    const DeletionTotals &deletionTotals() const { return m_deleted; }

    QFrame *Panel1;
    QLabel *Label1;
    ArrowSpinBox *SpinEdit1;
    QLabel *lblKB;
    QLabel *Label3;
    QComboBox *cbWildCard;
    QLabel *lblWild;
    QCheckBox *cbAge;
    QCheckBox *cbVerify;
    QLabel *Label4;
    DrivePanel *pnlDrives;
    DriveSource *cbDrive;
    QPushButton *btScan;
    QPushButton *btExact;
    QPushButton *btClose;
    QPushButton *btAbort;
    QPushButton *btDelete;
    QPushButton *btPrint;
    QPushButton *btClip;
    QFrame *pnlDup;
    QFrame *pnlHog;
    TabListBox *lbFiles;
    TabListBox *lbList;
    QFrame *pnlBase;
    StatusPanel *pnlSel;
    StatusPanel *pnlScan;

    void scan(bool exactMatch);
    void ScanAllDrives(int threshold);
    void showTotals();
    void KiloToMega();
    void DeleteAllFiles();
    void deleteOneFile(std::size_t index);

public Q_SLOTS:
    void reject() override;
    void done(int result) override;

protected:
    void FormShow() override;

private:
    void btScanClick();
    void btExactClick();
    void btAbortClick();
    void btPrintClick();
    void btClipClick();
    void cbWildCardChange();
    void cb1Click();
    void lbFilesClick();
    void lbFilesDblClick();
    void placeButtons();
    void placeHeaders(QFrame *strip);

    bool DupMode = false;
    bool AbortScan = false;
    QString WildCard = QStringLiteral("*.*");
    DeletionTotals m_deleted; // DeletedCount and SavedBytes
    bool m_scanning = false; // the window cannot close while a walk lets events run
    bool m_quietSelection = false; // lines removed or cleared by the program, not chosen
    std::unique_ptr<FinderWalk> m_walk; // made once the collection exists
    WalkStatus m_dirShown; // pnlSel while a walk runs
};

} // namespace zv
