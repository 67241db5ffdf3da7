// The directory-hog walks on real temporary trees: a small disk in both modes,
// hidden sub-directories left out and included, unreadable ones, sizes and disk usage,
// files of several names, Abort, the resource limit, the order of big totals, and the
// two formatting routines.

#include "common/linetext.h"
#include "dirhog/dirhogdelete.h"
#include "dirhog/dirhogwalk.h"
#include "dirhog/tests/dirhogfixture.h"
#include "platform/eventpump.h"
#include "platform/fileservices.h"
#include "platform/messageservice.h"

#include <QTest>
#include <dirent.h>
#include <ftw.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using zv::test::TreeFixture;

using zv::test::runningAsRoot;

namespace
{

enum class Mode { All, Main };

// One walk of a tree, from its root, as the window runs it: the lines of the visible
// list afterwards, the biggest first.
struct WalkRun {
    // Binds the walk to this object's own list and abort flag, so a test can set up or inspect
    // both around the walk.
    explicit WalkRun(const TreeFixture &tree)
        : files(tree.drives())
        , walk(files, messages, pump, lb2, abortScan)
    {
    }

    QStringList run(Mode mode, qint64 capacity)
    {
        lb2.clear();
        if (!files.changeDir(u"C:\\"_s))
            return {u"cannot open the tree"_s};
        walk.setDiskCapacity(capacity);
        if (mode == Mode::All)
            walk.walkAllDirectories();
        else
            walk.walkMainDirectories();
        lb2.sort(); // as the window sorts the collection
        zv::LineList lb(zv::LineList::Order::Insertion, lb2);
        zv::copyReversed(lb2, lb);
        QStringList lines;
        for (std::size_t i = 0; i < lb.count(); ++i)
            lines << lb.text(i);
        return lines;
    }

    // Presses Abort from the message loop, which the walk next runs after an entry of a
    // file pass.
    void abortAtFirstPump()
    {
        // A queued call is delivered only when events are processed, so one posted before the walk
        // waits for the walk's first pump. The abort line goes in by the same call, as the walk
        // itself adds none. The call captures this object, which has to live until then.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this] {
                abortScan = true;
                zv::addAbortLine(lb2);
            },
            Qt::QueuedConnection);
    }

    zv::FileServices files;
    // Keeps what the walk asks, for the tests to read through asked() and texts().
    zv::ScriptedMessageService messages;
    zv::EventPump pump {0};
    // Each line starts with its hex key, so the sorted order is that of the byte totals, smallest
    // first.
    zv::LineList lb2 {zv::LineList::Order::Sorted};
    bool abortScan = false;
    // Declared last because it holds references to the members above: it is built after them and
    // destroyed before them.
    zv::DirHogWalk walk;
};

// Puts an expected line together with the tabs addLine() writes. The size has to bring its own
// leading blanks, as in "   292" for 292 K, while the " K" is added here.
QString line(const char *size, const char *percent, int files, int dirs, const QString &path)
{
    return QString::fromLatin1(size) + u" K\t"_s + QString::fromLatin1(percent) + u'\t' + QString::number(files) + u'\t'
        + QString::number(dirs) + u'\t' + path;
}

// The names of `dir`'s entries in the order its listing gives them.
QByteArrayList listingOrder(const QByteArray &dir)
{
    QByteArrayList names;
    if (DIR *d = ::opendir(dir.constData())) {
        while (const dirent *e = ::readdir(d))
            names.append(e->d_name);
        ::closedir(d);
    }
    return names;
}

// What du gives for the tree below `root`, in bytes (apparent sizes, or with `diskUsage`
// allocated blocks), counting each file once however many names it has, and the number
// of names; directories whose names begin with a dot are left out unless
// `includeHidden`. Directories themselves add nothing, as in the walks.
struct DuTotal {
    qint64 bytes = 0;
    int names = 0;
};

DuTotal duTotal(const QByteArray &root, bool includeHidden, bool diskUsage)
{
    static thread_local DuTotal total;
    static thread_local std::set<std::pair<dev_t, ino_t>> seen;
    static thread_local bool hidden, blocks;
    total = {};
    seen.clear();
    hidden = includeHidden;
    blocks = diskUsage;
    const auto visit = [](const char *path, const struct stat *st, int type, FTW *ftw) -> int {
        if (type == FTW_D)
            return ftw->level > 0 && !hidden && path[ftw->base] == '.' ? FTW_SKIP_SUBTREE : FTW_CONTINUE;
        ++total.names;
        if (st->st_nlink < 2 || seen.insert({st->st_dev, st->st_ino}).second)
            total.bytes += blocks ? qint64(st->st_blocks) * 512 : qint64(st->st_size);
        return FTW_CONTINUE;
    };
    if (::nftw(root.constData(), visit, 16, FTW_PHYS | FTW_ACTIONRETVAL) != 0)
        return {-1, -1};
    return total;
}

} // namespace

// Lets Mode be the type of a test data column, whose values QtTest stores by metatype.
Q_DECLARE_METATYPE(Mode)

