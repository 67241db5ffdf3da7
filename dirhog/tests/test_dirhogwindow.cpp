// The directory-hog window driven through its real widgets on real temporary trees,
// with scripted answers: the scans of both modes and their states, Abort, the resource
// limit, short results, the delete command with its questions, the clipboard and print.

#include "common/deletetree.h"
#include "common/drivepanel.h"
#include "common/searchpath.h"
#include "common/statuspanel.h"
#include "common/tablistbox.h"
#include "common/tests/mnemonics.h"
#include "common/tests/toolwindowtest.h"
#include "common/tests/trashhome.h"
#include "dirhog/dirhogwalk.h"
#include "dirhog/dirhogwindow.h"
#include "dirhog/tests/dirhogfixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <unistd.h>

using namespace Qt::StringLiterals;
using zv::DirHogWindow;
using zv::MsgAnswer;
using zv::test::TreeFixture;

// QtTest keeps table values in QVariant, and several tables below have QList<MsgAnswer> columns,
// so the answer type has to be known to Qt's meta type system before addColumn and QFETCH use it.
Q_DECLARE_METATYPE(zv::MsgAnswer)

using zv::test::child;
using zv::test::clickHeader;
using zv::test::linesAt;
using zv::test::runningAsRoot;

namespace
{

// The window's widgets that the tests use, by their object names.
struct Widgets {
    // Looks each widget up once by object name, so renaming a widget in the form breaks the lookup
    // here and not in the single tests. The pointers are plain and belong to the form's widget
    // tree.
    explicit Widgets(const QWidget &w)
        : mainDirsButton(child<QPushButton>(w, "mainDirsButton"))
        , allDirsButton(child<QPushButton>(w, "allDirsButton"))
        , closeButton(child<QPushButton>(w, "closeButton"))
        , abortButton(child<QPushButton>(w, "abortButton"))
        , deleteButton(child<QPushButton>(w, "deleteButton"))
        , printButton(child<QPushButton>(w, "printButton"))
        , clipboardButton(child<QPushButton>(w, "clipboardButton"))
        , drivePanel(child<zv::DrivePanel>(w, "drivePanel"))
        , resultList(child<zv::TabListBox>(w, "resultList"))
        , scanStatus(child<zv::StatusPanel>(w, "scanStatus"))
    {
    }

    QPushButton *mainDirsButton;
    QPushButton *allDirsButton;
    QPushButton *closeButton;
    QPushButton *abortButton;
    QPushButton *deleteButton;
    QPushButton *printButton;
    QPushButton *clipboardButton;
    zv::DrivePanel *drivePanel;
    zv::TabListBox *resultList;
    zv::StatusPanel *scanStatus;
};

// The window over a drive table whose drive C is the tree, shown, with drive C ticked.
struct Window : zv::test::ToolMachine {
    // An empty drive list stands for the tree's own table; shortResults passes two drives to get
    // one that is not ready. The base class is built first because the form is constructed from
    // its services.
    explicit Window(const TreeFixture &tree, std::vector<zv::Drive> drives = {})
        : ToolMachine(drives.empty() ? tree.drives() : std::move(drives))
        , form(services, nullptr)
        , ui(form)
    {
        // Showing is part of the construction: it ticks the current drive, and without a ticked
        // drive the scan buttons are disabled and click() would do nothing.
        form.show();
    }

    // The walk runs inside click(), so the result is complete when this returns. Anything meant to
    // happen during a walk has to be queued before the call.
    void scan(bool mainDirs) { (mainDirs ? ui.mainDirsButton : ui.allDirsButton)->click(); }
    bool activate() { return zv::test::activate(form); }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { zv::test::press(form, key, modifiers); }

    // Reads the lines in the order the list shows them. These are the lines as the list stores
    // them, with the lower-cased drive path; with showHostPaths or showSizeUnits on, the model
    // displays a different text, as displaySettingsInLinesCopyAndPrint checks.
    QStringList lines() const
    {
        QStringList out;
        for (std::size_t i = 0; i < ui.resultList->count(); ++i)
            out << ui.resultList->lines().text(i);
        return out;
    }

    // The path is the last field, and the tab in front of it makes the match cover the whole
    // field: "c:\" finds the root's line and not one that merely ends alike. With two equal texts
    // the upper row is returned, with none -1.
    int rowOf(const QString &path) const
    {
        const QStringList all = lines();
        for (int i = 0; i < all.size(); ++i)
            if (all[i].endsWith(u'\t' + path))
                return i;
        return -1;
    }

    // Selects the line and presses Delete.
    void deleteRow(int row)
    {
        // setCurrentIndex also selects the line, which the command needs:
        // deleteKeyAsksBothQuestions shows that the Delete key asks nothing when a line is current
        // without being selected.
        ui.resultList->setCurrentIndex(ui.resultList->model()->index(row, 0));
        ui.deleteButton->click();
    }

    // The buttons that appear after a scan of two lines or more.
    bool listButtonsShown() const
    {
        // This and listButtonsHidden() are not each other's opposite. If the three buttons were in
        // different states, both would return false, so a test of either one also proves that the
        // buttons change together.
        return ui.deleteButton->isVisible() && ui.printButton->isVisible() && ui.clipboardButton->isVisible();
    }
    bool listButtonsHidden() const
    {
        // isHidden() reads the widget's own flag, while isVisible() also depends on its parents. A
        // button that merely sits in a closed window therefore does not pass as hidden.
        return ui.deleteButton->isHidden() && ui.printButton->isHidden() && ui.clipboardButton->isHidden();
    }
    // What a finished scan leaves: scan buttons, Close and the drives usable, Abort gone.
    bool scannedState() const
    {
        return ui.mainDirsButton->isEnabled() && ui.allDirsButton->isEnabled() && ui.closeButton->isEnabled()
            && ui.drivePanel->isEnabled() && ui.abortButton->isHidden();
    }

    // Members are built in the order of their declaration, and ui searches the children of form,
    // so form has to stay in front.
    DirHogWindow form;
    Widgets ui;
};

// A result line with the percent of the fixture drive's real capacity.
QString line(const char *size,
    std::int64_t capacity,
    std::int64_t bytes,
    int files,
    int dirs,
    const QString &path,
    QChar separator = QLatin1Char('.'))
{
    // The percentage depends on the size of the disk the test runs on, so it is computed here and
    // cannot be a literal in the tables. The size text is passed in ready made, padded to six
    // characters, which keeps the rounding under test.
    return QString::fromLatin1(size) + u" K\t"_s + zv::percent_text(capacity, bytes, separator) + u'\t'
        + QString::number(files) + u'\t' + QString::number(dirs) + u'\t' + path;
}

// One expected line. size is the literal text of the first column and bytes feeds the percentage,
// so the two must agree: 12000000 / 1024 is 11718.75 and the list cuts it to " 11718".
struct Row {
    const char *size;
    std::int64_t bytes;
    int files;
    int dirs;
    QString path;
};

// The line has no tabs and so no fields: section(u'\t', 4), which gives the path of a directory
// line, gives an empty string for this one.
const QString abortLine = u" LIST INCOMPLETE ... ABORTED BY USER"_s;
// Follows the summary sentence directly, hence the leading space.
const QString cancelled = u" (Note: Deletion operation cancelled ... not all files deleted)"_s;
// The start of both questions that come before a directory goes.
const QString warning = u"WARNING: The file(s) that you selected to delete may belong to working applications.  "
                        u"Zorvane cannot determine if these files are necessary for operating your system.  "
                        u"If in doubt, do NOT delete these file(s).  "_s;

} // namespace

// The macro specialises a Qt template, which has to happen at global scope; that is why it stands
// after the unnamed namespace has closed.
Q_DECLARE_METATYPE(QList<Row>)

class TestDirHogWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before every test function and every table row. The active settings are
    // shared by the whole process, so the decimal comma set by one row of smallDiskInBothModes
    // would otherwise reach the tests after it.
    void init() { zv::RegionalSettings::setActive(zv::RegionalSettings::missing()); }

    void scanButtonsFollowTheTicks();
    // QtTest pairs the slots by name: the one ending in _data fills the table, then the other runs
    // once for each row with a new tree and window.
    void smallDiskInBothModes_data();
    void smallDiskInBothModes();
    void abort_data();
    void abort();
    void resourceLimit();
    void shortResults_data();
    void shortResults();
    void unreadableDirectory();
    void showAgainEmptiesTheList();
    void diskUsageSettingReachesTheWalk();
    void deleteLine_data();
    void deleteLine();
    void deleteLineYesToAll_data();
    void deleteLineYesToAll();
    void abortLineIsNeverDeleted();
    void deletingTakesTheLinesBelow_data();
    void deletingTakesTheLinesBelow();
    void questionsNameTheDirectory();
    void captionThatNamesNoDrive();
    void deleteGoesByTheRealPath();
    void deleteRefusesAReplacedDirectory();
    void trashSettingMovesTheTree_data();
    void trashSettingMovesTheTree();
    void contextMenuMovesTheTree();
    void clipboardAndPrint();
    void mnemonicsAreOneEach();
    void deleteKeyAsksBothQuestions_data();
    void deleteKeyAsksBothQuestions();
    void escape_data();
    void escape();
    void tabGoesFromTheListToTheButtons();
    void headerSortsEachColumn_data();
    void headerSortsEachColumn();
    void sortedListDeletesTheLineShown();
    void displaySettingsInLinesCopyAndPrint();
};

// The table has a single drive, so unticking it leaves no drive to scan and both buttons must go
// off; ticking it again must bring them back.
void TestDirHogWindow::scanButtonsFollowTheTicks()
{
    TreeFixture tree;
    Window w(tree);
    QCheckBox *c = w.ui.drivePanel->box(1); // the first drive of the table
    QVERIFY(c->isChecked()); // the current drive, ticked on show
    QVERIFY(w.ui.mainDirsButton->isEnabled() && w.ui.allDirsButton->isEnabled());
    c->click();
    QVERIFY(!w.ui.mainDirsButton->isEnabled() && !w.ui.allDirsButton->isEnabled());
    c->click();
    QVERIFY(w.ui.mainDirsButton->isEnabled() && w.ui.allDirsButton->isEnabled());
    QVERIFY(w.ui.abortButton->isHidden());
    QVERIFY(w.listButtonsHidden());
}

void TestDirHogWindow::smallDiskInBothModes_data()
{
    QTest::addColumn<bool>("mainDirs");
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QChar>("separator"); // the regional decimal separator

    // Here each directory counts its own files and its direct sub-directories: the root has 5
    // files and 3 directories, and windows leaves out the 200 files of system. Lines run from most
    // bytes to fewest, and an empty directory is listed too. The status is one less than the
    // number of lines, 4 for five.
    QTest::newRow("all directories") << false
                                     << QList<Row> {{" 24414", 25000000, 120, 1, u"c:\\windows"_s},
                                            {" 11718", 12000000, 200, 0, u"c:\\windows\\system"_s},
                                            {"  2441", 2500000, 80, 0, u"c:\\dos"_s},
                                            {"   292", 300000, 5, 3, u"c:\\"_s}, {"     0", 0, 0, 0, u"c:\\util"_s}}
                                     << u"Directories : 4"_s << QChar(u'.');
    // Here a line covers a whole tree below the root: windows is 25000000 + 12000000 = 37000000
    // bytes in 120 + 200 = 320 files, which is 36132 K. The root has no line, so its 300000 bytes
    // appear nowhere. The status is again one less than the lines, 2 for three.
    QTest::newRow("main directories, decimal comma")
        << true
        << QList<Row> {{" 36132", 37000000, 320, 1, u"c:\\windows"_s}, {"  2441", 2500000, 80, 0, u"c:\\dos"_s},
               {"     0", 0, 0, 0, u"c:\\util"_s}}
        << u"Directories : 2"_s << QChar(u',');
}

void TestDirHogWindow::smallDiskInBothModes()
{
    QFETCH(bool, mainDirs);
    QFETCH(QList<Row>, rows);
    QFETCH(QString, status);
    QFETCH(QChar, separator);

    // The separator is made active before the scan, and line() gets the same one, so both sides of
    // the comparison write the percentage alike.
    zv::RegionalSettings regional;
    regional.decimalSeparator = separator;
    zv::RegionalSettings::setActive(regional);
    TreeFixture tree;
    QVERIFY2(zv::test::makeSmallDisk(tree), "fixture tree");
    Window w(tree);
    // Drives are numbered from A as 1, so 3 is drive C, the fixture tree. The capacity is that of
    // the real file system below it and differs from machine to machine.
    const std::int64_t capacity = zv::diskSizeBytes(3, w.files);
    QVERIFY(capacity > 0);
    QStringList expected;
    for (const Row &r : rows)
        expected << line(r.size, capacity, r.bytes, r.files, r.dirs, r.path, separator);

    w.scan(mainDirs);
    QCOMPARE(w.lines(), expected);
    QCOMPARE(w.ui.scanStatus->text(), status);
    QVERIFY(w.scannedState());
    QVERIFY(w.listButtonsShown());
    // A list of two lines or more brings no message box; shortResults covers the scans that end
    // with one.
    QVERIFY(w.messages.asked().empty());
    // The walk must not leave the current directory somewhere inside the tree it has read.
    QCOMPARE(w.files.currentDir(), u"C:\\"_s);

    // Every line's fields stand in the header's columns, none cut short.
    const QHeaderView *header = w.ui.resultList->header();
    QVERIFY(header && header->isVisible());
    QStringList captions;
    for (int i = 0; i < header->count(); ++i)
        captions << header->model()->headerData(i, Qt::Horizontal).toString();
    QCOMPARE(captions, (QStringList {u"Size"_s, u"Percent"_s, u"# Files"_s, u"# Sub-dirs"_s, u"Name"_s}));
    QCOMPARE(w.ui.resultList->accessibleName(), u"Directories"_s);
    for (int row = 0; row < int(w.ui.resultList->count()); ++row) {
        // A field is elided when its column is too narrow for it, so this fails if the widths stop
        // fitting the longest path or number.
        for (const zv::TabListBox::FieldPlace &place : w.ui.resultList->fieldPlaces(row))
            QVERIFY2(!place.elided, qPrintable(w.ui.resultList->lines().text(std::size_t(row))));
    }
}

void TestDirHogWindow::abort_data()
{
    QTest::addColumn<bool>("mainDirs");
    QTest::addColumn<QByteArrayList>("dirs"); // each with ten files of 1000 bytes
    QTest::addColumn<QList<Row>>("rows"); // after the abort line
    QTest::addColumn<QString>("status");

    // The Abort click is taken after the second entry of the first file pass.
    QTest::newRow("all: the directory being read keeps its partial line")
        << false << QByteArrayList {"A"} << QList<Row> {{"     0", 0, 0, 0, u"c:\\a"_s}} << u"Directories : 0"_s;
    // Two files of 1000 bytes were counted when the click arrived: 2000 bytes, shown as 2000 /
    // 1024 = 1 K. In the row before, directory A shows 0 files although it holds ten, because the
    // click came before any was counted.
    QTest::newRow("all: the root keeps the two files read")
        << false << QByteArrayList {} << QList<Row> {{"     1", 2000, 2, 0, u"c:\\"_s}} << u"Directories : 0"_s;
    // Main mode stops at the same point, yet the line of M already has its one sub-directory and
    // still no file.
    QTest::newRow("main: the main directory being measured keeps its totals so far")
        << true << QByteArrayList {"M", "M/SUB"} << QList<Row> {{"     0", 0, 0, 1, u"c:\\m"_s}}
        << u"Directories : 0"_s;
}

