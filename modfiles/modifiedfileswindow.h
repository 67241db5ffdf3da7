#pragma once
// The modified-files window: lists every file on the ticked drives whose date lies
// between two dates, both included, typed or picked from the calendar; the listed
// files can be deleted, and the list printed or copied to the clipboard.

#include "common/deletefiles.h"
#include "common/drivepanel.h"
#include "common/statuspanel.h"
#include "common/tablistbox.h"
#include "common/toolwindow.h"
#include "common/walkstatus.h"
#include "modfiles/daterange.h"

#include <QDate>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace zv
{

class FoundLines;

class ModifiedFilesWindow : public ToolWindow
{
    Q_OBJECT
public:
    ModifiedFilesWindow(Services &services, QWidget *launcher);
    ~ModifiedFilesWindow() override;

    // The date that "today" stands for; tests fix it.
    void setToday(std::function<QDate()> today) { m_today = std::move(today); }
    // Most lines lbFiles takes; a line past it is the resource limit.
    void setCapacity(std::size_t lines);
    // Lines found by a walk reach lbFiles at most this often (milliseconds), plus one
    // millisecond per thousand lines shown, since each time the view lays out its rows
    // again.
    void setRefreshInterval(int ms);
    bool scanning() const { return m_scanning; }

    QFrame *Panel1;
    QLabel *Label1;
    QLabel *Label2;
    QLineEdit *dtStart;
    QToolButton *popStartDate;
    QLabel *Label3;
    QLineEdit *dtEnd;
    QToolButton *popEndDate;
    QLabel *Label4;
    DrivePanel *pnlDrives;
    DriveSource *cbDrive;
    QPushButton *btOK;
    QPushButton *btClose;
    QPushButton *btAbort;
    QPushButton *btDelete;
    QPushButton *btPrint;
    QPushButton *btClip;
    QCheckBox *cbVerify;
    QFrame *Panel2;
    TabListBox *lbFiles;
    QFrame *pnlBase;
    StatusPanel *pnlScan;
    StatusPanel *pnlSel;

    bool AbortScan = false;
    const DeletionTotals &deletionTotals() const { return m_deleted; }

    void popStartDateClick();
    void popEndDateClick();
    void btOKClick();
    void scan();
    void ScanAllDrives();
    void btAbortClick();
    void cb1Click();
    void lbFilesClick();
    void DeleteAllFiles();
    void deleteOneFile(std::size_t index);
    void btClipClick();
    void PrintClick();

    // The texts the window shows.
    static QString deleteQuestion();
    static QString deletionSummary(std::int64_t count, std::int64_t bytes);

protected:
    void FormShow() override;
    void FormClose();
    void done(int result) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void btCloseClick();
    void dtStartExit(Qt::FocusReason reason);
    void dtEndExit(Qt::FocusReason reason);
    void exitCheck(QLineEdit *field, DateField which, Qt::FocusReason reason);
    void pickDate(QLineEdit *field, DateField which);
    DateRangeInput dateInput() const;
    void setExportVisible(bool visible);
    void setInputsEnabled(bool enabled);
    void placeHeaders();
    // Whether the drive can be read now; no value, and the scan's error set, when the
    // letter is no drive letter.
    std::optional<bool> driveReady(QChar letter);
    bool holdsAbortLine() const;
    void moveFoundLines();
    void walkYield();

    std::function<QDate()> m_today = &QDate::currentDate;
    std::unique_ptr<FoundLines> m_found; // lines found since they last reached lbFiles
    DeletionTotals m_deleted; // files deleted since the window was shown, and the bytes freed
    bool m_scanning = false;
    QString m_scanError; // why the last scan ended early; empty when it ran to its end
    bool m_quietSelection = false; // selection changes made by the window, not the user
    QLabel *m_headers[4];
    WalkStatus m_dirShown; // pnlScan while a walk runs
};

} // namespace zv
