/*
 * Walks temporary directory trees with FinderWalk and checks the lines it collects: their layout,
 * which files qualify, and how a walk ends early. The helper Walk mounts a tree as drives, wires
 * the services, the list and the abort flag together, and its run method changes to C:\, walks
 * from there and returns the sorted lines. Tests that need other settings must hand them over
 * between building Walk and calling run. The onShow hook runs in the middle of a walk, which lets
 * a test raise the abort flag as a button press would.
 */
#include "finder/finderwalk.h"

#include "common/searchpath.h"
#include "finder/tests/finderfixture.h"
#include "platform/eventpump.h"
#include "platform/messageservice.h"

#include <QTest>

using namespace Qt::StringLiterals;
using finder_test::stampText;
using finder_test::texts;
using finder_test::Tree;
using zv::LineLayout;

// These let the two types be columns of test data. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(zv::LineLayout)
Q_DECLARE_METATYPE(zv::RegionalSettings)

namespace
{

// One walk from the root of drive C: of a tree, as the window runs it.
struct Walk {
    // The capacity of 1000 lines is well above what the trees here hold, so only a test that
    // passes a smaller one meets the limit.
    explicit Walk(const Tree &tree, LineLayout layout, QStringList searchPath = {}, std::size_t capacity = 1000)
        : files(tree.drives())
        , path(std::move(searchPath))
        , walk(files, messages, pump, path, lbList, abortScan)
    {
        settings.layout = layout;
        // Stamps are written by the rules for missing regional settings, so the expected lines do
        // not depend on the machine the test runs on.
        settings.regional = zv::RegionalSettings::missing();
        walk.setSettings(settings);
        lbList.setCapacity(capacity);
        // The first callback records each directory text the walk shows and then calls onShow, if
        // a test has set it. The second counts how often the scan panel is emptied.
        walk.setProgress({[this](const QString &dir) {
                              shown << dir;
                              if (onShow)
                                  onShow();
                          },
            [this] { ++scanPanelCleared; }});
    }

    QStringList run(qint64 threshold)
    {
        if (!files.changeDir(u"C:\\"_s))
            return {u"cannot open C:"_s};
        walk.walk(threshold);
        lbList.sort(); // as the window sorts the collection
        return texts(lbList);
    }

    // Kept so that a test can change one field and pass the whole set to setSettings again;
    // changing it here is not followed by such a call.
    zv::WalkSettings settings;
    zv::FileServices files;
    zv::ScriptedMessageService messages;
    zv::EventPump pump;
    zv::SearchPathList path;
    zv::LineList lbList {zv::LineList::Order::Sorted};
    bool abortScan = false;
    // The walk is given the services, the list and the flag declared above, so it must come after
    // them: members are built in the order of declaration and destroyed in reverse.
    zv::FinderWalk walk;
    QStringList shown;
    std::function<void()> onShow;
    int scanPanelCleared = 0;
};

// The stamp expected in the lines of files that a test creates without giving a time.
const QString reportStamp = stampText(Tree::defaultStamp());

} // namespace

// Each test that walks builds a Tree and a Walk of its own, so no files, lines or flags carry over
// from one row to the next.
class TestFinderWalk : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void kbTextAlignsToFive_data();
    void kbTextAlignsToFive();
    void lineLayouts_data();
    void lineLayouts();
    void stampFieldsFollowTheSettings_data();
    void stampFieldsFollowTheSettings();
    void thresholdIsStrict_data();
    void thresholdIsStrict();
    void hiddenAndReadOnlyEntries_data();
    void hiddenAndReadOnlyEntries();
    void sizeOrDiskUsage_data();
    void sizeOrDiskUsage();
    void markerOnlyForSearchPathDirectory();
    void capacityStopsTheWalk();
    void abortWhileReadingFilesKeepsLinesSoFar();
    void abortedWalkLeavesEveryDirectory();
    void linesKeepTheRealEntry();
};