void TestDirHogWindow::abort()
{
    QFETCH(bool, mainDirs);
    QFETCH(QByteArrayList, dirs);
    QFETCH(QList<Row>, rows);
    QFETCH(QString, status);

    TreeFixture tree;
    QVERIFY(zv::test::makeFiles(tree, "", 10, 10000));
    for (const QByteArray &dir : dirs)
        QVERIFY(zv::test::makeFiles(tree, dir, 10, 10000));
    Window w(tree);
    const std::int64_t capacity = zv::diskSizeBytes(3, w.files);
    QStringList expected {abortLine};
    for (const Row &r : rows)
        expected << line(r.size, capacity, r.bytes, r.files, r.dirs, r.path);

    // The click is posted and not made at once, because no walk is running yet. The walk takes it
    // when it looks at pending events; after scan() has returned it would be too late. The button
    // is still hidden here, which does not hinder click().
    QMetaObject::invokeMethod(w.ui.abortButton, &QPushButton::click, Qt::QueuedConnection);
    w.scan(mainDirs);
    QCOMPARE(w.lines(), expected);
    QCOMPARE(w.ui.scanStatus->text(), status);
    QVERIFY(w.scannedState());
    // The abort line counts as a line, so even one directory line is enough to bring up the list
    // commands.
    QVERIFY(w.listButtonsShown());
    // In every order the abort line stays first.
    for (int column = 0; column < 5; ++column) {
        clickHeader(*w.ui.resultList, column);
        QCOMPARE(w.lines().front(), abortLine);
    }
}

// A full collection ends the walk in its own way: the lines gathered so far stay, one message says
// why, and the abort line must not appear, since nobody pressed Abort.
void TestDirHogWindow::resourceLimit()
{
    TreeFixture tree;
    for (const QByteArray &dir : {"A"_ba, "B"_ba, "C"_ba})
        QVERIFY(zv::test::makeFiles(tree, dir, 1, 1000));
    Window w(tree);
    // A complete scan would give four lines, the three directories and the root. A capacity of two
    // stops it early without needing a huge tree.
    w.form.setCollectionCapacity(2);
    w.scan(false);
    QCOMPARE(w.lines().size(), 2);
    QVERIFY(!w.lines().contains(abortLine));
    QCOMPARE(w.messages.texts(), QStringList {u"Resource limit reached ... cannot process any more files."_s});
    QCOMPARE(w.ui.scanStatus->text(), u"Directories : 1"_s);
    QVERIFY(w.scannedState());
    QVERIFY(w.listButtonsShown());

    // Every line of a stopped scan can still be deleted.
    w.messages.clear();
    // The limit message was recorded as well, so the record is emptied first; the two answers are
    // for the two questions about a directory with files in it.
    w.messages.queue({MsgAnswer::Yes, MsgAnswer::Yes});
    // Which directories were reached before the limit is not fixed, so the path is read from the
    // first line, as its fifth field, and not assumed.
    const QString path = w.lines().first().section(u'\t', 4);
    w.deleteRow(0);
    QCOMPARE(w.rowOf(path), -1);
}

void TestDirHogWindow::shortResults_data()
{
    QTest::addColumn<bool>("mainDirs");
    QTest::addColumn<int>("rootFiles");
    QTest::addColumn<bool>("tickMissingDrive"); // drive D, which is not ready, instead of C
    QTest::addColumn<int>("lineCount");

    // The root gets a line when it has files or sub-directories of its own; with neither there is
    // nothing to list.
    QTest::newRow("all: an empty drive lists nothing") << false << 0 << false << 0;
    QTest::newRow("all: a root of files only gives one line") << false << 3 << false << 1;
    // Main mode lists the directories directly below the root, so files in the root itself give no
    // line.
    QTest::newRow("main: a root of files only lists nothing") << true << 3 << false << 0;
    // The row's name means that nothing is said about the drive itself. The general "No files
    // found." still comes, as for the other rows.
    QTest::newRow("a drive that is not ready: no message, no line") << false << 3 << true << 0;
}

void TestDirHogWindow::shortResults()
{
    QFETCH(bool, mainDirs);
    QFETCH(int, rootFiles);
    QFETCH(bool, tickMissingDrive);
    QFETCH(int, lineCount);

    TreeFixture tree;
    if (rootFiles > 0)
        QVERIFY(zv::test::makeFiles(tree, "", rootFiles, 3000));
    // The path given for D is not created in the tree, which is what makes the drive not ready.
    Window w(tree, {zv::Drive {'C', tree.root()}, zv::Drive {'D', tree.path("missing")}});
    if (tickMissingDrive) {
        // D is ticked before C is unticked, so there is no moment without a ticked drive.
        w.ui.drivePanel->box(2)->click();
        w.ui.drivePanel->box(1)->click();
    }
    w.scan(mainDirs);
    QCOMPARE(w.lines().size(), lineCount);
    // The message comes for a single line too: the row with three files in the root lists one line
    // and still expects it. The list buttons stay hidden under the same condition.
    QCOMPARE(w.messages.texts(), QStringList {u"No files found."_s});
    QCOMPARE(w.messages.asked().front().kind, zv::MsgKind::Information);
    QCOMPARE(w.ui.scanStatus->text(), u"Directories : 0"_s);
    QVERIFY(w.scannedState());
    QVERIFY(w.listButtonsHidden());
}

void TestDirHogWindow::unreadableDirectory()
{
    if (runningAsRoot())
        QSKIP("root reads every directory whatever its permission bits; run as an unprivileged user");
    TreeFixture tree;
    QVERIFY(zv::test::makeFiles(tree, "DIR", 1, 1000));
    QVERIFY(zv::test::makeFiles(tree, "DIR/SHUT", 1, 1000));
    // Mode 0 takes away the right to read the directory, so the walk meets an entry it can see but
    // not open.
    QVERIFY(tree.setMode("DIR/SHUT", 0));
    Window w(tree);
    for (bool mainDirs : {false, true}) {
        w.scan(mainDirs);
        // In the mode for all directories the root and DIR are listed, in main mode DIR alone. The
        // second scan runs in the same window, so a count of 1 also shows that the first list was
        // emptied.
        QCOMPARE(w.lines().size(), mainDirs ? 1 : 2);
        // The unreadable directory has no line, not even one with zero files, and the scan still
        // ends in the normal state.
        QVERIFY(w.rowOf(u"c:\\dir\\shut"_s) < 0);
        QVERIFY(w.scannedState());
    }
}

void TestDirHogWindow::showAgainEmptiesTheList()
{
    TreeFixture tree;
    QVERIFY(zv::test::makeSmallDisk(tree));
    Window w(tree);
    w.scan(false);
    QCOMPARE(w.lines().size(), 5);
    // Close hides the window without destroying it, so what a later show() does not reset would
    // still be there.
    w.ui.closeButton->click();
    QVERIFY(!w.form.isVisible());
    w.form.show();
    QCOMPARE(w.lines().size(), 0);
    // The status text outlives the list: it keeps the count of the last scan while the lines and
    // their buttons are gone.
    QCOMPARE(w.ui.scanStatus->text(), u"Directories : 4"_s);
    QVERIFY(w.listButtonsHidden());
    QVERIFY(w.ui.mainDirsButton->isEnabled());
}

