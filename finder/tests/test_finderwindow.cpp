/*
 * Drives a finder window through its own widgets over real files in a temporary tree, then
 * compares the listed lines, status texts, messages, clipboard, print jobs and the files left on
 * disk. A test fills a Tree, puts a Machine over it, changes settings where needed, shows the
 * window in one of its two modes, sets the threshold and clicks a scan button. That click returns
 * once the scan has ended, so the comparisons can follow it directly. Whatever must happen during
 * a scan is therefore started by a timer set before the click. Answers to questions are likewise
 * queued before the action that asks them.
 */
#include "finder/finderwindow.h"

#include "common/drivepanel.h"
#include "common/statuspanel.h"
#include "common/tablistbox.h"
#include "common/tests/mnemonics.h"
#include "common/tests/toolwindowtest.h"
#include "common/tests/trashhome.h"
#include "finder/finderlists.h"
#include "finder/tests/finderfixture.h"
#include "platform/tests/btrfsimage.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using finder_test::namesAndPlaces;
using finder_test::stampText;
using finder_test::texts;
using finder_test::Tree;
using zv::MsgAnswer;
using zv::MsgKind;
using zv::test::child;
using zv::test::clickHeader;
using zv::test::linesAt;

namespace
{

// The finder's widgets that the tests use, by their object names.
struct Widgets {
    // The lookups run once, while the struct is built, so the window must already have its
    // children by then. A widget renamed in the window has to be renamed here as well, since the
    // object name is the only link between the two.
    explicit Widgets(const QWidget &w)
        : thresholdLabel(child<QLabel>(w, "thresholdLabel"))
        , thresholdBox(child<QSpinBox>(w, "thresholdBox"))
        , thresholdUnitLabel(child<QLabel>(w, "thresholdUnitLabel"))
        , patternBox(child<QComboBox>(w, "patternBox"))
        , allFilesLabel(child<QLabel>(w, "allFilesLabel"))
        , sortByAgeBox(child<QCheckBox>(w, "sortByAgeBox"))
        , confirmDeletionsBox(child<QCheckBox>(w, "confirmDeletionsBox"))
        , drivePanel(child<zv::DrivePanel>(w, "drivePanel"))
        , scanButton(child<QPushButton>(w, "scanButton"))
        , exactButton(child<QPushButton>(w, "exactButton"))
        , contentsButton(child<QPushButton>(w, "contentsButton"))
        , closeButton(child<QPushButton>(w, "closeButton"))
        , abortButton(child<QPushButton>(w, "abortButton"))
        , deleteButton(child<QPushButton>(w, "deleteButton"))
        , printButton(child<QPushButton>(w, "printButton"))
        , clipboardButton(child<QPushButton>(w, "clipboardButton"))
        , resultList(child<zv::TabListBox>(w, "resultList"))
        , selectionStatus(child<zv::StatusPanel>(w, "selectionStatus"))
        , scanStatus(child<zv::StatusPanel>(w, "scanStatus"))
    {
    }

    // The pointers are borrowed: the widgets belong to the window, and nothing here deletes them.
    // They hold good for as long as the window lives, across hiding and showing it again in the
    // other mode.
    QLabel *thresholdLabel;
    QSpinBox *thresholdBox;
    QLabel *thresholdUnitLabel;
    QComboBox *patternBox;
    QLabel *allFilesLabel;
    QCheckBox *sortByAgeBox;
    QCheckBox *confirmDeletionsBox;
    zv::DrivePanel *drivePanel;
    QPushButton *scanButton;
    QPushButton *exactButton;
    QPushButton *contentsButton;
    QPushButton *closeButton;
    QPushButton *abortButton;
    QPushButton *deleteButton;
    QPushButton *printButton;
    QPushButton *clipboardButton;
    zv::TabListBox *resultList;
    zv::StatusPanel *selectionStatus;
    zv::StatusPanel *scanStatus;
};

// A finder window on the tools' test machine, with drive C: over a temporary tree.
struct Machine : zv::test::ToolMachine {
    // The base class is built first and so has its services ready when the window takes them. A
    // search path such as C:\BIN is given in the drive's own notation, not as a host path, because
    // it is matched against the places on the emulated drive.
    explicit Machine(const Tree &tree, QStringList searchPath = {})
        : ToolMachine(tree.drives(), std::move(searchPath))
        , form(services, &launcher)
        , ui(form)
    {
    }

    // The mode goes in before the window is shown, as showing is what dresses the window for it.
    // Tests that change m.settings do so before calling this too, so that the window comes up with
    // the settings they mean to test.
    void show(bool dupMode)
    {
        form.setDupMode(dupMode);
        form.show();
    }
    // Gives the lines as the scan stored them, in the order now shown. They can differ from the
    // texts on screen: with host paths or size units switched on, these still hold the drive path
    // and the size in K, and a test of the screen must read the model's data instead.
    QStringList lines() const { return texts(ui.resultList->lines()); }
    bool activate() { return zv::test::activate(form); }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { zv::test::press(form, key, modifiers); }
    // Adds the rows to the selection without clearing it, so that calls in a row accumulate; tests
    // that choose files one by one rely on this. Rows count from 0 in the order shown at the
    // moment of the call, so they have to be looked up again after a sort or a deletion.
    void selectLines(std::initializer_list<int> rows)
    {
        for (int row : rows)
            ui.resultList->selectionModel()->select(
                ui.resultList->lineModel()->index(row), QItemSelectionModel::Select);
    }
    void selectAll() { ui.resultList->selectAll(); }

    // Members are built in the order they are declared: the window takes the address of launcher,
    // and ui searches the finished window for its children. Destruction runs the other way, so the
    // window goes before the launcher it points to. Keep the three in this order.
    QWidget launcher;
    zv::FinderWindow form;
    Widgets ui;
};

// Bytes that differ from place to place, so that a copy is told from a near copy.
QByteArray patterned(int size, int seed)
{
    QByteArray data(size, 0);
    // Byte i is (31 * i + 7 * seed) modulo 251. Seed 1 starts 7, 38, 69 and seed 2 starts 14, 45,
    // 76: two neighbouring seeds differ at every place, while the same size and seed always give
    // the same bytes. The product stays within an int for sizes up to some 69 million bytes.
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 31 + seed * 7) % 251);
    return data;
}

// Files of three names in three directories and of two names in two, all of zeros and
// one stamp: duplicates by name, exactly and by contents alike.
void makeGroupTree(Tree &tree)
{
    // The sizes keep the group order the same however the tree is scanned: three.dat comes before
    // two.dat by name, and its 8000 bytes before 4000 by size. Rows 0 to 2 are thus three.dat and
    // rows 3 and 4 two.dat, which the tests of groups count on.
    for (const char *name : {"p/three.dat", "q/three.dat", "r/three.dat"})
        tree.file(name, 8000);
    for (const char *name : {"p/two.dat", "q/two.dat"})
        tree.file(name, 4000);
}

// The row whose line names `relative` in `tree`, or -1.
int rowOf(const Machine &m, const Tree &tree, const QByteArray &relative)
{
    // Compares the host path kept with each line and not its text, because two files whose names
    // differ only in case can have lines that read alike. Lines that stand for no file are passed
    // over before their path is asked for.
    const zv::LineList &lines = m.ui.resultList->lines();
    for (std::size_t i = 0; i < lines.count(); ++i) {
        if (lines.hasEntry(i) && lines.hostPath(i) == tree.path(relative))
            return int(i);
    }
    return -1;
}

// Each row's group label and shade, as "label/shade" ("-" for a row in no group).
QStringList groupRoles(const zv::TabListBox &list)
{
    QStringList rows;
    const QAbstractItemModel *model = list.model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        // An invalid shade means that the row is in no group, which is not the same as shade 0.
        // The first row of a group of three gives "#1 ×3/0", its other rows "/0" with an empty
        // label, and a row of the file hogs "/-".
        const QVariant shade = index.data(zv::LineListModel::GroupShadeRole);
        rows << index.data(zv::LineListModel::GroupLabelRole).toString() + u'/'
                + (shade.isValid() ? QString::number(shade.toInt()) : u"-"_s);
    }
    return rows;
}

// Turns the name in a test's data row into the button to click, because the window and its buttons
// do not exist yet when the rows are made. Any name other than "exact" and "contents" gives the
// scan by name.
QPushButton *scanButtonNamed(const Widgets &ui, const QString &name)
{
    return name == u"exact"_s ? ui.exactButton : name == u"contents"_s ? ui.contentsButton : ui.scanButton;
}

// One photo under three names, a near copy of it (its last byte differs) and a file
// of its size with other bytes; a document, a second name of it and a copy of it.
void makeContentTree(Tree &tree)
{
    // The photo's 5000 bytes against the document's 3000 put the photo's group first in a list by
    // contents, so its copies are rows 0 to 2 and the document's two lines are rows 3 and 4.
    const QByteArray photo = patterned(5000, 1);
    for (const char *name : {"photos/beach.jpg", "backup/IMG_0001.JPG", "other/copy.jpg"})
        QVERIFY(tree.writeFile(name, photo));
    QByteArray near = photo;
    // Flipping the lowest bit of the last byte leaves the size and the first 4999 bytes equal.
    // Only a comparison that goes through to the end of the file can tell this one from the photo.
    near[near.size() - 1] = char(near.back() ^ 1);
    QVERIFY(tree.writeFile("docs/near.jpg", near));
    QVERIFY(tree.writeFile("other/stranger.bin", patterned(5000, 2)));
    const QByteArray doc = patterned(3000, 3);
    QVERIFY(tree.writeFile("docs/report.doc", doc));
    QVERIFY(tree.writeFile("backup/report-old.doc", doc));
    // A hard link has the same data as the file it names, so a list by contents shows the two
    // names as one line marked "(2 links)". The separate copy in backup is what makes the document
    // a group at all.
    QVERIFY(tree.makeHardLink("docs/report-link.doc", "docs/report.doc"));
}

// A scan by contents of every file of the machine's tree, the window shown first.
void scanContents(Machine &m)
{
    m.show(true);
    // The window starts at a threshold of 200 KB, which would leave out the small files of the
    // test trees; 0 lets them all through.
    m.ui.thresholdBox->setValue(0);
    m.ui.contentsButton->click();
}

// From A to D the stamps grow newer. The tests add a few seconds to some of them: 10:42:06 and two
// seconds more stay within one minute, so a comparison by the minute sees one time where a
// comparison by the second sees two.
const QDateTime stampA(QDate(1996, 3, 15), QTime(10, 42, 6));
const QDateTime stampB(QDate(2001, 5, 5), QTime(8, 0, 0));
const QDateTime stampC(QDate(2010, 1, 1), QTime(12, 0, 0));
const QDateTime stampD(QDate(2020, 6, 6), QTime(18, 30, 0));

// The tree of the scan table: names shared across directories, with sizes and stamps
// that tell name matching from exact matching, and two hogs of the same minute on
// both sides of the five-digit size field.
void makeScanTree(const Tree &tree)
{
    // Sizes are listed in whole K, cut and not rounded: 309760 bytes are 302.5 K and show as 302,
    // 5000 show as 4, 6000 as 5 and 300000 as 292. The report in Bin has the size of the other two
    // but is two seconds newer, so it matches them by name and not exactly. As text 150000 would
    // sort below 99999, which is why big.iso and mid.dat have these sizes.
    tree.file("WORK/REPORT.DOC", 309760, stampA);
    tree.file("OLD/report.doc", 309760, stampA);
    tree.file("Bin/report.doc", 309760, stampA.addSecs(2));
    tree.file("WORK/notes.txt", 5000, stampB);
    tree.file("OLD/NOTES.TXT", 6000, stampB);
    tree.file("Bin/tool", 300000, stampC);
    tree.file("big.iso", qint64(150000) * 1024, stampD);
    tree.file("mid.dat", qint64(99999) * 1024, stampD.addSecs(20));
}

// Builds the line expected for a duplicate: name, size, stamp and directory, parted by tabs. The
// name is padded here to 14 characters, but `kb` must come already padded to five, as in "  302".
QString dup(const QString &name, const QString &kb, const QDateTime &t, const QString &dir)
{
    return name.leftJustified(14) + u'\t' + kb + u" K\t"_s + stampText(t) + u'\t' + dir;
}

// Builds the line expected for a file hog, which has three fields where a duplicate has four: the
// size comes first, and the name is part of the path at the end. Here too `kb` must come padded to
// five characters, though 150000 simply takes six.
QString hog(const QString &kb, const QDateTime &t, const QString &location)
{
    return kb + u" K\t"_s + stampText(t) + u'\t' + location;
}

// Stands directly after the directory of a duplicate or the path of a file hog, with no space or
// tab between, when the file lies under a directory of the search path.
const QString binMarker = u"*(SEARCHPATH)*"_s;