class TestDirHogWalk : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sizeText_data();
    void sizeText();
    void percentText_data();
    void percentText();
    void smallDiskInBothModes_data();
    void smallDiskInBothModes();
    void hiddenDirectories_data();
    void hiddenDirectories();
    void sizeOrDiskUsage_data();
    void sizeOrDiskUsage();
    void severalNamesCountOnce_data();
    void severalNamesCountOnce();
    void unreadableDirectory_data();
    void unreadableDirectory();
    void abort_data();
    void abort();
    void resourceLimit_data();
    void resourceLimit();
    void bigTotalsOrderByNumber_data();
    void bigTotalsOrderByNumber();
    void emptyResults_data();
    void emptyResults();
    void lineKeepsRealPathAndIdentity();
    void deepChain_data();
    void deepChain();
    void deepDirectoryDeleted();
    void pathsOrderAsTexts();
};

void TestDirHogWalk::sizeText_data()
{
    QTest::addColumn<qint64>("kilobytes");
    QTest::addColumn<QString>("text");

    // The field is six characters wide, so 0 gets five blanks in front and 24414 gets one. Longer
    // numbers are neither cut nor padded.
    QTest::newRow("zero takes five blanks") << qint64(0) << u"     0"_s;
    QTest::newRow("five digits take one blank") << qint64(24414) << u" 24414"_s;
    QTest::newRow("six digits fill the field") << qint64(123456) << u"123456"_s;
    QTest::newRow("seven digits stand whole") << qint64(1234567) << u"1234567"_s;
    // 8589934592 is 2 to the 33rd, more than a 32-bit integer holds.
    QTest::newRow("beyond 32 bits") << qint64(8589934592) << u"8589934592"_s;
}

void TestDirHogWalk::sizeText()
{
    QFETCH(qint64, kilobytes);
    QFETCH(QString, text);
    QCOMPARE(zv::size_text(kilobytes), text);
}

void TestDirHogWalk::percentText_data()
{
    QTest::addColumn<qint64>("capacity");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("text");

    const qint64 c = zv::test::smallDiskCapacity;
    const QChar dot = u'.';
    // In hundredths: (300000 x 20000 + 104857600) / 209715200 is 29.1, cut to 29 and written as
    // 0.29.
    QTest::newRow("the small disk's root") << c << qint64(300000) << dot << u"0.29"_s;
    QTest::newRow("a subtree of 37000000 bytes") << c << qint64(37000000) << dot << u"35.29"_s;
    QTest::newRow("nothing is 0.00") << c << qint64(0) << dot << u"0.00"_s;
    // 29 x 20000 + 20000 = 600000, and divided by 40000 that is exactly 15 hundredths. The true
    // value, 14.5, has no exact binary form as 0.145, so a floating-point route could end at 0.14.
    QTest::newRow("a true half rounds up (0.145)") << qint64(20000) << qint64(29) << dot << u"0.15"_s;
    // 20000 + 800 = 20800, divided by 1600, gives 13 hundredths from a true 12.5.
    QTest::newRow("a true half rounds up (0.125)") << qint64(800) << qint64(1) << dot << u"0.13"_s;
    QTest::newRow("just under the capacity rounds to 100.00")
        << qint64(1000000) << qint64(999999) << dot << u"100.00"_s;
    QTest::newRow("regional separator") << c << qint64(2500000) << QChar(u',') << u"2,38"_s;
    QTest::newRow("no separator given: a dot") << c << qint64(2500000) << QChar() << u"2.38"_s;
    QTest::newRow("3 TiB of a 4 TiB drive") << (qint64(4) << 40) << (qint64(3) << 40) << dot << u"75.00"_s;
    // Neither -1 nor 0 can be above a total of 0, so the one range test also keeps a zero capacity
    // out of the division.
    QTest::newRow("capacity unknown") << qint64(-1) << qint64(0) << dot << u"???"_s;
    QTest::newRow("capacity zero") << qint64(0) << qint64(0) << dot << u"???"_s;
    // The range test is strict: a total equal to the capacity is already refused.
    QTest::newRow("total equals capacity") << c << c << dot << u"???"_s;
    QTest::newRow("total beyond capacity") << c << c + 1 << dot << u"???"_s;
}

void TestDirHogWalk::percentText()
{
    QFETCH(qint64, capacity);
    QFETCH(qint64, bytes);
    QFETCH(QChar, separator);
    QFETCH(QString, text);
    QCOMPARE(zv::percent_text(capacity, bytes, separator), text);
}