void TestDirHogWindow::deleteLine_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QList<MsgAnswer>>("answers");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<bool>("gone"); // the line and, but for the root, the directory

    const MsgAnswer yes = MsgAnswer::Yes, no = MsgAnswer::No, cancel = MsgAnswer::Cancel;
    const QString notEmpty = u"Directory is not empty ... do you REALLY wish to delete this\rdirectory and all files "
                             u"and sub-directories below this directory?\r\rNOTE: you cannot recover deleted "
                             u"directories!"_s;
    // Builds the first question. warning is a constant of the namespace, so the lambda needs no
    // capture.
    const auto ask = [](const char *path) {
        return warning + u"Really delete the directory "_s + QString::fromLatin1(path) + u" ?"_s;
    };
    // An empty directory skips the second question and also the summary, so a single text is
    // recorded.
    QTest::newRow("an empty directory: one question, no message")
        << u"c:\\empty"_s << QList {yes} << QStringList {ask("c:\\empty")} << true;
    // asked is one longer than answers here because the summary is recorded as a message too but
    // needs no answer.
    QTest::newRow("three files, Yes twice")
        << u"c:\\three"_s << QList {yes, yes}
        << QStringList {ask("c:\\three"), notEmpty, u"Deleted 3 files for a savings of 3000 bytes."_s} << true;
    QTest::newRow("No at the first question")
        << u"c:\\three"_s << QList {no} << QStringList {ask("c:\\three")} << false;
    QTest::newRow("No at the second question")
        << u"c:\\three"_s << QList {yes, no} << QStringList {ask("c:\\three"), notEmpty} << false;
    QTest::newRow("Cancel at the second question")
        << u"c:\\three"_s << QList {yes, cancel} << QStringList {ask("c:\\three"), notEmpty} << false;
    // The question about a file uses the real upper-case names, while the question about the
    // directory repeats the lower-cased text of the list.
    const QString readOnly = u"C:\\RO\\NOTES.TXT is read-only, delete this file and continue deleting other files? "_s;
    QTest::newRow("a read-only file inside, allowed")
        << u"c:\\ro"_s << QList {yes, yes, yes}
        << QStringList {ask("c:\\ro"), notEmpty, readOnly, u"Deleted 1 files for a savings of 500 bytes."_s} << true;
    // A refusal adds the cancellation note to the summary, and since the file stays, so do its
    // directory and the line.
    QTest::newRow("a read-only file inside, refused: the note")
        << u"c:\\ro"_s << QList {yes, yes, no}
        << QStringList {ask("c:\\ro"), notEmpty, readOnly, u"Deleted 0 files for a savings of 0 bytes."_s + cancelled}
        << false;
    // The root is special: both questions are asked and the summary reports 0 files, but the line
    // leaves the list while the directories on the drive stay.
    QTest::newRow("the root line: both questions, nothing deleted, the line goes")
        << u"c:\\"_s << QList {yes, yes}
        << QStringList {ask("c:\\"), notEmpty, u"Deleted 0 files for a savings of 0 bytes."_s} << true;
}

void TestDirHogWindow::deleteLine()
{
    QFETCH(QString, path);
    QFETCH(QList<MsgAnswer>, answers);
    QFETCH(QStringList, asked);
    QFETCH(bool, gone);

    TreeFixture tree;
    QVERIFY(tree.makeDir("EMPTY"));
    QVERIFY(zv::test::makeFiles(tree, "THREE", 3, 3000));
    // The mode 0444 makes the file read-only, which is what brings up the extra question.
    QVERIFY(tree.makeFile("RO/NOTES.TXT", 500, -1, 0444));
    Window w(tree);
    w.scan(false);
    // The root has no files here but three sub-directories, so it has a line beside EMPTY, THREE
    // and RO.
    QCOMPARE(w.lines().size(), 4);
    const int row = w.rowOf(path);
    QVERIFY(row >= 0);
    // Turns the listed path into the fixture's name: dropping the three characters of "c:\" from
    // "c:\three" and raising the case gives "THREE". The root line gives an empty string, which
    // the checks at the end use to tell it apart.
    const QByteArray dir = path.mid(3).toUpper().toUtf8();

    w.messages.clear();
    for (MsgAnswer answer : answers)
        w.messages.queue(answer);
    w.deleteRow(row);
    QCOMPARE(w.messages.texts(), asked);
    // An answer left over would mean that a question the table expects was not asked.
    QCOMPARE(w.messages.pendingAnswers(), std::size_t(0));
    QCOMPARE(w.messages.asked()[0].kind, zv::MsgKind::Confirmation);
    QCOMPARE(w.messages.asked()[0].buttons, zv::MsgButtons::YesNo);
    // The second message is checked when there is one: it warns and offers Cancel, where the first
    // question offers Yes and No.
    if (asked.size() > 1) {
        QCOMPARE(w.messages.asked()[1].kind, zv::MsgKind::Warning);
        QCOMPARE(w.messages.asked()[1].buttons, zv::MsgButtons::YesNoCancel);
    }
    if (asked.last().startsWith(u"Deleted "_s))
        QCOMPARE(w.messages.asked().back().kind, zv::MsgKind::Notice);
    QCOMPARE(w.rowOf(path) < 0, gone);
    QCOMPARE(w.lines().size(), gone ? 3 : 4);
    // For the root there is no directory to look for, so the names directly below it are compared:
    // all three must still be there.
    if (!dir.isEmpty())
        QCOMPARE(tree.exists(dir), !gone);
    else
        QCOMPARE(tree.names(), (QByteArrayList {"EMPTY", "RO", "THREE"}));
    QCOMPARE(w.ui.scanStatus->text(), u"Directories : 3"_s); // stays until the next scan
}

void TestDirHogWindow::deleteLineYesToAll_data()
{
    // C:\RO holds three read-only files of 100 bytes and a plain one of 50.
    QTest::addColumn<QList<MsgAnswer>>("fileAnswers");
    QTest::addColumn<bool>("replaceAsked"); // the first file asked about is replaced while asked
    QTest::addColumn<QString>("summary"); // empty: any summary without the Yes to All line
    const MsgAnswer yes = MsgAnswer::Yes, no = MsgAnswer::No, all = MsgAnswer::YesToAll;
    // The sum is 3 * 100 + 50 = 350 bytes. PLAIN is not read-only and would not have been asked
    // about, so it is no part of the count: of the three read-only files one was asked about and
    // two went unasked.
    QTest::newRow("Yes to All at the first file: the summary counts the two that went unasked")
        << QList {all} << false << u"Deleted 4 files for a savings of 350 bytes.\r2 files deleted by Yes to All."_s;
    QTest::newRow("Yes to All at the last file: nothing went unasked")
        << QList {yes, yes, all} << false << u"Deleted 4 files for a savings of 350 bytes."_s;
    // The replaced file stays, which leaves 3 files and 350 - 100 = 250 bytes. The answer still
    // holds for the other two read-only files, so their count remains 2.
    QTest::newRow("Yes to All for a file replaced meanwhile: the note, then the count")
        << QList {all} << true
        << u"Deleted 3 files for a savings of 250 bytes. (Note: some files or directories could not be deleted)"
           u"\r2 files deleted by Yes to All."_s;
    // The No ends the deletion. What had gone by then depends on the order in which the file
    // system gives the files, so no exact summary can be written down.
    QTest::newRow("Yes, then No: no count") << QList {yes, no} << false << QString();
}

void TestDirHogWindow::deleteLineYesToAll()
{
    QFETCH(QList<MsgAnswer>, fileAnswers);
    QFETCH(bool, replaceAsked);
    QFETCH(QString, summary);
    TreeFixture tree;
    for (const QByteArray name : {"A", "B", "C"})
        QVERIFY(tree.makeFile("RO/" + name, 100, -1, 0444));
    QVERIFY(tree.makeFile("RO/PLAIN", 50));
    QVERIFY(tree.makeDir("KEEP"));
    Window w(tree);
    w.scan(false);
    const int row = w.rowOf(u"c:\\ro"_s);
    QVERIFY(row >= 0);

    w.messages.clear();
    // The first two answers are for the questions about the directory; those for the files are
    // queued behind them, because answers are taken in order.
    w.messages.queue({MsgAnswer::Yes, MsgAnswer::Yes});
    for (const MsgAnswer answer : fileAnswers)
        w.messages.queue(answer);
    bool replaced = false;
    // Runs while a message is up, before its answer counts. The conditions let it act once, and
    // only on a question about a file, since the directory questions do not start with "C:\RO\".
    w.messages.setWhileAsked([&](const zv::Message &message) {
        if (!replaceAsked || replaced || !message.text.startsWith(u"C:\\RO\\"_s))
            return;
        // From "C:\RO\A is read-only, ..." the part before the first space is "C:\RO\A"; without
        // its first six characters that is "A", so the file is "RO/A".
        const QByteArray file = "RO/" + message.text.section(u' ', 0, 0).mid(6).toUtf8();
        // The new file has the same name, size and mode as the old one. The deletion must still
        // see that it is not the file the user was asked about, and leave it.
        replaced = tree.remove(file) && tree.makeFile(file, 100, -1, 0444);
    });
    w.deleteRow(row);
    // The callback refers to local variables of this test, so it is taken out once the deletion is
    // over.
    w.messages.setWhileAsked({});
    QCOMPARE(replaced, replaceAsked);
    QCOMPARE(w.messages.pendingAnswers(), std::size_t(0));
    // Two questions about the directory, one for each file answer, and the summary.
    QCOMPARE(w.messages.asked().size(), std::size_t(2 + fileAnswers.size() + 1));
    QCOMPARE(w.messages.asked().back().kind, zv::MsgKind::Notice);
    const QString last = w.messages.texts().last();
    if (summary.isEmpty())
        QVERIFY2(last.startsWith(u"Deleted "_s) && !last.contains(u"Yes to All"_s), qPrintable(last));
    else
        QCOMPARE(last, summary);
}