// Four file hogs: huge.img of 3 GiB, mid.bin, keep.bin and small.bin, each of its own
// stamp.
void makeHogTree(const Tree &tree)
{
    // The cast comes before the shift because 3 GiB, 3221225472 bytes, does not fit a signed
    // 32-bit int. By size the files list as huge.img, mid.bin, keep.bin and small.bin, and tests
    // choose their rows by that order.
    tree.file("huge.img", qint64(3) << 30, stampA);
    tree.file("mid.bin", 5000, stampB);
    tree.file("keep.bin", 3000, stampC);
    tree.file("small.bin", 2000, stampD);
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// is no test of its own: it fills the table of rows for the test of the same name, which then runs
// once for each row. The class has no fields, so what a test needs it builds itself, and tests can
// be added or moved freely.
class TestFinderWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void dressingPerMode_data();
    void dressingPerMode();
    void scanLists_data();
    void scanLists();
    void kiloToMega_data();
    void kiloToMega();
    void spinEditTakesNoTyping();
    void emptyPatternKeepsThePrevious();
    void noFilesFound();
    void abortBeforeFilesWereFound();
    void abortAfterFilesWereFound();
    void capacityStopAddsNoAbortLine();
    void closingWaitsForTheWalk();
    void deleteSelected_data();
    void deleteSelected();
    void deletionFailuresKeepTheLine_data();
    void deletionFailuresKeepTheLine();
    void awkwardNamesDeleteTheirOwnFile_data();
    void awkwardNamesDeleteTheirOwnFile();
    void questionNamesTenFilesAndSavingsCountFreedBytes();
    void trashSettingMovesFiles_data();
    void trashSettingMovesFiles();
    void contextMenuMovesToTrash();
    void printTitleFromCurrentSettings();
    void clipboardHoldsEveryLine();
    void sizeSettingsReachTheWalk_data();
    void sizeSettingsReachTheWalk();
    void contentsModeListsIdenticalFiles();
    void choosingEveryCopyKeepsTheFirst();
    void lastCopyStaysWhenTheOthersChanged_data();
    void lastCopyStaysWhenTheOthersChanged();
    void abortWhileContentsAreRead();
    void exactDuplicatesConfirmedByContent_data();
    void exactDuplicatesConfirmedByContent();
    void mnemonicsAreOneEach();
    void mnemonicKeys_data();
    void mnemonicKeys();
    void deleteKeyAlwaysAsks_data();
    void deleteKeyAlwaysAsks();
    void keysWaitWhileADeletionAsks();
    void selectionCountFollowsDeletions_data();
    void selectionCountFollowsDeletions();
    void escapeClosesTheWindow_data();
    void escapeClosesTheWindow();
    void keysDuringAWalk_data();
    void keysDuringAWalk();
    void tabGoesFromTheListToTheButtons_data();
    void tabGoesFromTheListToTheButtons();
    void headerSortsEachColumn_data();
    void headerSortsEachColumn();
    void identicalFilesMoveAsGroups();
    void exactDuplicatesMoveAsGroups();
    void abortLineStaysFirstInEveryOrder();
    void deletionCopyAndPrintTakeTheShownOrder();
    void displaySettingsInLinesCopyAndPrint_data();
    void displaySettingsInLinesCopyAndPrint();
    void groupsShowOnScreenOnly_data();
    void groupsShowOnScreenOnly();
    void groupShadesAlternate_data();
    void groupShadesAlternate();
    void canFreeCountsEachFileOnce_data();
    void canFreeCountsEachFileOnce();
    void canFreeSparesAFileWithOtherNames();
    void canFreeCountsNothingOfSharedExtents();
    void loneSurvivorLeavesTheList_data();
    void loneSurvivorLeavesTheList();
};

// Runs once, before the first test, and holds for all of them. Many expected texts are written out
// in full, such as "302.5 KB" or "( 1.0 Meg)", so another choice of regional settings here may
// call for other texts there.
void TestFinderWindow::initTestCase()
{
    zv::RegionalSettings::setActive(zv::RegionalSettings::missing());
}

void TestFinderWindow::dressingPerMode_data()
{
    QTest::addColumn<bool>("dupMode");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("scanHint");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QString>("listName");
    QTest::addColumn<QList<int>>("buttonLefts"); // scan, contents, close, abort, delete, print, clip
    // The buttons stand 85 pixels apart, and Abort and Delete share one place, 343 for duplicates
    // and 173 for file hogs, as they are shown at different times. For file hogs the hidden
    // Contents button has the left edge of Close, 88, so the later buttons move up.
    QTest::newRow("duplicates") << true << u"Find and delete duplicate files"_s
                                << u"&Look for duplicates larger than:"_s << u"Duplicates on file name only"_s
                                << QStringList {u"Group"_s, u"Name"_s, u"Size"_s, u"Date/time"_s, u"Directory"_s}
                                << u"Duplicate files"_s << QList<int> {3, 173, 258, 343, 343, 428, 513};
    QTest::newRow("file hogs") << false << u"Find and delete file hogs"_s << u"&Look for file hogs larger than:"_s
                               << u"Start scanning for file hogs"_s
                               << QStringList {u"Size"_s, u"Date/time"_s, u"Name"_s} << u"File hogs"_s
                               << QList<int> {3, 88, 88, 173, 173, 258, 343};
}

void TestFinderWindow::dressingPerMode()
{
    QFETCH(bool, dupMode);
    QFETCH(QString, caption);
    QFETCH(QString, label);
    QFETCH(QString, scanHint);
    QFETCH(QStringList, columns);
    QFETCH(QString, listName);
    QFETCH(QList<int>, buttonLefts);
    Tree tree;
    Machine m(tree);
    zv::FinderWindow &f = m.form;
    const Widgets &ui = m.ui;
    // Shown once in the other mode first: every show dresses the window anew.
    m.show(!dupMode);
    // Hides the window, so that the next show is a real one and has to undo whatever the other
    // mode left behind.
    f.reject();
    m.show(dupMode);

    QCOMPARE(f.windowTitle(), caption);
    QCOMPARE(ui.thresholdLabel->text(), label);
    QCOMPARE(ui.scanButton->toolTip(), scanHint);
    QCOMPARE(ui.exactButton->isVisible(), dupMode);
    QCOMPARE(ui.sortByAgeBox->isVisible(), !dupMode);
    // The list's header names the columns of this mode's lines.
    const QHeaderView *header = ui.resultList->header();
    QVERIFY(header && header->isVisible());
    QStringList captions;
    for (int i = 0; i < header->count(); ++i) // in the order they stand
        captions << header->model()->headerData(header->logicalIndex(i), Qt::Horizontal).toString();
    QCOMPARE(captions, columns);
    // Column numbers follow the fields of a line and not the places on screen. The group column
    // stands first among the duplicates and yet takes no number from the fields: column 0 is still
    // the name and column 1 the size, while for file hogs column 1 is the date.
    QCOMPARE(header->model()->headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(),
        dupMode ? u"Size in KiloBytes"_s : u"Date/time when file was modified/created"_s);
    QCOMPARE(ui.resultList->accessibleName(), listName);
    QCOMPARE(ui.contentsButton->isVisible(), dupMode);
    const QList<QPushButton *> row {ui.scanButton, ui.contentsButton, ui.closeButton, ui.abortButton, ui.deleteButton,
        ui.printButton, ui.clipboardButton};
    QList<int> lefts;
    for (QPushButton *b : row)
        lefts << b->x();
    // Hidden buttons are compared as well, since a widget keeps its position while it is not
    // shown. The places of Abort, Delete and the list commands are thus known before any scan has
    // brought them up.
    QCOMPARE(lefts, buttonLefts);
    QCOMPARE(ui.deleteButton->y(), ui.abortButton->y());
    QCOMPARE(f.width(), ui.drivePanel->x() + ui.drivePanel->width() + 4);
    // The casts give the braced list one element type, without which the loop would not compile.
    // These widgets act on a running scan or on listed lines, so they stay out of sight until
    // there is one or the other.
    for (QWidget *w : {static_cast<QWidget *>(ui.abortButton), static_cast<QWidget *>(ui.deleteButton),
             static_cast<QWidget *>(ui.confirmDeletionsBox), static_cast<QWidget *>(ui.printButton),
             static_cast<QWidget *>(ui.clipboardButton)})
        QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
    QVERIFY(ui.confirmDeletionsBox->isChecked());
    QCOMPARE(f.focusWidget(), ui.scanButton);
    QVERIFY(!m.launcher.isVisible());
    QCOMPARE(ui.thresholdUnitLabel->text(), u"KB"_s); // until the threshold is first touched
    QCOMPARE(ui.drivePanel->box(1)->text(), u"C:"_s);
    QVERIFY(ui.drivePanel->box(1)->isChecked());
}

void TestFinderWindow::scanLists_data()
{
    QTest::addColumn<bool>("dupMode");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<bool>("byAge");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<QStringList>("expected");

    const QString kb302 = u"  302"_s;
    // By name the case of letters does not count, so REPORT.DOC and report.doc form a group, shown
    // in lower case. Within the groups here the smaller size stands first, then the older stamp,
    // then the directory in alphabetical order: the 4 K notes before the 5 K ones, and bin, two
    // seconds newer, last.
    QTest::newRow("duplicates by name") << true << false << false << 0
                                        << QStringList {dup(u"notes.txt"_s, u"    4"_s, stampB, u"c:\\work\\"_s),
                                               dup(u"notes.txt"_s, u"    5"_s, stampB, u"c:\\old\\"_s),
                                               dup(u"report.doc"_s, u"  302"_s, stampA, u"c:\\old\\"_s),
                                               dup(u"report.doc"_s, u"  302"_s, stampA, u"c:\\work\\"_s),
                                               dup(u"report.doc"_s, u"  302"_s, stampA.addSecs(2),
                                                   u"c:\\bin\\"_s + binMarker)};
    // The report in bin drops out for its two seconds, and the two notes.txt for their sizes, 5000
    // and 6000 bytes. What is left is the one pair that agrees in name, size and stamp.
    QTest::newRow("duplicates on exact match") << true << true << false << 0
                                               << QStringList {dup(u"report.doc"_s, u"  302"_s, stampA, u"c:\\old\\"_s),
                                                      dup(u"report.doc"_s, u"  302"_s, stampA, u"c:\\work\\"_s)};
    // The threshold of 5 KB is 5120 bytes. The notes.txt of 6000 bytes is above it but its
    // namesake of 5000 is not, and a file left without a partner is no duplicate, so neither is
    // listed.
    QTest::newRow("duplicates above 5 KB")
        << true << false << false << 5
        << QStringList {dup(u"report.doc"_s, u"  302"_s, stampA, u"c:\\old\\"_s),
               dup(u"report.doc"_s, u"  302"_s, stampA, u"c:\\work\\"_s),
               dup(u"report.doc"_s, u"  302"_s, stampA.addSecs(2), u"c:\\bin\\"_s + binMarker)};
    // Sizes are compared as numbers, so 150000 stands before 99999. Among the three reports of one
    // size the newest comes first, and the two of the same stamp follow with work before old.
    const QStringList bySize {hog(u"150000"_s, stampD, u"c:\\big.iso"_s),
        hog(u"99999"_s, stampD.addSecs(20), u"c:\\mid.dat"_s),
        hog(kb302, stampA.addSecs(2), u"c:\\bin\\report.doc"_s + binMarker),
        hog(kb302, stampA, u"c:\\work\\report.doc"_s), hog(kb302, stampA, u"c:\\old\\report.doc"_s),
        hog(u"  292"_s, stampC, u"c:\\bin\\tool"_s + binMarker), hog(u"    5"_s, stampB, u"c:\\old\\notes.txt"_s),
        hog(u"    4"_s, stampB, u"c:\\work\\notes.txt"_s)};
    QTest::newRow("file hogs by size, numeric beyond five digits") << false << false << false << 0 << bySize;
    // The first six lines go down to the 292 K of bin\tool; the notes of 5 K and 4 K fall below
    // 200 KB.
    QTest::newRow("file hogs above 200 KB") << false << false << false << 200 << bySize.mid(0, 6);
    // Newest first, but with ages compared by the minute: mid.dat is 20 seconds newer than big.iso
    // and still comes second, because within the same minute the larger file leads.
    QTest::newRow("file hogs by age, same minute by size")
        << false << false << true << 0
        << QStringList {hog(u"150000"_s, stampD, u"c:\\big.iso"_s),
               hog(u"99999"_s, stampD.addSecs(20), u"c:\\mid.dat"_s),
               hog(u"  292"_s, stampC, u"c:\\bin\\tool"_s + binMarker),
               hog(u"    5"_s, stampB, u"c:\\old\\notes.txt"_s), hog(u"    4"_s, stampB, u"c:\\work\\notes.txt"_s),
               hog(kb302, stampA.addSecs(2), u"c:\\bin\\report.doc"_s + binMarker),
               hog(kb302, stampA, u"c:\\work\\report.doc"_s), hog(kb302, stampA, u"c:\\old\\report.doc"_s)};
}

void TestFinderWindow::scanLists()
{
    QFETCH(bool, dupMode);
    QFETCH(bool, exact);
    QFETCH(bool, byAge);
    QFETCH(int, threshold);
    QFETCH(QStringList, expected);
    Tree tree;
    makeScanTree(tree);
    // The tree has the directory Bin and the search path says BIN: the marker expected on the
    // lines under it shows that the two are matched without regard to case.
    Machine m(tree, {u"C:\\BIN"_s});
    m.show(dupMode);
    const Widgets &ui = m.ui;
    ui.thresholdBox->setValue(threshold);
    ui.sortByAgeBox->setChecked(byAge);
    (exact ? ui.exactButton : ui.scanButton)->click();

    QCOMPARE(m.lines(), expected);
    // The count is of lines listed and not of files walked: the exact scan goes through eight
    // files and shows 2.
    QCOMPARE(ui.scanStatus->text(), u"Scanned : %1"_s.arg(expected.size()));
    QCOMPARE(ui.selectionStatus->text(), u"C:\\"_s); // the last directory the walk read
    QVERIFY(m.messages.asked().empty());
    for (QWidget *w : {static_cast<QWidget *>(ui.deleteButton), static_cast<QWidget *>(ui.confirmDeletionsBox),
             static_cast<QWidget *>(ui.printButton), static_cast<QWidget *>(ui.clipboardButton)})
        QVERIFY2(w->isVisible(), qPrintable(w->objectName()));
    QVERIFY(!ui.abortButton->isVisible());
    for (QWidget *w : {static_cast<QWidget *>(ui.scanButton), static_cast<QWidget *>(ui.closeButton),
             static_cast<QWidget *>(ui.thresholdBox), static_cast<QWidget *>(ui.patternBox),
             static_cast<QWidget *>(ui.drivePanel)})
        QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
}

void TestFinderWindow::kiloToMega_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    // Below 1000 the label gives bytes, the value times 1024: 999 gives 1022976. From 1000 on it
    // gives the value divided by 1000 with one decimal, cut: 1250 gives 1.2 and 1099 gives 1.0.
    // The megabytes are set in four characters, hence the space before 1.0.
    QTest::newRow("0") << 0 << u"KB (0 bytes)"_s;
    QTest::newRow("200") << 200 << u"KB (204800 bytes)"_s;
    QTest::newRow("999") << 999 << u"KB (1022976 bytes)"_s;
    QTest::newRow("1000") << 1000 << u"KB ( 1.0 Meg)"_s;
    QTest::newRow("1099 is cut, not rounded") << 1099 << u"KB ( 1.0 Meg)"_s;
    QTest::newRow("1250") << 1250 << u"KB ( 1.2 Meg)"_s;
    QTest::newRow("50000") << 50000 << u"KB (50.0 Meg)"_s;
}

void TestFinderWindow::kiloToMega()
{
    QFETCH(int, value);
    QFETCH(QString, text);
    Tree tree;
    Machine m(tree);
    m.show(true);
    // The label gets its bytes only when the value changes, and the box starts at 200. For the row
    // of 200 the box is therefore moved to 250 first; setting 200 over 200 would change nothing
    // and leave the bare "KB".
    m.ui.thresholdBox->setValue(value == 200 ? 250 : 200);
    m.ui.thresholdBox->setValue(value);
    QCOMPARE(m.ui.thresholdUnitLabel->text(), text);
}

