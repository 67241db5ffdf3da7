// The directory-hog window's tree, driven through its real widgets on real temporary
// trees with scripted answers: the scan, opening rows by keys, sorting by the header,
// file rows, copy, and deletions from rows after which every total equals a fresh scan.

#include "common/drivepanel.h"
#include "common/statuspanel.h"
#include "common/tests/toolwindowtest.h"
#include "common/tests/trashhome.h"
#include "dirhog/dirhogwindow.h"
#include "dirhog/dirtree.h"
#include "dirhog/dirtreeview.h"
#include "dirhog/tests/dirhogfixture.h"
#include "dirhog/treemapview.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <map>

using namespace Qt::StringLiterals;
using zv::DirHogWindow;
using zv::DirTreeModel;
using zv::MsgAnswer;
using zv::test::child;
using zv::test::TreeFixture;

// The answers column of deletionKeepsTotalsExact_data() is a QList of these, and QTest stores and
// fetches column values through the meta-type system.
Q_DECLARE_METATYPE(zv::MsgAnswer)

namespace
{

// The machine the tool runs on, its real form, and the widgets the tests drive. The base is built
// first because the form takes its services, and the pointers are looked up by object name inside
// the finished form, so they are valid only as long as it lives. Files go into the fixture before
// scan(), which reads the disk as it stands then.
struct Window : zv::test::ToolMachine {
    explicit Window(const TreeFixture &tree)
        : ToolMachine(tree.drives())
        , form(services, nullptr)
        , treeButton(child<QPushButton>(form, "treeButton"))
        , deleteButton(child<QPushButton>(form, "deleteButton"))
        , showFiles(child<QCheckBox>(form, "showFilesBox"))
        , view(child<zv::DirTreeView>(form, "dirTreeView"))
        , status(child<zv::StatusPanel>(form, "scanStatus"))
    {
        form.show();
    }

    DirTreeModel &model() { return form.treeModel(); }

    // The tests read the rows right after this call, so they rely on click() returning only once
    // the scan has ended, by itself or by Abort.
    void scan() { treeButton->click(); }

    // The index of the row named by `names` from the drive's row down, e.g. {"C:\", "DOS"}.
    QModelIndex find(const QStringList &names)
    {
        // An invalid index is the parent of the top rows, so the walk starts above the drive's
        // row. It goes through the model and not the view, so rows under a closed parent are found
        // too.
        QModelIndex at;
        for (const QString &name : names) {
            const int rows = model().rowCount(at);
            QModelIndex next;
            for (int r = 0; r < rows && !next.isValid(); ++r) {
                const QModelIndex i = model().index(r, 0, at);
                if (i.data().toString() == name)
                    next = i;
            }
            // A name not found ends the walk with an invalid index, which the tests use to show
            // that a row has gone.
            if (!next.isValid())
                return {};
            at = next;
        }
        return at;
    }

    // The names under a row, in the order shown.
    QStringList namesUnder(const QModelIndex &parent)
    {
        // An invalid parent lists the top rows: the drive's, and the abort row above it after an
        // aborted scan.
        QStringList names;
        for (int r = 0; r < model().rowCount(parent); ++r)
            names << model().index(r, 0, parent).data().toString();
        return names;
    }

    QString field(const QStringList &names, int column)
    {
        // A row that isn't found gives an invalid index, whose data is an empty string. An
        // expected empty field therefore proves something only when another check shows that the
        // row exists.
        const QModelIndex i = find(names);
        return i.sibling(i.row(), column).data().toString();
    }

    void select(const QStringList &names)
    {
        const QModelIndex i = find(names);
        // A failed QVERIFY2 returns from this helper alone: the test is marked as failed, but its
        // body goes on with the old current row.
        QVERIFY2(i.isValid(), qPrintable(names.join(u'/')));
        view->setCurrentIndex(i);
    }