void TestDirHogWindow::abortLineIsNeverDeleted()
{
    // The abort line is passed over wherever it stands; the lines of an aborted scan
    // can still be deleted.
    TreeFixture tree;
    QVERIFY(zv::test::makeFiles(tree, "A", 2, 2000));
    Window w(tree);
    // Posted before the scan, as in abort(), so that the walk finds the click waiting.
    QMetaObject::invokeMethod(w.ui.abortButton, &QPushButton::click, Qt::QueuedConnection);
    w.scan(false);
    QCOMPARE(w.lines().first(), abortLine);
    w.messages.clear();
    w.deleteRow(0);
    // Choosing the abort line must do nothing at all, which includes asking no question.
    QVERIFY(w.messages.asked().empty());
    QCOMPARE(w.lines().first(), abortLine);

    w.messages.queue({MsgAnswer::Yes, MsgAnswer::Yes});
    w.deleteRow(w.rowOf(u"c:\\a"_s));
    QCOMPARE(w.lines(), QStringList {abortLine});
    // The line held just the figures reached before the abort, but the deletion works on the
    // directory itself and removes everything in it.
    QVERIFY(!tree.exists("A"));
}

void TestDirHogWindow::deletingTakesTheLinesBelow_data()
{
    QTest::addColumn<bool>("refuse"); // the question about TOP/keep/ro
    QTest::newRow("the whole tree goes: so do the lines inside it") << false;
    QTest::newRow("a refused file keeps its directories and their lines") << true;
}

// The lines of directories inside a deleted tree used to stay, naming nothing.
void TestDirHogWindow::deletingTakesTheLinesBelow()
{
    QFETCH(bool, refuse);
    TreeFixture tree;
    QVERIFY(zv::test::makeFiles(tree, "TOP", 1, 5000));
    QVERIFY(zv::test::makeFiles(tree, "TOP/SUB", 1, 1000));
    QVERIFY(tree.makeFile("TOP/keep/ro", 500, -1, 0444));
    Window w(tree);
    w.scan(false);
    // The root, TOP, TOP/SUB and TOP/keep.
    QCOMPARE(w.lines().size(), 4);
    // The first two answers are for the directory, the third for the read-only file in TOP/keep.
    w.messages.queue({MsgAnswer::Yes, MsgAnswer::Yes, refuse ? MsgAnswer::No : MsgAnswer::Yes});
    // A double-click on the line works as the Delete button.
    const QModelIndex index = w.ui.resultList->model()->index(w.rowOf(u"c:\\top"_s), 0);
    const QPoint at = w.ui.resultList->visualRect(index).center();
    // The view takes a double-click on the line it was pressed on.
    QTest::mouseClick(w.ui.resultList->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(w.ui.resultList->viewport(), Qt::LeftButton, {}, at);
    // The cancellation note ends the summary exactly when the file was refused.
    QCOMPARE(w.messages.texts().last().endsWith(cancelled), refuse);
    QCOMPARE(tree.exists("TOP"), refuse);

    // A directory keeps its line exactly while it is still there; the order in which
    // the deletion met the refusal is the file system's.
    QStringList expected {u"c:\\"_s};
    // The expectation is read from the disk after the deletion, because TOP/SUB may or may not
    // have gone before the refusal. "TOP/SUB" becomes "c:\top\sub" as the list writes it.
    for (const char *dir : {"TOP", "TOP/SUB", "TOP/keep"}) {
        if (tree.exists(dir))
            expected << u"c:\\"_s + QString::fromLatin1(dir).toLower().replace(u'/', u'\\');
    }
    QStringList paths;
    for (const QString &line : w.lines())
        paths << line.section(u'\t', 4);
    // Both sides are sorted since the list is ordered by size and the expectation is not; the test
    // is about which lines remain.
    paths.sort();
    expected.sort();
    QCOMPARE(paths, expected);
}

void TestDirHogWindow::captionThatNamesNoDrive()
{
    // The error used to unwind through the button's signal to the application's report.
    TreeFixture tree;
    QVERIFY(zv::test::makeFiles(tree, "A", 1, 1000));
    Window w(tree);
    // The scan takes the drive from the caption of its box, so a caption without a letter gives it
    // no drive to walk.
    w.ui.drivePanel->box(1)->setText(u"1:"_s);
    w.messages.clear();
    w.scan(false);
    // The error is reported once, and the scan then ends as one that found nothing, with its usual
    // message and with the buttons usable again.
    QCOMPARE(w.messages.texts(), (QStringList {u"Not a valid drive ID"_s, u"No files found."_s}));
    QVERIFY(w.scannedState());
}

void TestDirHogWindow::questionsNameTheDirectory()
{
    // Both questions say what they will delete, in the directory's real letter case,
    // and every box is the window's own.
    TreeFixture tree;
    // Main mode counts the whole tree, so the line of Old has the 3 files and 3000 bytes of Logs
    // and one sub-directory; 3000 / 1024 gives the 2 K in the details.
    QVERIFY(zv::test::makeFiles(tree, "Old/Logs", 3, 3000));
    Window w(tree);
    w.scan(true);
    w.messages.clear();
    // Yes opens the second question and No ends it there, so both boxes can be examined while the
    // tree stays.
    w.messages.queue({MsgAnswer::Yes, MsgAnswer::No});
    w.deleteRow(w.rowOf(u"c:\\old"_s));
    QCOMPARE(w.messages.asked().size(), std::size_t(2));
    const QString details = u"C:\\Old\nListed with 2 K (%1%) in 3 files and 1 sub-directories"_s.arg(
        zv::percent_text(zv::diskSizeBytes(3, w.files), 3000));
    for (const zv::Message &m : w.messages.asked()) {
        QCOMPARE(m.informative, details);
        QCOMPARE(m.owner, &w.form);
    }
    QVERIFY(tree.exists("Old/Logs"));
}

void TestDirHogWindow::deleteGoesByTheRealPath()
{
    // Two directories that the list shows with the same lower-cased text.
    TreeFixture tree;
    QVERIFY(zv::test::makeFiles(tree, "Mixed", 1, 4096));
    // This needs a file system that tells upper from lower case; otherwise both calls would fill
    // the same directory.
    QVERIFY(zv::test::makeFiles(tree, "mixed", 1, 1024));
    Window w(tree);
    w.scan(true);
    QCOMPARE(w.lines().size(), 2);
    QCOMPARE(w.lines()[0].section(u'\t', 4), u"c:\\mixed"_s);
    w.messages.queue({MsgAnswer::Yes, MsgAnswer::Yes});
    // The larger directory comes first, so row 0 is "Mixed" with 4096 bytes. The text of the two
    // lines' paths is equal, so the command has to go by the path kept with the line and not by
    // the text.
    w.deleteRow(0);
    QCOMPARE(tree.names(), QByteArrayList {"mixed"});
    QCOMPARE(tree.names("mixed"), QByteArrayList {"F0.DAT"});
}

void TestDirHogWindow::deleteRefusesAReplacedDirectory()
{
    TreeFixture tree;
    QVERIFY(zv::test::makeFiles(tree, "OLD", 1, 4096));
    QVERIFY(zv::test::makeFiles(tree, "OTHER", 1, 1024));
    Window w(tree);
    w.scan(true);
    // Another directory takes the listed one's name after the scan.
    QVERIFY(tree.rename("OLD", "MOVED"));
    // Puts a different directory under the listed name. A deletion that went by the name alone
    // would remove the new file.
    QVERIFY(tree.makeFile("OLD/precious", 10));
    w.messages.queue({MsgAnswer::Yes, MsgAnswer::Yes});
    w.deleteRow(w.rowOf(u"c:\\old"_s));
    QCOMPARE(w.messages.texts().last(),
        u"Deleted 0 files for a savings of 0 bytes. (Note: some files or directories could not be deleted)"_s);
    QCOMPARE(tree.names("OLD"), QByteArrayList {"precious"});
    QCOMPARE(tree.names("MOVED"), QByteArrayList {"F0.DAT"});
    // The directory was not deleted, so its line has to stay as well.
    QVERIFY(w.rowOf(u"c:\\old"_s) >= 0);
}

void TestDirHogWindow::trashSettingMovesTheTree_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QList<MsgAnswer>>("answers");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QStringList>("left"); // the paths of the lines left, in list order
    QTest::addColumn<bool>("replaced"); // TOP is another directory by the time it is asked for

    const auto ask = [](const char *path) {
        // The wording differs from the delete question: one question is enough here, and none
        // warns that the directory is not empty.
        return warning + u"Really move the directory "_s + QString::fromLatin1(path) + u" to the trash ?"_s;
    };
    // The tree's two lines hold 4 K and 3 K; the whole tree moves, and its lines go.
    QTest::newRow("one question, the tree moves")
        << u"c:\\top"_s << QList {MsgAnswer::Yes}
        << QStringList {ask("c:\\top"),
               u"Moved the directory c:\\top to the trash; its 7168 bytes are freed when the trash is emptied."_s}
        << QStringList {u"c:\\other"_s, u"c:\\"_s} << false;
    QTest::newRow("another directory by now: nothing moves, the lines stay")
        << u"c:\\top"_s << QList {MsgAnswer::Yes}
        << QStringList {ask("c:\\top"), u"Couldn't move directory to the trash - C:\\TOP"_s}
        << QStringList {u"c:\\top"_s, u"c:\\top\\sub"_s, u"c:\\other"_s, u"c:\\"_s} << true;
    QTest::newRow("No: nothing moves") << u"c:\\top"_s << QList {MsgAnswer::No} << QStringList {ask("c:\\top")}
                                       << QStringList {u"c:\\top"_s, u"c:\\top\\sub"_s, u"c:\\other"_s, u"c:\\"_s}
                                       << false;
    // The refusal comes before any question, so the row has no answers and its single message is
    // an error.
    QTest::newRow("a drive's root is never moved")
        << u"c:\\"_s << QList<MsgAnswer> {} << QStringList {u"A drive's root directory cannot be moved to the trash."_s}
        << QStringList {u"c:\\top"_s, u"c:\\top\\sub"_s, u"c:\\other"_s, u"c:\\"_s} << false;
}