void TestFinderWindow::spinEditTakesNoTyping()
{
    Tree tree;
    Machine m(tree);
    m.show(false);
    m.form.activateWindow();
    m.ui.thresholdBox->setFocus();
    // The typed digit must leave the value at 200, while the Up key still moves it by one step, to
    // 250. Keys go to the box itself, which is why it is given the focus first.
    QTest::keyClicks(m.ui.thresholdBox, u"7"_s);
    QCOMPARE(m.ui.thresholdBox->value(), 200);
    QTest::keyClick(m.ui.thresholdBox, Qt::Key_Up);
    QCOMPARE(m.ui.thresholdBox->value(), 250);
    QCOMPARE(m.ui.thresholdUnitLabel->text(), u"KB (256000 bytes)"_s);
    // A value beyond the range is brought to its upper end, 50000, and not refused.
    m.ui.thresholdBox->setValue(60000);
    QCOMPARE(m.ui.thresholdBox->value(), 50000);
}

void TestFinderWindow::emptyPatternKeepsThePrevious()
{
    Tree tree;
    tree.file("a.txt", 10);
    tree.file("b.doc", 10);
    Machine m(tree);
    m.show(false);
    const Widgets &ui = m.ui;
    ui.thresholdBox->setValue(0);
    // The pattern is written in capitals and still finds a.txt, so letters match without regard to
    // case. The label beside the box is empty for any pattern typed here other than *.*.
    ui.patternBox->setEditText(u"*.TXT"_s);
    QCOMPARE(ui.allFilesLabel->text(), QString());
    ui.scanButton->click();
    QCOMPARE(m.lines(), QStringList {hog(u"    0"_s, Tree::defaultStamp(), u"c:\\a.txt"_s)});
    // With the box empty the scan goes by the pattern used before it, *.TXT, and finds the one
    // file again; taken as "everything" it would list two, as *.* does below.
    ui.patternBox->setEditText(QString());
    ui.scanButton->click();
    QCOMPARE(m.lines().size(), 1);
    ui.patternBox->setEditText(u"*.*"_s);
    QCOMPARE(ui.allFilesLabel->text(), u"All files"_s);
    ui.scanButton->click();
    QCOMPARE(m.lines().size(), 2);
}

void TestFinderWindow::noFilesFound()
{
    Tree tree;
    tree.file("a/one.txt", 10);
    tree.file("b/one.txt", 10);
    tree.file("two.txt", 20000);
    Machine m(tree);
    m.show(true);
    m.ui.thresholdBox->setValue(0);
    // Files were collected, but no two share a name above the threshold.
    m.ui.thresholdBox->setValue(10);
    // At 10 KB, which is 10240 bytes, the two one.txt of 10 bytes fall out. Only two.txt passes
    // with its 20000 bytes, and it has no namesake.
    m.ui.scanButton->click();
    QCOMPARE(m.lines(), QStringList {});
    QCOMPARE(m.messages.texts(), QStringList {u"No files found."_s});
    QCOMPARE(m.messages.asked().front().kind, MsgKind::Information);
    // A scan that lists nothing leaves the list commands hidden, as there is no line for them to
    // act on.
    QCOMPARE(m.ui.scanStatus->text(), u"Scanned : 0"_s);
    for (QWidget *w : {static_cast<QWidget *>(m.ui.deleteButton), static_cast<QWidget *>(m.ui.printButton),
             static_cast<QWidget *>(m.ui.clipboardButton), static_cast<QWidget *>(m.ui.confirmDeletionsBox)})
        QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
}

void TestFinderWindow::abortBeforeFilesWereFound()
{
    Tree tree;
    for (char c = 'a'; c <= 'e'; ++c)
        tree.file(QByteArray(1, c) + "/file", 10);
    Machine m(tree);
    m.show(false);
    m.ui.thresholdBox->setValue(0);
    // Runs at the walk's first look at pending events, before any file was read.
    QTimer::singleShot(0, &m.form, [&m] { m.ui.abortButton->click(); });
    // The click runs the whole walk before it returns, and the walk looks at pending events on its
    // way. The timer set above fires inside this call, not after it.
    m.ui.scanButton->click();
    // An aborted scan puts its own line in the list and says nothing in a message, unlike a scan
    // that ran to its end and found no file. As the list is not empty, the list commands are
    // shown, though the count stays at 0 because the abort line is no file.
    QCOMPARE(m.lines(), QStringList {QString::fromLatin1(zv::abortLineText)});
    QVERIFY(m.messages.asked().empty());
    QCOMPARE(m.ui.scanStatus->text(), u"Scanned : 0"_s);
    QVERIFY(m.ui.deleteButton->isVisible());
    QVERIFY(m.ui.printButton->isVisible());
    QVERIFY(m.ui.clipboardButton->isVisible());
}

void TestFinderWindow::abortAfterFilesWereFound()
{
    Tree tree;
    for (char c = 'a'; c <= 'h'; ++c) {
        tree.file(QByteArray(1, c) + "/one", 10);
        tree.file(QByteArray(1, c) + "/two", 10);
    }
    Machine m(tree);
    m.show(false);
    zv::FinderWindow &f = m.form;
    const Widgets &ui = m.ui;
    ui.thresholdBox->setValue(0);
    // The timer fires again each time the walk looks at events, and the click waits until the
    // collection holds a file. A single shot would come before the first file and turn this into
    // the test above.
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, &f, [&f, &ui] {
        if (f.collection().count() > 0 && ui.abortButton->isVisible())
            ui.abortButton->click();
    });
    press.start(0);
    ui.scanButton->click();
    // The timer is stopped before the list is examined, since later actions may run events too and
    // must not meet another press.
    press.stop();

    const QStringList lines = m.lines();
    // Stopped before the entry after the first file found.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.front(), QString::fromLatin1(zv::abortLineText));
    QCOMPARE(ui.scanStatus->text(), u"Scanned : %1"_s.arg(lines.size() - 1));

    // The abort line can be selected with the files; it is neither counted nor deleted.
    m.selectAll();
    QCOMPARE(ui.selectionStatus->text(), u"Selected : %1"_s.arg(lines.size() - 1));
    m.messages.queue(MsgAnswer::Yes);
    ui.deleteButton->click();
    QCOMPARE(m.messages.asked().front().kind, MsgKind::Confirmation);
    QVERIFY(m.messages.texts().front().endsWith(u"Really delete %1 files?"_s.arg(lines.size())));
    // The file's line goes and the abort line stays behind, because it has no file whose deletion
    // could take it away.
    QCOMPARE(m.lines(), QStringList {QString::fromLatin1(zv::abortLineText)});
    QCOMPARE(f.deletionTotals().deletedCount, lines.size() - 1);
}

void TestFinderWindow::capacityStopAddsNoAbortLine()
{
    Tree tree;
    for (char c = 'a'; c <= 'f'; ++c)
        tree.file(QByteArray(1, c), 10);
    Machine m(tree);
    // Six files meet room for three, so the walk has to stop in the middle by itself.
    m.form.setCollectionCapacity(3);
    m.show(false);
    m.ui.thresholdBox->setValue(0);
    m.ui.scanButton->click();
    QCOMPARE(m.messages.texts(),
        QStringList {u"Due to Windows resource limitations ... cannot process any more files.\r\r"
                     u"Try increasing the file size limits or file match and re-scan."_s});
    QCOMPARE(m.messages.asked().front().kind, MsgKind::Warning);
    // The abort flag is set by a full collection as well as by the Abort button. The flag alone
    // therefore does not tell whether the list begins with an abort line; here row 0 is already a
    // file.
    QVERIFY(m.form.abortFlagSet());
    QCOMPARE(m.lines().size(), 3);
    QVERIFY(!m.lines().contains(QString::fromLatin1(zv::abortLineText)));
    QCOMPARE(m.ui.scanStatus->text(), u"Scanned : 3"_s);
    // Every listed line is a file that can be deleted.
    m.ui.confirmDeletionsBox->setChecked(false);
    m.selectAll();
    m.ui.deleteButton->click();
    QCOMPARE(m.lines(), QStringList {});
    QCOMPARE(m.form.deletionTotals().deletedCount, 3);
}

void TestFinderWindow::closingWaitsForTheWalk()
{
    Tree tree;
    tree.file("a/x", 10);
    tree.file("b/x", 10);
    Machine m(tree);
    m.show(true);
    m.ui.thresholdBox->setValue(0);
    // The request to close arrives inside the walk. It is neither obeyed at once nor remembered:
    // the walk goes on to its end and lists both files, and the window closes only at the second
    // reject below.
    QTimer::singleShot(0, &m.form, [&m] { m.form.reject(); }); // Escape, or the title bar's close
    m.ui.scanButton->click();
    QVERIFY(m.form.isVisible());
    QCOMPARE(m.lines().size(), 2);
    m.form.reject();
    QVERIFY(!m.form.isVisible());
}

void TestFinderWindow::deleteSelected_data()
{
    QTest::addColumn<bool>("verify");
    QTest::addColumn<QList<MsgAnswer>>("answers");
    QTest::addColumn<bool>("deleted");
    // With the confirmation unticked no answer is queued, as the Delete button then asks nothing.
    // The files go without a question, as in the confirmed case.
    QTest::newRow("confirmed") << true << QList<MsgAnswer> {MsgAnswer::Yes} << true;
    QTest::newRow("answered No") << true << QList<MsgAnswer> {MsgAnswer::No} << false;
    QTest::newRow("confirmation unticked") << false << QList<MsgAnswer> {} << true;
}

void TestFinderWindow::deleteSelected()
{
    QFETCH(bool, verify);
    QFETCH(QList<MsgAnswer>, answers);
    QFETCH(bool, deleted);
    Tree tree;
    makeHogTree(tree);
    Machine m(tree);
    m.show(false);
    zv::FinderWindow &f = m.form;
    const Widgets &ui = m.ui;
    ui.thresholdBox->setValue(0);
    ui.scanButton->click();
    QCOMPARE(m.lines().size(), 4);
    QVERIFY(m.lines().front().endsWith(u"c:\\huge.img"_s)); // 3 GiB is the biggest hog

    ui.confirmDeletionsBox->setChecked(verify);
    // The rows are not adjacent, so that keep.bin between them shows that lines are matched to
    // their own files while other lines are taken out of the list.
    m.selectLines({0, 1, 3}); // huge.img, mid.bin, small.bin
    QCOMPARE(ui.selectionStatus->text(), u"Selected : 3"_s);
    for (MsgAnswer a : answers)
        m.messages.queue(a);
    ui.deleteButton->click();
    if (verify) {
        QCOMPARE(m.messages.texts(),
            QStringList {u"WARNING: The file(s) that you selected to delete may belong to working applications.  "
                         u"Zorvane cannot determine if these files are necessary for operating your system.  "
                         u"If in doubt, do NOT delete these file(s).   Really delete 3 files?"_s});
        // It names what it will delete, and is the window's own box.
        QCOMPARE(m.messages.asked().front().informative,
            u"C:\\huge.img\nC:\\mid.bin\nC:\\small.bin\n3 files, %1 bytes"_s.arg((qint64(3) << 30) + 7000));
        QCOMPARE(m.messages.asked().front().owner, &f);
    }
    // The whole effect hangs on the answer: after No the files, the lines and the selection stay
    // as they were.
    QCOMPARE(tree.exists("huge.img"), !deleted);
    QCOMPARE(tree.exists("mid.bin"), !deleted);
    QCOMPARE(tree.exists("small.bin"), !deleted);
    QVERIFY(tree.exists("keep.bin"));
    QCOMPARE(m.lines().size(), deleted ? 1 : 4);
    // The count follows the lines that went, and with them their selection.
    QCOMPARE(ui.selectionStatus->text(), deleted ? u"Selected : 0"_s : u"Selected : 3"_s);
    QVERIFY(ui.printButton->isVisible());

    // Cleared so that the next comparison sees only what closing the window says. The totals of
    // the deletions are told at that point and not after each deletion.
    m.messages.clear();
    f.reject();
    // The sum is larger than a 32-bit number can hold: 3221225472 + 7000 = 3221232472 bytes. If it
    // were cut to 32 bits anywhere on the way, this text would differ.
    const qint64 saved = (qint64(3) << 30) + 5000 + 2000;
    QCOMPARE(m.messages.texts(),
        deleted ? QStringList {u"3 files deleted  for a savings of %1 bytes"_s.arg(saved)} : QStringList {});
    for (const zv::Message &asked : m.messages.asked())
        QCOMPARE(asked.owner, &f); // not a box without a parent while the launcher is hidden
    QVERIFY(!f.isVisible());
    // The next show starts counting again.
    m.messages.clear();
    // Showing and closing again without a deletion must bring no summary; a second one here would
    // mean that the totals had outlived the first show.
    m.show(false);
    f.reject();
    QVERIFY(m.messages.asked().empty());
}

void TestFinderWindow::deletionFailuresKeepTheLine_data()
{
    QTest::addColumn<QByteArray>("failure");
    QTest::newRow("read-only file") << "read-only"_ba;
    QTest::newRow("file vanished") << "vanished"_ba;
    QTest::newRow("file replaced by another") << "replaced"_ba;
}

void TestFinderWindow::deletionFailuresKeepTheLine()
{
    QFETCH(QByteArray, failure);
    Tree tree;
    tree.file("Dir/Other.txt", 2000);
    tree.file("Dir/Target.txt", 3000);
    // The protection is set before the scan, whereas the other two failures happen after it, so
    // that the list still holds the file as it was.
    if (failure == "read-only")
        tree.readOnly("Dir/Target.txt");
    Machine m(tree);
    m.show(false);
    zv::FinderWindow &f = m.form;
    const Widgets &ui = m.ui;
    ui.thresholdBox->setValue(0);
    ui.scanButton->click();
    QCOMPARE(m.lines().size(), 2);
    QVERIFY(m.lines().front().endsWith(u"c:\\dir\\target.txt"_s));
    if (failure == "vanished") {
        QVERIFY(::unlink(tree.path("Dir/Target.txt").constData()) == 0);
    } else if (failure == "replaced") {
        // The new file has the name and the size of the listed one but another stamp. It is not
        // the file that was listed, so it must survive even though its path fits.
        QVERIFY(::unlink(tree.path("Dir/Target.txt").constData()) == 0);
        tree.file("Dir/Target.txt", 3000, stampB);
    }
    ui.confirmDeletionsBox->setChecked(false);
    m.selectAll();
    ui.deleteButton->click();
    // One message for the one file that failed, with its name in the case it has on disk, although
    // the line itself shows it in lower case.
    QCOMPARE(m.messages.texts(), QStringList {u"Couldn't delete file - C:\\Dir\\Target.txt"_s});
    QCOMPARE(m.messages.asked().front().kind, MsgKind::Error);
    QCOMPARE(m.lines().size(), 1);
    QVERIFY(m.lines().front().endsWith(u"c:\\dir\\target.txt"_s));
    QVERIFY(!tree.exists("Dir/Other.txt")); // the other selected line was still visited
    // Deletion goes on past a failure, and the failure counts towards neither total: one file
    // deleted and the 2000 bytes of Other.txt saved.
    QCOMPARE(tree.exists("Dir/Target.txt"), failure != "vanished");
    QCOMPARE(f.deletionTotals().deletedCount, 1);
    QCOMPARE(f.deletionTotals().savedBytes, 2000);
}

