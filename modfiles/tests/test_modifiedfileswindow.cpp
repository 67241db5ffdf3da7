/*
 * Tests the window that lists the files modified within a date range on the ticked drives and then
 * deletes, trashes, copies or prints them. Each test lays out a small directory tree, opens the
 * window over it on a fixed day, drives it with clicks and keys, and compares list lines, status
 * texts, recorded messages and the tree itself. A scan blocks its caller while still handling
 * events, so tests that act during a walk arm a timer before they start it. Modal calendars work
 * the same way: the reaction is queued before the click that opens them. Answers to questions must
 * likewise be queued before the action that asks.
 */
#include "modfiles/modifiedfileswindow.h"

#include "common/tests/mnemonics.h"
#include "common/tests/toolwindowtest.h"
#include "common/tests/trashhome.h"
#include "modfiles/datepicker.h"
#include "modfiles/modwalk.h"
#include "platform/tests/treefixture.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;
using zv::MsgAnswer;
using zv::test::child;
using zv::test::clickHeader;
using zv::test::TreeFixture;

namespace
{

// Message texts are compared whole, so the double spaces between the sentences count. The trash
// question below differs from this one in its last sentence alone, which is how a test tells which
// of the two was asked.
const QString deleteQuestion = u"WARNING: The file(s) that you selected to delete may belong to working applications.  "
                               u"Zorvane cannot determine if these files are necessary for operating your system.  "
                               u"If in doubt, do NOT delete these file(s).  Really delete files?"_s;

const QString trashQuestion = u"WARNING: The file(s) that you selected to delete may belong to working applications.  "
                              u"Zorvane cannot determine if these files are necessary for operating your system.  "
                              u"If in doubt, do NOT delete these file(s).  Really move files to the trash?"_s;

// A fixed Thursday. Both date fields open on it, so a file stamped with this date falls in the
// default range and the expected texts "3/7/96" and "Thu" hold on whatever day the tests run.
const QDate today(1996, 3, 7);

// Seconds since the epoch for a local date and time. Without a time it gives half past nine in the
// morning, well away from both midnights, so tests that don't care about the edges of the range
// stay clear of them.
qint64 at(QDate date, QTime time = QTime(9, 30))
{
    return QDateTime(date, time).toSecsSinceEpoch();
}

// The window over drive C: (the tree's "c") and D: (a drive whose root is missing, so
// never ready), shown on 7 March 1996.
struct Window : zv::test::ToolMachine {
    // The base is built first, with the two drives, then the members in the order they are
    // declared, so this body can already use the window and all the pointers into it. The replaced
    // clock must be in place before the tests read the date fields.
    explicit Window(const TreeFixture &tree)
        : ToolMachine({zv::Drive {'C', tree.path("c")}, zv::Drive {'D', tree.path("missing")}})
    {
        frm.setToday([] { return today; });
        frm.setRefreshInterval(0);
        frm.show();
        frm.activateWindow();
        // The result is stored and not checked here, because a QVERIFY would leave only the
        // constructor and the test would run on. Tests that depend on keyboard focus check it
        // themselves.
        active = QTest::qWaitForWindowActive(&frm);
    }

    // Reads the lines as the list holds them, not as the model displays them. The two can differ:
    // with host paths switched on, the model gives the host directory while these lines still say
    // C:\.
    QStringList lines() const
    {
        QStringList out;
        for (std::size_t i = 0; i < resultList->count(); ++i)
            out << resultList->lines().text(i);
        return out;
    }
    // Takes the part before the first tab and strips the padding, so "A.TXT         \t3/7/96 ..."
    // gives "A.TXT". The abort line has no tab and comes back whole, without its leading space.
    QStringList names() const
    {
        QStringList out;
        for (const QString &line : lines())
            out << line.section(u'\t', 0, 0).trimmed();
        return out;
    }
    // Replaces the selection. Each row is added with the plain Select flag, so without the
    // clearing first the rows of an earlier call would stay selected. Neither the focus nor the
    // current row is moved.
    void select(std::initializer_list<int> rows)
    {
        resultList->clearSelection();
        for (int row : rows)
            resultList->selectionModel()->select(resultList->model()->index(row, 0), QItemSelectionModel::Select);
    }
    // Gives -1 while no line has that name, which the timer callbacks use to see that the walk has
    // not found the file yet. The match is case sensitive, so "note.txt" does not find "Note.txt".
    int rowNamed(const QString &name) const { return int(names().indexOf(name)); }
    bool exportsVisible() const
    {
        return printButton->isVisible() && clipboardButton->isVisible() && deleteButton->isVisible()
            && confirmDeletionsBox->isVisible();
    }
    // Not the plain opposite of exportsVisible(): if some of the four controls show and others
    // don't, both return false, so a half-switched window fails either check.
    bool exportsHidden() const
    {
        return !printButton->isVisible() && !clipboardButton->isVisible() && !deleteButton->isVisible()
            && !confirmDeletionsBox->isVisible();
    }
    // A scanned state: controls back, Abort gone, the default cursor.
    bool idle() const
    {
        // Start is enabled only while a drive is ticked, so this holds only for a window with at
        // least one box ticked. The cursor attribute is set while a widget has a cursor of its
        // own; its absence means the busy cursor was taken off again.
        return startButton->isEnabled() && closeButton->isEnabled() && drivePanel->isEnabled()
            && startDateEdit->isEnabled() && endDateEdit->isEnabled() && startCalendarButton->isEnabled()
            && endCalendarButton->isEnabled() && !abortButton->isVisible()
            && !resultList->testAttribute(Qt::WA_SetCursor) && !frm.scanning();
    }
    // Returns when the walk is over, since the click's handler runs the walk to its end. Anything
    // that has to happen during the walk must be armed before this call.
    void scan() { QTest::mouseClick(startButton, Qt::LeftButton); }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { zv::test::press(frm, key, modifiers); }