void TestDirHogWalk::smallDiskInBothModes_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QStringList>("lines");

    // Here each directory counts only its own files: WINDOWS shows 25000000 / 1024 = 24414 K and
    // leaves the 12000000 bytes of SYSTEM to the line below. The root's three sub-directories are
    // those directly in it.
    QTest::newRow("all directories") << Mode::All
                                     << QStringList {line(" 24414", "23.84", 120, 1, u"c:\\windows"_s),
                                            line(" 11718", "11.44", 200, 0, u"c:\\windows\\system"_s),
                                            line("  2441", "2.38", 80, 0, u"c:\\dos"_s),
                                            line("   292", "0.29", 5, 3, u"c:\\"_s),
                                            line("     0", "0.00", 0, 0, u"c:\\util"_s)};
    // WINDOWS now includes SYSTEM: 37000000 / 1024 is 36132.8, cut to 36132, with 120 + 200 files
    // and one sub-directory. The root's own 300000 bytes are in no line.
    QTest::newRow("main directories") << Mode::Main
                                      << QStringList {line(" 36132", "35.29", 320, 1, u"c:\\windows"_s),
                                             line("  2441", "2.38", 80, 0, u"c:\\dos"_s),
                                             line("     0", "0.00", 0, 0, u"c:\\util"_s)};
}

void TestDirHogWalk::smallDiskInBothModes()
{
    QFETCH(Mode, mode);
    QFETCH(QStringList, lines);

    TreeFixture tree;
    QVERIFY2(zv::test::makeSmallDisk(tree), "fixture tree");
    WalkRun run(tree);
    QCOMPARE(run.run(mode, zv::test::smallDiskCapacity), lines);
    // The walk changes directory as it goes and has to end where it began.
    QCOMPARE(run.files.currentDir(), u"C:\\"_s);
    QVERIFY(run.messages.asked().empty());
}

void TestDirHogWalk::hiddenDirectories_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<bool>("includeHidden");
    QTest::addColumn<QStringList>("lines");

    // A hidden directory counts in its parent's sub-directories in this mode only.
    QTest::newRow("all directories: counted by the parent, no line of its own")
        << Mode::All << false
        << QStringList {line("     2", "???", 1, 0, u"c:\\dir\\vis"_s), line("     0", "???", 1, 2, u"c:\\dir"_s),
               line("     0", "???", 0, 2, u"c:\\"_s)};
    // DIR and VIS together hold 1000 + 2048 = 3048 bytes, which is 2 K after cutting.
    QTest::newRow("main directories: neither listed, counted nor added")
        << Mode::Main << false << QStringList {line("     2", "???", 2, 1, u"c:\\dir"_s)};
    // DIR stands above the root although both show 0 K, because the order goes by bytes: 1000
    // against 0.
    QTest::newRow("all directories, hidden ones included: each has its line")
        << Mode::All << true
        << QStringList {line("   683", "???", 3, 0, u"c:\\dir\\.h2"_s), line("   488", "???", 2, 0, u"c:\\.hid"_s),
               line("     2", "???", 1, 0, u"c:\\dir\\vis"_s), line("     0", "???", 1, 2, u"c:\\dir"_s),
               line("     0", "???", 0, 2, u"c:\\"_s)};
    // With .H2 added, DIR holds 1000 + 700000 + 2048 = 703048 bytes, or 686 K, in 1 + 3 + 1 files,
    // and both its sub-directories count.
    QTest::newRow("main directories, hidden ones included: listed, counted and added")
        << Mode::Main << true
        << QStringList {line("   686", "???", 5, 2, u"c:\\dir"_s), line("   488", "???", 2, 0, u"c:\\.hid"_s)};
}

void TestDirHogWalk::hiddenDirectories()
{
    QFETCH(Mode, mode);
    QFETCH(bool, includeHidden);
    QFETCH(QStringList, lines);

    TreeFixture tree;
    QVERIFY(zv::test::makeFiles(tree, ".HID", 2, 500000));
    QVERIFY(zv::test::makeFiles(tree, "DIR", 1, 1000));
    QVERIFY(zv::test::makeFiles(tree, "DIR/.H2", 3, 700000));
    QVERIFY(zv::test::makeFiles(tree, "DIR/VIS", 1, 2048));
    WalkRun run(tree);
    run.walk.setIncludeHidden(includeHidden);
    QCOMPARE(run.run(mode, -1), lines);
}

void TestDirHogWalk::sizeOrDiskUsage_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<bool>("diskUsage");
    QTest::addColumn<QStringList>("lines");

    // A 3 GiB hole beside 64 KiB of data, on a drive of 100 MiB.
    QTest::newRow("main directories by size")
        << Mode::Main << false
        << QStringList {line("3145728", "???", 1, 0, u"c:\\sparse"_s), line("    64", "0.06", 1, 0, u"c:\\data"_s)};
    QTest::newRow("main directories by disk usage")
        << Mode::Main << true
        << QStringList {line("    64", "0.06", 1, 0, u"c:\\data"_s), line("     0", "0.00", 1, 0, u"c:\\sparse"_s)};
    // SPARSE and the root both total 0 bytes, so their text decides: one file sorts after none,
    // and the reversed copy puts SPARSE first.
    QTest::newRow("all directories by disk usage")
        << Mode::All << true
        << QStringList {line("    64", "0.06", 1, 0, u"c:\\data"_s), line("     0", "0.00", 1, 0, u"c:\\sparse"_s),
               line("     0", "0.00", 0, 2, u"c:\\"_s)};
}