void TestFinderWindow::awkwardNamesDeleteTheirOwnFile_data()
{
    QTest::addColumn<bool>("dupMode");
    QTest::addColumn<QByteArray>("victim");
    QTest::addColumn<QByteArrayList>("others");
    // The lines that leave the list: the victim's, and in a group of two its twin's too.
    QTest::addColumn<int>("gone");
    // A group of three names loses one line and remains a group of two, so one line goes. In a
    // group of two the twin is left without a partner and its line goes as well, though its file
    // stays, so two lines go.
    QTest::newRow("case-only twin, duplicates")
        << true << "d1/SAME.TXT"_ba << QByteArrayList {"d1/Same.txt", "d2/same.txt"} << 1;
    QTest::newRow("case-only twin, hogs")
        << false << "d1/Same.txt"_ba << QByteArrayList {"d1/SAME.TXT", "d2/same.txt"} << 1;
    // The extra files are those a careless reading of the line would hit. With the text cut at the
    // tab "a\tb.txt" becomes "a", and with the marker cut off "m*(SEARCHPATH)*" becomes "m". They
    // exist on disk, so that a wrong deletion would show.
    QTest::newRow("tab in the name") << true << "d1/a\tb.txt"_ba << QByteArrayList {"d2/a\tb.txt", "d1/a"} << 2;
    QTest::newRow("backslash in the name") << false << "d1/x\\y.txt"_ba << QByteArrayList {"d1/x", "d1/y.txt"} << 1;
    QTest::newRow("marker text in the name")
        << true << "d1/m*(SEARCHPATH)*"_ba << QByteArrayList {"d2/m*(SEARCHPATH)*", "d1/m"} << 2;
    QTest::newRow("marker text in a search-path directory name")
        << false << "Bin/m*(SEARCHPATH)*/f"_ba << QByteArrayList {"Bin/m/f", "Bin/f"} << 1;
}

void TestFinderWindow::awkwardNamesDeleteTheirOwnFile()
{
    QFETCH(bool, dupMode);
    QFETCH(QByteArray, victim);
    QFETCH(QByteArrayList, others);
    QFETCH(int, gone);
    Tree tree;
    tree.file(victim, 4096);
    for (const QByteArray &o : others)
        tree.file(o, 4096);
    // With D1 on the search path as well, the lines of the victims in d1 carry a real marker after
    // the directory, next to any marker text that is part of a name.
    Machine m(tree, {u"C:\\BIN"_s, u"C:\\D1"_s});
    m.show(dupMode);
    const Widgets &ui = m.ui;
    ui.thresholdBox->setValue(0);
    ui.scanButton->click();
    // The victim's line: the one whose kept path is the victim's.
    int row = -1;
    // The row is found by path because the lines of d1/SAME.TXT and d1/Same.txt read the same. The
    // list is searched anew for each case, as the place of the victim depends on the mode.
    for (std::size_t i = 0; i < ui.resultList->count(); ++i) {
        if (ui.resultList->lines().hostPath(i) == tree.path(victim))
            row = int(i);
    }
    QVERIFY2(row >= 0, qPrintable(m.lines().join(u'\n')));
    const int before = int(ui.resultList->count());
    ui.confirmDeletionsBox->setChecked(false);
    m.selectLines({row});
    ui.deleteButton->click();
    QVERIFY(m.messages.asked().empty());
    QVERIFY(!tree.exists(victim));
    for (const QByteArray &o : others)
        QVERIFY2(tree.exists(o), o.constData());
    QCOMPARE(int(ui.resultList->count()), before - gone);
    // Lines of the same text as the deleted one still stand for their own files.
    for (std::size_t i = 0; i < ui.resultList->count(); ++i)
        QVERIFY(tree.exists(ui.resultList->lines().hostPath(i).mid(tree.root().size() + 1)));
}

void TestFinderWindow::questionNamesTenFilesAndSavingsCountFreedBytes()
{
    // Twelve files, and a second name of the first one: thirteen lines.
    Tree tree;
    // The numbers are padded to two digits, from f01 to f12, so that the names have one length and
    // sort in the order of their numbers.
    for (int i = 1; i <= 12; ++i)
        tree.file(QByteArray("f") + QByteArray::number(i).rightJustified(2, '0'), 2000);
    tree.dir("links");
    // A hard link adds a thirteenth name but no data.
    QVERIFY(::link(tree.path("f01").constData(), tree.path("links/f01").constData()) == 0);
    Machine m(tree);
    m.show(false);
    zv::FinderWindow &f = m.form;
    const Widgets &ui = m.ui;
    ui.thresholdBox->setValue(0);
    ui.scanButton->click();
    QCOMPARE(m.lines().size(), 13);
    m.selectAll();
    m.messages.queue(MsgAnswer::Yes);
    ui.deleteButton->click();
    const QStringList details = m.messages.asked().front().informative.split(u'\n');
    // Ten names, the line for the remaining three and the line of totals make twelve. The question
    // counts by name, 13 * 2000 = 26000 bytes, while the savings count what really became free, 12
    // * 2000 = 24000.
    QCOMPARE(details.size(), 12);
    QVERIFY2(details.first().startsWith(u"C:\\"_s), qPrintable(details.first()));
    QCOMPARE(details.mid(10), (QStringList {u"and 3 more"_s, u"13 files, 26000 bytes"_s}));
    QCOMPARE(m.lines().size(), 0);
    // Deleting one of two names frees nothing; the data goes with the second.
    QCOMPARE(f.deletionTotals().deletedCount, 13);
    QCOMPARE(f.deletionTotals().savedBytes, 24000);
}

// Three hogs: huge.bin (5000 bytes), mid.bin (3000), keep.bin (2000), listed in that
// order by a scan from 0 KB.
void makeTrashTree(const Tree &tree)
{
    tree.file("huge.bin", 5000);
    tree.file("mid.bin", 3000);
    tree.file("keep.bin", 2000);
}

void TestFinderWindow::trashSettingMovesFiles_data()
{
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<bool>("verify");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QByteArrayList>("trashed");
    QTest::addColumn<QString>("summary");
    QTest::newRow("Delete, confirmed")
        << false << true
        << QStringList {u"WARNING: The file(s) that you selected to delete may belong to working applications.  "
                        u"Zorvane cannot determine if these files are necessary for operating your system.  "
                        u"If in doubt, do NOT delete these file(s).   Really move 2 files to the trash?"_s}
        << QByteArrayList {"huge.bin", "mid.bin"}
        << u"2 files moved to the trash; their 8000 bytes are freed when the trash is emptied"_s;
    // One file goes where two went above, because a double-click acts on the line under the mouse
    // alone. The bytes are called freed only once the trash is emptied.
    QTest::newRow("double-click, confirmation unticked")
        << true << false << QStringList {} << QByteArrayList {"huge.bin"}
        << u"1 files moved to the trash; their 5000 bytes are freed when the trash is emptied"_s;
}