    // Must stay above the pointers below: members are initialised in order of declaration, and
    // each of those looks up a widget inside this window. The window owns the widgets, so the
    // pointers last as long as it does.
    zv::ModifiedFilesWindow frm {services, nullptr};
    QLineEdit *startDateEdit = child<QLineEdit>(frm, "startDateEdit");
    QLineEdit *endDateEdit = child<QLineEdit>(frm, "endDateEdit");
    QToolButton *startCalendarButton = child<QToolButton>(frm, "startCalendarButton");
    QToolButton *endCalendarButton = child<QToolButton>(frm, "endCalendarButton");
    zv::DrivePanel *drivePanel = child<zv::DrivePanel>(frm, "drivePanel");
    QPushButton *startButton = child<QPushButton>(frm, "startButton");
    QPushButton *closeButton = child<QPushButton>(frm, "closeButton");
    QPushButton *abortButton = child<QPushButton>(frm, "abortButton");
    QPushButton *deleteButton = child<QPushButton>(frm, "deleteButton");
    QPushButton *printButton = child<QPushButton>(frm, "printButton");
    QPushButton *clipboardButton = child<QPushButton>(frm, "clipboardButton");
    QCheckBox *confirmDeletionsBox = child<QCheckBox>(frm, "confirmDeletionsBox");
    zv::TabListBox *resultList = child<zv::TabListBox>(frm, "resultList");
    zv::StatusPanel *scanStatus = child<zv::StatusPanel>(frm, "scanStatus");
    zv::StatusPanel *selectionStatus = child<zv::StatusPanel>(frm, "selectionStatus");
    QMenu *listMenu = child<QMenu>(frm, "resultListMenu");
    // Looked up in the menu, so the menu pointer has to be declared before it.
    QAction *moveToTrashAction = child<QAction>(*listMenu, "moveToTrashAction");
    bool active = false;
};

QAbstractButton *dialogButton(const zv::DatePicker &dialog, const char *name)
{
    return child<QAbstractButton>(dialog, name);
}

// Runs `act` on the calendar dialog once it is shown modally, and notes that it was.
void whenCalendarShows(std::function<void(zv::DatePicker &)> act, bool *shown = nullptr)
{
    // A zero timer fires as soon as an event loop runs, which here is the loop of the modal
    // dialog. So this must be called before the click or key that opens the calendar, and `act`
    // must close the dialog, or that click never returns.
    QTimer::singleShot(0, [act = std::move(act), shown] {
        auto *dialog = qobject_cast<zv::DatePicker *>(QApplication::activeModalWidget());
        // When no calendar opened, the timer may fire after the calling test has ended. Returning
        // here keeps `shown` and whatever `act` captured by reference from being touched then.
        if (!dialog)
            return;
        if (shown)
            *shown = true;
        act(*dialog);
    });
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// test of the same name. Each test builds its own tree and window, so none depends on another
// having run. The tree is declared before the window, so it is destroyed after it.
class TestModifiedFilesWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void opensOnToday();
    void calendarFromTheKeyboard_data();
    void calendarFromTheKeyboard();
    void scanListsTheRangeOnTheTickedDrives();
    void emptyScans_data();
    void emptyScans();
    void startFollowsTheDriveBoxes();
    void keys_data();
    void keys();
    void abortAddsTheAbortLineFirst();
    void resourceLimit();
    void invalidDates_data();
    void invalidDates();
    void captionThatNamesNoDriveEndsTheScan();
    void calendarButtons_data();
    void calendarButtons();
    void deletion_data();
    void deletion();
    void vanishedFileKeepsItsLine();
    void abortLineIsNeverCountedNorDeleted();
    void deletesByTheRealPath();
    void worksOnTheListWhileTheWalkRuns();
    void trashSettingMovesFiles_data();
    void trashSettingMovesFiles();
    void menuKeyMovesToTrash();
    void noMoveToTrashWhileTheWalkRuns();
    void clipboardAndPrintTitle();
    void hiddenSettingReachesTheWalk_data();
    void hiddenSettingReachesTheWalk();
    void mnemonicsAreOneEach();
    void deleteKeyAlwaysAsks_data();
    void deleteKeyAlwaysAsks();
    void keysDuringAWalk_data();
    void keysDuringAWalk();
    void tabGoesFromTheListToTheButtons();
    void headerSortsEachColumn_data();
    void headerSortsEachColumn();
    void displaySettingsInLinesCopyAndPrint();
};

void TestModifiedFilesWindow::opensOnToday()
{
    TreeFixture tree;
    QVERIFY(tree.makeDir("c"));
    Window w(tree);
    QVERIFY(w.active);
    QCOMPARE(w.frm.windowTitle(), u"Files Modified"_s);
    QCOMPARE(w.startDateEdit->text(), u"3/7/96"_s);
    QCOMPARE(w.endDateEdit->text(), u"3/7/96"_s);
    QVERIFY(w.exportsHidden());
    QVERIFY(w.confirmDeletionsBox->isChecked());
    QVERIFY(!w.abortButton->isVisible());
    // Abort and Delete share one place in the window, so the two must not be visible at the same
    // time. Here, before the first scan, both are hidden.
    QCOMPARE(w.abortButton->pos(), w.deleteButton->pos());
    QVERIFY(w.scanStatus->text().isEmpty() && w.selectionStatus->text().isEmpty());
    // Boxes are numbered from 1: C: is the first and ticked at the start, D: the second. D: gets
    // its box although its root is missing, and the third box exists but stays hidden because
    // there is no third drive.
    QVERIFY(w.drivePanel->box(1)->isChecked() && w.drivePanel->box(1)->isVisible());
    QCOMPARE(w.drivePanel->box(2)->text(), u"D:"_s);
    QVERIFY(!w.drivePanel->box(3)->isVisible());
    QVERIFY(w.startButton->isEnabled() && w.startButton->hasFocus());
    QCOMPARE(w.resultList->accessibleName(), u"Modified files"_s);
    // The panel's right edge is converted to window coordinates; the window ends 4 pixels to the
    // right of it.
    QCOMPARE(w.frm.width(), w.drivePanel->mapTo(&w.frm, QPoint(w.drivePanel->width(), 0)).x() + 4);
    QStringList headers;
    const QHeaderView *header = w.resultList->header();
    QVERIFY(header && header->isVisible());
    // Joins each column title with its tooltip, so that one comparison covers the texts, their
    // pairing and the column order.
    for (int i = 0; i < header->count(); ++i)
        headers << header->model()->headerData(i, Qt::Horizontal).toString() + u'|'
                + header->model()->headerData(i, Qt::Horizontal, Qt::ToolTipRole).toString();
    QCOMPARE(headers,
        (QStringList {u"Name|Name of the file"_s, u"Date/Time|Date/time file created or modified"_s,
            u"Day|Day of week file modified"_s, u"Directory|Directory where file is located"_s}));
}

void TestModifiedFilesWindow::scanListsTheRangeOnTheTickedDrives()
{
    TreeFixture tree;
    // The four files sit on both edges of the range: the first and nearly the last moment of
    // today, which count, and the end of yesterday and midnight of tomorrow, which don't. The end
    // date thus covers its whole day.
    QVERIFY(tree.makeFile("c/TODAY.TXT", 5, at(today, QTime(0, 0, 0))));
    QVERIFY(tree.makeFile("c/DOS/LATE.TXT", 5, at(today, QTime(23, 59, 58))));
    QVERIFY(tree.makeFile("c/DOS/YESTERDAY.TXT", 5, at(today.addDays(-1), QTime(23, 59, 58))));
    QVERIFY(tree.makeFile("c/TOMORROW.TXT", 5, at(today.addDays(1), QTime(0, 0, 0))));
    Window w(tree);
    // The drive that is not ready is ticked too: it gives neither a message nor a line.
    w.drivePanel->box(2)->setChecked(true);
    w.scan();
    // Lines come sorted by name across directories, so LATE.TXT from C:\DOS stands before
    // TODAY.TXT from the root. Names are padded to 14 characters: "LATE.TXT" has 8 and gets 6
    // spaces. Midnight is written as 12:00:00 am.
    QCOMPARE(w.lines(),
        (QStringList {u"LATE.TXT      \t3/7/96 11:59:58 pm\tThu\tC:\\DOS"_s,
            u"TODAY.TXT     \t3/7/96 12:00:00 am\tThu\tC:\\"_s}));
    QCOMPARE(w.scanStatus->text(), u"Found : 2"_s);
    QVERIFY(w.messages.asked().empty());
    QVERIFY(w.idle());
    QVERIFY(w.exportsVisible());
    // The walk also read C:\DOS, but the drive's root must be the current directory once it is
    // done.
    QCOMPARE(w.files.currentDir(), u"C:\\"_s);
}

void TestModifiedFilesWindow::emptyScans_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    // Today, 3/7, lies between these two dates, so a window that swapped them would list
    // TODAY.TXT. A reversed range has to be taken as it is and find nothing.
    QTest::newRow("start typed after end") << u"3/8/96"_s << u"3/6/96"_s;
    QTest::newRow("no file in the range") << u"1/1/90"_s << u"12/31/90"_s;
}

void TestModifiedFilesWindow::emptyScans()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    TreeFixture tree;
    QVERIFY(tree.makeFile("c/TODAY.TXT", 5, at(today)));
    Window w(tree);
    w.startDateEdit->setText(start);
    w.endDateEdit->setText(end);
    w.scan();
    QVERIFY(w.lines().isEmpty());
    QCOMPARE(w.messages.texts(), QStringList {u"No files found."_s});
    // Finding nothing is reported as information, not as an error, and the scan still ends
    // normally with a count of 0.
    QCOMPARE(w.messages.asked().front().kind, zv::MsgKind::Information);
    QCOMPARE(w.scanStatus->text(), u"Found : 0"_s);
    QVERIFY(w.idle());
    QVERIFY(w.exportsHidden());
}

void TestModifiedFilesWindow::hiddenSettingReachesTheWalk_data()
{
    QTest::addColumn<bool>("includeHidden");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("off") << false << QStringList {u"TODAY.TXT"_s};
    QTest::newRow("on") << true << QStringList {u".inside"_s, u"TODAY.TXT"_s};
}

void TestModifiedFilesWindow::hiddenSettingReachesTheWalk()
{
    QFETCH(bool, includeHidden);
    QFETCH(QStringList, names);
    TreeFixture tree;
    QVERIFY(tree.makeFile("c/TODAY.TXT", 5, at(today)));
    // Both the directory and the file begin with a dot, so the "on" row passes only if the walk
    // goes into hidden directories as well as listing hidden files.
    QVERIFY(tree.makeFile("c/.cache/.inside", 5, at(today)));
    Window w(tree);
    // Changed after the window was built, so the window may not rely on a copy of the setting
    // taken at construction.
    w.settings.includeHidden = includeHidden;
    w.scan();
    QCOMPARE(w.names(), names);
}