void TestDirHogWalk::sizeOrDiskUsage()
{
    QFETCH(Mode, mode);
    QFETCH(bool, diskUsage);
    QFETCH(QStringList, lines);

    TreeFixture tree;
    QVERIFY(zv::test::makeSparseAndData(tree));
    // The expected lines hold only if the hole has no blocks and the data exactly 65536 bytes of
    // them, so this is settled before the walk.
    if (!zv::test::allocatedAsCounted(tree))
        QSKIP("this file system allocates other than one block per written block");
    WalkRun run(tree);
    run.walk.setDiskUsage(diskUsage);
    QCOMPARE(run.run(mode, zv::test::smallDiskCapacity), lines);
}

void TestDirHogWalk::severalNamesCountOnce_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<bool>("includeHidden");
    QTest::addColumn<bool>("diskUsage");
    // "PATH=SIZE" a file of SIZE bytes, a hole; "PATH=DATA/LENGTH" DATA bytes written and
    // a hole to LENGTH; "PATH>EXISTING" another name of EXISTING.
    QTest::addColumn<QByteArrayList>("tree");
    // A directory and two of its sub-directories, in no particular order: in the lines
    // "%1" is the one the directory lists first, "%2" the other. Empty: none.
    QTest::addColumn<QByteArrayList>("race");
    QTest::addColumn<QStringList>("lines");

    // Three names of one file beside a file of one name; every name is a file.
    const QByteArrayList oneDir {"M/A.DAT=49152", "M/B.DAT>M/A.DAT", "M/C.DAT=10240", "M/D.DAT>M/A.DAT"};
    QTest::newRow("main: names in one directory") << Mode::Main << false << false << oneDir << QByteArrayList {}
                                                  << QStringList {line("    58", "???", 4, 0, u"c:\\m"_s)};
    QTest::newRow("all: names in one directory")
        << Mode::All << false << false << oneDir << QByteArrayList {}
        << QStringList {line("    58", "???", 4, 0, u"c:\\m"_s), line("     0", "???", 0, 1, u"c:\\"_s)};

    const QByteArrayList twoSubs {"M/S1/A.DAT=49152", "M/S2/B.DAT>M/S1/A.DAT"};
    QTest::newRow("main: names in two sub-directories of one main directory")
        << Mode::Main << false << false << twoSubs << QByteArrayList {}
        << QStringList {line("    48", "???", 2, 2, u"c:\\m"_s)};
    QTest::newRow("all: names in two sub-directories, the first walked counts")
        << Mode::All << false << false << twoSubs << QByteArrayList {"M", "S1", "S2"}
        << QStringList {line("    48", "???", 1, 0, u"c:\\m\\%1"_s), line("     0", "???", 1, 0, u"c:\\m\\%2"_s),
               line("     0", "???", 0, 2, u"c:\\m"_s), line("     0", "???", 0, 1, u"c:\\"_s)};

    const QByteArrayList twoMains {"A/X.DAT=49152", "B/Y.DAT>A/X.DAT"};
    QTest::newRow("main: names in two main directories, the first walked counts")
        << Mode::Main << false << false << twoMains << QByteArrayList {"", "A", "B"}
        << QStringList {line("    48", "???", 1, 0, u"c:\\%1"_s), line("     0", "???", 1, 0, u"c:\\%2"_s)};
    QTest::newRow("all: names in two main directories, the first walked counts")
        << Mode::All << false << false << twoMains << QByteArrayList {"", "A", "B"}
        << QStringList {line("    48", "???", 1, 0, u"c:\\%1"_s), line("     0", "???", 1, 0, u"c:\\%2"_s),
               line("     0", "???", 0, 2, u"c:\\"_s)};

    // A directory's own files are counted after its sub-directories'.
    const QByteArrayList hidden {"M/.H/A.DAT=49152", "M/B.DAT>M/.H/A.DAT"};
    QTest::newRow("main, hidden left out: the name walked counts")
        << Mode::Main << false << false << hidden << QByteArrayList {}
        << QStringList {line("    48", "???", 1, 0, u"c:\\m"_s)};
    QTest::newRow("all, hidden left out: the name walked counts")
        << Mode::All << false << false << hidden << QByteArrayList {}
        << QStringList {line("    48", "???", 1, 1, u"c:\\m"_s), line("     0", "???", 0, 1, u"c:\\"_s)};
    QTest::newRow("main, hidden included") << Mode::Main << true << false << hidden << QByteArrayList {}
                                           << QStringList {line("    48", "???", 2, 1, u"c:\\m"_s)};
    QTest::newRow("all, hidden included: the hidden directory's name comes first")
        << Mode::All << true << false << hidden << QByteArrayList {}
        << QStringList {line("    48", "???", 1, 0, u"c:\\m\\.h"_s), line("     0", "???", 1, 1, u"c:\\m"_s),
               line("     0", "???", 0, 1, u"c:\\"_s)};

    // 64 KiB written and a hole to 1 MiB, with a second name in another main directory.
    const QByteArrayList sparse {"A/X.DAT=65536/1048576", "B/Y.DAT>A/X.DAT"};
    QTest::newRow("main by size: a sparse file of two names")
        << Mode::Main << false << false << sparse << QByteArrayList {"", "A", "B"}
        << QStringList {line("  1024", "???", 1, 0, u"c:\\%1"_s), line("     0", "???", 1, 0, u"c:\\%2"_s)};
    QTest::newRow("main by disk usage: its blocks count once")
        << Mode::Main << false << true << sparse << QByteArrayList {"", "A", "B"}
        << QStringList {line("    64", "???", 1, 0, u"c:\\%1"_s), line("     0", "???", 1, 0, u"c:\\%2"_s)};
    QTest::newRow("all by disk usage: its blocks count once")
        << Mode::All << false << true << sparse << QByteArrayList {"", "A", "B"}
        << QStringList {line("    64", "???", 1, 0, u"c:\\%1"_s), line("     0", "???", 1, 0, u"c:\\%2"_s),
               line("     0", "???", 0, 2, u"c:\\"_s)};
}