void TestFinderWindow::trashSettingMovesFiles()
{
    QFETCH(bool, doubleClick);
    QFETCH(bool, verify);
    QFETCH(QStringList, asked);
    QFETCH(QByteArrayList, trashed);
    QFETCH(QString, summary);
    // Made before the machine, so the trash is in place before the window exists and is still
    // there when the window goes away.
    zv::test::TrashHome trash;
    Tree tree;
    makeTrashTree(tree);
    Machine m(tree);
    m.settings.moveToTrash = true;
    m.show(false);
    const Widgets &ui = m.ui;
    ui.thresholdBox->setValue(0);
    ui.scanButton->click();
    QCOMPARE(m.lines().size(), 3);
    ui.confirmDeletionsBox->setChecked(verify);
    if (verify)
        m.messages.queue(MsgAnswer::Yes);
    if (doubleClick) {
        const QPoint at = ui.resultList->visualRect(ui.resultList->model()->index(0, 0)).center();
        // A real double-click begins with an ordinary click, which selects the line; both are sent
        // so that the list sees the same sequence. They go to the viewport, as that is the part of
        // an item view that receives the mouse.
        QTest::mouseClick(ui.resultList->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(ui.resultList->viewport(), Qt::LeftButton, {}, at);
    } else {
        m.selectLines({0, 1});
        ui.deleteButton->click();
    }
    QCOMPARE(m.messages.texts(), asked);
    QCOMPARE(trash.trashed(), trashed);
    for (const QByteArray &name : trashed)
        QVERIFY2(!tree.exists(name), name.constData());
    QVERIFY(tree.exists("keep.bin"));
    QCOMPARE(m.lines().size(), 3 - trashed.size());
    // Moving a file to the trash frees nothing yet, so the savings stay at 0 and the bytes appear
    // only in the notice on closing.
    QCOMPARE(m.form.deletionTotals().savedBytes, 0);

    m.messages.clear();
    m.form.reject();
    QCOMPARE(m.messages.texts(), QStringList {summary});
    QCOMPARE(m.messages.asked().front().kind, MsgKind::Notice);
}

void TestFinderWindow::contextMenuMovesToTrash()
{
    // With the setting off, Delete deletes and the menu's Move to Trash moves, asking
    // as Delete does; the closing notice tells of both.
    zv::test::TrashHome trash;
    Tree tree;
    makeTrashTree(tree);
    Machine m(tree);
    m.show(false);
    const Widgets &ui = m.ui;
    ui.thresholdBox->setValue(0);
    ui.scanButton->click();
    ui.confirmDeletionsBox->setChecked(false);
    // Row 2 is keep.bin, the smallest. It is deleted outright, which gives the closing notice its
    // first line and must leave the trash empty.
    m.selectLines({2});
    ui.deleteButton->click();
    QVERIFY(!tree.exists("keep.bin"));
    QCOMPARE(trash.trashed(), QByteArrayList {});

    ui.confirmDeletionsBox->setChecked(true);
    ui.resultList->clearSelection();
    // Setting the current line after clearing the selection leaves huge.bin as the one line
    // chosen, and the menu opened from the keyboard acts on it.
    ui.resultList->setCurrentIndex(ui.resultList->model()->index(0, 0));
    ui.resultList->setFocus();
    auto *menu = child<QMenu>(m.form, "resultListMenu");
    // Shift+F10 opens the menu and returns while it is still open; this is why the test can go on
    // to trigger the action by hand and close the menu itself.
    QTest::keyClick(ui.resultList, Qt::Key_F10, Qt::ShiftModifier);
    QVERIFY(menu->isVisible());
    QCOMPARE(menu->accessibleName(), u"Result line actions"_s);
    auto *moveToTrash = menu->findChild<QAction *>(u"moveToTrashAction"_s);
    QVERIFY(moveToTrash && moveToTrash->isEnabled());
    m.messages.queue(MsgAnswer::Yes);
    moveToTrash->trigger();
    menu->close();
    QCOMPARE(m.messages.texts(),
        QStringList {u"WARNING: The file(s) that you selected to delete may belong to working applications.  "
                     u"Zorvane cannot determine if these files are necessary for operating your system.  "
                     u"If in doubt, do NOT delete these file(s).   Really move 1 files to the trash?"_s});
    QCOMPARE(m.messages.asked().front().owner, &m.form);
    QCOMPARE(trash.trashed(), QByteArrayList {"huge.bin"});
    QCOMPARE(m.lines().size(), 1);
    QVERIFY(m.lines().front().endsWith(u"c:\\mid.bin"_s));

    m.messages.clear();
    m.form.reject();
    // Deleted and trashed files are told apart, each with its own count and bytes: 2000 for
    // keep.bin freed now, 5000 for huge.bin freed later.
    QCOMPARE(m.messages.texts(),
        QStringList {u"1 files deleted  for a savings of 2000 bytes\n"
                     u"1 files moved to the trash; their 5000 bytes are freed when the trash is emptied"_s});
}

void TestFinderWindow::printTitleFromCurrentSettings()
{
    Tree tree;
    tree.file("a/x.txt", 5000);
    tree.file("b/x.txt", 5000);
    Machine m(tree);
    m.show(true);
    zv::FinderWindow &f = m.form;
    const Widgets &ui = m.ui;
    ui.thresholdBox->setValue(0);
    ui.scanButton->click();
    QCOMPARE(m.lines().size(), 2);

    ui.printButton->click();
    QCOMPARE(m.printed.jobs().size(), std::size_t(1));
    const QStringList job = m.printed.jobs().back();
    QCOMPARE(job.value(0), u"Duplicates larger than 0KB matching *.* on drive(s) C: "_s);
    QCOMPARE(job.mid(2), (QStringList {QString(), QString()} + m.lines()));

    // Settings changed after the scan: the title follows them; a ticked hidden box counts.
    ui.thresholdBox->setValue(150);
    // The title shows the empty pattern as it stands, with two spaces after "matching", although a
    // scan would go on using the pattern before it.
    ui.patternBox->setEditText(QString());
    ui.drivePanel->box(4)->setChecked(true);
    ui.printButton->click();
    QCOMPARE(m.printed.jobs().back().value(0), u"Duplicates larger than 150KB matching  on drive(s) C: D: "_s);

    f.reject();
    m.show(false);
    // A new show hides the list commands until something has been scanned. The button is brought
    // back by hand to get the title for the other mode without a scan; the threshold, pattern and
    // drives are still those set above.
    ui.printButton->setVisible(true);
    ui.printButton->click();
    QCOMPARE(m.printed.jobs().back().value(0), u"File Hogs larger than 150KB matching  on drive(s) C: D: "_s);
}

void TestFinderWindow::clipboardHoldsEveryLine()
{
    Tree tree;
    tree.file("a/x.txt", 5000);
    tree.file("b/x.txt", 5000);
    tree.file("c/y\tz.txt", 3000);
    Machine m(tree);
    m.show(false);
    m.ui.thresholdBox->setValue(0);
    m.ui.scanButton->click();
    QCOMPARE(m.lines().size(), 3);
    // One line is selected to show that copying pays no heed to the selection: the clipboard gets
    // all three lines, each ended by a carriage return and a line feed, the last one too.
    m.selectLines({1});
    m.ui.clipboardButton->click();
    QCOMPARE(m.clipboard.text(), m.lines().join(u"\r\n"_s) + u"\r\n"_s);
    // Three lines with two separators each make six tabs. The tab within the third file's name
    // must not come through as a seventh, or that line would split into four fields.
    QCOMPARE(m.clipboard.text().count(u'\t'), 6);
}

void TestFinderWindow::sizeSettingsReachTheWalk_data()
{
    QTest::addColumn<bool>("dupMode");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QString>("title");
    QTest::newRow("duplicates") << true
                                << QStringList {u"Group"_s, u"Name"_s, u"Disk usage"_s, u"Date/time"_s, u"Directory"_s}
                                << u"Duplicates larger than 1KB matching *.* on drive(s) C: (disk usage)"_s;
    QTest::newRow("file hogs") << false << QStringList {u"Disk usage"_s, u"Date/time"_s, u"Name"_s}
                               << u"File Hogs larger than 1KB matching *.* on drive(s) C: (disk usage)"_s;
}

void TestFinderWindow::sizeSettingsReachTheWalk()
{
    QFETCH(bool, dupMode);
    QFETCH(QStringList, columns);
    QFETCH(QString, title);
    Tree tree;
    // Holes of 3 GiB pass a threshold of 1K by size, not by the nothing they take on disk.
    tree.file("a/big.bin", qint64(3) << 30);
    tree.file("b/big.bin", qint64(3) << 30);
    QVERIFY(tree.makeDataFile("a/data.bin", 65536));
    QVERIFY(tree.makeDataFile("b/data.bin", 65536));
    QVERIFY(tree.makeDataFile(".hid/data.bin", 65536));
    // The expected sizes hold only where a hole takes no space and 65536 written bytes take
    // exactly that much. On any other file system the test is skipped, since its numbers would say
    // nothing about the finder.
    if (tree.allocated("a/big.bin") != 0 || tree.allocated("a/data.bin") != 65536)
        QSKIP("this file system allocates other than one block per written block");
    Machine m(tree);
    m.settings.diskUsage = true;
    m.settings.includeHidden = true;
    m.show(dupMode);
    const Widgets &ui = m.ui;
    ui.thresholdBox->setValue(1);
    ui.scanButton->click();

    QStringList found;
    // Brings the lines of both modes into one form, path and then size, so that one expected list
    // serves both. A duplicate has its directory in field 3 and its name in field 0; a file hog
    // has the full path in field 2.
    for (const QString &line : m.lines())
        found << (dupMode ? line.section(u'\t', 3) + line.section(u'\t', 0, 0).trimmed() : line.section(u'\t', 2))
                + u' ' + line.section(u'\t', dupMode ? 1 : 0, dupMode ? 1 : 0).trimmed();
    // Three files of equal size have no order that matters here, and it may differ between the
    // modes, so the lines are sorted before they are compared.
    found.sort();
    QCOMPARE(found, (QStringList {u"c:\\.hid\\data.bin 64 K"_s, u"c:\\a\\data.bin 64 K"_s, u"c:\\b\\data.bin 64 K"_s}));
    QStringList captions;
    const QHeaderView *header = ui.resultList->header();
    for (int i = 0; i < header->count(); ++i) // in the order they stand
        captions << header->model()->headerData(header->logicalIndex(i), Qt::Horizontal).toString();
    QCOMPARE(captions, columns);
    ui.printButton->click();
    QCOMPARE(m.printed.jobs().back().value(0), title);
}

void TestFinderWindow::contentsModeListsIdenticalFiles()
{
    Tree tree;
    makeContentTree(tree);
    Machine m(tree);
    m.show(true);
    QVERIFY(m.ui.contentsButton->isVisible());
    QCOMPARE(m.ui.contentsButton->text(), u"Co&ntents"_s);
    QCOMPARE(m.ui.contentsButton->toolTip(), u"Duplicates with identical contents, whatever their names"_s);
    m.ui.thresholdBox->setValue(0);
    m.ui.contentsButton->click();

    // The biggest group first; the near copy and the stranger are nobody's duplicates;
    // two names of one file are one line that says so.
    QCOMPARE(namesAndPlaces(m.lines()),
        (QStringList {u"beach.jpg c:\\photos\\"_s, u"copy.jpg c:\\other\\"_s, u"img_0001.jpg c:\\backup\\"_s,
            u"report-link.doc c:\\docs\\ (2 links)"_s, u"report-old.doc c:\\backup\\"_s}));
    // Three copies of the photo and two lines for the document make five, though the tree holds
    // eight names.
    QCOMPARE(m.ui.scanStatus->text(), u"Scanned : 5"_s);
    QVERIFY(m.messages.asked().empty());
}

void TestFinderWindow::choosingEveryCopyKeepsTheFirst()
{
    Tree tree;
    makeContentTree(tree);
    Machine m(tree);
    scanContents(m);
    // The three rows are the whole photo group. The question speaks of 2 files because the first
    // copy is taken out before anything is asked, and its details say why.
    m.selectLines({0, 1, 2});
    m.messages.queue(MsgAnswer::Yes);
    m.ui.deleteButton->click();

    QCOMPARE(m.messages.asked().size(), std::size_t(1));
    QVERIFY(m.messages.texts().front().endsWith(u"Really delete 2 files?"_s));
    QVERIFY(m.messages.asked().front().informative.endsWith(
        u"\n\nEvery copy of one file was chosen: its first copy is kept."_s));
    QVERIFY(tree.exists("photos/beach.jpg"));
    QVERIFY(!tree.exists("other/copy.jpg"));
    QVERIFY(!tree.exists("backup/IMG_0001.JPG"));
    QCOMPARE(m.form.deletionTotals().deletedCount, 2);
    // The copy kept is a duplicate of nothing listed now: its line went with the others.
    QCOMPARE(namesAndPlaces(m.lines()),
        (QStringList {u"report-link.doc c:\\docs\\ (2 links)"_s, u"report-old.doc c:\\backup\\"_s}));
}

void TestFinderWindow::lastCopyStaysWhenTheOthersChanged_data()
{
    QTest::addColumn<bool>("removed"); // the other copies were removed, or else rewritten
    QTest::newRow("the other copies were deleted meanwhile") << true;
    QTest::newRow("the other copies were changed meanwhile") << false;
}

void TestFinderWindow::lastCopyStaysWhenTheOthersChanged()
{
    QFETCH(bool, removed);
    Tree tree;
    makeContentTree(tree);
    Machine m(tree);
    scanContents(m);
    // The change comes after the scan, so the list still shows three identical copies when only
    // one of them is left. The rewritten files keep their 5000 bytes but get other contents.
    for (const char *other : {"other/copy.jpg", "backup/IMG_0001.JPG"}) {
        if (removed)
            QVERIFY(tree.remove(other));
        else
            QVERIFY(tree.writeFile(other, patterned(5000, 9)));
    }
    m.ui.confirmDeletionsBox->setChecked(false);
    // A single copy is chosen, which the list by itself would allow, since it shows two others.
    // The file is kept all the same, so the state of the other copies on disk decides and not the
    // list.
    m.selectLines({0});
    m.ui.deleteButton->click();

    QVERIFY(tree.exists("photos/beach.jpg"));
    QCOMPARE(m.messages.texts(), QStringList {u"1 file was kept: no other copy of it is left as it was listed."_s});
    QCOMPARE(m.messages.asked().front().kind, MsgKind::Information);
    QVERIFY(m.messages.asked().front().informative.startsWith(u"C:\\PHOTOS\\BEACH.JPG"_s, Qt::CaseInsensitive));
    // The line stays too, as nothing was deleted: a file that was kept is treated as neither gone
    // nor failed, and the message is an information and not an error.
    QCOMPARE(namesAndPlaces(m.lines()).first(), u"beach.jpg c:\\photos\\"_s);
    QCOMPARE(m.form.deletionTotals().deletedCount, 0);
}

void TestFinderWindow::abortWhileContentsAreRead()
{
    // Two files of 1 GiB of holes: identical, and long enough to read that Abort comes
    // in the middle.
    Tree tree;
    tree.file("a/big.img", qint64(1) << 30);
    tree.file("b/big.img", qint64(1) << 30);
    Machine m(tree);
    m.show(true);
    m.ui.thresholdBox->setValue(0);
    bool sawProgress = false;
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, &m.form, [&] {
        // The status begins with "Read : " only while contents are being read. Waiting for it puts
        // the press into that phase and not into the walk before it.
        if (m.ui.scanStatus->text().startsWith(u"Read : "_s) && m.ui.abortButton->isVisible()) {
            sawProgress = true;
            m.ui.abortButton->click();
        }
    });
    press.start(5);
    m.ui.contentsButton->click();
    press.stop();

    // Makes sure that the abort came during the reading. Had the files been read before the timer
    // fired, the list would hold two duplicates and the rest would fail for a reason that is hard
    // to see.
    QVERIFY(sawProgress);
    QCOMPARE(m.lines(), QStringList {QString::fromLatin1(zv::abortLineText)});
    QCOMPARE(m.ui.scanStatus->text(), u"Scanned : 0"_s);
    QVERIFY(m.form.abortFlagSet());
}

void TestFinderWindow::exactDuplicatesConfirmedByContent_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("by name, size and stamp")
        << false << QStringList {u"same.txt c:\\a\\"_s, u"same.txt c:\\b\\"_s, u"same.txt c:\\c\\"_s};
    QTest::newRow("confirmed by content: the odd one drops out")
        << true << QStringList {u"same.txt c:\\a\\"_s, u"same.txt c:\\c\\"_s};
}

void TestFinderWindow::exactDuplicatesConfirmedByContent()
{
    QFETCH(bool, confirm);
    QFETCH(QStringList, listed);
    Tree tree;
    // The files a and c share seed 1 and are identical, while b has other bytes of the same
    // length. Name, size and stamp agree for all three, so nothing but their contents can part
    // them.
    for (const auto &[name, seed] : {std::pair {"a/same.txt", 1}, {"b/same.txt", 2}, {"c/same.txt", 1}}) {
        QVERIFY(tree.writeFile(name, patterned(2000, seed)));
        // The stamp is set after writing, because writing a file gives it the current time.
        tree.setStamp(name, stampA);
    }
    Machine m(tree);
    m.settings.confirmExactByContent = confirm;
    m.show(true);
    m.ui.thresholdBox->setValue(0);
    m.ui.exactButton->click();
    QCOMPARE(namesAndPlaces(m.lines()), listed);
}

void TestFinderWindow::mnemonicsAreOneEach()
{
    // Every state of both modes: shown, walking (Abort), listed (the list commands).
    Tree tree;
    tree.file("a/x.txt", 5000);
    tree.file("b/x.txt", 5000);
    Machine m(tree);
    zv::test::Mnemonics keys;
    for (const bool dupMode : {true, false}) {
        m.show(dupMode);
        keys.collect(m.form);
        m.ui.thresholdBox->setValue(0);
        // Runs at the walk's first look at pending events.
        QTimer::singleShot(0, &m.form, [&] { keys.collect(m.form); });
        m.ui.scanButton->click();
        keys.collect(m.form);
        m.form.reject();
    }
    // These names prove that the states were really reached. If, say, Abort had never been
    // collected, the absence of clashes below would mean little.
    for (const char *name :
        {"abortButton", "clipboardButton", "sortByAgeBox", "exactButton", "drivesLabel", "selectButton"})
        QVERIFY2(keys.seen(QString::fromLatin1(name)), name);
    QVERIFY2(keys.clashes().isEmpty(), qPrintable(keys.clashes().join(u"; "_s)));
}

void TestFinderWindow::mnemonicKeys_data()
{
    QTest::addColumn<bool>("dupMode");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("pressed"); // the button or box the key presses; empty: none
    QTest::addColumn<QString>("focus"); // where the focus is afterwards
    QTest::newRow("Alt+I copies the duplicates") << true << int(Qt::Key_I) << u"clipboardButton"_s << u"resultList"_s;
    QTest::newRow("Alt+I copies the file hogs") << false << int(Qt::Key_I) << u"clipboardButton"_s << u"resultList"_s;
    QTest::newRow("Alt+L goes to the threshold") << true << int(Qt::Key_L) << QString() << u"thresholdBox"_s;
    QTest::newRow("Alt+V goes to the drives") << false << int(Qt::Key_V) << QString() << u"driveBox1"_s;
    // A box that is ticked takes the focus, as its click would give it.
    QTest::newRow("Alt+R ticks Sort by age") << false << int(Qt::Key_R) << u"sortByAgeBox"_s << u"sortByAgeBox"_s;
}

void TestFinderWindow::mnemonicKeys()
{
    QFETCH(bool, dupMode);
    QFETCH(int, key);
    QFETCH(QString, pressed);
    QFETCH(QString, focus);
    Tree tree;
    tree.file("a/x.txt", 5000);
    tree.file("b/x.txt", 5000);
    Machine m(tree);
    m.show(dupMode);
    // Focus and key shortcuts work only in the active window, so the test cannot go on without
    // this.
    QVERIFY(m.activate());
    m.ui.thresholdBox->setValue(0);
    m.ui.scanButton->click();
    QCOMPARE(m.lines().size(), 2);
    // A known text marks the clipboard, so that keys which must not copy are seen to leave it
    // alone.
    m.clipboard.setText(u"before"_s);
    m.press(Qt::Key(key), Qt::AltModifier);

    // One key, one control: the key presses it at once, with no first press that only
    // moves the focus.
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    if (!pressed.isEmpty()) {
        auto *button = child<QAbstractButton>(m.form, qPrintable(pressed));
        // A mnemonic presses the button first and clicks it a moment later, on release. The
        // clipboard and the check box are therefore compared only after the button has come up
        // again.
        QVERIFY(button->isDown());
        QTRY_VERIFY(!button->isDown());
    }
    QCOMPARE(m.clipboard.text(), pressed == u"clipboardButton" ? m.lines().join(u"\r\n"_s) + u"\r\n"_s : u"before"_s);
    QCOMPARE(m.ui.sortByAgeBox->isChecked(), pressed == u"sortByAgeBox");
    // Alt+V moves the focus to the box of drive C: and must not untick it on the way.
    QVERIFY(m.ui.drivePanel->box(1)->isChecked());
}