void TestFinderWalk::kbTextAlignsToFive_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("one digit gets four blanks") << qint64(7) << u"    7"_s;
    QTest::newRow("zero") << qint64(0) << u"    0"_s;
    QTest::newRow("three digits") << qint64(302) << u"  302"_s;
    QTest::newRow("five digits stand") << qint64(12345) << u"12345"_s;
    // Five is a least width, not a limit: longer numbers are neither cut nor padded.
    QTest::newRow("six digits stand unpadded") << qint64(150000) << u"150000"_s;
    // The sign takes one of the five places, which leaves three blanks before "-5".
    QTest::newRow("minus sign counts") << qint64(-5) << u"   -5"_s;
    // The value is already in kilobytes: 3 * 1024 * 1024 = 3145728. It is computed as qint64 from
    // the first factor on.
    QTest::newRow("3 GiB in kilobytes") << qint64(3) * 1024 * 1024 << u"3145728"_s;
}

void TestFinderWalk::kbTextAlignsToFive()
{
    QFETCH(qint64, value);
    QFETCH(QString, text);
    QCOMPARE(zv::kbText(value), text);
}

void TestFinderWalk::lineLayouts_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<LineLayout>("layout");
    QTest::addColumn<QString>("line");

    // 309760 bytes are 302.5 KB and are shown as 302, rounded down. The name is lowered and filled
    // to 14 characters, and the marker follows the directory.
    QTest::newRow("duplicates, directory on the search path")
        << "WORK/REPORT.DOC"_ba << qint64(309760) << LineLayout::Duplicates
        << u"report.doc    \t  302 K\t"_s + reportStamp + u"\tc:\\work\\*(SEARCHPATH)*"_s;
    // The directory is called Work and the search path says WORK, so the marker also shows that
    // the two are matched without regard to case. In this layout it follows the file name.
    QTest::newRow("hogs") << "Work/Report.Doc"_ba << qint64(309760) << LineLayout::Hogs
                          << u"  302 K\t"_s + reportStamp + u"\tc:\\work\\report.doc*(SEARCHPATH)*"_s;
    // The key in front is year, month, day, hour and minute with leading zeros, so that comparing
    // the text compares the time.
    QTest::newRow("hogs by age") << "Work/Report.Doc"_ba << qint64(309760) << LineLayout::HogsByAge
                                 << u"199603151042\t  302 K\t"_s + reportStamp
            + u"\tc:\\work\\report.doc*(SEARCHPATH)*"_s;
    // 100 bytes are shown as 0 K, yet the file passes a threshold of 0: the shown size is rounded,
    // the test against the threshold is not.
    QTest::newRow("duplicates, file in the root") << "A.TXT"_ba << qint64(100) << LineLayout::Duplicates
                                                  << u"a.txt         \t    0 K\t"_s + reportStamp + u"\tc:\\"_s;
    QTest::newRow("hogs, file in the root")
        << "A.TXT"_ba << qint64(100) << LineLayout::Hogs << u"    0 K\t"_s + reportStamp + u"\tc:\\a.txt"_s;
    QTest::newRow("long name stands whole")
        << "d/A-Name-Longer-Than-14.txt"_ba << qint64(2048) << LineLayout::Duplicates
        << u"a-name-longer-than-14.txt\t    2 K\t"_s + reportStamp + u"\tc:\\d\\"_s;
    // The seven characters get seven blanks. Counting UTF-8 bytes would give only five, since each
    // É takes two.
    QTest::newRow("only A to Z are lowered, filled by characters")
        << "d/ÉTÉ.TXT"_ba << qint64(2048) << LineLayout::Duplicates
        << u"ÉtÉ.txt       \t    2 K\t"_s + reportStamp + u"\tc:\\d\\"_s;
    // The one invalid byte becomes one replacement character, which counts as one when the name is
    // filled up to 14.
    QTest::newRow("invalid UTF-8 shown replaced") << "d/bad\xff.txt"_ba << qint64(2048) << LineLayout::Duplicates
                                                  << u"bad\uFFFD.txt      \t    2 K\t"_s + reportStamp + u"\tc:\\d\\"_s;
    // Tabs separate the fields, so a real one in the name would add a field. The visible symbol
    // for a tab takes its place in the text.
    QTest::newRow("a tab in a name keeps the fields") << "d/a\tb.txt"_ba << qint64(2048) << LineLayout::Hogs
                                                      << u"    2 K\t"_s + reportStamp + u"\tc:\\d\\a\u2409b.txt"_s;
    QTest::newRow("six-digit size unpadded") << "d/big.iso"_ba << qint64(150000) * 1024 << LineLayout::Hogs
                                             << u"150000 K\t"_s + reportStamp + u"\tc:\\d\\big.iso"_s;
    // The size does not fit in 32 bits signed, so the shift is done on a qint64.
    QTest::newRow("3 GiB is 3 GiB") << "d/huge.img"_ba << (qint64(3) << 30) << LineLayout::Hogs
                                    << u"3145728 K\t"_s + reportStamp + u"\tc:\\d\\huge.img"_s;
    // Far below the root, the line still names the whole way down.
    const QByteArray deep = QByteArray("Dir/").repeated(500) + "Deep.TXT";
    // Each level adds four characters, so the directory text is 3 + 500 * 4 = 2003 characters
    // long, far more than a classic Windows path may have.
    const QString deepDir = u"c:\\"_s + QString(u"dir\\"_s).repeated(500);
    QTest::newRow("hogs, 500 levels deep")
        << deep << qint64(2048) << LineLayout::Hogs << u"    2 K\t"_s + reportStamp + u'\t' + deepDir + u"deep.txt"_s;
    QTest::newRow("duplicates, 500 levels deep") << deep << qint64(2048) << LineLayout::Duplicates
                                                 << u"deep.txt      \t    2 K\t"_s + reportStamp + u'\t' + deepDir;
}