void TestModifiedFilesWindow::startFollowsTheDriveBoxes()
{
    TreeFixture tree;
    QVERIFY(tree.makeDir("c"));
    Window w(tree);
    // A real click instead of setChecked(), so the test goes the way a user does. C: was the one
    // ticked drive, and unticking it leaves nothing to scan.
    QTest::mouseClick(w.drivePanel->box(1), Qt::LeftButton);
    QVERIFY(!w.drivePanel->box(1)->isChecked());
    QVERIFY(!w.startButton->isEnabled());
    // D: is never ready, yet ticking it enables Start: the button follows the ticks and not the
    // state of the drives.
    QTest::mouseClick(w.drivePanel->box(2), Qt::LeftButton);
    QVERIFY(w.startButton->isEnabled());
}

void TestModifiedFilesWindow::keys_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QStringList>("messages");
    // `open` says whether the window is still visible after the key. The message list shows
    // whether a scan ran: the tree holds no files, so a scan would report "No files found."
    QTest::newRow("Escape closes the window") << u"start"_s << int(Qt::Key_Escape) << false << QStringList();
    QTest::newRow("Escape in a date field closes the window")
        << u"start date"_s << int(Qt::Key_Escape) << false << QStringList();
    // Enter starts the scan from a date field, but on a focused Close it must press that button.
    // The empty message list shows that no scan ran first.
    QTest::newRow("Enter on the focused Close closes") << u"close"_s << int(Qt::Key_Return) << false << QStringList();
    QTest::newRow("Enter in a date field starts the scan")
        << u"start date"_s << int(Qt::Key_Return) << true << QStringList {u"No files found."_s};
}

void TestModifiedFilesWindow::keys()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(bool, open);
    QFETCH(QStringList, messages);
    TreeFixture tree;
    QVERIFY(tree.makeDir("c"));
    Window w(tree);
    QVERIFY(w.active);
    // The casts give the branches of the conditional one common type, as a push button pointer and
    // a line edit pointer don't convert to each other. A name other than "close" or "start" means
    // the starting date field.
    QWidget *focused = focus == u"close" ? static_cast<QWidget *>(w.closeButton)
        : focus == u"start"              ? static_cast<QWidget *>(w.startButton)
                                         : static_cast<QWidget *>(w.startDateEdit);
    focused->setFocus();
    QTest::keyClick(focused, Qt::Key(key));
    QCOMPARE(w.frm.isVisible(), open);
    QCOMPARE(w.messages.texts(), messages);
}

void TestModifiedFilesWindow::abortAddsTheAbortLineFirst()
{
    TreeFixture tree;
    // Two directories of three files each. Stopping while the second is being read leaves the
    // three lines of the first, which is what makes the expected counts exact.
    for (const char *path : {"c/A/1.TXT", "c/A/2.TXT", "c/A/3.TXT", "c/B/4.TXT", "c/B/5.TXT", "c/B/6.TXT"})
        QVERIFY(tree.makeFile(path, 1, at(today)));
    Window w(tree);
    // Abort is pressed while the walk reads the second directory.
    QStringList seen;
    QTimer poll;
    // The zero timer fires each time the walk lets events through. The status text then names the
    // directory being read; each new one below the root is noted, and Abort is clicked once two
    // have been seen.
    QObject::connect(&poll, &QTimer::timeout, &w.frm, [&] {
        const QString dir = w.scanStatus->text();
        if (dir.startsWith(u"C:\\") && dir != u"C:\\" && !seen.contains(dir))
            seen << dir;
        if (seen.size() == 2 && w.abortButton->isVisible())
            QTest::mouseClick(w.abortButton, Qt::LeftButton);
    });
    // Started before the scan, because scan() comes back only when the walk is over, and stopped
    // after it so the callback can't act on the finished list.
    poll.start(0);
    w.scan();
    poll.stop();
    QCOMPARE(seen.size(), 2);
    const QStringList lines = w.lines();
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.front(), u" LIST INCOMPLETE ... ABORTED BY USER"_s);
    // Three files and not four lines: the abort line is in the list but is left out of the count.
    QCOMPARE(w.scanStatus->text(), u"Found : 3"_s);
    QVERIFY(w.frm.abortRequested());
    QVERIFY(w.idle());
    QVERIFY(w.exportsVisible());
    // In every order the abort line stays first.
    for (int column : {0, 0, 1, 1, 2, 2, 3, 3}) {
        // Each column is clicked twice in a row, once for its sorted and once for its reversed
        // order. A line sorted like the others would leave the top in at least one of them.
        clickHeader(*w.resultList, column);
        QCOMPARE(w.lines().front(), u" LIST INCOMPLETE ... ABORTED BY USER"_s);
    }
}

void TestModifiedFilesWindow::resourceLimit()
{
    TreeFixture tree;
    for (const char *path : {"c/1.TXT", "c/2.TXT", "c/3.TXT", "c/4.TXT"})
        QVERIFY(tree.makeFile(path, 1, at(today)));
    Window w(tree);
    // Room for two lines while four files match, so the walk has to stop early. It then ends like
    // a finished scan, with the message in place of an abort line and with the list's commands
    // available.
    w.frm.setCapacity(2);
    w.scan();
    QCOMPARE(w.lines().size(), 2);
    QCOMPARE(w.messages.texts(),
        QStringList {
            u"Resource limit reached ... cannot process any more files.\rTry increasing the file threshold."_s});
    QCOMPARE(w.scanStatus->text(), u"Found : 2"_s);
    QVERIFY(w.idle());
    QVERIFY(w.exportsVisible());
    // No abort line: the first line is a file.
    w.select({0});
    // A count of 1 proves the first line is a file, since the abort line counts as 0 when
    // selected.
    QCOMPARE(w.selectionStatus->text(), u"Selected : 1"_s);
    // A new scan empties the list and its selection, and the count says so.
    w.messages.clear();
    w.scan();
    QCOMPARE(w.selectionStatus->text(), u"Selected : 0"_s);
}

void TestModifiedFilesWindow::invalidDates_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("scanned");

    // February 30 has the right form but is no date. Leaving the field checks it at once, without
    // waiting for a scan, and each field has its own wording.
    QTest::newRow("leaving the start field")
        << u"start"_s << u"2/30/96"_s << u"tab"_s << QStringList {u"Invalid start date"_s} << false;
    // There is no month 13, and the field must not fall back to reading this as the 13th of
    // January.
    QTest::newRow("leaving the end field")
        << u"end"_s << u"13/1/96"_s << u"tab"_s << QStringList {u"Invalid ending date"_s} << false;
    QTest::newRow("leaving an empty field")
        << u"start"_s << QString() << u"tab"_s << QStringList {u"Invalid start date"_s} << false;
    // The click moves the focus out of the bad field, which raises the message, and the message
    // uses the click up. So there is one message and no scan, though the click was aimed at Start.
    QTest::newRow("clicking Start from a bad field takes the click")
        << u"start"_s << u"2/30/96"_s << u"click Start"_s << QStringList {u"Invalid start date"_s} << false;
    // Enter leaves the focus in the field, so the check on leaving never runs. The scan itself
    // fails to read the date, with a different message, and ends at "Found : 0" without adding "No
    // files found."
    QTest::newRow("Enter from a bad field scans and fails")
        << u"end"_s << u"2/30/96"_s << u"enter"_s << QStringList {u"'2/30/96' is not a valid date"_s} << true;
    // Going to the calendar button does not raise "Invalid start date". The complaint comes from
    // reading the field to preset the calendar, and the calendar then stays closed.
    QTest::newRow("a calendar button on an unreadable field")
        << u"start"_s << u"3/7/96x"_s << u"calendar"_s << QStringList {u"'3/7/96x' is not a valid date"_s} << false;
}