void TestDirHogWindow::trashSettingMovesTheTree()
{
    QFETCH(QString, path);
    QFETCH(QList<MsgAnswer>, answers);
    QFETCH(QStringList, asked);
    QFETCH(QStringList, left);
    QFETCH(bool, replaced);
    // Has to exist before the move, so that the tree lands in the test's own trash and can be
    // looked at there.
    zv::test::TrashHome trash;
    TreeFixture tree;
    QVERIFY(zv::test::makeFiles(tree, "TOP", 1, 5000));
    QVERIFY(zv::test::makeFiles(tree, "TOP/SUB", 1, 3072));
    QVERIFY(zv::test::makeFiles(tree, "OTHER", 1, 1000));
    Window w(tree);
    // Set after the window was built: the command must follow the setting as it is when it is
    // used.
    w.settings.moveToTrash = true;
    w.scan(false);
    QCOMPARE(w.lines().size(), 4);
    if (replaced) {
        QVERIFY(tree.rename("TOP", "MOVED"));
        QVERIFY(tree.makeFile("TOP/precious", 10));
    }

    w.messages.clear();
    for (MsgAnswer answer : answers)
        w.messages.queue(answer);
    w.deleteRow(w.rowOf(path));
    QCOMPARE(w.messages.texts(), asked);
    if (replaced) {
        QCOMPARE(w.messages.asked().back().kind, zv::MsgKind::Error);
        QCOMPARE(w.messages.asked().back().informative, u"The directory changed since it was listed."_s);
        QCOMPARE(tree.names("TOP"), QByteArrayList {"precious"});
    }
    QCOMPARE(w.messages.pendingAnswers(), std::size_t(0));
    // A row without answers is the one for the root, where the first message is already the
    // refusal.
    QCOMPARE(w.messages.asked().front().kind, answers.isEmpty() ? zv::MsgKind::Error : zv::MsgKind::Confirmation);
    QStringList paths;
    for (const QString &line : w.lines())
        paths << line.section(u'\t', 4);
    QCOMPARE(paths, left);
    // A successful move leaves two texts, the question and the notice. The replaced row has two as
    // well, but its second is the error, hence the extra condition.
    const bool moved = asked.size() == 2 && !replaced;
    QCOMPARE(tree.exists("TOP"), !moved);
    QCOMPARE(trash.trashed(), moved ? QByteArrayList {"TOP"} : QByteArrayList {});
    if (moved) {
        // Whole, by one rename: nothing was deleted on the way.
        QCOMPARE(w.messages.asked().back().kind, zv::MsgKind::Notice);
        QCOMPARE(QFileInfo(QFile::decodeName(trash.files() + "/TOP/SUB/F0.DAT")).size(), 3072);
        QCOMPARE(QFileInfo(QFile::decodeName(trash.files() + "/TOP/F0.DAT")).size(), 5000);
        // The record beside the trashed tree names the place it came from, which is what a restore
        // needs.
        QVERIFY(trash.infoText("TOP").startsWith("[Trash Info]\nPath=" + tree.path("TOP") + '\n'));
    }
    QVERIFY(tree.exists("OTHER/F0.DAT"));
}

void TestDirHogWindow::contextMenuMovesTheTree()
{
    // The setting is off: Move to Trash asks its one question, never the second, and
    // moves the tree whole.
    zv::test::TrashHome trash;
    TreeFixture tree;
    QVERIFY(zv::test::makeFiles(tree, "OLD", 2, 2048));
    QVERIFY(zv::test::makeFiles(tree, "KEEP", 1, 1000));
    Window w(tree);
    w.scan(true);
    w.ui.resultList->setCurrentIndex(w.ui.resultList->model()->index(w.rowOf(u"c:\\old"_s), 0));
    w.ui.resultList->setFocus();
    auto *menu = child<QMenu>(w.form, "resultListMenu");
    // Shift+F10 is the keyboard's way to the context menu. It goes to the focused widget and
    // concerns the current line, so both are set just before.
    QTest::keyClick(w.ui.resultList, Qt::Key_F10, Qt::ShiftModifier);
    QVERIFY(menu->isVisible());
    auto *moveToTrash = child<QAction>(*menu, "moveToTrashAction");
    QVERIFY(moveToTrash->isEnabled());
    w.messages.clear();
    w.messages.queue(MsgAnswer::Yes);
    moveToTrash->trigger();
    menu->close();
    // The question and the notice. A second question, as for deleting, would make it three.
    QCOMPARE(w.messages.asked().size(), std::size_t(2));
    QVERIFY(w.messages.texts().front().endsWith(u"Really move the directory c:\\old to the trash ?"_s));
    // Two files of 1024 bytes are listed as 2 K, and 2 * 1024 gives the 2048.
    QCOMPARE(w.messages.texts().back(),
        u"Moved the directory c:\\old to the trash; its 2048 bytes are freed when the trash is emptied."_s);
    for (const zv::Message &m : w.messages.asked())
        QCOMPARE(m.owner, &w.form);
    QVERIFY(!tree.exists("OLD"));
    QCOMPARE(trash.trashed(), QByteArrayList {"OLD"});
    QCOMPARE(w.rowOf(u"c:\\old"_s), -1);
    QVERIFY(w.rowOf(u"c:\\keep"_s) >= 0);
}