void TestFinderWalk::lineLayouts()
{
    QFETCH(QByteArray, file);
    QFETCH(qint64, size);
    QFETCH(LineLayout, layout);
    QFETCH(QString, line);
    Tree tree;
    tree.file(file, size);
    // Every row gets the same search path. It matters only to the rows whose file lies in a
    // directory called work.
    Walk walk(tree, layout, {u"C:\\WORK"_s});
    QCOMPARE(walk.run(0), QStringList {line});
    QCOMPARE(walk.files.currentDir(), u"C:\\"_s); // back where it started
}

void TestFinderWalk::stampFieldsFollowTheSettings_data()
{
    QTest::addColumn<zv::RegionalSettings>("settings");
    // Each of the other sets starts as a copy of this one, so a row differs only in the fields set
    // for it.
    zv::RegionalSettings missing = zv::RegionalSettings::missing();
    zv::RegionalSettings european = missing;
    european.shortDatePattern = u"dd/mm/yyyy"_s;
    european.dateSeparator = u'.';
    european.clock24 = true;
    european.hourLeadingZero = true;
    zv::RegionalSettings marked = missing;
    marked.timeSeparator = u'.';
    marked.hourLeadingZero = true;
    marked.amText = u"vorm."_s;
    marked.pmText = u"nachm."_s;
    zv::RegionalSettings yearFirst = missing;
    yearFirst.shortDatePattern = u"yyyy-m-d"_s;
    QTest::newRow("settings missing") << missing;
    QTest::newRow("year first, a character of its own") << yearFirst;
    QTest::newRow("24-hour clock, day first") << european;
    QTest::newRow("own separator and am/pm texts") << marked;
}