void TestModifiedFilesWindow::invalidDates()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, how);
    QFETCH(QStringList, messages);
    QFETCH(bool, scanned);

    TreeFixture tree;
    // A file from today, so that an empty list at the end means no directory was walked and not
    // merely that nothing was there to find.
    QVERIFY(tree.makeFile("c/A/TODAY.TXT", 5, at(today)));
    Window w(tree);
    QVERIFY(w.active);
    QLineEdit *edit = field == u"start" ? w.startDateEdit : w.endDateEdit;
    edit->setFocus();
    edit->setText(text);
    bool calendarShown = false;
    if (how == u"tab") {
        QTest::keyClick(edit, Qt::Key_Tab);
    } else if (how == u"click Start") {
        QTest::mouseClick(w.startButton, Qt::LeftButton);
    } else if (how == u"enter") {
        QTest::keyClick(edit, Qt::Key_Return);
    } else {
        // No calendar should open here. If one does, rejecting it closes it, so the test fails on
        // the flag below instead of hanging in the dialog.
        whenCalendarShows([](zv::DatePicker &d) { d.reject(); }, &calendarShown);
        QTest::mouseClick(w.startCalendarButton, Qt::LeftButton);
    }
    QCOMPARE(w.messages.texts(), messages);
    // The bad text stays in the field for the user to correct. It is neither cleared nor replaced
    // by an earlier date.
    QCOMPARE(edit->text(), text);
    QCOMPARE(w.endDateEdit->text(), field == u"end" ? text : u"3/7/96"_s);
    QVERIFY(!calendarShown);
    for (const zv::Message &asked : w.messages.asked())
        QCOMPARE(asked.owner, &w.frm); // a box right after the calendar too
    QVERIFY(w.idle());
    QVERIFY(w.lines().isEmpty());
    QCOMPARE(w.scanStatus->text(), scanned ? u"Found : 0"_s : QString());
    // Without a scan the focus must be back in the bad field, even when a click or Tab was about
    // to take it elsewhere.
    if (!scanned)
        QVERIFY(edit->hasFocus());
}

void TestModifiedFilesWindow::captionThatNamesNoDriveEndsTheScan()
{
    TreeFixture tree;
    QVERIFY(tree.makeFile("c/TODAY.TXT", 5, at(today)));
    Window w(tree);
    // The scan takes the drive letter from the caption of the ticked box, so changing the text is
    // enough to produce a drive it can't use.
    w.drivePanel->box(1)->setText(u"1:"_s);
    w.scan();
    // The error is followed by the usual report of an empty scan. TODAY.TXT would match the dates,
    // so these messages also show that C: was not walked by some other route.
    QCOMPARE(w.messages.texts(), (QStringList {u"Not a valid drive ID"_s, u"No files found."_s}));
    QCOMPARE(w.scanStatus->text(), u"Found : 0"_s);
    QVERIFY(w.idle());
    QVERIFY(w.exportsHidden());
}

void TestModifiedFilesWindow::calendarButtons_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("startAfter");
    QTest::addColumn<QString>("endAfter");

    // The calendar opens on 3/7 and one month on gives 4/7, which is later than the end. The field
    // just picked wins and the other is moved to the same day, so the range is not left reversed.
    QTest::newRow("a start picked after the end moves the end")
        << u"3/7/96"_s << u"3/7/96"_s << u"start"_s << u"next month, OK"_s << u"4/7/96"_s << u"4/7/96"_s;
    QTest::newRow("an end picked before the start moves the start")
        << u"3/7/96"_s << u"3/7/96"_s << u"end"_s << u"previous month, OK"_s << u"2/7/96"_s << u"2/7/96"_s;
    // 4/7 is still before 12/31, so the range stays in order and the end must not be touched.
    QTest::newRow("a start picked before the end leaves the end")
        << u"3/7/96"_s << u"12/31/96"_s << u"start"_s << u"next month, OK"_s << u"4/7/96"_s << u"12/31/96"_s;
    // An empty field is no error for the calendar: it is set to today before the dialog opens, and
    // Cancel does not take that back.
    QTest::newRow("an empty field gets today, and Cancel keeps it")
        << QString() << u"3/9/96"_s << u"start"_s << u"Cancel"_s << u"3/7/96"_s << u"3/9/96"_s;
    // The range is put in order even when nothing was picked. Start is 3/9 and end 3/7; the
    // start's button was used, so the end moves up to 3/9.
    QTest::newRow("after Cancel the field just edited still wins")
        << u"3/9/96"_s << u"3/7/96"_s << u"start"_s << u"Cancel"_s << u"3/9/96"_s << u"3/9/96"_s;
}

void TestModifiedFilesWindow::calendarButtons()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, button);
    QFETCH(QString, action);
    QFETCH(QString, startAfter);
    QFETCH(QString, endAfter);

    TreeFixture tree;
    QVERIFY(tree.makeDir("c"));
    Window w(tree);
    w.startDateEdit->setText(start);
    w.endDateEdit->setText(end);
    QDate presetSeen;
    bool shown = false;
    whenCalendarShows(
        [&](zv::DatePicker &d) {
            // Read before a month button is clicked, so it holds the date the calendar opened with
            // and not the one picked.
            presetSeen = d.pickedDate();
            if (action == u"Cancel") {
                QTest::mouseClick(dialogButton(d, "cancelButton"), Qt::LeftButton);
                return;
            }
            // Stepping a month keeps the day, so from 3/7 the calendar goes to 4/7 or 2/7. OK must
            // come after it, as it closes the dialog with the date then shown.
            QTest::mouseClick(action.startsWith(u"next") ? dialogButton(d, "nextMonthButton")
                                                         : dialogButton(d, "previousMonthButton"),
                Qt::LeftButton);
            QTest::mouseClick(dialogButton(d, "okButton"), Qt::LeftButton);
        },
        &shown);
    QTest::mouseClick(button == u"start" ? w.startCalendarButton : w.endCalendarButton, Qt::LeftButton);
    QVERIFY(shown);
    QVERIFY(presetSeen.isValid());
    QCOMPARE(w.startDateEdit->text(), startAfter);
    QCOMPARE(w.endDateEdit->text(), endAfter);
    QVERIFY(w.messages.asked().empty());
    // The focus ends in the field the calendar filled and not on the button that was clicked,
    // after Cancel as well as after OK.
    QCOMPARE(w.frm.focusWidget(), button == u"start" ? w.startDateEdit : w.endDateEdit);
    // No calendar dialog is left behind.
    QVERIFY(w.frm.findChildren<zv::DatePicker *>().isEmpty());
}

void TestModifiedFilesWindow::calendarFromTheKeyboard_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("field"); // the field the calendar picks for
    // Keys and modifiers travel as plain integers in the table and are turned back into Qt types
    // where the key is sent; 0 means no modifier.
    QTest::newRow("F4 in the starting date") << u"startDateEdit"_s << int(Qt::Key_F4) << 0 << u"start"_s;
    QTest::newRow("Alt+Down in the ending date")
        << u"endDateEdit"_s << int(Qt::Key_Down) << int(Qt::AltModifier) << u"end"_s;
    // Enter in a date field starts a scan. On the calendar button it must open the calendar
    // instead, which the empty scan status checks at the end.
    QTest::newRow("Enter on the starting date's button")
        << u"startCalendarButton"_s << int(Qt::Key_Return) << 0 << u"start"_s;
    QTest::newRow("Space on the ending date's button") << u"endCalendarButton"_s << int(Qt::Key_Space) << 0 << u"end"_s;
}

void TestModifiedFilesWindow::calendarFromTheKeyboard()
{
    QFETCH(QString, widget);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, field);

    TreeFixture tree;
    QVERIFY(tree.makeDir("c"));
    Window w(tree);
    QCOMPARE(w.startCalendarButton->accessibleName(), u"Pick starting date"_s);
    QCOMPARE(w.endCalendarButton->accessibleName(), u"Pick ending date"_s);
    // Tab goes from each field to its calendar button.
    w.startDateEdit->setFocus();
    // The field still holds today's date, so leaving it raises no message and the focus can move
    // on.
    QTest::keyClick(w.startDateEdit, Qt::Key_Tab);
    QCOMPARE(w.frm.focusWidget(), w.startCalendarButton);

    // Two different dates inside the same month, so the preset alone tells which field's calendar
    // was opened.
    w.startDateEdit->setText(u"3/1/96"_s);
    w.endDateEdit->setText(u"3/20/96"_s);
    // Looked up as a plain QWidget because the rows name both line edits and tool buttons.
    QWidget *target = child<QWidget>(w.frm, widget.toLatin1().constData());
    target->setFocus();
    // Stays an invalid date if no calendar opens, so the comparison below fails in that case too.
    QDate preset;
    whenCalendarShows([&](zv::DatePicker &d) {
        preset = d.pickedDate();
        d.reject();
    });
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(preset, field == u"start" ? QDate(1996, 3, 1) : QDate(1996, 3, 20));
    // The keys opened the calendar and nothing else: no scan ran.
    QVERIFY(w.scanStatus->text().isEmpty());
    QCOMPARE(w.frm.focusWidget(), field == u"start" ? w.startDateEdit : w.endDateEdit);
}