void TestDirHogWalk::severalNamesCountOnce()
{
    QFETCH(Mode, mode);
    QFETCH(bool, includeHidden);
    QFETCH(bool, diskUsage);
    QFETCH(QByteArrayList, tree);
    QFETCH(QByteArrayList, race);
    QFETCH(QStringList, lines);

    TreeFixture t;
    for (const QByteArray &step : tree) {
        if (const qsizetype link = step.indexOf('>'); link > 0) {
            QVERIFY(t.makeHardLink(step.left(link), step.mid(link + 1)));
            continue;
        }
        const QByteArray path = step.left(step.indexOf('='));
        const QByteArrayList size = step.mid(path.size() + 1).split('/');
        if (size.size() == 1) {
            QVERIFY(t.makeFile(path, size[0].toLongLong()));
        } else {
            QVERIFY(t.makeDataFile(path, size[0].toLongLong(), size[1].toLongLong()));
            if (t.allocated(path) != size[0].toLongLong())
                QSKIP("this file system allocates other than one block per written block");
        }
    }
    if (!race.isEmpty()) {
        const QByteArrayList order = listingOrder(t.path(race[0]));
        QVERIFY(order.contains(race[1]) && order.contains(race[2]));
        const bool inOrder = order.indexOf(race[1]) < order.indexOf(race[2]);
        const QString first = QString::fromLatin1(inOrder ? race[1] : race[2]).toLower();
        const QString second = QString::fromLatin1(inOrder ? race[2] : race[1]).toLower();
        for (QString &l : lines)
            l.replace(u"%1"_s, first).replace(u"%2"_s, second);
    }
    lines.sort();

    const DuTotal du = duTotal(t.root(), includeHidden, diskUsage);
    QVERIFY(du.bytes % 1024 == 0);
    // The read-ahead threads change nothing, and a second scan by the same walk counts
    // afresh.
    for (const unsigned threads : {1u, 15u, 15u}) {
        WalkRun run(t);
        run.files.setWalkThreads(threads);
        run.walk.setIncludeHidden(includeHidden);
        run.walk.setDiskUsage(diskUsage);
        for (int scan = 0; scan < 2; ++scan) {
            QStringList got = run.run(mode, -1);
            // All the lines together are what du counts for the tree.
            qint64 kilobytes = 0;
            int names = 0;
            for (const QString &l : std::as_const(got)) {
                const QStringList fields = l.split(u'\t');
                kilobytes += fields[0].chopped(2).trimmed().toLongLong();
                names += fields[2].toInt();
            }
            QCOMPARE(kilobytes, du.bytes / 1024);
            QCOMPARE(names, du.names);
            got.sort();
            QCOMPARE(got, lines);
        }
    }
}

void TestDirHogWalk::unreadableDirectory_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("all directories") << Mode::All
                                     << QStringList {line("     0", "???", 1, 1, u"c:\\dir"_s),
                                            line("     0", "???", 0, 1, u"c:\\"_s)};
    // SHUT counts as a sub-directory of DIR though it cannot be entered, but its 500000 bytes are
    // in no total. DIR's own 1000 bytes show as 0 K.
    QTest::newRow("main directories") << Mode::Main << QStringList {line("     0", "???", 1, 1, u"c:\\dir"_s)};
}

void TestDirHogWalk::unreadableDirectory()
{
    if (runningAsRoot())
        QSKIP("root reads every directory whatever its permission bits; run as an unprivileged user");
    QFETCH(Mode, mode);
    QFETCH(QStringList, lines);

    TreeFixture tree;
    QVERIFY(zv::test::makeFiles(tree, "DIR", 1, 1000));
    QVERIFY(zv::test::makeFiles(tree, "DIR/SHUT", 2, 500000));
    // The permissions go last, since an unprivileged user could not create files in a directory of
    // mode 0.
    QVERIFY(tree.setMode("DIR/SHUT", 0));
    WalkRun run(tree);
    QCOMPARE(run.run(mode, -1), lines);
    // A sub-directory that cannot be entered must not upset the way back to the root.
    QCOMPARE(run.files.currentDir(), u"C:\\"_s);
}