    // Declared before the pointers because members are initialised in this order and child()
    // searches the form.
    DirHogWindow form;
    QPushButton *treeButton;
    QPushButton *deleteButton;
    QCheckBox *showFiles;
    zv::DirTreeView *view;
    zv::StatusPanel *status;
};

// Every directory of the window's tree against a fresh scan of the same drive: its size,
// files, sub-directories and newest change, by host path; and no directory missing.
QString differenceFromFreshScan(Window &w)
{
    // Trees are numbered from 0 apart from the model's rows, so this is the drive's tree even when
    // an abort row stands above it.
    zv::DirTree *shown = w.model().tree(0);
    if (!shown)
        return u"no tree"_s;
    // scan() takes no path, so the drive is chosen through the file services first. They are the
    // window's own, which leaves its current directory at the root afterwards.
    if (!w.files.changeDir(u"C:\\"_s))
        return u"no drive"_s;
    bool abort = false;
    zv::DirTree fresh(w.files, w.pump, abort);
    // The fresh scan must count by the window's settings. With hidden files or disk usage treated
    // differently, the totals would differ without any mistake in the deletion.
    fresh.setIncludeHidden(w.settings.includeHidden);
    fresh.setDiskUsage(w.settings.diskUsage);
    fresh.scan();
    struct Totals {
        std::int64_t size, files, dirs, newest;
        bool operator==(const Totals &) const = default;
    };
    // Keyed by host path because directory numbers can't be compared: the shown tree keeps removed
    // directories in their places, while a fresh scan numbers only what it meets.
    const auto collect = [](const zv::DirTree &tree) {
        std::map<QByteArray, Totals> all;
        for (std::size_t i = 0; i < tree.dirCount(); ++i) {
            const zv::DirTreeDir &d = tree.dir(std::int32_t(i));
            // A removed directory still has its number and is counted by dirCount(), so it has to
            // be skipped here or it would look like one that is no longer on disk.
            if (!d.removed)
                all[tree.hostPath(std::int32_t(i))] = {d.size, d.files, d.dirs, d.newestNs};
        }
        return all;
    };
    const auto have = collect(*shown);
    const auto want = collect(fresh);
    // Goes through what is on disk, in path order, and reports the first directory that is missing
    // from the window or has other totals.
    for (const auto &[path, totals] : want) {
        const auto found = have.find(path);
        if (found == have.end())
            return u"missing "_s + QString::fromUtf8(path);
        if (!(found->second == totals)) {
            return u"%1: size %2 (want %3), files %4 (%5), dirs %6 (%7), newest %8 (%9)"_s.arg(QString::fromUtf8(path))
                .arg(found->second.size)
                .arg(totals.size)
                .arg(found->second.files)
                .arg(totals.files)
                .arg(found->second.dirs)
                .arg(totals.dirs)
                .arg(found->second.newest)
                .arg(totals.newest);
        }
    }
    // Here each directory on disk has been found with equal totals, so a different count can only
    // mean extra ones in the window: with 3 on disk and 4 shown, one shown directory no longer
    // exists.
    if (have.size() != want.size())
        return u"%1 directories shown, %2 on disk"_s.arg(have.size()).arg(want.size());
    // An empty text means no difference, so callers compare with QString() and a failure prints
    // the first difference.
    return {};
}

// Both the name shown in the drive's row and the first step of the paths given to find().
const QString root = u"C:\\"_s;

} // namespace

// Each test makes its own fixture and then its own window, so none depends on the files or rows
// another one left.
class TestTreeWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this before each test function and each of its data rows. The active settings
    // are shared by the whole process, so they are set anew here and the expected number texts
    // don't depend on what ran before.
    void init() { zv::RegionalSettings::setActive(zv::RegionalSettings::missing()); }

    void scanShowsSubtreeTotals();
    void keysOpenAndCloseRows();
    void headerSortsEachColumn_data();
    void headerSortsEachColumn();
    void fileRowsUnderTheirDirectory();
    void copyGivesIndentedLines();
    void deletionKeepsTotalsExact_data();
    void deletionKeepsTotalsExact();
    void driveRowIsNeverDeleted();
    void contextMenuMovesToTrash();
    void listsStayAsTheyWere();
    void abortKeepsWhatWasRead();
    void treemapFollowsTheTree();
    void tileDeletesItsFile();
};