void TestDirHogWindow::clipboardAndPrint()
{
    TreeFixture tree;
    QVERIFY(zv::test::makeSmallDisk(tree));
    Window w(tree);
    w.scan(false);
    const QStringList lines = w.lines();
    QCOMPARE(lines.size(), 5);

    w.ui.clipboardButton->click();
    // Every line ends in CR LF, the last one too, so join() alone would be one line end short.
    QCOMPARE(w.clipboard.text(), lines.join(u"\r\n"_s) + u"\r\n"_s);

    w.ui.printButton->click();
    QCOMPARE(w.printed.jobs().size(), std::size_t(1));
    const QStringList job = w.printed.jobs().front();
    // Four heading lines come before the list: the title, the time of printing and two empty ones.
    // The second is compared by its start because the rest changes with each run.
    QCOMPARE(job.size(), 4 + lines.size());
    QCOMPARE(job[0], u"Directory hogs sorted by size"_s);
    QVERIFY(job[1].startsWith(u"Printed : "_s));
    QCOMPARE(job.mid(2, 2), (QStringList {QString(), QString()}));
    QCOMPARE(job.mid(4), lines);
    // The print job has to be closed, and exactly once.
    QCOMPARE(w.printed.closes(), 1);
}

void TestDirHogWindow::diskUsageSettingReachesTheWalk()
{
    TreeFixture tree;
    QVERIFY(zv::test::makeSparseAndData(tree));
    // The expected figures rest on how blocks are allocated, so on a file system that does it
    // differently they would prove nothing about the window.
    if (!zv::test::allocatedAsCounted(tree))
        QSKIP("this file system allocates other than one block per written block");
    Window w(tree);
    w.settings.diskUsage = true;
    w.settings.includeHidden = true;
    // A directory whose name starts with a dot counts as hidden. Its 8 K line below shows that
    // includeHidden reaches the walk as well.
    QVERIFY(tree.makeDataFile(".CACHE/F.DAT", 8192));
    w.scan(true);
    QStringList lines;
    // Keeps the size and the number of files and leaves out the percentage, which depends on the
    // disk.
    for (const QString &line : w.lines())
        lines << line.section(u'\t', 0, 0) + u' ' + line.section(u'\t', 2, 2);
    // The sparse file occupies no blocks, so its directory shows 0 K and comes last whatever
    // length the file claims. The order follows the space used.
    QCOMPARE(lines, (QStringList {u"    64 K 1"_s, u"     8 K 1"_s, u"     0 K 1"_s}));
    QCOMPARE(w.lines().value(2).section(u'\t', 4), u"c:\\sparse"_s);
    const QHeaderView *header = w.ui.resultList->header();
    QCOMPARE(header->model()->headerData(0, Qt::Horizontal).toString(), u"Disk usage"_s);

    w.ui.printButton->click();
    QCOMPARE(w.printed.jobs().back().value(0), u"Directory hogs sorted by size (disk usage)"_s);
}

void TestDirHogWindow::mnemonicsAreOneEach()
{
    // Every state of both modes: shown, walking (Abort), listed (the list commands).
    TreeFixture tree;
    QVERIFY(zv::test::makeFiles(tree, "A", 2, 2000));
    QVERIFY(zv::test::makeFiles(tree, "B", 2, 2000));
    Window w(tree);
    zv::test::Mnemonics keys;
    for (const bool mainDirs : {true, false}) {
        w.form.show();
        keys.collect(w.form);
        // Runs at the walk's first look at pending events.
        QTimer::singleShot(0, &w.form, [&] { keys.collect(w.form); });
        w.scan(mainDirs);
        keys.collect(w.form);
        // Hides the window, so that the next round starts from the state just after show().
        w.form.reject();
    }
    // Proves that the walking and the listed state were really collected; without them a clash
    // could go unnoticed and the check below would still succeed.
    QVERIFY(keys.seen(u"abortButton"_s) && keys.seen(u"deleteButton"_s));
    QCOMPARE(keys.owners(u"Alt+A"_s), QStringList {u"allDirsButton"_s});
    QCOMPARE(keys.owners(u"Alt+B"_s), QStringList {u"abortButton"_s});
    QVERIFY2(keys.clashes().isEmpty(), qPrintable(keys.clashes().join(u"; "_s)));
}

void TestDirHogWindow::deleteKeyAsksBothQuestions_data()
{
    QTest::addColumn<bool>("selected"); // the line of c:\three is selected, or only current
    QTest::addColumn<QList<MsgAnswer>>("answers");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("gone");
    QTest::newRow("Yes twice") << true << QList {MsgAnswer::Yes, MsgAnswer::Yes} << 2 << true;
    QTest::newRow("No at the first question") << true << QList {MsgAnswer::No} << 1 << false;
    QTest::newRow("No at the second question") << true << QList {MsgAnswer::Yes, MsgAnswer::No} << 2 << false;
    QTest::newRow("no line selected: nothing asked") << false << QList<MsgAnswer> {} << 0 << false;
}

void TestDirHogWindow::deleteKeyAsksBothQuestions()
{
    QFETCH(bool, selected);
    QFETCH(QList<MsgAnswer>, answers);
    QFETCH(int, questions);
    QFETCH(bool, gone);
    TreeFixture tree;
    QVERIFY(zv::test::makeFiles(tree, "THREE", 3, 3000));
    QVERIFY(zv::test::makeFiles(tree, "KEEP", 1, 1000));
    Window w(tree);
    // Focus and key presses are defined for an active window, so the test stops here if it could
    // not be activated.
    QVERIFY(w.activate());
    w.scan(false);
    QCOMPARE(QApplication::focusWidget(), w.ui.resultList);
    const int row = w.rowOf(u"c:\\three"_s);
    QVERIFY(row >= 0);
    w.ui.resultList->setCurrentIndex(w.ui.resultList->model()->index(row, 0));
    // Clears the selection but leaves the current line, which is the case that must not delete.
    if (!selected)
        w.ui.resultList->clearSelection();
    for (MsgAnswer answer : answers)
        w.messages.queue(answer);
    bool stayedOpen = true;
    // While a question is open, another Delete and Escape change nothing.
    w.messages.setWhileAsked([&](const zv::Message &) {
        QTest::keyClick(w.ui.resultList, Qt::Key_Delete);
        QTest::keyClick(w.ui.resultList, Qt::Key_Escape);
        stayedOpen = stayedOpen && w.form.isVisible();
    });
    w.press(Qt::Key_Delete);
    w.messages.setWhileAsked({});

    QVERIFY(stayedOpen);
    QVERIFY(w.form.isVisible());
    const QStringList asked = w.messages.texts();
    // Each question asked is recorded, and after a completed deletion the summary too: Yes twice
    // gives 2 + 1 = 3 texts.
    QCOMPARE(asked.size(), questions + (gone ? 1 : 0)); // the summary after a deletion
    if (questions > 0)
        QCOMPARE(asked.front(), warning + u"Really delete the directory c:\\three ?"_s);
    if (questions > 1)
        QVERIFY(asked.at(1).startsWith(u"Directory is not empty"_s));
    QCOMPARE(w.messages.pendingAnswers(), std::size_t(0));
    QCOMPARE(tree.exists("THREE"), !gone);
    QVERIFY(tree.exists("KEEP"));
    QCOMPARE(w.rowOf(u"c:\\three"_s) < 0, gone);
}

void TestDirHogWindow::escape_data()
{
    QTest::addColumn<QString>("when");
    QTest::newRow("just shown: closes") << u"shown"_s;
    QTest::newRow("after a scan: closes") << u"scanned"_s;
    QTest::newRow("during a walk: aborts it") << u"walking"_s;
}