// Puts together the question for a deletion or a move to the trash. The word "files" stands for
// any number, so one file moved ends in "Really move 1 files to the trash?".
QString deleteQuestionText(int files, bool trash)
{
    return u"WARNING: The file(s) that you selected to delete may belong to working applications.  "
           u"Zorvane cannot determine if these files are necessary for operating your system.  "
           u"If in doubt, do NOT delete these file(s).   Really %1 %2 files%3?"_s.arg(
               trash ? u"move"_s : u"delete"_s, QString::number(files), trash ? u" to the trash"_s : QString());
}

void TestFinderWindow::deleteKeyAlwaysAsks_data()
{
    QTest::addColumn<bool>("confirmBox");
    QTest::addColumn<bool>("trash");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QList<MsgAnswer>>("answers");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QByteArrayList>("gone");
    QTest::newRow("box ticked, Yes") << true << false << QList<int> {0} << QList<MsgAnswer> {MsgAnswer::Yes}
                                     << QStringList {deleteQuestionText(1, false)} << QByteArrayList {"huge.bin"};
    // The box governs the Delete button and not the Delete key: with the box unticked the key
    // still asks. Compare the rows with those of deleteSelected, where the button then asks
    // nothing.
    QTest::newRow("box unticked: the same question, Yes")
        << false << false << QList<int> {0, 1} << QList<MsgAnswer> {MsgAnswer::Yes}
        << QStringList {deleteQuestionText(2, false)} << QByteArrayList {"huge.bin", "mid.bin"};
    QTest::newRow("box unticked, No keeps the file")
        << false << false << QList<int> {1} << QList<MsgAnswer> {MsgAnswer::No}
        << QStringList {deleteQuestionText(1, false)} << QByteArrayList {};
    QTest::newRow("trash setting, box unticked")
        << false << true << QList<int> {2} << QList<MsgAnswer> {MsgAnswer::Yes}
        << QStringList {deleteQuestionText(1, true)} << QByteArrayList {"keep.bin"};
    QTest::newRow("no line selected: nothing asked")
        << true << false << QList<int> {} << QList<MsgAnswer> {} << QStringList {} << QByteArrayList {};
}

void TestFinderWindow::deleteKeyAlwaysAsks()
{
    QFETCH(bool, confirmBox);
    QFETCH(bool, trash);
    QFETCH(QList<int>, selected);
    QFETCH(QList<MsgAnswer>, answers);
    QFETCH(QStringList, asked);
    QFETCH(QByteArrayList, gone);
    zv::test::TrashHome trashHome;
    Tree tree;
    makeTrashTree(tree);
    Machine m(tree);
    m.settings.moveToTrash = trash;
    m.show(false);
    QVERIFY(m.activate());
    m.ui.thresholdBox->setValue(0);
    m.ui.scanButton->click();
    QCOMPARE(m.lines().size(), 3);
    m.ui.confirmDeletionsBox->setChecked(confirmBox);
    // The first line is current, selected or not.
    m.ui.resultList->setCurrentIndex(m.ui.resultList->model()->index(0, 0));
    // Making a line current also selects it, so the selection is cleared afterwards and not
    // before. The last data row depends on this: there is a current line, but nothing is selected,
    // and Delete has to do nothing.
    m.ui.resultList->clearSelection();
    for (int row : selected)
        m.selectLines({row});
    for (MsgAnswer a : answers)
        m.messages.queue(a);
    QCOMPARE(QApplication::focusWidget(), m.ui.resultList);
    m.press(Qt::Key_Delete);

    QCOMPARE(m.messages.texts(), asked);
    for (const zv::Message &question : m.messages.asked()) {
        QCOMPARE(question.kind, MsgKind::Confirmation);
        QCOMPARE(question.owner, &m.form);
    }
    // The trash is compared only when the setting is on; otherwise both sides are empty lists. The
    // loop below then shows for either setting that exactly the expected files left the tree.
    QCOMPARE(trash ? trashHome.trashed() : QByteArrayList {}, trash ? gone : QByteArrayList {});
    for (const QByteArray &name : {"huge.bin"_ba, "mid.bin"_ba, "keep.bin"_ba})
        QCOMPARE(tree.exists(name), !gone.contains(name));
    QCOMPARE(m.lines().size(), 3 - gone.size());
    QCOMPARE(m.ui.confirmDeletionsBox->isChecked(), confirmBox);
}

void TestFinderWindow::keysWaitWhileADeletionAsks()
{
    // While the question is open, Delete starts no second deletion and Escape neither
    // closes the window nor ends the deletion.
    Tree tree;
    makeTrashTree(tree);
    Machine m(tree);
    m.show(false);
    QVERIFY(m.activate());
    m.ui.thresholdBox->setValue(0);
    m.ui.scanButton->click();
    m.selectLines({0, 1});
    // One answer more than needed. If the key pressed during the question opened a second one, it
    // would use up the spare answer; the one still pending below shows that none did.
    m.messages.queue({MsgAnswer::Yes, MsgAnswer::Yes});
    bool stayedOpen = false;
    m.messages.setWhileAsked([&](const zv::Message &) {
        QTest::keyClick(m.ui.resultList, Qt::Key_Delete);
        QTest::keyClick(m.ui.resultList, Qt::Key_Escape);
        stayedOpen = m.form.isVisible();
    });
    m.press(Qt::Key_Delete);
    // Taken out again at once: the handler refers to local variables and would otherwise press its
    // keys during the summary as well.
    m.messages.setWhileAsked({});

    QVERIFY(stayedOpen);
    QVERIFY(m.form.isVisible());
    QCOMPARE(m.messages.texts(), QStringList {deleteQuestionText(2, false)});
    QCOMPARE(m.messages.pendingAnswers(), std::size_t(1));
    QVERIFY(!tree.exists("huge.bin") && !tree.exists("mid.bin") && tree.exists("keep.bin"));
    // Once it is over, Escape closes the window with its summary.
    m.messages.clear();
    m.press(Qt::Key_Escape);
    QVERIFY(!m.form.isVisible());
    QCOMPARE(m.messages.texts(), QStringList {u"2 files deleted  for a savings of 8000 bytes"_s});
}

void TestFinderWindow::selectionCountFollowsDeletions_data()
{
    QTest::addColumn<bool>("vanished"); // the second selected file is gone before Delete
    QTest::addColumn<QString>("count"); // the selection count after the deletion
    QTest::newRow("every selected file went") << false << u"Selected : 0"_s;
    QTest::newRow("a file that could not go stays selected") << true << u"Selected : 1"_s;
}

void TestFinderWindow::selectionCountFollowsDeletions()
{
    QFETCH(bool, vanished);
    QFETCH(QString, count);
    Tree tree;
    makeTrashTree(tree);
    Machine m(tree);
    m.show(false);
    QVERIFY(m.activate());
    m.ui.thresholdBox->setValue(0);
    m.ui.scanButton->click();
    QCOMPARE(QApplication::focusWidget(), m.ui.resultList);
    // Home selects the first line, Shift+Down the second as well.
    m.press(Qt::Key_Home);
    // The selection is made by keys and not through the model, so that the count follows the way a
    // user selects.
    m.press(Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(m.ui.selectionStatus->text(), u"Selected : 2"_s);
    // Row 1, mid.bin, is removed behind the window's back. Its deletion fails, so its line stays
    // in the list and stays selected, and the count has to say 1.
    if (vanished)
        QVERIFY(tree.remove("mid.bin"));
    m.messages.queue(MsgAnswer::Yes);
    m.ui.deleteButton->click();
    QCOMPARE(m.ui.selectionStatus->text(), count);
    QCOMPARE(std::size_t(m.ui.resultList->selCount()), vanished ? std::size_t(1) : std::size_t(0));

    // What the count says is what Delete acts on: with nothing selected, nothing is asked.
    m.messages.clear();
    // The two branches press Delete once more to show that count and selection agree: at 0 neither
    // the button nor the key asks anything, and at 1 the question is about 1 file.
    if (!vanished) {
        m.ui.deleteButton->click();
        m.press(Qt::Key_Delete);
        QVERIFY(m.messages.asked().empty());
        QVERIFY(tree.exists("keep.bin"));
        QCOMPARE(m.lines().size(), 1);
    } else {
        m.messages.queue(MsgAnswer::Yes);
        m.ui.deleteButton->click();
        QCOMPARE(m.messages.texts().front(), deleteQuestionText(1, false));
    }
}

void TestFinderWindow::escapeClosesTheWindow_data()
{
    QTest::addColumn<bool>("scanned"); // after a scan (the focus on the list), or else just shown
    QTest::newRow("just shown") << false;
    QTest::newRow("after a scan") << true;
}

void TestFinderWindow::escapeClosesTheWindow()
{
    QFETCH(bool, scanned);
    Tree tree;
    makeTrashTree(tree);
    Machine m(tree);
    m.show(false);
    QVERIFY(m.activate());
    if (scanned) {
        m.ui.thresholdBox->setValue(0);
        m.ui.scanButton->click();
        QCOMPARE(QApplication::focusWidget(), m.ui.resultList);
    }
    m.press(Qt::Key_Escape);
    QVERIFY(!m.form.isVisible());
    // Nothing was deleted, so closing has no totals to tell and shows no message.
    QVERIFY(m.messages.asked().empty());
}

void TestFinderWindow::keysDuringAWalk_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("alt");
    QTest::newRow("Escape aborts") << int(Qt::Key_Escape) << false;
    QTest::newRow("Alt+B presses Abort") << int(Qt::Key_B) << true;
}

void TestFinderWindow::keysDuringAWalk()
{
    QFETCH(int, key);
    QFETCH(bool, alt);
    Tree tree;
    for (char c = 'a'; c <= 'e'; ++c)
        tree.file(QByteArray(1, c) + "/file", 10);
    Machine m(tree);
    m.show(false);
    QVERIFY(m.activate());
    m.ui.thresholdBox->setValue(0);
    bool abortDown = false;
    QTimer::singleShot(0, &m.form, [&] {
        m.press(Qt::Key(key), alt ? Qt::AltModifier : Qt::NoModifier);
        // Read at once after the key, as the button stays down only for a moment before its click.
        abortDown = m.ui.abortButton->isDown();
    });
    m.ui.scanButton->click();

    QVERIFY(m.form.isVisible());
    QVERIFY(m.messages.asked().empty());
    if (alt) {
        // The key presses Abort, whose click comes once the press has been drawn.
        QVERIFY(abortDown);
    } else {
        // Escape takes effect at the key itself, so the flag and the abort line are certain. The
        // delayed click of Alt+B may come only when so small a walk has already ended, so for that
        // key just the press is tested.
        QVERIFY(m.form.abortFlagSet());
        QCOMPARE(m.lines(), QStringList {QString::fromLatin1(zv::abortLineText)});
    }
}

void TestFinderWindow::tabGoesFromTheListToTheButtons_data()
{
    QTest::addColumn<bool>("dupMode");
    QTest::addColumn<QStringList>("order"); // Tab after Tab from the list, back to it
    // Hidden controls are passed over: the duplicates have the exact, contents and select buttons
    // on the way, while the file hogs have the sort-by-age box in their place further on.
    QTest::newRow("duplicates") << true
                                << QStringList {u"scanButton"_s, u"exactButton"_s, u"contentsButton"_s,
                                       u"closeButton"_s, u"deleteButton"_s, u"selectButton"_s, u"printButton"_s,
                                       u"clipboardButton"_s, u"thresholdBox"_s, u"patternBox"_s,
                                       u"confirmDeletionsBox"_s, u"driveBox1"_s, u"resultList"_s};
    QTest::newRow("file hogs") << false
                               << QStringList {u"scanButton"_s, u"closeButton"_s, u"deleteButton"_s, u"printButton"_s,
                                      u"clipboardButton"_s, u"thresholdBox"_s, u"patternBox"_s, u"sortByAgeBox"_s,
                                      u"confirmDeletionsBox"_s, u"driveBox1"_s, u"resultList"_s};
}

void TestFinderWindow::tabGoesFromTheListToTheButtons()
{
    QFETCH(bool, dupMode);
    QFETCH(QStringList, order);
    Tree tree;
    // Files of 300000 bytes, about 292 KB, pass the starting threshold of 200 KB, so the threshold
    // can stay untouched and be compared at the end.
    tree.file("a/x.txt", 300000);
    tree.file("b/x.txt", 300000);
    Machine m(tree);
    m.show(dupMode);
    QVERIFY(m.activate());
    QCOMPARE(m.ui.thresholdBox->value(), 200);
    (dupMode ? m.ui.exactButton : m.ui.scanButton)->click();
    QCOMPARE(m.lines().size(), 2);
    // Whichever button scanned, the keys then act on the list.
    QCOMPARE(QApplication::focusWidget(), m.ui.resultList);
    QCOMPARE(zv::test::tabOrder(m.form, int(order.size())), order);
    // Arrow keys on the first button after the list leave the threshold alone.
    m.press(Qt::Key_Tab);
    m.press(Qt::Key_Down);
    m.press(Qt::Key_Down);
    QCOMPARE(m.ui.thresholdBox->value(), 200);
}

void TestFinderWindow::headerSortsEachColumn_data()
{
    // The orders as places in the list the scan made (see scanLists): duplicates by name
    // are two groups, notes.txt (work, old) and report.doc (old, work, bin); the file
    // hogs are big.iso, mid.dat, the report.doc of bin, work and old, tool, and the
    // notes.txt of old and work.
    QTest::addColumn<bool>("dupMode");
    QTest::addColumn<int>("column");
    QTest::addColumn<QList<int>>("sorted");
    QTest::addColumn<QList<int>>("reversed");
    // Reversing swaps the two groups and leaves the order within each alone: 0, 1 and 2, 3, 4
    // become 2, 3, 4 and 0, 1. A plain reversal of lines would give 4, 3, 2, 1, 0.
    QTest::newRow("duplicates by name") << true << 0 << QList<int> {0, 1, 2, 3, 4} << QList<int> {2, 3, 4, 0, 1};
    QTest::newRow("duplicates by the first line's bytes")
        << true << 1 << QList<int> {2, 3, 4, 0, 1} << QList<int> {0, 1, 2, 3, 4};
    QTest::newRow("duplicates by the first line's date, newest first")
        << true << 2 << QList<int> {0, 1, 2, 3, 4} << QList<int> {2, 3, 4, 0, 1};
    QTest::newRow("duplicates by directory") << true << 3 << QList<int> {2, 3, 4, 0, 1} << QList<int> {0, 1, 2, 3, 4};
    // Reversing keeps lines of equal size in their listed order: the three reports stay 2, 3, 4
    // while everything around them turns about.
    QTest::newRow("hogs by bytes, equal sizes as listed")
        << false << 0 << QList<int> {0, 1, 2, 3, 4, 5, 6, 7} << QList<int> {7, 6, 5, 2, 3, 4, 1, 0};
    // Unlike the age order of the scan, this one counts seconds: mid.dat, 20 seconds newer, goes
    // before big.iso, and the report in bin, two seconds newer, before the other two.
    QTest::newRow("hogs by date to the second, newest first")
        << false << 1 << QList<int> {1, 0, 5, 6, 7, 2, 3, 4} << QList<int> {3, 4, 2, 6, 7, 5, 0, 1};
    // By path, lines of one directory come together: big.iso, the two of bin, mid.dat, the two of
    // old, the two of work. No two paths are equal, so the reversed order is the exact mirror.
    QTest::newRow("hogs by path") << false << 2 << QList<int> {0, 2, 5, 1, 6, 4, 7, 3}
                                  << QList<int> {3, 7, 4, 6, 1, 5, 2, 0};
}