void TestTreeWindow::scanShowsSubtreeTotals()
{
    TreeFixture tree;
    QVERIFY(zv::test::makeSmallDisk(tree));
    Window w(tree);
    w.scan();
    QCOMPARE(w.form.view(), DirHogWindow::View::Tree);
    QCOMPARE(w.namesUnder({}), QStringList {root});
    QVERIFY(w.view->isExpanded(w.find({root})));
    // The biggest child first; the drive row counts every file.
    QCOMPARE(w.namesUnder(w.find({root})), (QStringList {u"WINDOWS"_s, u"DOS"_s, u"UTIL"_s}));
    // Sizes are cut to one decimal, not rounded: the 37000000 bytes of WINDOWS are 35.28 MB and
    // show as 35.2 below.
    QCOMPARE(w.field({root}, DirTreeModel::SizeColumn), u"37.9 MB"_s);
    QCOMPARE(w.field({root}, DirTreeModel::FilesColumn), u"405"_s);
    // WINDOWS, WINDOWS\SYSTEM, DOS and UTIL: the drive's root doesn't count itself.
    QCOMPARE(w.field({root}, DirTreeModel::DirsColumn), u"4"_s);
    QCOMPARE(w.field({root, u"WINDOWS"_s}, DirTreeModel::SizeColumn), u"35.2 MB"_s);
    QCOMPARE(w.field({root, u"WINDOWS"_s}, DirTreeModel::FilesColumn), u"320"_s);
    QCOMPARE(w.field({root, u"WINDOWS"_s}, DirTreeModel::DirsColumn), u"1"_s);
    // 12000000 of WINDOWS' 37000000 bytes; of the drive's 104857600.
    QCOMPARE(w.field({root, u"WINDOWS"_s, u"SYSTEM"_s}, DirTreeModel::ParentShareColumn), u"32.4"_s);
    // The integer division cuts the share to tenths of a percent before it becomes a double:
    // 12000000 * 1000 / 104857600 is 114, shown as 11.4.
    QCOMPARE(w.field({root, u"WINDOWS"_s, u"SYSTEM"_s}, DirTreeModel::DriveShareColumn),
        u"%1"_s.arg(double(std::int64_t(12000000) * 1000 / zv::diskSizeBytes(3, w.files)) / 10, 0, 'f', 1));
    const QModelIndex size = w.find({root, u"DOS"_s}).siblingAtColumn(DirTreeModel::SizeColumn);
    // The tooltip has the exact byte count, grouped by the default locale, so the expected text is
    // built with that locale too.
    QCOMPARE(size.data(Qt::ToolTipRole).toString(), QLocale().toString(2500000) + u" bytes"_s);
    QVERIFY(size.data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    QCOMPARE(w.status->text(), u"Directories : 4   Files : 405"_s);
    QVERIFY(w.deleteButton->isVisible());
    QCOMPARE(QApplication::focusWidget(), w.view);
    QVERIFY(w.messages.asked().empty());
}

void TestTreeWindow::keysOpenAndCloseRows()
{
    TreeFixture tree;
    QVERIFY(zv::test::makeSmallDisk(tree));
    // DEEP needs a child of its own: the asterisk key has to open a row two levels below the
    // current one, and a row without children has nothing to open.
    QVERIFY(tree.makeDir("WINDOWS/SYSTEM/DEEP/DEEPER"));
    Window w(tree);
    w.scan();
    QVERIFY(zv::test::activate(w.form));
    // The scan leaves the drive's row current and already open, so the first Down lands on its
    // first child.
    QCOMPARE(w.view->currentIndex(), w.find({root}));
    const auto press = [&](Qt::Key key) { QTest::keyClick(w.view, key); };
    press(Qt::Key_Down); // WINDOWS, the biggest
    QCOMPARE(w.view->currentIndex().data().toString(), u"WINDOWS"_s);
    press(Qt::Key_Right);
    QVERIFY(w.view->isExpanded(w.find({root, u"WINDOWS"_s})));
    // On a row that is already open, Right moves to the first child instead of opening.
    press(Qt::Key_Right); // into its first child
    QCOMPARE(w.view->currentIndex().data().toString(), u"SYSTEM"_s);
    press(Qt::Key_Asterisk); // everything below opens
    QVERIFY(w.view->isExpanded(w.find({root, u"WINDOWS"_s, u"SYSTEM"_s, u"DEEP"_s})));
    press(Qt::Key_Minus);
    QVERIFY(!w.view->isExpanded(w.find({root, u"WINDOWS"_s, u"SYSTEM"_s})));
    press(Qt::Key_Plus);
    QVERIFY(w.view->isExpanded(w.find({root, u"WINDOWS"_s, u"SYSTEM"_s})));
    // SYSTEM was opened again by Plus, so the first Left only closes it and the second one moves
    // to its parent. The next Left then closes WINDOWS, which is still open.
    press(Qt::Key_Left);
    press(Qt::Key_Left); // up to WINDOWS
    QCOMPARE(w.view->currentIndex().data().toString(), u"WINDOWS"_s);
    press(Qt::Key_Left);
    QVERIFY(!w.view->isExpanded(w.find({root, u"WINDOWS"_s})));
}

void TestTreeWindow::headerSortsEachColumn_data()
{
    QTest::addColumn<int>("column");
    // Clicks on one column go round: the first sorts by it, the second reverses that, and the
    // third returns to the biggest first.
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QStringList>("order");

    const QStringList bySize {u"WINDOWS"_s, u"DOS"_s, u"UTIL"_s};
    QTest::newRow("name A-Z") << int(DirTreeModel::NameColumn) << 1 << QStringList {u"DOS"_s, u"UTIL"_s, u"WINDOWS"_s};
    QTest::newRow("name Z-A") << int(DirTreeModel::NameColumn) << 2 << QStringList {u"WINDOWS"_s, u"UTIL"_s, u"DOS"_s};
    QTest::newRow("name, third click: size again") << int(DirTreeModel::NameColumn) << 3 << bySize;
    // The tree starts out sorted by size, yet the reverse still takes two clicks, as for the other
    // columns.
    QTest::newRow("size reversed") << int(DirTreeModel::SizeColumn) << 2
                                   << QStringList {u"UTIL"_s, u"DOS"_s, u"WINDOWS"_s};
    // WINDOWS has one sub-directory, DOS and UTIL have none. The tie goes to DOS with its 2500000
    // bytes, so the order is the same as by size.
    QTest::newRow("sub-dirs, ties by size") << int(DirTreeModel::DirsColumn) << 1 << bySize;
    // WINDOWS has 320 files and DOS at least 80 of the 405, which leaves UTIL the fewest.
    QTest::newRow("files reversed") << int(DirTreeModel::FilesColumn) << 2
                                    << QStringList {u"UTIL"_s, u"DOS"_s, u"WINDOWS"_s};
    QTest::newRow("newest first") << int(DirTreeModel::NewestColumn) << 1
                                  << QStringList {u"UTIL"_s, u"WINDOWS"_s, u"DOS"_s};
}

void TestTreeWindow::headerSortsEachColumn()
{
    QFETCH(int, column);
    QFETCH(int, clicks);
    QFETCH(QStringList, order);

    TreeFixture tree;
    QVERIFY(zv::test::makeSmallDisk(tree));
    // The newest change: UTIL's own stamp, then a file of WINDOWS, then DOS.
    QVERIFY(tree.setMtime("DOS", 1000000000));
    // The newest change covers the files in a directory as well as its own stamp, so the files of
    // DOS get the old time too. The stamps are set after the files are made, since making a file
    // changes its directory's time.
    for (int i = 0; i < 80; ++i)
        QVERIFY(tree.setMtime("DOS/F" + QByteArray::number(i) + ".DAT", 1000000000));
    QVERIFY(tree.setMtime("UTIL", 1900000000));
    Window w(tree);
    w.scan();
    // DOS is made current before the clicks so that there is a row to follow: it moves between
    // places as the order changes.
    w.select({root, u"DOS"_s});
    QHeaderView *header = w.view->header();
    for (int i = 0; i < clicks; ++i)
        zv::test::clickHeader(*header, column);
    // The drive's row is looked up again because sorting moves rows, and an index taken before the
    // clicks might not name the same one.
    QCOMPARE(w.namesUnder(w.find({root})), order);
    // The current row stays on its directory.
    QCOMPARE(w.view->currentIndex().data().toString(), u"DOS"_s);
}

void TestTreeWindow::fileRowsUnderTheirDirectory()
{
    TreeFixture tree;
    // The sizes put a directory between two files: BIG.ISO has 5000000 bytes, DIR 3000000 in its
    // two files, and SMALL.TXT 10. A sort that kept files and directories apart would give another
    // order.
    QVERIFY(tree.makeFile("BIG.ISO", 5000000));
    QVERIFY(tree.makeFile("SMALL.TXT", 10));
    QVERIFY(tree.makeFile("DIR/F0.DAT", 1000000));
    QVERIFY(tree.makeFile("DIR/F1.DAT", 2000000));
    Window w(tree);
    w.scan();
    QCOMPARE(w.namesUnder(w.find({root})), QStringList {u"DIR"_s});
    w.select({root, u"DIR"_s});
    w.showFiles->click();
    // Files and directories by size; the current row is kept.
    QCOMPARE(w.namesUnder(w.find({root})), (QStringList {u"BIG.ISO"_s, u"DIR"_s, u"SMALL.TXT"_s}));
    QCOMPARE(w.view->currentIndex().data().toString(), u"DIR"_s);
    QCOMPARE(w.field({root, u"BIG.ISO"_s}, DirTreeModel::SizeColumn), u"4.7 MB"_s);
    // A file has no file count. The size check above shows that the row exists, so the empty text
    // is really the field's.
    QCOMPARE(w.field({root, u"BIG.ISO"_s}, DirTreeModel::FilesColumn), QString());
    QCOMPARE(w.namesUnder(w.find({root, u"DIR"_s})), (QStringList {u"F1.DAT"_s, u"F0.DAT"_s}));
    w.showFiles->click();
    QCOMPARE(w.namesUnder(w.find({root})), QStringList {u"DIR"_s});
}

void TestTreeWindow::copyGivesIndentedLines()
{
    TreeFixture tree;
    QVERIFY(zv::test::makeSmallDisk(tree));
    Window w(tree);
    w.scan();
    // Only open rows are copied. With WINDOWS open these are the drive, WINDOWS, SYSTEM, DOS and
    // UTIL; otherwise SYSTEM would be left out.
    w.view->expand(w.find({root, u"WINDOWS"_s}));
    child<QPushButton>(w.form, "clipboardButton")->click();
    const QStringList lines = QGuiApplication::clipboard()->text().split(u"\r\n"_s);
    QCOMPARE(lines.size(), 6); // five rows, then the empty rest after the last CR LF
    // The two tabs enclose an empty field: the drive's row has no parent to take a share of.
    QVERIFY(lines[0].startsWith(u"37.9 MB\t\t"_s));
    // The fields are size, share of parent, share of drive, files, directories, newest change and
    // name. The newest change, field 5 from 0, depends on when the files were made, so it is taken
    // from the line itself; this checks its place and not its value.
    QVERIFY(lines[0].endsWith(u"\t405\t4\t"_s + lines[0].section(u'\t', 5, 5) + u"\tC:\\"_s));
    // Names are indented by two blanks a level, so WINDOWS has two and SYSTEM, one level deeper,
    // four.
    QVERIFY(lines[1].endsWith(u"\t  WINDOWS"_s));
    QVERIFY(lines[2].endsWith(u"\t    SYSTEM"_s));
    QVERIFY(lines[3].endsWith(u"\t  DOS"_s));
    QVERIFY(lines[4].startsWith(u"0.0 KB\t0.0\t"_s) && lines[4].endsWith(u"\t  UTIL"_s));
    QCOMPARE(lines[5], QString());

    // Print gives the same lines under the tree's title.
    child<QPushButton>(w.form, "printButton")->click();
    QCOMPARE(w.printed.jobs().size(), std::size_t(1));
    const QStringList job = w.printed.jobs().front();
    QCOMPARE(job[0], u"Directory tree sorted by size"_s);
    // The rows start at the fifth line of the job, after the title and three more lines. The empty
    // rest after the last CR LF isn't printed, so only the first five copied lines are compared.
    QCOMPARE(job.mid(4), lines.mid(0, 5));
}

void TestTreeWindow::deletionKeepsTotalsExact_data()
{
    QTest::addColumn<bool>("showFiles");
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<QList<MsgAnswer>>("answers");
    QTest::addColumn<QByteArrayList>("goneFromDisk");
    // Whether find() must fail for the row afterwards. A deletion that stops half way removes
    // files but keeps the row.
    QTest::addColumn<bool>("rowGone");

    // Deleting a directory asks twice, a file row once. Each list must have exactly the answers
    // its case uses up, because the test checks that none is left.
    const QList<MsgAnswer> both {MsgAnswer::Yes, MsgAnswer::Yes};
    QTest::newRow("a directory with its subtree")
        << false << QStringList {root, u"A"_s} << both << QByteArrayList {"A"} << true;
    // The 300000 bytes are counted once for the drive, under B. When B goes the data is still
    // there through Z, so Z must take over the count; just subtracting B's total would leave the
    // drive 300000 bytes short.
    QTest::newRow("the counted name goes: the other name counts")
        << false << QStringList {root, u"B"_s} << both << QByteArrayList {"B"} << true;
    // While the read-only file's question is open another program deletes a file: what
    // is left is read again, whatever the deletion took before it stopped.
    QTest::newRow("stopped at a read-only file: what is left is read again")
        << false << QStringList {root, u"C"_s} << QList<MsgAnswer> {MsgAnswer::Yes, MsgAnswer::Yes, MsgAnswer::No}
        << QByteArrayList {"C/OTHER/GONE.DAT"} << false;
    QTest::newRow("declined: nothing changes")
        << false << QStringList {root, u"A"_s} << QList<MsgAnswer> {MsgAnswer::No} << QByteArrayList {} << false;
    // The row exists only while file rows are shown, hence true in the first column.
    QTest::newRow("a file row") << true << QStringList {root, u"A"_s, u"DEEP"_s, u"BIG.DAT"_s}
                                << QList<MsgAnswer> {MsgAnswer::Yes} << QByteArrayList {"A/DEEP/BIG.DAT"} << true;
    QTest::newRow("a file row whose other name then counts")
        << true << QStringList {root, u"B"_s, u"LINK.DAT"_s} << QList<MsgAnswer> {MsgAnswer::Yes}
        << QByteArrayList {"B/LINK.DAT"} << true;
}

void TestTreeWindow::deletionKeepsTotalsExact()
{
    QFETCH(bool, showFiles);
    QFETCH(QStringList, row);
    QFETCH(QList<MsgAnswer>, answers);
    QFETCH(QByteArrayList, goneFromDisk);
    QFETCH(bool, rowGone);

    TreeFixture tree;
    QVERIFY(tree.makeFile("A/DEEP/BIG.DAT", 400000, 1000000000));
    QVERIFY(tree.makeFile("A/SMALL.DAT", 1000, 1000000000));
    // One file of two names: B's is met first (its listing comes first), Z's second.
    QVERIFY(tree.makeFile("B/LINK.DAT", 300000, 1000000000));
    QVERIFY(tree.makeHardLink("Z/LINK.DAT", "B/LINK.DAT"));
    QVERIFY(tree.makeFile("C/SUB/ONE.DAT", 1000, 1000000000));
    QVERIFY(tree.makeFile("C/SUB/TWO.DAT", 2000, 1000000000));
    // Without write permission, this is the one file that brings up the read-only question, where
    // the third answer of the C case, No, stops the deletion.
    QVERIFY(tree.makeFile("C/THREE.DAT", 5000, 1000000000, 0444));
    QVERIFY(tree.makeFile("C/OTHER/GONE.DAT", 7000, 1000000000));
    Window w(tree);
    // Set before the scan because differenceFromFreshScan() copies this setting: if it changed
    // afterwards, the two trees would count by different rules.
    w.settings.includeHidden = true;
    w.scan();
    // The totals must be right before the deletion, so that a difference found at the end comes
    // from the deletion alone.
    QCOMPARE(differenceFromFreshScan(w), QString());
    if (showFiles)
        w.showFiles->click();
    // Open branches make the deletion work on rows that are on view. The file rows are switched on
    // first, so that they are there when the row is selected.
    w.view->expand(w.find({root, u"A"_s}));
    w.view->expand(w.find({root, u"A"_s, u"DEEP"_s}));
    w.view->expand(w.find({root, u"B"_s}));
    w.select(row);
    w.messages.clear();
    for (MsgAnswer answer : answers)
        w.messages.queue(answer);
    // Runs while a question is open. Matching the text limits the removal to the read-only
    // question, so the other cases lose no file here. The disk then differs from anything the
    // deletion itself did, and only reading C again gives the right totals.
    w.messages.setWhileAsked([&](const zv::Message &m) {
        if (m.text.contains(u" is read-only, "_s))
            QFile::remove(QFile::decodeName(tree.path("C/OTHER/GONE.DAT")));
    });
    w.deleteButton->click();
    // The hook refers to the local fixture, so it is taken off as soon as the deletion is over.
    w.messages.setWhileAsked({});
    // An answer left over would mean that fewer questions were asked than the case expects.
    QCOMPARE(w.messages.pendingAnswers(), std::size_t(0));
    for (const QByteArray &path : goneFromDisk)
        QVERIFY2(!tree.exists(path), path.constData());
    QCOMPARE(!w.find(row).isValid(), rowGone);
    // Compared with the disk and not with fixed numbers: how much of C goes before the stop
    // depends on the order in which its files are met.
    QCOMPARE(differenceFromFreshScan(w), QString());
    // The rows show the new totals, in the new order.
    const QModelIndex drive = w.find({root});
    // Holds the size of the row above, so that each row can be checked to be no bigger than the
    // one before it. The first row has nothing above it and is skipped.
    std::int64_t sum = 0;
    for (int r = 0; r < w.model().rowCount(drive); ++r) {
        const QModelIndex i = w.model().index(r, 0, drive);
        const zv::DirTreeRow node = w.model().rowOf(i);
        // The index of a node counts in the file list or in the directory list, depending on
        // isFile, so the flag has to be read first.
        const std::int64_t size = node.node.isFile ? w.model().tree(0)->files()[node.node.index].size
                                                   : w.model().tree(0)->dir(std::int32_t(node.node.index)).size;
        if (r > 0)
            QVERIFY(size <= sum);
        sum = size;
    }
    // Directory 0 is the drive's root, whose totals cover the whole tree; the status line must
    // follow them after a deletion.
    QCOMPARE(w.status->text(),
        u"Directories : %1   Files : %2"_s.arg(w.model().tree(0)->dir(0).dirs).arg(w.model().tree(0)->dir(0).files));
}

void TestTreeWindow::driveRowIsNeverDeleted()
{
    TreeFixture tree;
    QVERIFY(tree.makeFile("A/F.DAT", 1000));
    Window w(tree);
    w.scan();
    w.select({root});
    w.messages.clear();
    w.deleteButton->click();
    // The refusal is the only message: no question comes before it, so no answer is queued.
    QCOMPARE(w.messages.texts(), QStringList {u"A drive's root directory cannot be deleted."_s});
    QVERIFY(tree.exists("A/F.DAT"));
    QVERIFY(w.find({root}).isValid());
}

void TestTreeWindow::contextMenuMovesToTrash()
{
    // Declared first so that it outlives the window and the fixture, which are destroyed before
    // it.
    zv::test::TrashHome trash;
    TreeFixture tree;
    QVERIFY(zv::test::makeFiles(tree, "OLD", 2, 2048));
    QVERIFY(zv::test::makeFiles(tree, "KEEP", 1, 1000));
    Window w(tree);
    w.scan();
    w.select({root, u"OLD"_s});
    w.view->setFocus();
    auto *menu = child<QMenu>(w.form, "dirTreeViewMenu");
    // Shift+F10 goes to the tree as a key, so this opens the menu by the keyboard way and for the
    // current row.
    QTest::keyClick(w.view, Qt::Key_F10, Qt::ShiftModifier);
    QVERIFY(menu->isVisible());
    auto *moveToTrash = child<QAction>(*menu, "moveToTrashAction");
    QVERIFY(moveToTrash->isEnabled());
    w.messages.clear();
    w.messages.queue(MsgAnswer::Yes);
    moveToTrash->trigger();
    // Triggering the action from code doesn't close the menu, as choosing it with the mouse would.
    menu->close();
    // Two messages but one queued answer: the Yes goes to the first, which is the question checked
    // below.
    QCOMPARE(w.messages.asked().size(), std::size_t(2));
    QVERIFY(w.messages.texts().front().endsWith(u"Really move the directory c:\\old to the trash ?"_s));
    QCOMPARE(trash.trashed(), QByteArrayList {"OLD"});
    QVERIFY(!w.find({root, u"OLD"_s}).isValid());
    // KEEP's 1000 bytes are what is left: 0.97 KB, cut to 0.9.
    QCOMPARE(w.field({root}, DirTreeModel::SizeColumn), u"0.9 KB"_s);
    QCOMPARE(differenceFromFreshScan(w), QString());
}

void TestTreeWindow::listsStayAsTheyWere()
{
    // After the tree, the list buttons show their lists again.
    TreeFixture tree;
    QVERIFY(zv::test::makeSmallDisk(tree));
    Window w(tree);
    w.scan();
    child<QPushButton>(w.form, "mainDirsButton")->click();
    QCOMPARE(w.form.view(), DirHogWindow::View::MainDirectories);
    auto *list = child<QWidget>(w.form, "resultList");
    QVERIFY(list->isVisible());
    QVERIFY(!w.view->isVisible());
    // The status line now belongs to the list. The tree's scan of the same disk reported 4
    // directories and a file count.
    QCOMPARE(w.status->text(), u"Directories : 2"_s);
}

// Abort during the tree's scan: the abort row stands on top, the drive's row below it
// with the totals read so far, and the list commands act on them.
void TestTreeWindow::abortKeepsWhatWasRead()
{
    TreeFixture tree;
    QVERIFY(zv::test::makeFiles(tree, "", 10, 10000));
    QVERIFY(zv::test::makeFiles(tree, "A", 10, 10000));
    Window w(tree);
    // Posted before the scan because scan() returns only when the scan is over. The queued click
    // waits in the event queue and is delivered when the scan lets events through.
    QMetaObject::invokeMethod(child<QPushButton>(w.form, "abortButton"), &QPushButton::click, Qt::QueuedConnection);
    w.scan();
    QCOMPARE(w.namesUnder({}), (QStringList {u"LIST INCOMPLETE ... ABORTED BY USER"_s, root}));
    QVERIFY(w.model().tree(0)->aborted());
    // The disk has 20 files, 10 in the root and 10 in A. How many were read before the abort isn't
    // fixed, only that some are missing.
    QVERIFY(w.model().tree(0)->dir(0).files < 20);
    QVERIFY(w.deleteButton->isVisible());
    QVERIFY(child<QPushButton>(w.form, "treeButton")->isEnabled());
    child<QPushButton>(w.form, "clipboardButton")->click();
    QVERIFY(QGuiApplication::clipboard()->text().startsWith(u" LIST INCOMPLETE ... ABORTED BY USER\r\n"_s));
    // The abort row stands for nothing: Delete on it asks nothing.
    w.view->setCurrentIndex(w.model().index(0, 0));
    w.messages.clear();
    w.deleteButton->click();
    QVERIFY(w.messages.asked().empty());
}

// The treemap shows the current row's subtree with the row's tile highlighted; a click on
// a tile makes its row current; Enter on a row zooms the map into it.
void TestTreeWindow::treemapFollowsTheTree()
{
    TreeFixture tree;
    QVERIFY(zv::test::makeSmallDisk(tree));
    Window w(tree);
    w.scan();
    auto *map = child<zv::TreemapView>(w.form, "treemap");
    QVERIFY(map->isVisible());
    QCOMPARE(map->root(), 0);
    // The drive's row is current after a scan, and its node is directory 0, which is also the
    // map's root.
    QCOMPARE(map->selected(), zv::DirTreeNode::dir(0));

    const auto nodeOf = [&](const QStringList &names) { return w.model().rowOf(w.find(names)).node; };
    w.select({root, u"WINDOWS"_s});
    QCOMPARE(map->selected(), nodeOf({root, u"WINDOWS"_s}));

    // A click on DOS's own tile (its frame or header, not one of its files' tiles).
    const zv::DirTreeNode dos = nodeOf({root, u"DOS"_s});
    // Selecting from code is used only to learn where the tile of DOS lies. It emits no click, so
    // the tree's current row stays on WINDOWS.
    map->setSelected(dos);
    const QRect dosTile = map->selectedTileRect().toRect();
    QPoint middle;
    // Looks for the first point, row by row, that belongs to DOS itself, because its files' tiles
    // cover much of the area. A null point stands for nothing found yet and ends both loops once
    // it is replaced.
    for (int y = dosTile.top(); y <= dosTile.bottom() && middle.isNull(); ++y) {
        for (int x = dosTile.left(); x <= dosTile.right() && middle.isNull(); ++x) {
            if (map->nodeAt(QPoint(x, y)) == dos)
                middle = QPoint(x, y);
        }
    }
    QVERIFY(!middle.isNull());
    // Put back to WINDOWS so that the click below has a selection to change.
    map->setSelected(nodeOf({root, u"WINDOWS"_s}));
    QTest::mouseClick(map, Qt::LeftButton, Qt::NoModifier, middle);
    QCOMPARE(w.view->currentIndex(), w.find({root, u"DOS"_s}));
    QCOMPARE(map->selected(), dos);

    // Enter on a row shows its subtree alone.
    w.select({root, u"WINDOWS"_s});
    QTest::keyClick(w.view, Qt::Key_Return);
    QCOMPARE(map->root(), std::int32_t(nodeOf({root, u"WINDOWS"_s}).index));
    // A row outside the map's subtree takes the map to its own directory.
    w.select({root, u"DOS"_s});
    // DOS lies outside the subtree of WINDOWS that the map was showing, so the map's root moves to
    // DOS itself.
    QCOMPARE(map->root(), std::int32_t(dos.index));
    QCOMPARE(map->accessibleName(), u"Treemap"_s);
}

// A file's tile, clicked while file rows are hidden, shows them and makes its row
// current; Delete on the map then deletes that file after its question.
void TestTreeWindow::tileDeletesItsFile()
{
    TreeFixture tree;
    QVERIFY(tree.makeFile("BIG.DAT", 5000000));
    QVERIFY(tree.makeFile("DIR/SMALL.DAT", 1000000));
    Window w(tree);
    w.scan();
    auto *map = child<zv::TreemapView>(w.form, "treemap");
    QVERIFY(!w.showFiles->isChecked());
    const zv::DirTree *scanned = w.model().tree(0);
    std::uint32_t big = 0;
    // Ends at the size of the list when no file has the name, which the check after the loop
    // catches before the number is used.
    while (big < scanned->files().size() && scanned->name(scanned->files()[big]) != "BIG.DAT")
        ++big;
    QVERIFY(big < scanned->files().size());
    // Selected only to get the middle of its tile, then the selection goes back to the root, so
    // that what follows is the work of the click. With 5000000 of the 6000000 bytes the file is
    // sure of a big tile.
    map->setSelected(zv::DirTreeNode::file(big));
    const QPoint middle = map->selectedTileRect().center().toPoint();
    map->setSelected(zv::DirTreeNode::dir(0));
    QTest::mouseClick(map, Qt::LeftButton, Qt::NoModifier, middle);
    QVERIFY(w.showFiles->isChecked());
    QCOMPARE(w.view->currentIndex(), w.find({root, u"BIG.DAT"_s}));

    w.messages.clear();
    w.messages.queue(MsgAnswer::Yes);
    map->setFocus();
    QTest::keyClick(map, Qt::Key_Delete);
    QCOMPARE(w.messages.asked().size(), std::size_t(1));
    QVERIFY(w.messages.texts().front().endsWith(u"Really delete 1 files?"_s));
    QVERIFY(!tree.exists("BIG.DAT"));
    QVERIFY(!w.find({root, u"BIG.DAT"_s}).isValid());
    // The number of the deleted file must not stay selected, but a directory may have the same
    // number, so the kind is compared first.
    QVERIFY(!map->selected().isFile || map->selected().index != big);
    QCOMPARE(differenceFromFreshScan(w), QString());
}

// Makes the QApplication the widgets need and runs the slots. The moc file is included below
// because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(TestTreeWindow)
#include "test_treewindow.moc"