void TestFinderWalk::stampFieldsFollowTheSettings()
{
    QFETCH(zv::RegionalSettings, settings);
    // Both ends of the day and of the clock's halves, and a file the stamp cannot hold.
    const QList<QDateTime> stamps {QDateTime(QDate(1980, 1, 1), QTime(0, 0, 0)),
        QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58)), QDateTime(QDate(2001, 7, 4), QTime(12, 0, 2)),
        QDateTime(QDate(2024, 2, 29), QTime(9, 5, 0)), QDateTime(QDate(1975, 6, 1), QTime(8, 0, 0))};
    Tree tree;
    // The files are called f0 to f4. All have the same size, so in each line only the
    // time-dependent fields are of interest.
    for (int i = 0; i < stamps.size(); ++i)
        tree.file("f" + QByteArray::number(i), 10, stamps[i]);
    for (const LineLayout layout : {LineLayout::Duplicates, LineLayout::HogsByAge}) {
        Walk walk(tree, layout);
        // The Walk helper has set the regional settings to missing, so the row's own must replace
        // them before run.
        zv::WalkSettings ws;
        ws.layout = layout;
        ws.regional = settings;
        walk.walk.setSettings(ws);
        walk.run(0);
        QCOMPARE(walk.lbList.count(), std::size_t(stamps.size()));
        for (std::size_t i = 0; i < walk.lbList.count(); ++i) {
            const QStringList fields = walk.lbList.text(i).split(u'\t');
            zv::DirEntry e;
            // Taking off the root and the slash after it leaves a name such as "f0", which is
            // looked up in C:\, where the walk ended.
            QVERIFY(walk.files.findFirst(walk.lbList.hostPath(i).mid(tree.root().size() + 1), zv::maskAnyEntry, e));
            // The expected text is made from the packed stamp of the entry itself and not from the
            // time given to the file. The check therefore also holds for the year 1975, whatever
            // stamp that file gets.
            const std::uint32_t packed = e.time();
            const QString stamp = zv::fileDateText(packed, settings) + u' ' + zv::fileTimeText(packed, settings);
            // The printed stamp is the third field in both layouts: after name and size here,
            // after key and size when sorted by age.
            if (layout == LineLayout::Duplicates) {
                QCOMPARE(fields.at(2), stamp);
            } else {
                // The key functions take no regional settings: the sort order must stay the same
                // however dates are displayed.
                QCOMPARE(fields.at(0), zv::fileDateYYYYMMDD(packed) + zv::fileTimeHHMM(packed));
                QCOMPARE(fields.at(2), stamp);
            }
        }
    }
}

void TestFinderWalk::thresholdIsStrict_data()
{
    QTest::addColumn<qint64>("threshold");
    QTest::addColumn<QStringList>("names");
    // Files of 0, 1, 1024, 1025 and 2049 bytes.
    QTest::newRow("0 takes one byte, not an empty file")
        << qint64(0) << QStringList {u"b1"_s, u"c1024"_s, u"d1025"_s, u"e2049"_s};
    // c1024 is exactly 1 KB and drops out, while one byte more is enough for d1025.
    QTest::newRow("1 KB is not more than 1 KB") << qint64(1) << QStringList {u"d1025"_s, u"e2049"_s};
    QTest::newRow("2 KB") << qint64(2) << QStringList {u"e2049"_s};
    QTest::newRow("nothing above") << qint64(3) << QStringList {};
}

void TestFinderWalk::thresholdIsStrict()
{
    QFETCH(qint64, threshold);
    QFETCH(QStringList, names);
    Tree tree;
    tree.file("a0", 0);
    tree.file("b1", 1);
    tree.file("c1024", 1024);
    tree.file("d1025", 1025);
    tree.file("e2049", 2049);
    // In this layout the name leads the line, so the sorted list gives the files in the order of
    // their names.
    Walk walk(tree, LineLayout::Duplicates);
    QStringList found;
    // The name field is filled with blanks, which must be trimmed before the comparison.
    for (const QString &line : walk.run(threshold))
        found << line.section(u'\t', 0, 0).trimmed();
    QCOMPARE(found, names);
}

void TestFinderWalk::hiddenAndReadOnlyEntries_data()
{
    QTest::addColumn<bool>("includeHidden");
    QTest::addColumn<QStringList>("found");

    // Hidden files such as .profile are listed in both rows, and so is the read-only file. The
    // setting decides only whether the walk enters a hidden directory such as .cache.
    QTest::newRow("hidden directories left out")
        << false << QStringList {u"c:\\.profile"_s, u"c:\\locked.txt"_s, u"c:\\sub\\.hidden"_s};
    QTest::newRow("hidden directories included")
        << true
        << QStringList {u"c:\\.cache\\inside.txt"_s, u"c:\\.profile"_s, u"c:\\locked.txt"_s, u"c:\\sub\\.hidden"_s};
}