void TestModifiedFilesWindow::deletion_data()
{
    QTest::addColumn<bool>("verify");
    QTest::addColumn<QList<MsgAnswer>>("answers");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QStringList>("messages");

    const QString question = deleteQuestion;
    // 10 + 20 + 30 = 60 bytes for the three selected files; the 40 of KEEP.TXT are not in it. The
    // question is asked before the deletion, the summary when the window closes.
    QTest::newRow("confirmed") << true << QList<MsgAnswer> {MsgAnswer::Yes} << QStringList {u"KEEP.TXT"_s}
                               << QStringList {question, u"3 files deleted  for a savings of 60 bytes"_s};
    // After No the files, the lines and the selection all stay. Nothing was deleted, so closing
    // the window gives no summary either.
    QTest::newRow("declined") << true << QList<MsgAnswer> {MsgAnswer::No}
                              << QStringList {u"A.TXT"_s, u"B.TXT"_s, u"C.TXT"_s, u"KEEP.TXT"_s}
                              << QStringList {question};
    QTest::newRow("without confirmation") << false << QList<MsgAnswer> {} << QStringList {u"KEEP.TXT"_s}
                                          << QStringList {u"3 files deleted  for a savings of 60 bytes"_s};
}

void TestModifiedFilesWindow::deletion()
{
    QFETCH(bool, verify);
    QFETCH(QList<MsgAnswer>, answers);
    QFETCH(QStringList, left);
    QFETCH(QStringList, messages);

    TreeFixture tree;
    QVERIFY(tree.makeFile("c/A.TXT", 10, at(today)));
    QVERIFY(tree.makeFile("c/W/B.TXT", 20, at(today)));
    QVERIFY(tree.makeFile("c/W/C.TXT", 30, at(today)));
    QVERIFY(tree.makeFile("c/KEEP.TXT", 40, at(today)));
    Window w(tree);
    w.scan();
    QCOMPARE(w.names(), (QStringList {u"A.TXT"_s, u"B.TXT"_s, u"C.TXT"_s, u"KEEP.TXT"_s}));
    w.confirmDeletionsBox->setChecked(verify);
    w.select({0, 1, 2});
    QCOMPARE(w.selectionStatus->text(), u"Selected : 3"_s);
    // Queued before the click, because the question is asked and answered while the click is still
    // being handled.
    for (MsgAnswer a : answers)
        w.messages.queue(a);
    QTest::mouseClick(w.deleteButton, Qt::LeftButton);
    QCOMPARE(w.names(), left);
    QCOMPARE(tree.exists("c/A.TXT"), left.contains(u"A.TXT"_s));
    QCOMPARE(tree.exists("c/W/C.TXT"), left.contains(u"C.TXT"_s));
    QVERIFY(tree.exists("c/KEEP.TXT"));
    // The found count stays; the selection count follows the lines that went.
    QCOMPARE(w.selectionStatus->text(), left.size() == 1 ? u"Selected : 0"_s : u"Selected : 3"_s);
    QCOMPARE(w.scanStatus->text(), u"Found : 4"_s);
    // The totals are reported on closing, which is why the messages are compared only after this
    // click.
    QTest::mouseClick(w.closeButton, Qt::LeftButton);
    QVERIFY(!w.frm.isVisible());
    QCOMPARE(w.messages.texts(), messages);
    if (messages.size() > 1)
        QCOMPARE(w.messages.asked().back().kind, zv::MsgKind::Notice);
    if (verify) // the question names the files it deletes
        QCOMPARE(w.messages.asked().front().informative, u"C:\\A.TXT\nC:\\W\\B.TXT\nC:\\W\\C.TXT\n3 files, 60 bytes"_s);
    for (const zv::Message &asked : w.messages.asked())
        QCOMPARE(asked.owner, &w.frm);
}

void TestModifiedFilesWindow::vanishedFileKeepsItsLine()
{
    TreeFixture tree;
    QVERIFY(tree.makeFile("c/A/GONE.TXT", 100, at(today)));
    QVERIFY(tree.makeFile("c/NOTE.TXT", 250, at(today)));
    QVERIFY(tree.makeFile("c/ZAP.TXT", 7, at(today)));
    Window w(tree);
    w.scan();
    w.confirmDeletionsBox->setChecked(false);
    QVERIFY(tree.remove("c/A/GONE.TXT"));
    // The same name and time but 8 bytes where the scan saw 7. The size alone must be enough to
    // see that this is no longer the listed file, which is then left on disk.
    QVERIFY(tree.makeFile("c/ZAP.TXT", 8, at(today))); // another file by now
    w.select({0, 1, 2});
    QTest::mouseClick(w.deleteButton, Qt::LeftButton);
    // A line goes only when its file was really deleted. The two that failed stay in the list, and
    // one failure does not stop the others.
    QCOMPARE(w.names(), (QStringList {u"GONE.TXT"_s, u"ZAP.TXT"_s}));
    QVERIFY(!tree.exists("c/NOTE.TXT"));
    QVERIFY(tree.exists("c/ZAP.TXT"));
    // The lines are visited from the last up.
    QCOMPARE(w.messages.texts(),
        (QStringList {u"Couldn't delete file - C:\\ZAP.TXT"_s, u"Couldn't delete file - C:\\A\\GONE.TXT"_s}));
    // Drops the two failure messages so that the closing summary can be compared alone.
    w.messages.clear();
    w.frm.close();
    // Only NOTE.TXT's 250 bytes count. The vanished file and the changed one add neither to the
    // number nor to the bytes.
    QCOMPARE(w.messages.texts(), QStringList {u"1 files deleted  for a savings of 250 bytes"_s});
}

void TestModifiedFilesWindow::abortLineIsNeverCountedNorDeleted()
{
    TreeFixture tree;
    QVERIFY(tree.makeFile("c/1.TXT", 1, at(today)));
    QVERIFY(tree.makeFile("c/2.TXT", 1, at(today)));
    Window w(tree);
    // Abort is pressed once the walk has found both lines.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &w.frm, [&] {
        // Waiting for both lines makes the result exact: two files and the abort line, three lines
        // in all.
        if (w.resultList->count() == 2 && w.abortButton->isVisible())
            QTest::mouseClick(w.abortButton, Qt::LeftButton);
    });
    poll.start(0);
    w.scan();
    poll.stop();
    QCOMPARE(w.lines().size(), 3);
    QCOMPARE(w.lines().front(), u" LIST INCOMPLETE ... ABORTED BY USER"_s);
    w.select({0});
    QCOMPARE(w.selectionStatus->text(), u"Selected : 0"_s);
    w.select({0, 1, 2});
    // Three rows are selected but the count is 2, as the abort line is not a file.
    QCOMPARE(w.selectionStatus->text(), u"Selected : 2"_s);
    w.confirmDeletionsBox->setChecked(false);
    QTest::mouseClick(w.deleteButton, Qt::LeftButton);
    QCOMPARE(w.lines(), QStringList {u" LIST INCOMPLETE ... ABORTED BY USER"_s});
    QVERIFY(tree.names("c").isEmpty());
    // The abort line was selected too, yet it is passed over in silence: no "Couldn't delete file"
    // for it.
    QVERIFY(w.messages.asked().empty());
    // The abort line alone selected: the question is asked, nothing goes.
    w.confirmDeletionsBox->setChecked(true);
    w.select({0});
    w.messages.queue(MsgAnswer::Yes);
    QTest::mouseClick(w.deleteButton, Qt::LeftButton);
    QCOMPARE(w.lines().size(), 1);
    // Still the two files from the first deletion, so the confirmed one added nothing. The cast is
    // there because QCOMPARE needs the same type on both sides.
    QCOMPARE(w.frm.deletionTotals().deletedCount, std::int64_t(2));
}

void TestModifiedFilesWindow::deletesByTheRealPath()
{
    TreeFixture tree;
    // Two names that differ only in case, and one with a real tab and a backslash inside the file
    // name. A path rebuilt from the displayed line would go wrong for these.
    for (const char *path : {"c/Note.txt", "c/note.txt", "c/a\tb\\c.txt"})
        QVERIFY(tree.makeFile(path, 3, at(today)));
    Window w(tree);
    w.scan();
    QCOMPARE(w.lines().size(), 3);
    w.confirmDeletionsBox->setChecked(false);
    // A tab separates the columns of a line, so a tab in a name is shown as the symbol U+2409. The
    // name on screen is then not the name on disk, and deletion has to use the path kept from the
    // walk.
    w.select({w.rowNamed(u"note.txt"_s), w.rowNamed(u"a\u2409b\\c.txt"_s)});
    QTest::mouseClick(w.deleteButton, Qt::LeftButton);
    // Only the file that was not selected is left. Had the case been ignored, Note.txt could have
    // gone in place of note.txt.
    QCOMPARE(tree.names("c"), QByteArrayList {"Note.txt"});
    QCOMPARE(w.names(), QStringList {u"Note.txt"_s});
    QVERIFY(w.messages.asked().empty());
}