void TestFinderWindow::headerSortsEachColumn()
{
    QFETCH(bool, dupMode);
    QFETCH(int, column);
    QFETCH(QList<int>, sorted);
    QFETCH(QList<int>, reversed);
    Tree tree;
    makeScanTree(tree);
    Machine m(tree, {u"C:\\BIN"_s});
    m.show(dupMode);
    m.ui.thresholdBox->setValue(0);
    m.ui.scanButton->click();
    const QStringList listed = m.lines();
    QCOMPARE(listed.size(), dupMode ? 5 : 8);
    clickHeader(*m.ui.resultList, column);
    QCOMPARE(m.lines(), linesAt(listed, sorted));
    clickHeader(*m.ui.resultList, column);
    QCOMPARE(m.lines(), linesAt(listed, reversed));
    // The third click on the same column takes the sorting off again and brings back the order of
    // the scan.
    clickHeader(*m.ui.resultList, column);
    QCOMPARE(m.lines(), listed);

    // A new scan lists in the tool's own order.
    clickHeader(*m.ui.resultList, column);
    clickHeader(*m.ui.resultList, column);
    // The two clicks before leave the list reversed, so the scan has something to undo. It must
    // drop the sorting as well as the old lines, and -1 says that no column sorts.
    m.ui.scanButton->click();
    QCOMPARE(m.lines(), listed);
    QCOMPARE(m.ui.resultList->sortColumn(), -1);
}

void TestFinderWindow::identicalFilesMoveAsGroups()
{
    // The files of identical contents stay together whatever their names: the group of
    // the photo (beach, copy, img_0001) and that of the document (report-link, with two
    // names, and report-old) move as wholes.
    Tree tree;
    makeContentTree(tree);
    Machine m(tree);
    scanContents(m);
    const QStringList listed = m.lines();
    QCOMPARE(listed.size(), 5);
    const QStringList photo = listed.mid(0, 3), doc = listed.mid(3);
    clickHeader(*m.ui.resultList, 0); // names A-Z: beach.jpg leads
    QCOMPARE(m.lines(), photo + doc);
    clickHeader(*m.ui.resultList, 0); // Z-A: report-link.doc leads, each group in its order
    QCOMPARE(m.lines(), doc + photo);
    clickHeader(*m.ui.resultList, 1); // bytes, largest first: the photo's 5000
    QCOMPARE(m.lines(), photo + doc);
    clickHeader(*m.ui.resultList, 3); // directories: c:\docs\ before c:\photos\ .
    QCOMPARE(m.lines(), doc + photo);

    // Deleting from the sorted list still keeps the last copy of each file.
    m.selectAll();
    m.messages.queue(MsgAnswer::Yes);
    m.ui.deleteButton->click();
    QVERIFY(m.messages.asked().front().informative.endsWith(
        u"\n\nEvery copy of 2 files was chosen: the first copy of each is kept."_s));
    // The copies kept are duplicates of nothing listed now: their lines went too.
    QVERIFY(m.lines().isEmpty());
    QVERIFY(tree.exists("photos/beach.jpg"));
    // The document's line that stays is the one with two names, so both names of that file are
    // still there, docs/report.doc among them.
    QVERIFY(tree.exists("docs/report.doc"));
}

void TestFinderWindow::exactDuplicatesMoveAsGroups()
{
    // Two groups of one name, told apart by size and stamp: each moves whole.
    Tree tree;
    tree.file("a/same.txt", 1000, stampA);
    tree.file("m/same.txt", 1000, stampA);
    tree.file("b/same.txt", 2000, stampB);
    tree.file("z/same.txt", 2000, stampB);
    Machine m(tree);
    m.show(true);
    m.ui.thresholdBox->setValue(0);
    m.ui.exactButton->click();
    const auto places = [&m] {
        QStringList out;
        for (const QString &line : m.lines())
            out << line.section(u'\t', -1);
        return out;
    };
    // All four files have one name, so the groups follow size and stamp: the pair of 1000 bytes
    // first, the pair of 2000 after it.
    QCOMPARE(places(), (QStringList {u"c:\\a\\"_s, u"c:\\m\\"_s, u"c:\\b\\"_s, u"c:\\z\\"_s}));
    clickHeader(*m.ui.resultList, 3);
    clickHeader(*m.ui.resultList, 3); // directories Z-A, by each group's first line
    // Sorted line by line, Z-A would read z, m, b, a. Here b beats a as the first line of its
    // group, and z and m merely follow their groups.
    QCOMPARE(places(), (QStringList {u"c:\\b\\"_s, u"c:\\z\\"_s, u"c:\\a\\"_s, u"c:\\m\\"_s}));
}

void TestFinderWindow::abortLineStaysFirstInEveryOrder()
{
    Tree tree;
    for (char c = 'a'; c <= 'h'; ++c)
        tree.file(QByteArray(1, c) + "/one", 10 * (c - 'a' + 1));
    Machine m(tree);
    m.show(false);
    m.ui.thresholdBox->setValue(0);
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, &m.form, [&m] {
        // Waiting for more than two files leaves enough lines for a sort to move. The abort line
        // is then added to those already found.
        if (m.form.collection().count() > 2 && m.ui.abortButton->isVisible())
            m.ui.abortButton->click();
    });
    press.start(0);
    m.ui.scanButton->click();
    press.stop();
    QVERIFY(m.lines().size() >= 3);
    QCOMPARE(m.lines().front(), QString::fromLatin1(zv::abortLineText));
    // Each column is clicked twice, once for either direction. A third click would take the
    // sorting off, and the comparison of the sort column below would fail.
    for (int column : {0, 0, 1, 1, 2, 2}) {
        clickHeader(*m.ui.resultList, column);
        QCOMPARE(m.lines().front(), QString::fromLatin1(zv::abortLineText));
        QCOMPARE(m.ui.resultList->sortColumn(), column);
    }
}

void TestFinderWindow::deletionCopyAndPrintTakeTheShownOrder()
{
    Tree tree;
    makeHogTree(tree);
    Machine m(tree);
    m.show(false);
    m.ui.thresholdBox->setValue(0);
    m.ui.scanButton->click();
    clickHeader(*m.ui.resultList, 2); // by path: huge, keep, mid, small
    const QStringList shown = m.lines();
    // The sizes show that the order really changed: 3145728 K, 2 K, 4 K and 1 K follow the paths,
    // not the scan's order by size.
    QCOMPARE(namesAndPlaces(shown).join(u' '),
        u"3145728 K c:\\huge.img 2 K c:\\keep.bin 4 K c:\\mid.bin 1 K c:\\small.bin"_s);
    m.ui.clipboardButton->click();
    QCOMPARE(m.clipboard.text(), shown.join(u"\r\n"_s) + u"\r\n"_s);
    m.ui.printButton->click();
    QCOMPARE(m.printed.jobs().back().mid(4), shown);

    // The rows chosen are the lines shown there: their files go, named in that order.
    m.selectLines({1, 3});
    m.messages.queue(MsgAnswer::Yes);
    m.ui.deleteButton->click();
    QCOMPARE(m.messages.asked().front().informative, u"C:\\keep.bin\nC:\\small.bin\n2 files, 5000 bytes"_s);
    QVERIFY(!tree.exists("keep.bin") && !tree.exists("small.bin"));
    QVERIFY(tree.exists("huge.img") && tree.exists("mid.bin"));
    QCOMPARE(m.lines(), (QStringList {shown[0], shown[2]}));
}

void TestFinderWindow::displaySettingsInLinesCopyAndPrint_data()
{
    QTest::addColumn<bool>("dupMode");
    QTest::addColumn<bool>("hostPaths");
    QTest::addColumn<bool>("sizeUnits");
    QTest::addColumn<QStringList>("shown"); // with the tree's root for "ROOT"
    const QString a = stampText(stampA), a2 = stampText(stampA.addSecs(2));
    // The size is 309760 / 1024 = 302.5, shown as 302 K or, in units, as 302.5 KB. With host paths
    // the names keep their case and directories lose the closing separator. Duplicates list the
    // older file first and file hogs the newer one, so the rows change places in the last case.
    QTest::newRow("duplicates, host paths: real names and folders, no search-path marker")
        << true << true << false
        << QStringList {u"REPORT.DOC    \t  302 K\t"_s + a + u"\tROOT/Work/Locale/LC_MESSAGES"_s,
               u"report.doc    \t  302 K\t"_s + a2 + u"\tROOT/Bin"_s};
    QTest::newRow("duplicates, sizes in units")
        << true << false << true
        << QStringList {u"report.doc    \t 302.5 KB\t"_s + a + u"\tc:\\work\\locale\\lc_messages\\"_s,
               u"report.doc    \t 302.5 KB\t"_s + a2 + u"\tc:\\bin\\*(SEARCHPATH)*"_s};
    QTest::newRow("file hogs, both") << false << true << true
                                     << QStringList {u" 302.5 KB\t"_s + a2 + u"\tROOT/Bin/report.doc"_s,
                                            u" 302.5 KB\t"_s + a + u"\tROOT/Work/Locale/LC_MESSAGES/REPORT.DOC"_s};
}

void TestFinderWindow::displaySettingsInLinesCopyAndPrint()
{
    QFETCH(bool, dupMode);
    QFETCH(bool, hostPaths);
    QFETCH(bool, sizeUnits);
    QFETCH(QStringList, shown);
    Tree tree;
    tree.file("Work/Locale/LC_MESSAGES/REPORT.DOC", 309760, stampA);
    tree.file("Bin/report.doc", 309760, stampA.addSecs(2));
    Machine m(tree, {u"C:\\BIN"_s});
    m.settings.showHostPaths = hostPaths;
    m.settings.showSizeUnits = sizeUnits;
    m.show(dupMode);
    m.ui.thresholdBox->setValue(0);
    m.ui.scanButton->click();
    // The temporary tree has its root at another place in each run, so the expected lines hold a
    // word for it that is replaced only here.
    shown.replaceInStrings(u"ROOT"_s, QString::fromUtf8(tree.root()));
    QStringList rows;
    // Takes the text the view draws, from the model, because the stored lines do not follow the
    // display settings.
    for (int row = 0; row < m.ui.resultList->model()->rowCount(); ++row)
        rows << m.ui.resultList->model()->index(row, 0).data().toString();
    QCOMPARE(rows, shown);
    m.ui.clipboardButton->click();
    QCOMPARE(m.clipboard.text(), shown.join(u"\r\n"_s) + u"\r\n"_s);
    m.ui.printButton->click();
    QCOMPARE(m.printed.jobs().back().mid(4), shown);
    // The walk's lines stay as they were.
    QVERIFY(m.lines().join(u' ').contains(u"c:\\"_s));
    QVERIFY(m.lines().join(u' ').contains(u" K\t"_s));
}

void TestFinderWindow::groupsShowOnScreenOnly_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("by name") << u"scan"_s;
    QTest::newRow("exact") << u"exact"_s;
    QTest::newRow("contents") << u"contents"_s;
}

void TestFinderWindow::groupsShowOnScreenOnly()
{
    QFETCH(QString, button);
    Tree tree;
    makeGroupTree(tree);
    Machine m(tree);
    m.show(true);
    m.ui.thresholdBox->setValue(0);
    scanButtonNamed(m.ui, button)->click();
    QCOMPARE(m.lines().size(), 5);
    // The first line of each group says its number and copies; the groups' shades alternate.
    QCOMPARE(groupRoles(*m.ui.resultList), (QStringList {u"#1 ×3/0"_s, u"/0"_s, u"/0"_s, u"#2 ×2/1"_s, u"/1"_s}));
    // The group column stands first and holds no field of the lines.
    const QHeaderView *header = m.ui.resultList->header();
    // The group column is moved to the first place on screen but has a section number of its own,
    // after those of the fields. Fields keep their numbers 0 to 3 this way, whether or not there
    // is a group column.
    QCOMPARE(header->logicalIndex(0), m.ui.resultList->groupSection());
    QCOMPARE(int(m.ui.resultList->fieldPlaces(0).size()), 4);
    QVERIFY(
        m.ui.resultList->fieldPlaces(0).front().rect.left() >= header->sectionPosition(m.ui.resultList->groupSection())
            + header->sectionSize(m.ui.resultList->groupSection()));
    // Neither the lines nor what is copied or printed carry them.
    for (const QString &line : m.lines())
        QVERIFY2(!line.contains(u'×') && !line.contains(u'#'), qPrintable(line));
    m.ui.clipboardButton->click();
    QCOMPARE(m.clipboard.text(), m.lines().join(u"\r\n"_s) + u"\r\n"_s);
    m.ui.printButton->click();
    const QStringList job = m.printed.jobs().back();
    for (const QString &line : m.lines())
        QVERIFY2(job.contains(line), qPrintable(line));
    for (const QString &printed : job)
        QVERIFY2(!printed.contains(u'×'), qPrintable(printed));
    // Sorted by name Z-A, the group of two comes first and is number 1.
    clickHeader(*m.ui.resultList, 0);
    clickHeader(*m.ui.resultList, 0);
    QVERIFY(m.lines().front().startsWith(u"two.dat"_s));
    QCOMPARE(groupRoles(*m.ui.resultList), (QStringList {u"#1 ×2/0"_s, u"/0"_s, u"#2 ×3/1"_s, u"/1"_s, u"/1"_s}));
    // Clicking the group column's caption sorts nothing.
    const QStringList shown = m.lines();
    clickHeader(*m.ui.resultList, m.ui.resultList->groupSection());
    QCOMPARE(m.lines(), shown);
    // The file-hog finder shown next has its own columns only, in their order.
    QVERIFY(m.form.close());
    m.show(false);
    // The same header object serves both modes, so the pointer taken earlier still holds. The
    // group column has to be gone and the moved sections back in their natural order, or the
    // captions would stand over the wrong fields.
    QCOMPARE(m.ui.resultList->groupSection(), -1);
    QCOMPARE(header->count(), 3);
    for (int i = 0; i < header->count(); ++i)
        QCOMPARE(header->logicalIndex(i), i);
}