void TestDirHogWalk::abort_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QByteArrayList>("dirs"); // each with ten files of 1000 bytes; the root gets ten too
    QTest::addColumn<QStringList>("lines");

    const QString abortLine = u" LIST INCOMPLETE ... ABORTED BY USER"_s;
    // The first pump comes after the second entry of the first file pass: in the root
    // two files, below it the two dot entries.
    QTest::newRow("all: the root keeps the two files read before Abort")
        << Mode::All << QByteArrayList {} << QStringList {abortLine, line("     1", "0.00", 2, 0, u"c:\\"_s)};
    // A is read before the root's own files, so the first pump falls into A's pass. The two dot
    // entries read by then count neither as files nor as sub-directories, hence 0 and 0.
    QTest::newRow("all: the directory being read is listed, its parent is not")
        << Mode::All << QByteArrayList {"A"} << QStringList {abortLine, line("     0", "0.00", 0, 0, u"c:\\a"_s)};
    // The pump comes while SUB is being read. M counts SUB when the walk comes back from it, but
    // its own ten files are never read, so the line shows 0 files and 1 sub-directory.
    QTest::newRow("main: the main directory being measured keeps its totals so far")
        << Mode::Main << QByteArrayList {"M", "M/SUB"}
        << QStringList {abortLine, line("     0", "0.00", 0, 1, u"c:\\m"_s)};
    // After Abort the rest of a listing is still entered and left at once, as in every
    // walk: the sub-directory listed after the one being read counts too.
    QTest::newRow("main: sub-directories listed after Abort still count")
        << Mode::Main << QByteArrayList {"M", "M/S1", "M/S2"}
        << QStringList {abortLine, line("     0", "0.00", 0, 2, u"c:\\m"_s)};
}

void TestDirHogWalk::abort()
{
    QFETCH(Mode, mode);
    QFETCH(QByteArrayList, dirs);
    QFETCH(QStringList, lines);

    TreeFixture tree;
    QVERIFY(zv::test::makeFiles(tree, "", 10, 10000));
    for (const QByteArray &dir : dirs)
        QVERIFY(zv::test::makeFiles(tree, dir, 10, 10000));
    WalkRun run(tree);
    run.abortAtFirstPump();
    QCOMPARE(run.run(mode, zv::test::smallDiskCapacity), lines);
    // An aborted walk still climbs back to its starting directory before it returns.
    QCOMPARE(run.files.currentDir(), u"C:\\"_s);
}

void TestDirHogWalk::resourceLimit_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<int>("capacity");

    // Unlimited, this tree would give five lines, for A, B, C, D and the root; the third is
    // refused here.
    QTest::newRow("all directories") << Mode::All << 2;
    // Only A, B and C have lines in this mode, D being part of C, and the second is refused.
    QTest::newRow("main directories") << Mode::Main << 1;
}

void TestDirHogWalk::resourceLimit()
{
    QFETCH(Mode, mode);
    QFETCH(int, capacity);

    TreeFixture tree;
    for (const QByteArray &dir : {"A"_ba, "B"_ba, "C"_ba, "C/D"_ba})
        QVERIFY(zv::test::makeFiles(tree, dir, 1, 1000));
    WalkRun run(tree);
    run.lb2.setCapacity(std::size_t(capacity));
    // The lines stored before the limit stay and can still be copied.
    QCOMPARE(run.run(mode, -1).size(), capacity);
    // Comparing the whole list also proves that the warning comes once, not again for the
    // directories left over.
    QCOMPARE(run.messages.texts(), QStringList {u"Resource limit reached ... cannot process any more files."_s});
    QCOMPARE(run.messages.asked().front().kind, zv::MsgKind::Warning);
    // No one pressed Abort here: addLine() set the flag itself when the collection refused its
    // line.
    QVERIFY(run.abortScan);
    QCOMPARE(run.files.currentDir(), u"C:\\"_s);
}

void TestDirHogWalk::bigTotalsOrderByNumber_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::newRow("all directories") << Mode::All;
    QTest::newRow("main directories") << Mode::Main;
}

void TestDirHogWalk::bigTotalsOrderByNumber()
{
    QFETCH(Mode, mode);

    // A file over 2 GiB counts with its true size, and a seven-digit size stands above
    // every six-digit one.
    TreeFixture tree;
    QVERIFY(zv::test::makeFiles(tree, "HUGE", 1, qint64(3) << 30));
    QVERIFY(zv::test::makeFiles(tree, "SEVEN", 1, qint64(1500000) * 1024));
    QVERIFY(zv::test::makeFiles(tree, "SIX", 1, qint64(999999) * 1024));
    WalkRun run(tree);
    // The text alone would put 999999 on top, since 9 sorts after 3 and 1; the fixed-width key of
    // the byte total puts 3145728 there. SEVEN's share of 10 GiB is 14.3051 percent, or 1430.51
    // hundredths, rounded to 14.31.
    QStringList expected {line("3145728", "30.00", 1, 0, u"c:\\huge"_s), line("1500000", "14.31", 1, 0, u"c:\\seven"_s),
        line("999999", "9.54", 1, 0, u"c:\\six"_s)};
    // Only the all-directories walk has a line for the root, last here because it holds no files
    // itself.
    if (mode == Mode::All)
        expected << line("     0", "0.00", 0, 3, u"c:\\"_s);
    QCOMPARE(run.run(mode, qint64(10) << 30), expected);
}