void TestModifiedFilesWindow::worksOnTheListWhileTheWalkRuns()
{
    TreeFixture tree;
    // Depth first: D/E is read before D, so the lines of D arrive around those of D/E.
    QVERIFY(tree.makeFile("c/D/E/MIDDLE.TXT", 1, at(today)));
    QVERIFY(tree.makeFile("c/D/E/DOOMED.TXT", 1, at(today)));
    QVERIFY(tree.makeFile("c/D/ALPHA.TXT", 1, at(today)));
    QVERIFY(tree.makeFile("c/D/BETA.TXT", 1, at(today)));
    QVERIFY(tree.makeFile("c/D/ZULU.TXT", 1, at(today)));
    Window w(tree);
    // Queued before the scan, because the double-click deletes, and so asks, in the middle of the
    // walk.
    w.messages.queue(MsgAnswer::Yes);
    bool selected = false, deleted = false;
    QStringList selectionSeen;
    QTimer poll;
    // Takes one step per tick: first delete DOOMED.TXT, then on a later tick select MIDDLE.TXT.
    // Outside a walk it does nothing, so both flags end true only if both steps happened while the
    // walk was running.
    QObject::connect(&poll, &QTimer::timeout, &w.frm, [&] {
        if (!w.frm.scanning())
            return;
        // Looked up again on each tick, because new lines are sorted in among the old ones and
        // shift the row numbers.
        const int middle = w.rowNamed(u"MIDDLE.TXT"_s);
        const int doomed = w.rowNamed(u"DOOMED.TXT"_s);
        if (!deleted && doomed >= 0) {
            // A double-click on a line found so far deletes its file while the walk waits.
            const QModelIndex index = w.resultList->model()->index(doomed, 0);
            // visualRect() gives viewport coordinates, so the clicks below go to the viewport and
            // not to the list widget around it.
            const QPoint centre = w.resultList->visualRect(index).center();
            QTest::mouseClick(w.resultList->viewport(), Qt::LeftButton, {}, centre);
            QTest::mouseDClick(w.resultList->viewport(), Qt::LeftButton, {}, centre);
            deleted = true;
        } else if (deleted && !selected && middle >= 0) {
            w.select({middle});
            selected = true;
        }
    });
    poll.start(0);
    w.scan();
    poll.stop();
    QVERIFY(deleted && selected);
    QVERIFY(!tree.exists("c/D/E/DOOMED.TXT"));
    QCOMPARE(w.names(), (QStringList {u"ALPHA.TXT"_s, u"BETA.TXT"_s, u"MIDDLE.TXT"_s, u"ZULU.TXT"_s}));
    QCOMPARE(w.frm.deletionTotals().deletedCount, std::int64_t(1));
    // The lines that arrived after the selection did not move it off its line.
    const QModelIndexList rows = w.resultList->selectionModel()->selectedRows();
    // ALPHA.TXT and BETA.TXT sort above MIDDLE.TXT. If it was selected alone at row 0, it ends at
    // row 2, and the selection must have moved along with the line.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(w.names().at(rows.front().row()), u"MIDDLE.TXT"_s);
    QCOMPARE(w.messages.texts(), QStringList {deleteQuestion});
}

void TestModifiedFilesWindow::trashSettingMovesFiles_data()
{
    QTest::addColumn<bool>("verify");
    QTest::addColumn<QStringList>("asked");
    QTest::newRow("confirmed") << true << QStringList {trashQuestion};
    QTest::newRow("without confirmation") << false << QStringList {};
}

void TestModifiedFilesWindow::trashSettingMovesFiles()
{
    QFETCH(bool, verify);
    QFETCH(QStringList, asked);
    // Declared first, so it is destroyed last and is still there while the window and the tree are
    // taken down.
    zv::test::TrashHome trash;
    TreeFixture tree;
    QVERIFY(tree.makeFile("c/A.TXT", 10, at(today)));
    QVERIFY(tree.makeFile("c/W/B.TXT", 20, at(today)));
    QVERIFY(tree.makeFile("c/KEEP.TXT", 40, at(today)));
    Window w(tree);
    // With the setting on, the same Delete button moves files to the trash, and the question
    // changes to the trash wording.
    w.settings.moveToTrash = true;
    w.scan();
    w.confirmDeletionsBox->setChecked(verify);
    if (verify)
        w.messages.queue(MsgAnswer::Yes);
    w.select({0, 1});
    QTest::mouseClick(w.deleteButton, Qt::LeftButton);
    QCOMPARE(w.messages.texts(), asked);
    QCOMPARE(w.names(), QStringList {u"KEEP.TXT"_s});
    QCOMPARE(trash.trashed(), (QByteArrayList {"A.TXT", "B.TXT"}));
    QVERIFY(!tree.exists("c/A.TXT") && !tree.exists("c/W/B.TXT"));
    w.messages.clear();
    QTest::mouseClick(w.closeButton, Qt::LeftButton);
    // 10 + 20 = 30 bytes. The trash has its own summary, since the space is not free until the
    // trash is emptied.
    QCOMPARE(w.messages.texts(),
        QStringList {u"2 files moved to the trash; their 30 bytes are freed when the trash is emptied"_s});
}

void TestModifiedFilesWindow::menuKeyMovesToTrash()
{
    // The setting is off: Move to Trash moves all the same, after the question that
    // Delete would ask.
    zv::test::TrashHome trash;
    TreeFixture tree;
    QVERIFY(tree.makeFile("c/A.TXT", 10, at(today)));
    QVERIFY(tree.makeFile("c/B.TXT", 20, at(today)));
    Window w(tree);
    w.scan();
    // Row 1 is B.TXT, so A.TXT must be untouched by the command.
    w.select({1});
    w.resultList->setFocus();
    QTest::keyClick(w.resultList, Qt::Key_Menu);
    QVERIFY(w.listMenu->isVisible());
    QVERIFY(w.moveToTrashAction->isEnabled());
    w.messages.queue(MsgAnswer::Yes);
    w.moveToTrashAction->trigger();
    // trigger() runs the command without a click in the menu, so the menu is still open and has to
    // be closed by hand.
    w.listMenu->close();
    QCOMPARE(w.messages.texts(), QStringList {trashQuestion});
    QCOMPARE(w.messages.asked().front().informative, u"C:\\B.TXT\n1 file, 20 bytes"_s);
    QCOMPARE(w.names(), QStringList {u"A.TXT"_s});
    QCOMPARE(trash.trashed(), QByteArrayList {"B.TXT"});
    // Files moved to the trash do not enter the deletion totals, neither by number nor by bytes.
    QCOMPARE(w.frm.deletionTotals().deletedCount, std::int64_t(0));
    QCOMPARE(w.frm.deletionTotals().savedBytes, std::int64_t(0));
}

void TestModifiedFilesWindow::noMoveToTrashWhileTheWalkRuns()
{
    zv::test::TrashHome trash;
    TreeFixture tree;
    for (const char *name : {"c/D/A.TXT", "c/D/B.TXT", "c/D/C.TXT", "c/E/D.TXT", "c/E/F.TXT"})
        QVERIFY(tree.makeFile(name, 1, at(today)));
    Window w(tree);
    w.confirmDeletionsBox->setChecked(false);
    // Starts as true, the value the test rejects, so it passes only if the callback really saw the
    // action disabled.
    bool tried = false, enabledDuringWalk = true;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &w.frm, [&] {
        // Tries once only, and not before there is a line to select, as an empty list would be
        // reason enough for the action to be disabled.
        if (tried || !w.frm.scanning() || w.resultList->count() == 0)
            return;
        w.resultList->selectAll();
        QTest::keyClick(w.resultList, Qt::Key_F10, Qt::ShiftModifier);
        enabledDuringWalk = w.moveToTrashAction->isEnabled();
        // Triggered directly although disabled: nothing may happen. Both the trash and the
        // messages are checked afterwards, so a move and a question would each be noticed.
        w.moveToTrashAction->trigger();
        w.listMenu->close();
        tried = true;
    });
    poll.start(0);
    w.scan();
    poll.stop();
    QVERIFY(tried);
    QVERIFY(!enabledDuringWalk);
    QCOMPARE(trash.trashed(), QByteArrayList {});
    QCOMPARE(w.messages.texts(), QStringList {});
    // Once the walk is over it is offered again.
    w.resultList->selectAll();
    QVERIFY(w.moveToTrashAction->isEnabled());
}