void TestDirHogWindow::escape()
{
    QFETCH(QString, when);
    TreeFixture tree;
    QVERIFY(zv::test::makeFiles(tree, "", 10, 10000));
    QVERIFY(zv::test::makeFiles(tree, "A", 10, 10000));
    Window w(tree);
    QVERIFY(w.activate());
    if (when == u"shown") {
        w.press(Qt::Key_Escape);
        QVERIFY(!w.form.isVisible());
        return;
    }
    bool walking = false;
    if (when == u"walking") {
        // Escape has to arrive while the walk is running, so it is sent from a timer that the
        // walk's event handling sets off.
        QTimer::singleShot(0, &w.form, [&] {
            // The state is noted and checked later, because QVERIFY inside the lambda would return
            // from the lambda and not from the test.
            walking = w.ui.abortButton->isVisible();
            w.press(Qt::Key_Escape);
        });
    }
    w.scan(false);
    // Escape during the walk must abort it and leave the window open; the next Escape, with no
    // walk running, closes it.
    QVERIFY(w.form.isVisible());
    QVERIFY(w.scannedState());
    QCOMPARE(QApplication::focusWidget(), w.ui.resultList);
    if (when == u"walking") {
        QVERIFY(walking);
        QCOMPARE(w.lines().front(), abortLine);
        QCOMPARE(w.lines().size(), 2); // the root's line, as far as the walk came
    }
    w.press(Qt::Key_Escape);
    QVERIFY(!w.form.isVisible());
}

void TestDirHogWindow::tabGoesFromTheListToTheButtons()
{
    TreeFixture tree;
    QVERIFY(zv::test::makeFiles(tree, "A", 2, 2000));
    QVERIFY(zv::test::makeFiles(tree, "B", 2, 2000));
    Window w(tree);
    QVERIFY(w.activate());
    w.scan(true);
    QCOMPARE(QApplication::focusWidget(), w.ui.resultList);
    // Ten steps from the list go once round and end on the list again. The hidden Abort button has
    // no place in the chain, while the three list commands do because a list is shown.
    QCOMPARE(zv::test::tabOrder(w.form, 10),
        (QStringList {u"mainDirsButton"_s, u"allDirsButton"_s, u"treeButton"_s, u"showFilesBox"_s, u"closeButton"_s,
            u"deleteButton"_s, u"printButton"_s, u"clipboardButton"_s, u"driveBox1"_s, u"resultList"_s}));
}

void TestDirHogWindow::headerSortsEachColumn_data()
{
    // The small disk's directories as the scan of all lists them, biggest first:
    // windows (120 files, 1 sub-directory), windows\system (200, 0), dos (80, 0), the
    // root (5 files, 3) and util (empty). Their percentages of a real drive are too small
    // to tell apart.
    QTest::addColumn<int>("column");
    QTest::addColumn<QList<int>>("sorted");
    QTest::addColumn<QList<int>>("reversed");
    // The numbers are rows of the list as scanned; each table row gives the order after the first
    // and after the second click on a header. Size starts with the biggest, which is the scan's
    // own order.
    QTest::newRow("size") << 0 << QList<int> {0, 1, 2, 3, 4} << QList<int> {4, 3, 2, 1, 0};
    // Largest first by value: 200, 120, 80, 5, 0. Compared as text, 80 would come before 200.
    QTest::newRow("files, as numbers") << 2 << QList<int> {1, 0, 2, 3, 4} << QList<int> {4, 3, 2, 0, 1};
    // The second order is not the first one backwards: the three directories with 0
    // sub-directories stand as 1, 2, 4 both times, so the sort has to keep equal lines in their
    // listed order.
    QTest::newRow("sub-directories, equal counts as listed")
        << 3 << QList<int> {3, 0, 1, 2, 4} << QList<int> {1, 2, 4, 0, 3};
    QTest::newRow("name") << 4 << QList<int> {3, 2, 4, 0, 1} << QList<int> {1, 0, 4, 2, 3};
}

void TestDirHogWindow::headerSortsEachColumn()
{
    QFETCH(int, column);
    QFETCH(QList<int>, sorted);
    QFETCH(QList<int>, reversed);
    TreeFixture tree;
    QVERIFY(zv::test::makeSmallDisk(tree));
    Window w(tree);
    w.scan(false);
    const QStringList listed = w.lines();
    QCOMPARE(listed.size(), 5);
    // The clicks on one header go round in three steps: sorted, reversed, and back to the order of
    // the scan with the indicator gone.
    clickHeader(*w.ui.resultList, column);
    QCOMPARE(w.lines(), linesAt(listed, sorted));
    QVERIFY(w.ui.resultList->header()->isSortIndicatorShown());
    clickHeader(*w.ui.resultList, column);
    QCOMPARE(w.lines(), linesAt(listed, reversed));
    clickHeader(*w.ui.resultList, column);
    QCOMPARE(w.lines(), listed);
    QVERIFY(!w.ui.resultList->header()->isSortIndicatorShown());

    // Copy and print take the order shown; the next scan lists biggest first again.
    clickHeader(*w.ui.resultList, column);
    w.ui.clipboardButton->click();
    QCOMPARE(w.clipboard.text(), linesAt(listed, sorted).join(u"\r\n"_s) + u"\r\n"_s);
    w.ui.printButton->click();
    QCOMPARE(w.printed.jobs().back().mid(4), linesAt(listed, sorted));
    // A sort chosen for the old list must not carry over to the new one.
    w.scan(false);
    QCOMPARE(w.lines(), listed);
}

void TestDirHogWindow::sortedListDeletesTheLineShown()
{
    TreeFixture tree;
    QVERIFY(tree.makeDir("EMPTY"));
    QVERIFY(zv::test::makeFiles(tree, "THREE", 3, 3000));
    Window w(tree);
    w.scan(false);
    // After the scan THREE was the first line as the biggest; sorted by name it is the last. A row
    // number therefore has to be looked up in the order shown, or the wrong directory would be
    // deleted.
    clickHeader(*w.ui.resultList, 4); // by name: c:\, c:\empty, c:\three
    QCOMPARE(w.rowOf(u"c:\\empty"_s), 1);
    w.messages.queue(MsgAnswer::Yes);
    w.deleteRow(1);
    QVERIFY(w.messages.texts().front().endsWith(u"Really delete the directory c:\\empty ?"_s));
    QVERIFY(!tree.exists("EMPTY"));
    QVERIFY(tree.exists("THREE"));
    QCOMPARE(w.lines().size(), 2);
    // The remaining lines keep the order by name: the root in row 0, then c:\three.
    QCOMPARE(w.rowOf(u"c:\\three"_s), 1);
}

void TestDirHogWindow::displaySettingsInLinesCopyAndPrint()
{
    // The directory's real path, and its total in units made from the kilobytes it says.
    TreeFixture tree;
    QVERIFY(zv::test::makeFiles(tree, "Docs/Old Letters", 2, 3000000));
    Window w(tree);
    // Changed on an open window, before the scan that has to take them up.
    w.settings.showHostPaths = true;
    w.settings.showSizeUnits = true;
    w.scan(false);
    const std::int64_t capacity = zv::diskSizeBytes(3, w.files);
    // 3000000 / 1024 is 2929 K, and 2929 / 1024 is 2.86, which is cut to 2.8 and not rounded up.
    // The path is the directory's own on the host, in its real letter case.
    const QString shown = u"   2.8 MB\t"_s + zv::percent_text(capacity, 3000000) + u"\t2\t0\t"_s
        + QString::fromUtf8(tree.path("Docs/Old Letters"));
    QCOMPARE(w.ui.resultList->model()->index(0, 0).data().toString(), shown);
    w.ui.clipboardButton->click();
    QCOMPARE(w.clipboard.text().section(u"\r\n"_s, 0, 0), shown);
    w.ui.printButton->click();
    // Index 4 is the first line after the four heading lines.
    QCOMPARE(w.printed.jobs().back().value(4), shown);
    // The stored line keeps kilobytes and the drive path whatever the display settings are; the
    // model, the copy and the print carry the other form.
    QCOMPARE(w.lines().front(), line("  2929", capacity, 3000000, 2, 0, u"c:\\docs\\old letters"_s));
}

// Creates the QApplication that the widgets need and runs the slots. The moc file below is
// included because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestDirHogWindow)
#include "test_dirhogwindow.moc"