void TestFinderWalk::hiddenAndReadOnlyEntries()
{
    QFETCH(bool, includeHidden);
    QFETCH(QStringList, found);
    Tree tree;
    tree.file(".profile", 10);
    tree.file("locked.txt", 10);
    tree.readOnly("locked.txt");
    tree.file(".cache/inside.txt", 10); // below a hidden directory: entered only when included
    tree.file("sub/.hidden", 10);
    tree.fifo("pipe"); // a system entry; it has no size, so it never qualifies
    Walk walk(tree, LineLayout::Hogs);
    // The changed setting has to be handed to the walk again before run, as the helper has already
    // passed on the set without it.
    walk.settings.includeHidden = includeHidden;
    walk.walk.setSettings(walk.settings);
    QStringList names;
    for (const QString &line : walk.run(0))
        names << line.section(u'\t', 2);
    // Lines in this layout sort by size first, so the names are put in order again for the
    // comparison.
    names.sort();
    QCOMPARE(names, found);
}

void TestFinderWalk::sizeOrDiskUsage_data()
{
    QTest::addColumn<bool>("diskUsage");
    QTest::addColumn<qint64>("threshold");
    QTest::addColumn<QStringList>("found");

    // By size, both the file without data and the one with 64 KB of data at 3 GiB length count as
    // 3145728 K.
    QTest::newRow("sizes") << false << qint64(0)
                           << QStringList {u"   64 K c:\\data"_s, u"3145728 K c:\\hole"_s, u"3145728 K c:\\sparse"_s};
    // hole has no blocks, so its usage of 0 is not above the threshold of 0. sparse counts with
    // the 65536 bytes that are allocated, which are shown as 64 K.
    QTest::newRow("disk usage: a hole takes nothing")
        << true << qint64(0) << QStringList {u"   64 K c:\\data"_s, u"   64 K c:\\sparse"_s};
    // Both files use exactly 64 KB, and the threshold must be exceeded, so nothing is left.
    QTest::newRow("disk usage against the threshold") << true << qint64(64) << QStringList {};
    QTest::newRow("size against the threshold")
        << false << qint64(64) << QStringList {u"3145728 K c:\\hole"_s, u"3145728 K c:\\sparse"_s};
}

void TestFinderWalk::sizeOrDiskUsage()
{
    QFETCH(bool, diskUsage);
    QFETCH(qint64, threshold);
    QFETCH(QStringList, found);
    Tree tree;
    constexpr qint64 threeGiB = qint64(3) << 30;
    tree.file("hole", threeGiB); // no data: no blocks
    QVERIFY(tree.makeDataFile("sparse", 65536, threeGiB));
    QVERIFY(tree.makeDataFile("data", 65536));
    // The expected lines hold only where the file system stores 65536 bytes of data in just as
    // many bytes and a hole in none. Elsewhere the row is skipped instead of failing.
    if (tree.allocated("hole") != 0 || tree.allocated("sparse") != 65536 || tree.allocated("data") != 65536)
        QSKIP("this file system allocates other than one block per written block");
    Walk walk(tree, LineLayout::Hogs);
    walk.settings.diskUsage = diskUsage;
    walk.walk.setSettings(walk.settings);
    QStringList lines;
    // Size and path are joined and the stamp between them is left out of the comparison.
    for (const QString &line : walk.run(threshold))
        lines << line.section(u'\t', 0, 0) + u' ' + line.section(u'\t', 2);
    lines.sort();
    QCOMPARE(lines, found);
}

void TestFinderWalk::markerOnlyForSearchPathDirectory()
{
    Tree tree;
    tree.file("Bin/tool", 10);
    tree.file("Bin/sub/other", 10);
    tree.file("Bin/sub/also/third", 10);
    // BIN and BIN\SUB\ALSO are on the path, but BIN\SUB between them is not. The file in it must
    // stay unmarked, so a marker is neither passed down from a parent directory nor taken from one
    // below.
    Walk walk(tree, LineLayout::Hogs, {u"C:\\BIN"_s, u"C:\\BIN\\SUB\\ALSO"_s});
    QStringList found;
    for (const QString &line : walk.run(0))
        found << line.section(u'\t', 2);
    found.sort();
    QCOMPARE(found,
        (QStringList {
            u"c:\\bin\\sub\\also\\third*(SEARCHPATH)*"_s, u"c:\\bin\\sub\\other"_s, u"c:\\bin\\tool*(SEARCHPATH)*"_s}));
}