void TestModifiedFilesWindow::clipboardAndPrintTitle()
{
    TreeFixture tree;
    QVERIFY(tree.makeFile("c/A.TXT", 1, at(today, QTime(8, 0, 0))));
    QVERIFY(tree.makeFile("c/B.TXT", 1, at(today, QTime(20, 0, 0))));
    Window w(tree);
    w.scan();
    // One line is selected, yet the copy below holds both: copying takes the whole list, whatever
    // the selection. Each line ends in a carriage return and a line feed, the last one too.
    w.select({1});
    QTest::mouseClick(w.clipboardButton, Qt::LeftButton);
    QCOMPARE(w.clipboard.text(),
        u"A.TXT         \t3/7/96 8:00:00 am\tThu\tC:\\\r\nB.TXT         \t3/7/96 8:00:00 pm\tThu\tC:\\\r\n"_s);

    // Changed after the scan, without a new one. The title must show 3/1/96, so it is made from
    // the fields as they stand when Print is clicked, while the lines stay those of the scan.
    w.startDateEdit->setText(u"3/1/96"_s);
    QTest::mouseClick(w.printButton, Qt::LeftButton);
    QCOMPARE(w.printed.jobs().size(), std::size_t(1));
    const QStringList job = w.printed.jobs().front();
    // Four heading lines and two files make 6, which is why the comparison with the list starts at
    // index 4.
    QCOMPARE(job.size(), 6);
    QCOMPARE(job.at(0), u"Files Modified/Created between 3/1/96 and 3/7/96"_s);
    QVERIFY(job.at(1).startsWith(u"Printed : "));
    QCOMPARE(job.mid(4), w.lines());
    QVERIFY(w.messages.asked().empty());
}

void TestModifiedFilesWindow::mnemonicsAreOneEach()
{
    // Every state: shown, walking (Abort), listed (the list commands).
    TreeFixture tree;
    for (const char *name : {"c/D/A.TXT", "c/D/B.TXT", "c/E/C.TXT"})
        QVERIFY(tree.makeFile(name, 1, at(today)));
    Window w(tree);
    // Gathers the shortcut keys over several visits. It is called in three states because Abort
    // shows only during the walk and the list commands only after it.
    zv::test::Mnemonics keys;
    keys.collect(w.frm);
    // Runs at the walk's first look at pending events.
    QTimer::singleShot(0, &w.frm, [&] { keys.collect(w.frm); });
    w.scan();
    keys.collect(w.frm);
    // One control from each state, to prove that all three visits found something. Without this, a
    // visit that never ran would pass as a window with no clashes.
    for (const char *name : {"abortButton", "clipboardButton", "startDateLabel"})
        QVERIFY2(keys.seen(QString::fromLatin1(name)), name);
    QCOMPARE(keys.owners(u"Alt+B"_s), QStringList {u"abortButton"_s});
    QVERIFY2(keys.clashes().isEmpty(), qPrintable(keys.clashes().join(u"; "_s)));
}

void TestModifiedFilesWindow::deleteKeyAlwaysAsks_data()
{
    QTest::addColumn<bool>("confirmBox");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QList<MsgAnswer>>("answers");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QStringList>("asked");
    const QStringList all {u"A.TXT"_s, u"B.TXT"_s, u"C.TXT"_s};
    QTest::newRow("box ticked, Yes") << true << QList<int> {0} << QList<MsgAnswer> {MsgAnswer::Yes}
                                     << QStringList {u"B.TXT"_s, u"C.TXT"_s} << QStringList {deleteQuestion};
    // The Delete button skips the question when the box is unticked. The key is easily pressed by
    // accident, and it asks all the same.
    QTest::newRow("box unticked: the same question, Yes")
        << false << QList<int> {0, 2} << QList<MsgAnswer> {MsgAnswer::Yes} << QStringList {u"B.TXT"_s}
        << QStringList {deleteQuestion};
    QTest::newRow("box unticked, No keeps the files")
        << false << QList<int> {1} << QList<MsgAnswer> {MsgAnswer::No} << all << QStringList {deleteQuestion};
    // With nothing selected the key does nothing at all. No answer is queued, as no question may
    // be asked.
    QTest::newRow("no line selected: nothing asked")
        << false << QList<int> {} << QList<MsgAnswer> {} << all << QStringList {};
}

void TestModifiedFilesWindow::deleteKeyAlwaysAsks()
{
    QFETCH(bool, confirmBox);
    QFETCH(QList<int>, selected);
    QFETCH(QList<MsgAnswer>, answers);
    QFETCH(QStringList, left);
    QFETCH(QStringList, asked);
    TreeFixture tree;
    for (const char *name : {"c/A.TXT", "c/B.TXT", "c/C.TXT"})
        QVERIFY(tree.makeFile(name, 10, at(today)));
    Window w(tree);
    QVERIFY(w.active);
    w.scan();
    // The scan leaves the focus in the list, so Delete works straight away without a click there.
    QCOMPARE(QApplication::focusWidget(), w.resultList);
    w.confirmDeletionsBox->setChecked(confirmBox);
    // Makes row 0 current and then clears the selection. A current line is not a selected one, and
    // the row with no selection would delete A.TXT if the two were mixed up.
    w.resultList->setCurrentIndex(w.resultList->model()->index(0, 0));
    w.resultList->clearSelection();
    for (int row : selected)
        w.resultList->selectionModel()->select(w.resultList->model()->index(row, 0), QItemSelectionModel::Select);
    for (MsgAnswer a : answers)
        w.messages.queue(a);
    bool stayedOpen = true;
    // While the question is open, another Delete and Escape change nothing.
    w.messages.setWhileAsked([&](const zv::Message &) {
        // Runs while the first question is open. A second Delete that got through would show up as
        // an extra message in the comparison below.
        QTest::keyClick(w.resultList, Qt::Key_Delete);
        QTest::keyClick(w.resultList, Qt::Key_Escape);
        stayedOpen = stayedOpen && w.frm.isVisible();
    });
    w.press(Qt::Key_Delete);
    // The callback refers to stayedOpen, a local that ends before `w` does, so it is taken out
    // once the key has been handled.
    w.messages.setWhileAsked({});

    QVERIFY(stayedOpen);
    QVERIFY(w.frm.isVisible());
    QCOMPARE(w.messages.texts(), asked);
    // Every queued answer was used, so the question came as often as the row expects.
    QCOMPARE(w.messages.pendingAnswers(), std::size_t(0));
    QCOMPARE(w.names(), left);
    for (const QString &name : {u"A.TXT"_s, u"B.TXT"_s, u"C.TXT"_s})
        QCOMPARE(tree.exists("c/" + name.toLatin1()), left.contains(name));
    QCOMPARE(w.confirmDeletionsBox->isChecked(), confirmBox);
    // Three files left means nothing was deleted and the selection stays: 1 after No, 0 where no
    // line was selected. After a deletion the selected lines are gone and the count is 0.
    QCOMPARE(w.selectionStatus->text(), u"Selected : %1"_s.arg(left.size() == 3 ? selected.size() : 0));
}

void TestModifiedFilesWindow::keysDuringAWalk_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Escape aborts the walk") << int(Qt::Key_Escape);
    QTest::newRow("Delete deletes nothing") << int(Qt::Key_Delete);
}