void TestDirHogWalk::emptyResults_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<bool>("rootFiles");
    QTest::addColumn<int>("lineCount");

    // The listing leaves out .HIDDEN and so finds nothing at all, which is the one case where a
    // directory that was entered gets no line.
    QTest::newRow("all: an empty root has no line") << Mode::All << false << 0;
    QTest::newRow("all: a root of files only has its own line") << Mode::All << true << 1;
    // In this mode the root's files are skipped and a line needs a directory directly under the
    // root, of which the only one is hidden.
    QTest::newRow("main: a root of files only lists nothing") << Mode::Main << true << 0;
}

void TestDirHogWalk::emptyResults()
{
    QFETCH(Mode, mode);
    QFETCH(bool, rootFiles);
    QFETCH(int, lineCount);

    TreeFixture tree;
    if (rootFiles)
        QVERIFY(zv::test::makeFiles(tree, "", 3, 3000));
    // Present in every row: if it were entered, its own line would make the count one too high.
    QVERIFY(zv::test::makeFiles(tree, ".HIDDEN", 1, 1000));
    WalkRun run(tree);
    QCOMPARE(run.run(mode, -1).size(), lineCount);
}

void TestDirHogWalk::lineKeepsRealPathAndIdentity()
{
    // The line shows the path in lower case; the real name, in its own case and with a
    // tab in it, is what the line keeps for deletion.
    TreeFixture tree;
    QVERIFY(zv::test::makeFiles(tree, "Mixed\tCase", 1, 1000));
    WalkRun run(tree);
    // A tab separates the fields of a line, so the one in the name is shown as the symbol U+2409.
    QCOMPARE(run.run(Mode::Main, -1), QStringList {line("     0", "???", 1, 0, u"c:\\mixed\u2409case"_s)});

    // The visible list made inside run() is gone by now, but the collection still holds the line,
    // so a second copy is made to read its path and identity.
    zv::LineList lb(zv::LineList::Order::Insertion, run.lb2);
    zv::copyReversed(run.lb2, lb);
    QCOMPARE(lb.hostPath(0), tree.path("Mixed\tCase"));
    zv::DirEntry entry;
    // The walk has returned to the root, so the search there finds the same directory again, and
    // its identity is the one to compare with.
    QVERIFY(run.files.findFirst("Mixed*", zv::maskAnyEntry, entry));
    QCOMPARE(lb.identity(0).inode, entry.identity().inode);
    // An inode number is unique only within one file system, so the device has to match as well.
    QCOMPARE(lb.identity(0).device, entry.identity().device);
}

void TestDirHogWalk::deepChain_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::newRow("all directories") << Mode::All;
    QTest::newRow("main directories") << Mode::Main;
}

void TestDirHogWalk::deepChain()
{
    // A chain of 600 directories with a file halfway and one at the bottom: every line
    // names its own level, and the walk comes back to the root.
    QFETCH(Mode, mode);
    constexpr int depth = 600;
    TreeFixture tree;
    QByteArrayList names(depth, "D"_ba);
    QVERIFY(tree.makeFile(names.mid(0, depth / 2).join('/') + "/half", 2048));
    QVERIFY(tree.makeFile(names.join('/') + "/bottom", 1024));
    // pathOf(0) is "c:\", the root; pathOf(2) is "c:\d\d".
    const auto pathOf = [](int levels) { return u"c:\\"_s + QStringList(levels, u"d"_s).join(u'\\'); };

    WalkRun run(tree);
    const QStringList lines = run.run(mode, -1);
    QCOMPARE(run.files.currentDir(), u"C:\\"_s);
    zv::LineList lb(zv::LineList::Order::Insertion, run.lb2);
    zv::copyReversed(run.lb2, lb);
    if (mode == Mode::Main) {
        // The single main directory gathers the whole chain: 2048 + 1024 bytes make 3 K in two
        // files, and the 599 levels below it are its sub-directories.
        QCOMPARE(lines, QStringList {line("     3", "???", 2, depth - 1, pathOf(1))});
        QCOMPARE(lb.hostPath(0), tree.path("D"));
        return;
    }
    // One line for each of the 600 levels and one for the root.
    QCOMPARE(lines.size(), depth + 1);
    // Level 300 holds the 2048-byte file and is the biggest; it still has one sub-directory, while
    // the bottom level, next in the list, has none.
    QCOMPARE(lines.at(0), line("     2", "???", 1, 1, pathOf(depth / 2)));
    QCOMPARE(lb.hostPath(0), tree.path(names.mid(0, depth / 2).join('/')));
    QCOMPARE(lines.at(1), line("     1", "???", 1, 0, pathOf(depth)));
    QCOMPARE(lb.hostPath(1), tree.path(names.join('/')));
    // The empty levels, deepest first (the reverse of their text order), the root last.
    QStringList empty;
    // Starts at 599 because level 600 holds the bottom file; leaving out 300 as well gives 599
    // lines, the 601 less the two already checked. With equal totals and counts the path decides,
    // and a longer path sorts after its own beginning, so the reversed copy starts with the
    // deepest.
    for (int level = depth - 1; level >= 0; --level) {
        if (level != depth / 2)
            empty << line("     0", "???", 0, 1, pathOf(level));
    }
    QCOMPARE(lines.mid(2), empty);
    // Index 600 is the last of the 601 lines, the root's, and keeps the host path of the tree
    // itself.
    QCOMPARE(lb.hostPath(std::size_t(depth)), tree.root());
}