void TestFinderWindow::groupShadesAlternate_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void TestFinderWindow::groupShadesAlternate()
{
    QFETCH(bool, dark);
    Tree tree;
    makeGroupTree(tree);
    Machine m(tree);
    // Starting from the style's own palette keeps the desktop's colours out of the comparison. For
    // the dark case the usual alternate colour equals the base, so a shade that relied on it would
    // not be seen.
    QPalette palette = QApplication::style()->standardPalette();
    if (dark) {
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::Base, QColor(30, 30, 30));
            palette.setColor(group, QPalette::AlternateBase, QColor(30, 30, 30)); // no help from it
            palette.setColor(group, QPalette::Text, QColor(230, 230, 230));
            palette.setColor(group, QPalette::Highlight, QColor(40, 90, 160));
            palette.setColor(group, QPalette::HighlightedText, Qt::white);
        }
    }
    m.form.setPalette(palette);
    m.show(true);
    m.ui.thresholdBox->setValue(0);
    m.ui.scanButton->click();
    QCOMPARE(m.lines().size(), 5);
    // Rows 3 and 4 are the second group. Selecting just row 4 lets row 3 show the group's shade
    // and row 4 the selection in one picture.
    m.selectLines({4});
    // The current line is the selected one, so no other line shows the focus.
    m.ui.resultList->selectionModel()->setCurrentIndex(
        m.ui.resultList->model()->index(4, 0), QItemSelectionModel::NoUpdate);
    // Lets pending updates run, so that the picture is taken of the list as it now stands.
    QCoreApplication::processEvents();
    const QImage image = m.ui.resultList->viewport()->grab().toImage();
    zv::TabListBox &list = *m.ui.resultList;
    // A blank place at each row's right end, clear of the fields' texts.
    const auto colour = [&](int row) {
        const QRect rect = list.visualRect(list.model()->index(row, 0));
        // The picture is in device pixels and the rectangles are in logical ones, so the place is
        // multiplied by the ratio; at a ratio of 2 the pixel for x = 100 is 200.
        const qreal ratio = image.devicePixelRatio();
        return image.pixelColor(int((list.viewport()->width() - 4) * ratio), int(rect.center().y() * ratio));
    };
    const QColor base = list.palette().color(QPalette::Base);
    const QColor text = list.palette().color(QPalette::Text);
    for (int row = 0; row < 3; ++row)
        QCOMPARE(colour(row), base);
    const QColor shade = colour(3);
    QVERIFY2(shade != base, qPrintable(shade.name()));
    // Lightness runs from 0 to 255. At least 12 steps from the background keep the shade visible,
    // in either direction, since it may be darker on a light base and lighter on a dark one.
    QVERIFY2(std::abs(shade.lightness() - base.lightness()) >= 12, qPrintable(shade.name()));
    // The text stays readable on the shade.
    QVERIFY2(std::abs(shade.lightness() - text.lightness()) >= 150, qPrintable(shade.name()));
    // The selected line shows the selection, not its group's shade.
    // (The style may shade the highlight a little.)
    const QColor selected = colour(4);
    // Adds up the differences of red, green and blue and allows up to 23 in total. Both colour
    // groups are tried because the test does not make the window active, so either highlight may
    // be drawn.
    const auto near = [&](QPalette::ColorGroup group) {
        const QColor h = list.palette().color(group, QPalette::Highlight);
        return std::abs(h.red() - selected.red()) + std::abs(h.green() - selected.green())
            + std::abs(h.blue() - selected.blue())
            < 24;
    };
    QVERIFY2(near(QPalette::Active) || near(QPalette::Inactive), qPrintable(selected.name()));
}

void TestFinderWindow::canFreeCountsEachFileOnce_data()
{
    QTest::addColumn<QByteArrayList>("chosen");
    QTest::addColumn<QString>("canFree");
    // a.bin: d1 and d2 are two names of one file of 10000 bytes, d3 a copy; b.bin: 2048 bytes twice.
    QTest::newRow("second name of a file") << QByteArrayList {"d2/a.bin"} << u"Can free: 0.0 KB"_s;
    QTest::newRow("every name of a file") << QByteArrayList {"d1/a.bin", "d2/a.bin"} << u"Can free: 9.7 KB"_s;
    QTest::newRow("a file of one name") << QByteArrayList {"d3/a.bin"} << u"Can free: 9.7 KB"_s;
    QTest::newRow("one name and a copy") << QByteArrayList {"d1/a.bin", "d3/a.bin"} << u"Can free: 9.7 KB"_s;
    // The shared file counts once and its copy once: 20000 bytes are 19.5 KB. With the two b.bin
    // added it is 24096 bytes, 23.5 KB.
    QTest::newRow("whole group") << QByteArrayList {"d1/a.bin", "d2/a.bin", "d3/a.bin"} << u"Can free: 19.5 KB"_s;
    QTest::newRow("whole groups") << QByteArrayList {"d1/a.bin", "d2/a.bin", "d3/a.bin", "d1/b.bin", "d2/b.bin"}
                                  << u"Can free: 23.5 KB"_s;
}

void TestFinderWindow::canFreeCountsEachFileOnce()
{
    QFETCH(QByteArrayList, chosen);
    QFETCH(QString, canFree);
    Tree tree;
    tree.file("d1/a.bin", 10000);
    QVERIFY(tree.makeHardLink("d2/a.bin", "d1/a.bin"));
    tree.file("d3/a.bin", 10000);
    tree.file("d1/b.bin", 2048);
    tree.file("d2/b.bin", 2048);
    Machine m(tree);
    m.show(true);
    m.ui.thresholdBox->setValue(0);
    m.ui.scanButton->click();
    QCOMPARE(m.lines().size(), 5);
    const auto *freeStatus = child<zv::StatusPanel>(m.form, "freeStatus");
    // The panel is hidden while nothing is selected, and hides again below when the selection is
    // cleared; a stale sum would otherwise remain in sight.
    QVERIFY(!freeStatus->isVisible());
    // Chosen one by one, and in reverse, the sum comes out the same.
    for (const QByteArray &path : chosen) {
        const int row = rowOf(m, tree, path);
        QVERIFY2(row >= 0, path.constData());
        m.selectLines({row});
    }
    QCOMPARE(freeStatus->text(), canFree);
    QVERIFY(freeStatus->isVisible());
    QCOMPARE(m.ui.selectionStatus->text(), u"Selected : %1"_s.arg(chosen.size()));
    // Beside the counts, in the status bar: each panel keeps its text in sight.
    QCoreApplication::sendPostedEvents();
    QVERIFY(child<QFrame>(m.form, "statusBar")->contentsRect().contains(freeStatus->geometry()));
    for (const zv::StatusPanel *other : {m.ui.selectionStatus, m.ui.scanStatus}) {
        QVERIFY(!other->geometry().intersects(freeStatus->geometry()));
        QCOMPARE(other->shownText(), other->text());
    }
    QCOMPARE(freeStatus->shownText(), freeStatus->text());
    m.ui.resultList->clearSelection();
    QVERIFY(!freeStatus->isVisible());
    // Goes backwards through the same files, so that the second name of a file may now come before
    // the first. The sum must not depend on which of the names was chosen first.
    for (auto path = chosen.rbegin(); path != chosen.rend(); ++path)
        m.selectLines({rowOf(m, tree, *path)});
    QCOMPARE(freeStatus->text(), canFree);
}

void TestFinderWindow::canFreeSparesAFileWithOtherNames()
{
    // By contents a file of two names is listed once, "(2 links)": deleting that line
    // takes one name, and the file stays under the other.
    Tree tree;
    makeContentTree(tree);
    Machine m(tree);
    scanContents(m);
    const int linked = rowOf(m, tree, "docs/report-link.doc");
    const int copy = rowOf(m, tree, "backup/report-old.doc");
    QVERIFY(linked >= 0 && copy >= 0);
    QVERIFY(m.lines().at(linked).endsWith(u" (2 links)"_s));
    const auto *freeStatus = child<zv::StatusPanel>(m.form, "freeStatus");
    m.selectLines({linked});
    QCOMPARE(freeStatus->text(), u"Can free: 0.0 KB"_s);
    m.selectLines({copy});
    // The first line is still selected and goes on adding nothing. The copy has one name, so its
    // 3000 bytes count in full: 2.9 KB.
    QCOMPARE(freeStatus->text(), u"Can free: 2.9 KB"_s);
}

void TestFinderWindow::canFreeCountsNothingOfSharedExtents()
{
    // On btrfs, a reflinked copy shares all its extents with the original: deleting it
    // frees nothing, while a plain copy frees its size.
    zv::test::BtrfsImage image;
    if (!image.isMounted())
        QSKIP(qPrintable(u"no btrfs image: "_s + image.whyNot()));
    Tree tree(QFile::decodeName(image.mountPoint()));
    QVERIFY(tree.writeFile("d1/a.bin", patterned(200000, 3)));
    tree.dir("d2");
    tree.dir("d3");
    const auto copy = [&](const char *how, const QByteArray &to) {
        return image.run(
            u"cp"_s, {QLatin1String(how), QFile::decodeName(tree.path("d1/a.bin")), QFile::decodeName(tree.path(to))});
    };
    // The two options force the two cases: the first copy has to share extents or fail, and the
    // second has to write its own data. Left to its default, cp might choose either.
    QVERIFY2(copy("--reflink=always", "d2/a.bin"), qPrintable(image.output()));
    QVERIFY2(copy("--reflink=never", "d3/a.bin"), qPrintable(image.output()));
    // Btrfs puts off allocating the space for new data. After the sync the extents are on disk, so
    // that the scan finds out which of them are shared.
    QVERIFY(image.run(u"sync"_s, {}));
    Machine m(tree);
    m.show(true);
    m.ui.thresholdBox->setValue(0);
    m.ui.scanButton->click();
    QCOMPARE(m.lines().size(), 3);
    const auto *freeStatus = child<zv::StatusPanel>(m.form, "freeStatus");
    QCOMPARE(freeStatus->toolTip(), u"Can free is a lower bound: extents that files share count nothing"_s);
    m.selectLines({rowOf(m, tree, "d2/a.bin")});
    QCOMPARE(freeStatus->text(), u"Can free: 0.0 KB"_s);
    m.selectLines({rowOf(m, tree, "d3/a.bin")});
    // The reflinked copy is still selected and still adds nothing; the plain copy brings 200000 /
    // 1024 = 195.3 KB.
    QCOMPARE(freeStatus->text(), u"Can free: 195.3 KB"_s);
}

void TestFinderWindow::loneSurvivorLeavesTheList_data()
{
    QTest::addColumn<bool>("dupMode");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("victim");
    QTest::addColumn<QStringList>("left"); // the names listed after, in order
    const QStringList three {u"three.dat"_s, u"three.dat"_s, u"three.dat"_s};
    const QStringList two {u"two.dat"_s, u"two.dat"_s};
    // In a group of two, deleting one leaves a file that duplicates nothing, so both lines go and
    // the three lines of the other group remain. From a group of three one line goes, and two.dat
    // keeps both of its lines.
    QTest::newRow("group of two, by name") << true << u"scan"_s << "p/two.dat"_ba << three;
    QTest::newRow("group of two, contents") << true << u"contents"_s << "q/two.dat"_ba << three;
    QTest::newRow("group of three, by name") << true << u"scan"_s << "p/three.dat"_ba << three.mid(1) + two;
    QTest::newRow("group of three, exact") << true << u"exact"_s << "r/three.dat"_ba << three.mid(1) + two;
    // A file hog is listed for its size and not for having a partner, so the other two.dat stays.
    QTest::newRow("file hogs keep every line")
        << false << u"scan"_s << "p/two.dat"_ba << three + QStringList {u"two.dat"_s};
}

void TestFinderWindow::loneSurvivorLeavesTheList()
{
    QFETCH(bool, dupMode);
    QFETCH(QString, button);
    QFETCH(QByteArray, victim);
    QFETCH(QStringList, left);
    Tree tree;
    makeGroupTree(tree);
    Machine m(tree);
    m.show(dupMode);
    m.ui.thresholdBox->setValue(0);
    scanButtonNamed(m.ui, button)->click();
    QCOMPARE(m.lines().size(), 5);
    const int row = rowOf(m, tree, victim);
    QVERIFY(row >= 0);
    m.ui.confirmDeletionsBox->setChecked(false);
    m.selectLines({row});
    m.ui.deleteButton->click();
    QVERIFY(!tree.exists(victim));
    QStringList names;
    for (std::size_t i = 0; i < m.ui.resultList->count(); ++i)
        names << QString::fromUtf8(m.ui.resultList->lines().entryName(i));
    QCOMPARE(names, left);
    // Only the victim went from the disk; the lines that left stand for files still there.
    for (const char *name : {"p/three.dat", "q/three.dat", "r/three.dat", "p/two.dat", "q/two.dat"})
        QCOMPARE(tree.exists(name), victim != name);
    // The survivor whose line left was not deleted, so it must not appear in the count, and
    // nothing may stay selected or counted as space to free.
    QCOMPARE(m.form.deletionTotals().deletedCount, 1);
    QCOMPARE(m.ui.selectionStatus->text(), u"Selected : 0"_s);
    QVERIFY(!child<zv::StatusPanel>(m.form, "freeStatus")->isVisible());
    if (dupMode) {
        // Every line left is in a group, numbered afresh.
        const QStringList roles = groupRoles(*m.ui.resultList);
        QVERIFY2(!roles.join(u',').contains(u'-'), qPrintable(roles.join(u',')));
        // A group that vanished must leave no gap: the first line says number 1 with the copies
        // now listed, 3 or 2 as the case has it.
        QVERIFY(roles.front().startsWith(u"#1 ×%1/"_s.arg(left.count(left.front()))));
    } else {
        QCOMPARE(groupRoles(*m.ui.resultList), QStringList(5 - 1, u"/-"_s));
        QCOMPARE(m.ui.resultList->groupSection(), -1);
    }
}

// Supplies main with a QApplication, which widgets need, and runs the class above. Since the class
// has Q_OBJECT and is defined in a .cpp, its generated meta-object code has to be included at the
// end of this same file.
QTEST_MAIN(TestFinderWindow)
#include "test_finderwindow.moc"