void TestModifiedFilesWindow::keysDuringAWalk()
{
    QFETCH(int, key);
    TreeFixture tree;
    for (const char *name : {"c/D/A.TXT", "c/D/B.TXT", "c/D/C.TXT", "c/E/D.TXT", "c/E/F.TXT"})
        QVERIFY(tree.makeFile(name, 1, at(today)));
    Window w(tree);
    QVERIFY(w.active);
    w.confirmDeletionsBox->setChecked(false);
    bool pressed = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &w.frm, [&] {
        if (pressed || !w.frm.scanning() || w.resultList->count() == 0)
            return;
        // A line found so far, selected in the list that has the focus.
        w.resultList->setFocus();
        // Selecting every line found so far gives Delete something to work on; that it does
        // nothing is then due to the walk and not to an empty selection.
        w.resultList->selectAll();
        w.press(Qt::Key(key));
        pressed = true;
    });
    poll.start(0);
    w.scan();
    poll.stop();

    QVERIFY(pressed);
    QVERIFY(w.frm.isVisible());
    QVERIFY(w.idle());
    QVERIFY(w.messages.asked().empty());
    // Counted on disk: all five files are still there after either key.
    QCOMPARE(tree.names("c/D").size() + tree.names("c/E").size(), 5);
    // Escape closes an idle window but during a walk only stops the walk, so the window stays open
    // and gets the abort line. Delete must leave no such trace.
    QCOMPARE(w.lines().contains(u" LIST INCOMPLETE ... ABORTED BY USER"_s), key == Qt::Key_Escape);
    QCOMPARE(w.frm.abortRequested(), key == Qt::Key_Escape);
    // Delete does not disturb the walk, which goes on to list all five files. After Escape the
    // number depends on how far the walk had come, so it is not compared.
    if (key == Qt::Key_Delete)
        QCOMPARE(w.lines().size(), 5);
}

void TestModifiedFilesWindow::tabGoesFromTheListToTheButtons()
{
    TreeFixture tree;
    QVERIFY(tree.makeFile("c/A.TXT", 1, at(today)));
    Window w(tree);
    QVERIFY(w.active);
    w.scan();
    QCOMPARE(QApplication::focusWidget(), w.resultList);
    // Thirteen steps from the list lead once round the window and back to it. The hidden controls,
    // Abort and the unused drive boxes, are passed over.
    QCOMPARE(zv::test::tabOrder(w.frm, 13),
        (QStringList {u"startButton"_s, u"closeButton"_s, u"deleteButton"_s, u"printButton"_s, u"clipboardButton"_s,
            u"confirmDeletionsBox"_s, u"startDateEdit"_s, u"startCalendarButton"_s, u"endDateEdit"_s,
            u"endCalendarButton"_s, u"driveBox1"_s, u"driveBox2"_s, u"resultList"_s}));
}

void TestModifiedFilesWindow::headerSortsEachColumn_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("sorted");
    QTest::addColumn<QStringList>("reversed");
    // Upper and lower case sort together. By character code, Beta.TXT and Zeta.TXT would both come
    // before alpha.txt.
    QTest::newRow("name") << 0 << QStringList {"alpha.txt", "Beta.TXT", "gamma.txt", "Zeta.TXT"}
                          << QStringList {"Zeta.TXT", "gamma.txt", "Beta.TXT", "alpha.txt"};
    QTest::newRow("date, newest first") << 1 << QStringList {"alpha.txt", "Beta.TXT", "Zeta.TXT", "gamma.txt"}
                                        << QStringList {"gamma.txt", "Zeta.TXT", "Beta.TXT", "alpha.txt"};
    // The days in order are Sunday, Tuesday, Thursday and Saturday. Sorting the texts Sun, Tue,
    // Thu, Sat would give another order, so the weekday itself has to be the key.
    QTest::newRow("day, from Sunday") << 2 << QStringList {"Zeta.TXT", "Beta.TXT", "alpha.txt", "gamma.txt"}
                                      << QStringList {"gamma.txt", "alpha.txt", "Beta.TXT", "Zeta.TXT"};
    // Files of one directory keep their listed order in both directions: alpha.txt stands before
    // Beta.TXT even in the reversed list, where only the directories change places.
    QTest::newRow("directory, one directory's files as listed")
        << 3 << QStringList {"Zeta.TXT", "alpha.txt", "Beta.TXT", "gamma.txt"}
        << QStringList {"gamma.txt", "alpha.txt", "Beta.TXT", "Zeta.TXT"};
}

void TestModifiedFilesWindow::headerSortsEachColumn()
{
    QFETCH(int, column);
    QFETCH(QStringList, sorted);
    QFETCH(QStringList, reversed);
    TreeFixture tree;
    // The dates and directories are chosen so that each of the four columns gives a different
    // order, and a click that sorted by the wrong column can't pass.
    QVERIFY(tree.makeFile("c/Zeta.TXT", 1, at(QDate(1996, 3, 3), QTime(10, 0)))); // a Sunday
    QVERIFY(tree.makeFile("c/DOS/alpha.txt", 1, at(QDate(1996, 3, 7), QTime(8, 0)))); // Thursday
    QVERIFY(tree.makeFile("c/DOS/Beta.TXT", 1, at(QDate(1996, 3, 5), QTime(12, 0)))); // Tuesday
    QVERIFY(tree.makeFile("c/WIN/gamma.txt", 1, at(QDate(1996, 3, 2), QTime(9, 0)))); // Saturday
    Window w(tree);
    // Widens the range from today alone to 3/1 through 3/7; the oldest file is from 3/2.
    w.startDateEdit->setText(u"3/1/96"_s);
    w.scan();
    const QStringList listed = w.names();
    QCOMPARE(listed, (QStringList {"alpha.txt", "Beta.TXT", "gamma.txt", "Zeta.TXT"}));
    // Clicks on one header go round in three steps: sorted, reversed, then back to the order of
    // the scan.
    clickHeader(*w.resultList, column);
    QCOMPARE(w.names(), sorted);
    clickHeader(*w.resultList, column);
    QCOMPARE(w.names(), reversed);
    clickHeader(*w.resultList, column);
    QCOMPARE(w.names(), listed);

    // Deletion, copy and print take the order shown.
    clickHeader(*w.resultList, column);
    QTest::mouseClick(w.clipboardButton, Qt::LeftButton);
    QCOMPARE(w.clipboard.text(), w.lines().join(u"\r\n"_s) + u"\r\n"_s);
    // Compares with the table and not with the list, so the check does not rest on the list's own
    // idea of its order.
    QCOMPARE(w.clipboard.text().section(u'\t', 0, 0).trimmed(), sorted.first());
    QTest::mouseClick(w.printButton, Qt::LeftButton);
    QCOMPARE(w.printed.jobs().back().mid(4), w.lines());
    // Row 0 as shown. Sorted by day or directory that is Zeta.TXT, while the first line of the
    // scan is alpha.txt, so mixing up the two orders would delete the wrong file.
    w.select({0});
    w.confirmDeletionsBox->setChecked(false);
    QTest::mouseClick(w.deleteButton, Qt::LeftButton);
    const QString deleted = sorted.takeFirst();
    QCOMPARE(w.names(), sorted);
    QCOMPARE(w.messages.texts(), QStringList {});
    // The next scan lists in the tool's own order, without the deleted file.
    w.scan();
    // The column is still sorted when the next scan starts, so this also checks that a scan drops
    // the clicked order.
    QStringList left = listed;
    left.removeOne(deleted);
    QCOMPARE(w.names(), left);
}

void TestModifiedFilesWindow::displaySettingsInLinesCopyAndPrint()
{
    TreeFixture tree;
    QVERIFY(tree.makeFile("c/Share/LC_MESSAGES/Report.Doc", 1, at(today, QTime(8, 0))));
    Window w(tree);
    // Swaps the drive path for the host's own directory in what is shown, copied and printed. The
    // long mixed-case name with an underscore must come through unchanged.
    w.settings.showHostPaths = true;
    w.settings.showSizeUnits = true; // no size here: nothing changes for it
    w.scan();
    const QString shown
        = u"Report.Doc    \t3/7/96 8:00:00 am\tThu\t"_s + QString::fromUtf8(tree.path("c/Share/LC_MESSAGES"));
    QCOMPARE(w.resultList->model()->index(0, 0).data().toString(), shown);
    QTest::mouseClick(w.clipboardButton, Qt::LeftButton);
    QCOMPARE(w.clipboard.text(), shown + u"\r\n"_s);
    QTest::mouseClick(w.printButton, Qt::LeftButton);
    QCOMPARE(w.printed.jobs().back().mid(4), QStringList {shown});
    QCOMPARE(w.lines(), QStringList {u"Report.Doc    \t3/7/96 8:00:00 am\tThu\tC:\\Share\\LC_MESSAGES"_s});
}

// Supplies main() with an application object and runs the test class. The class with its Q_OBJECT
// is declared in this source file and not in a header, so the generated moc code has to be
// included after it.
QTEST_MAIN(TestModifiedFilesWindow)
#include "test_modifiedfileswindow.moc"