void TestFinderWalk::capacityStopsTheWalk()
{
    Tree tree;
    for (int i = 0; i < 5; ++i)
        tree.file("d" + QByteArray::number(i) + "/f", 10);
    tree.file("g", 10);
    // There are six files for a capacity of two, most of them in sub-directories, so the walk has
    // to stop across directory levels.
    Walk walk(tree, LineLayout::Duplicates, {}, 2);
    QCOMPARE(walk.run(0).size(), 2);
    // Nothing in the test sets the flag: the walk raises it itself when the list is full.
    QVERIFY(walk.abortScan);
    // Exactly one message is expected, although there are further directories in which the full
    // list could be met again.
    QCOMPARE(walk.messages.texts(),
        QStringList {u"Due to Windows resource limitations ... cannot process any more files.\r\r"
                     u"Try increasing the file size limits or file match and re-scan."_s});
    QCOMPARE(walk.messages.asked().front().kind, zv::MsgKind::Warning);
    QCOMPARE(walk.files.currentDir(), u"C:\\"_s);
}

void TestFinderWalk::abortWhileReadingFilesKeepsLinesSoFar()
{
    Tree tree;
    for (char c = 'a'; c <= 'e'; ++c)
        tree.file(QByteArray(1, c), 10);
    Walk walk(tree, LineLayout::Duplicates);
    // The window's Abort button, pressed while the second file is being collected.
    walk.onShow = [&walk] {
        // The hook runs while the files are being read. Two lines in the result mean that the flag
        // is seen before a third file is added.
        if (walk.lbList.count() == 2)
            walk.abortScan = true;
    };
    QCOMPARE(walk.run(0).size(), 2);
    // A stop by the user gives no message, unlike one caused by a full list.
    QVERIFY(walk.messages.asked().empty());
}

void TestFinderWalk::abortedWalkLeavesEveryDirectory()
{
    Tree tree;
    tree.file("a/x", 10);
    tree.file("b/x", 10);
    tree.file("c/x", 10);
    Walk walk(tree, LineLayout::Duplicates);
    // The flag is raised the first time a directory is shown, before any line has been collected.
    walk.onShow = [&walk] { walk.abortScan = true; };
    QCOMPARE(walk.run(0), QStringList {});
    // The root is shown, then each sub-directory call finds the flag, empties the scan
    // panel and returns; so does the root's own file scan.
    QCOMPARE(walk.shown, QStringList {u"C:\\"_s});
    // Three calls for a, b and c, and one for the files of the root.
    QCOMPARE(walk.scanPanelCleared, 4);
    QCOMPARE(walk.files.currentDir(), u"C:\\"_s);
}

void TestFinderWalk::linesKeepTheRealEntry()
{
    Tree tree;
    // Both names are lowered to the same text, so their lines look alike. Only the stored host
    // path and identity can tell which file a line stands for.
    tree.file("Dir/Twin.TXT", 10);
    tree.file("Dir/twin.txt", 10);
    // The name contains both a path separator of the shown text and the marker itself, so the real
    // path could not be won back by taking the line apart.
    tree.file("Dir/back\\slash*(SEARCHPATH)*", 10);
    Walk walk(tree, LineLayout::Duplicates, {u"C:\\DIR"_s});
    QCOMPARE(walk.run(0).size(), 3);
    QStringList paths;
    for (std::size_t i = 0; i < walk.lbList.count(); ++i) {
        paths << QFile::decodeName(walk.lbList.hostPath(i));
        struct stat st;
        // The inode is read with lstat, which describes the entry itself and would not follow a
        // symbolic link.
        QVERIFY(::lstat(walk.lbList.hostPath(i).constData(), &st) == 0);
        QCOMPARE(walk.lbList.identity(i).inode, std::uint64_t(st.st_ino));
    }
    paths.sort();
    const QString dir = QFile::decodeName(tree.path("Dir/"));
    // The order follows character codes: the upper-case T comes before b, and the lower-case t
    // after it.
    QCOMPARE(paths, (QStringList {dir + u"Twin.TXT"_s, dir + u"back\\slash*(SEARCHPATH)*"_s, dir + u"twin.txt"_s}));
}

QTEST_GUILESS_MAIN(TestFinderWalk)
#include "test_finderwalk.moc"