void TestDirHogWalk::deepDirectoryDeleted()
{
    // Deleting a directory far down a chain removes that subtree on disk, and its lines
    // with it; the levels above stay, on disk and in the list.
    constexpr int depth = 400, cut = 300;
    TreeFixture tree;
    const QByteArrayList names(depth, "D"_ba);
    QVERIFY(tree.makeFile(names.join('/') + "/bottom", 1024));
    WalkRun run(tree);
    QCOMPARE(run.run(Mode::All, -1).size(), depth + 1);
    zv::LineList lb(zv::LineList::Order::Insertion, run.lb2);
    zv::copyReversed(run.lb2, lb);
    // Below the bottom line, the empty levels deepest first: row k is level depth - k.
    const std::size_t row = std::size_t(depth - cut);
    const QByteArray cutPath = tree.path(names.mid(0, cut).join('/'));
    QCOMPARE(lb.hostPath(row), cutPath);
    QCOMPARE(lb.text(row), line("     0", "???", 0, 1, u"c:\\"_s + QStringList(cut, u"d"_s).join(u'\\')));

    run.messages.queue({zv::MsgAnswer::Yes, zv::MsgAnswer::Yes});
    const std::vector<std::size_t> gone = zv::deleteListedDirectory(lb, row, run.files, run.messages);
    std::vector<std::size_t> expected(std::size_t(depth - cut + 1));
    for (std::size_t k = 0; k < expected.size(); ++k)
        expected[k] = k; // the bottom line and every level from the cut down
    QCOMPARE(gone, expected);
    struct stat st {
    };
    QCOMPARE(::lstat(cutPath.constData(), &st), -1);
    QCOMPARE(::lstat(tree.path(names.mid(0, cut - 1).join('/')).constData(), &st), 0);
}

void TestDirHogWalk::pathsOrderAsTexts()
{
    // Empty directories whose paths order differently from their places in the tree (a
    // name that extends a sibling's, one whose next byte sorts before or after the
    // separator) and whose names change in their line text (upper case, a tab, a byte
    // that is not UTF-8, a non-ASCII letter): the lines stand in the reverse of their
    // texts' order, each with its own path.
    TreeFixture tree;
    const QByteArrayList dirs {"A", "A/B", "A/B/C", "A B", "A B/x", "A]", "AB", "A/ B", "A/B C", "Tab\tX",
        "Tab\tX/\xff", "\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9/Z"};
    for (const QByteArray &dir : dirs)
        QVERIFY(tree.makeDir(dir));
    WalkRun run(tree);
    const QStringList lines = run.run(Mode::All, -1);
    zv::LineList lb(zv::LineList::Order::Insertion, run.lb2);
    zv::copyReversed(run.lb2, lb);
    QCOMPARE(lb.count(), std::size_t(dirs.size() + 1));

    QMap<QByteArray, QString> pathTexts; // host path to the text its line ends with
    pathTexts.insert(tree.root(), u"c:\\"_s);
    for (const QByteArray &dir : dirs) {
        QByteArray text = "c:";
        for (const QByteArray &name : dir.split('/')) {
            text += '\\';
            zv::appendLineText(text, zv::displayName(name).toUtf8(), zv::LetterCase::Lower);
        }
        pathTexts.insert(tree.path(dir), QString::fromUtf8(text));
    }
    for (std::size_t i = 0; i < lb.count(); ++i) {
        const QString text = lines.at(qsizetype(i));
        QVERIFY2(pathTexts.contains(lb.hostPath(i)), lb.hostPath(i).constData());
        QVERIFY2(text.endsWith(u'\t' + pathTexts.value(lb.hostPath(i))), qPrintable(text));
        QCOMPARE(lb.utf8(i).toByteArray(), text.toUtf8());
        // Every total is 0 bytes: the texts alone order the lines.
        if (i > 0)
            QVERIFY2(zv::LineList::compare(lines.at(qsizetype(i - 1)).toUtf8(), text.toUtf8()) > 0, qPrintable(text));
    }
}

// Creates a QCoreApplication, which abortAtFirstPump() needs as the receiver of its queued call;
// no display is required.
QTEST_GUILESS_MAIN(TestDirHogWalk)
#include "test_dirhogwalk.moc"
