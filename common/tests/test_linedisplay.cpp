// How a result line shows with the display settings, and the orders a click on a
// column's header puts the lines in: lines made the way the walks make them, with
// their entries.

#include "common/abortline.h"
#include "common/linedisplay.h"
#include "common/linesort.h"
#include "common/searchpath.h"
#include "common/settings.h"
#include "platform/regionalsettings.h"

#include <QTest>
#include <numeric>

using namespace Qt::StringLiterals;
using zv::FieldKind;
using zv::FileIdentity;
using zv::LineDisplay;
using zv::LineList;

// Lets QTest hold the expected orders as a data column. The macro has to stand outside any
// namespace and before the type is first used as a column.
Q_DECLARE_METATYPE(std::vector<std::uint32_t>)

namespace
{

// Modification times count nanoseconds. The type has 64 bits because three seconds already pass
// the range of a 32-bit int.
constexpr std::int64_t second = 1'000'000'000;

// An entry of `bytes` bytes modified `seconds` after the epoch.
FileIdentity entry(std::uint64_t inode, std::int64_t bytes, std::int64_t seconds)
{
    return FileIdentity {1, inode, bytes, seconds * second, 0};
}

// A line the way the finder's and the modified-files walks add one: its head, then the
// text it shows for its directory, then its tail.
void addInDirectory(LineList &lines,
    const QByteArray &head,
    const QByteArray &dirText,
    const QByteArray &tail,
    const QByteArray &hostDir,
    const QByteArray &name,
    const FileIdentity &identity)
{
    // The directory goes in first, since the line refers to it by the number returned. hostDir is
    // the real path and dirText what the line prints for it, so the two may differ. QVERIFY leaves
    // with a plain return, so a helper that uses it has to return void.
    const std::uint32_t dir = lines.addDirectory(hostDir, dirText);
    QVERIFY(lines.addInDirectory(head, tail, dir, name, identity));
}

// One line of each tool's layouts, and the abort line.
struct SampleLines {
    // The data tables and kindsOf() name these lines by row number, so a line put in anywhere but
    // at the end means changing both. Printed sizes are whole kilobytes, cut down: 520000 / 1024 =
    // 507.8 is printed as 507 K.
    SampleLines()
    {
        const QByteArray stamp = "3/15/96 10:42:06 am";
        // 0: a duplicate in a directory of mixed case.
        addInDirectory(lines, "coreutils.mo  \t  507 K\t" + stamp + '\t', "c:\\share\\locale\\sr\\lc_messages\\", "",
            "/usr/share/locale/sr/LC_MESSAGES", "coreutils.mo", entry(1, 520000, 1000));
        // 1: a duplicate on the search path.
        addInDirectory(lines, "report.doc    \t  302 K\t" + stamp + '\t', "c:\\bin\\", zv::searchPathMarker, "/usr/Bin",
            "Report.DOC", entry(2, 309760, 1000));
        // 2: a file hog on the search path, the name in the line's tail.
        addInDirectory(lines, "  244 K\t" + stamp + '\t', "c:\\bin\\", "tool" + QByteArray(zv::searchPathMarker),
            "/usr/Bin", "Tool", entry(3, 250000, 1000));
        // 3: a file of two names among identical files: the count of links follows.
        LineList identical(LineList::Order::Insertion, lines);
        // The line is made in a second list, then taken over with a longer text. The second list
        // ends with this constructor, while the tests still expect the real name and directory of
        // the line in `lines`.
        addInDirectory(identical, "beach.jpg     \t    4 K\t" + stamp + '\t', "c:\\photos\\", "", "/usr/Photos",
            "Beach.JPG", entry(4, 5000, 1000));
        QVERIFY(lines.addFrom(identical, 0, identical.utf8(0).toByteArray() + " (2 links)"));
        // 4: a directory hog: the directory itself, its total in the line.
        const std::uint32_t dir = lines.addDirectory("/usr/Docs/");
        // The name is empty because the line stands for the directory itself. Its path is given
        // with a closing slash, which the display is expected to drop.
        QVERIFY(lines.add("  302 K\t12.50\t3\t1\tc:\\docs", dir, {}, entry(5, 4096, 1000)));
        // 5: a modified file, the directory ending the line.
        addInDirectory(lines, "Notes.TXT     \t" + stamp + "\tFri\t", "C:\\DOCS", "", "/usr/Docs", "Notes.TXT",
            entry(6, 2000, 1000));
        // 6: the abort line.
        QVERIFY(lines.addText(zv::abortLineText));
    }
    LineList lines;
};

// The columns of each layout, by the sample line's row.
std::vector<FieldKind> kindsOf(int row)
{
    // One kind for each tab-separated field, in the line's order. Bytes is read from the line's
    // entry, Kilobytes from the number printed. The abort line gets the kinds of row 5 and has to
    // show unchanged in spite of them.
    switch (row) {
    case 0:
    case 1:
    case 3:
        return {FieldKind::Name, FieldKind::Bytes, FieldKind::Date, FieldKind::Directory};
    case 2:
        return {FieldKind::Bytes, FieldKind::Date, FieldKind::Path};
    case 4:
        return {FieldKind::Kilobytes, FieldKind::Number, FieldKind::Number, FieldKind::Number, FieldKind::Path};
    default:
        return {FieldKind::Name, FieldKind::Date, FieldKind::Day, FieldKind::Directory};
    }
}

} // namespace

// QTest runs a slot ending in _data first, then its namesake once for each row; QFETCH finds a
// column by name and type, so both must match addColumn. The rows hold only numbers and expected
// results. The test bodies build their lines anew each time, so no row sees what another changed.
class TestLineDisplay : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void unitSizes_data();
    void unitSizes();
    void shownLines_data();
    void shownLines();
    void sortValues_data();
    void sortValues();
    void columnOrders_data();
    void columnOrders();
    void numbersAndDaysOrder_data();
    void numbersAndDaysOrder();
    void ownOrderFromRanks();
    void longListSortsOnThreads();
};

// Runs once, before the other slots. The active settings are shared by the whole program, so
// setting them here puts every row under the same ones.
void TestLineDisplay::initTestCase()
{
    zv::RegionalSettings::setActive(zv::RegionalSettings::missing());
}

// Tenths are cut, not rounded: 1023 bytes are 0.999 KB and show as 0.9, and 1048575 bytes show as
// 1023.9 KB instead of reaching 1024.0. Likewise 5000000 / 1048576 = 4.77 gives 4.7 MB.
void TestLineDisplay::unitSizes_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << qint64(0) << QChar(u'.') << u"0.0 KB"_s;
    QTest::newRow("below a kilobyte") << qint64(1023) << QChar(u'.') << u"0.9 KB"_s;
    QTest::newRow("kilobytes, cut to tenths") << qint64(309760) << QChar(u'.') << u"302.5 KB"_s;
    QTest::newRow("just below a megabyte") << qint64(1048575) << QChar(u'.') << u"1023.9 KB"_s;
    QTest::newRow("a megabyte") << qint64(1048576) << QChar(u'.') << u"1.0 MB"_s;
    QTest::newRow("megabytes") << qint64(5000000) << QChar(u'.') << u"4.7 MB"_s;
    QTest::newRow("gigabytes") << qint64(1200000000) << QChar(u'.') << u"1.1 GB"_s;
    // 5 * 2^40 / 2^30 = 5120, as GB is the largest unit. The shift is done in qint64 because an
    // int can't be shifted by 40.
    QTest::newRow("terabytes stay gigabytes") << qint64(5) * (qint64(1) << 40) << QChar(u'.') << u"5120.0 GB"_s;
    QTest::newRow("the locale's decimal comma") << qint64(309760) << QChar(u',') << u"302,5 KB"_s;
}

void TestLineDisplay::unitSizes()
{
    QFETCH(qint64, bytes);
    QFETCH(QChar, separator);
    QFETCH(QString, text);
    QCOMPARE(zv::unitSizeText(bytes, separator), text);
}

void TestLineDisplay::shownLines_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("hostPaths");
    QTest::addColumn<bool>("sizeUnits");
    QTest::addColumn<QString>("shown");
    const QString stamp = u"3/15/96 10:42:06 am"_s;
    QTest::newRow("settings off: the line's text")
        << 1 << false << false << u"report.doc    \t  302 K\t"_s + stamp + u"\tc:\\bin\\*(SEARCHPATH)*"_s;
    QTest::newRow("mixed-case directory")
        << 0 << true << false << u"coreutils.mo  \t  507 K\t"_s + stamp + u"\t/usr/share/locale/sr/LC_MESSAGES"_s;
    QTest::newRow("search-path directory: the folder, no marker, the real name padded as before")
        << 1 << true << false << u"Report.DOC    \t  302 K\t"_s + stamp + u"\t/usr/Bin"_s;
    // 309760 / 1024 is exactly 302.5. A leading space keeps the column at nine characters for
    // sizes from 100.0 to 999.9.
    QTest::newRow("sizes in units, of the entry's bytes")
        << 1 << false << true << u"report.doc    \t 302.5 KB\t"_s + stamp + u"\tc:\\bin\\*(SEARCHPATH)*"_s;
    QTest::newRow("both") << 0 << true << true
                          << u"coreutils.mo  \t 507.8 KB\t"_s + stamp + u"\t/usr/share/locale/sr/LC_MESSAGES"_s;
    QTest::newRow("file hog on the search path: the whole real path")
        << 2 << true << true << u" 244.1 KB\t"_s + stamp + u"\t/usr/Bin/Tool"_s;
    QTest::newRow("the count of links stays after the real directory")
        << 3 << true << false << u"Beach.JPG     \t    4 K\t"_s + stamp + u"\t/usr/Photos (2 links)"_s;
    // The entry holds 4096 bytes, which would show as 4.0 KB; 302.0 KB proves that the total came
    // from the line's text.
    QTest::newRow("directory hog: the total it says, in units; the directory's own path")
        << 4 << true << true << u" 302.0 KB\t12.50\t3\t1\t/usr/Docs"_s;
    QTest::newRow("modified file") << 5 << true << true << u"Notes.TXT     \t"_s + stamp + u"\tFri\t/usr/Docs"_s;
    QTest::newRow("abort line stays as it is") << 6 << true << true << QString::fromLatin1(zv::abortLineText);
}

void TestLineDisplay::shownLines()
{
    QFETCH(int, row);
    QFETCH(bool, hostPaths);
    QFETCH(bool, sizeUnits);
    QFETCH(QString, shown);
    const SampleLines sample;
    zv::Settings settings;
    LineDisplay display;
    display.setKinds(kindsOf(row));
    // The display keeps this pointer and reads the settings at each call, so flags changed
    // afterwards still count. `settings` is declared before `display` and therefore outlives it.
    display.setSettings(&settings);
    settings.showHostPaths = hostPaths;
    settings.showSizeUnits = sizeUnits;
    QCOMPARE(display.text(sample.lines, std::size_t(row)), shown);
    // Starting with a filled buffer checks that appendUtf8() adds at the end and keeps what is
    // there.
    QByteArray utf8 = "before\n";
    display.appendUtf8(utf8, sample.lines, std::size_t(row));
    QCOMPARE(QString::fromUtf8(utf8), u"before\n"_s + shown);
    // Read as the settings stand at each reading: off again, the line shows its text.
    settings = zv::Settings();
    QCOMPARE(display.text(sample.lines, std::size_t(row)), sample.lines.text(std::size_t(row)));
}

// Each value is a whole number that can be compared directly. Decimals are scaled by a million, so
// 12.50 becomes 12500000 and 3 becomes 3000000. The size in row 1 has to be the entry's 309760;
// the printed 302 K would give 302 * 1024 = 309248.
void TestLineDisplay::sortValues_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<qint64>("value");
    QTest::newRow("a size: the entry's bytes, not its kilobytes") << 1 << 1 << qint64(309760);
    QTest::newRow("a date: the entry's modification time") << 1 << 2 << qint64(1000) * second;
    QTest::newRow("a directory's total: the kilobytes it says") << 4 << 0 << qint64(302) * 1024;
    QTest::newRow("a percentage, in millionths") << 4 << 1 << qint64(12500000);
    QTest::newRow("a count") << 4 << 2 << qint64(3000000);
    QTest::newRow("Friday") << 5 << 2 << qint64(5);
}

void TestLineDisplay::sortValues()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(qint64, value);
    const SampleLines sample;
    // No settings are attached here, so value() has to work without them.
    LineDisplay display;
    display.setKinds(kindsOf(row));
    QCOMPARE(display.value(sample.lines, std::size_t(row), std::size_t(column)), value);
}

namespace
{

// Duplicates by name as the finder lists them, after the abort line: three groups of two,
// each line's size and stamp its own. The host directories run the other way round from
// the lines' texts.
struct Duplicates {
    Duplicates()
    {
        QVERIFY(lines.addText(zv::abortLineText)); // 0
        add("alpha.txt", "c:\\work\\", "/z/work", 5000, 2001); // 1
        add("alpha.txt", "c:\\old\\", "/z/old", 4500, 2020); // 2
        add("beta.doc", "c:\\b\\", "/y/b", 309760, 1996); // 3
        add("beta.doc", "c:\\a\\", "/y/a", 309760, 1996); // 4
        add("gamma.bin", "c:\\z\\", "/x/z", 10240, 2010); // 5
        add("gamma.bin", "c:\\y\\", "/x/y", 102400, 2010); // 6
        display.setKinds({FieldKind::Name, FieldKind::Bytes, FieldKind::Date, FieldKind::Directory});
        // The display points at the settings inside this same object, so the struct is used where
        // it was built; a copy's display could still point at the first one's settings.
        display.setSettings(&settings);
    }
    void add(const QByteArray &name, const QByteArray &dirText, const QByteArray &hostDir, qint64 bytes, int year)
    {
        // Whole division cuts the size: 5000 and 4500 bytes both print as 4 K, though their
        // entries differ.
        const QByteArray kilobytes = QByteArray::number(bytes / 1024).rightJustified(5) + " K";
        // 31,556,952 seconds are a mean year of 365.2425 days, so 2001 becomes 31 * 31,556,952 =
        // 978,265,512. The exact day doesn't matter, only that later years give larger times. The
        // count before adding serves as an inode that no other line has.
        addInDirectory(lines, name.leftJustified(14) + '\t' + kilobytes + "\tstamp " + QByteArray::number(year) + '\t',
            dirText, "", hostDir, name, entry(lines.count(), bytes, (year - 1970) * 31'556'952LL));
    }
    LineList lines;
    zv::Settings settings;
    LineDisplay display;
};

} // namespace

void TestLineDisplay::columnOrders_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<bool>("grouped");
    QTest::addColumn<bool>("hostPaths");
    QTest::addColumn<std::vector<std::uint32_t>>("order");
    using Order = std::vector<std::uint32_t>;
    QTest::newRow("names A-Z: the groups as listed") << 0 << false << true << false << Order {0, 1, 2, 3, 4, 5, 6};
    QTest::newRow("names Z-A: whole groups, each in its own order")
        << 0 << true << true << false << Order {0, 5, 6, 3, 4, 1, 2};
    QTest::newRow("sizes: by each group's first line, largest first")
        << 1 << false << true << false << Order {0, 3, 4, 5, 6, 1, 2};
    QTest::newRow("sizes reversed") << 1 << true << true << false << Order {0, 1, 2, 5, 6, 3, 4};
    QTest::newRow("dates: newest first line first") << 2 << false << true << false << Order {0, 5, 6, 1, 2, 3, 4};
    QTest::newRow("directories A-Z as the lines say them")
        << 3 << false << true << false << Order {0, 3, 4, 1, 2, 5, 6};
    QTest::newRow("directories A-Z as shown with host paths")
        << 3 << false << true << true << Order {0, 5, 6, 3, 4, 1, 2};
    QTest::newRow("sizes of lines alone: equal sizes in their own order")
        << 1 << false << false << false << Order {0, 3, 4, 6, 5, 1, 2};
    QTest::newRow("directories of lines alone, reversed") << 3 << true << false << false << Order {0, 5, 6, 1, 2, 3, 4};
}

void TestLineDisplay::columnOrders()
{
    QFETCH(int, column);
    QFETCH(bool, reversed);
    QFETCH(bool, grouped);
    QFETCH(bool, hostPaths);
    QFETCH(std::vector<std::uint32_t>, order);
    Duplicates dups;
    dups.settings.showHostPaths = hostPaths;
    // Lines belong together when their text up to the first tab, the padded name, is the same.
    // Passing nullptr instead leaves every line to be sorted by itself.
    const zv::SameGroup byName = [](const LineList &lines, std::size_t before, std::size_t row) {
        return lines.text(before).section(u'\t', 0, 0) == lines.text(row).section(u'\t', 0, 0);
    };
    std::vector<std::uint32_t> own(dups.lines.count());
    std::iota(own.begin(), own.end(), std::uint32_t(0));
    QCOMPARE(zv::columnOrder(dups.lines, own, dups.display, std::size_t(column), reversed, grouped ? byName : nullptr),
        order);

    // From another arrangement the groups are read in the own order given: the same order.
    const std::vector<std::uint32_t> shuffle {4, 6, 0, 2, 5, 1, 3}; // line shuffle[k] goes to place k
    dups.lines.reorder(shuffle);
    std::vector<std::uint32_t> ownRows(own.size()), expected;
    for (std::size_t k = 0; k < shuffle.size(); ++k)
        ownRows[shuffle[k]] = std::uint32_t(k);
    for (const std::uint32_t line : order)
        expected.push_back(ownRows[line]);
    QCOMPARE(
        zv::columnOrder(dups.lines, ownRows, dups.display, std::size_t(column), reversed, grouped ? byName : nullptr),
        expected);
}

void TestLineDisplay::numbersAndDaysOrder_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("numbers largest first, by value not text, none last")
        << 1 << false << QStringList {"c", "a", "d", "b"};
    QTest::newRow("numbers reversed") << 1 << true << QStringList {"b", "d", "a", "c"};
    QTest::newRow("days from Sunday") << 2 << false << QStringList {"b", "a", "d", "c"};
    QTest::newRow("sizes the lines say, largest first") << 3 << false << QStringList {"d", "a", "c", "b"};
    // Two of the lines start with a capital; an order by character code would put B and D before a
    // and c.
    QTest::newRow("texts A-Z without case") << 0 << false << QStringList {"a", "b", "c", "d"};
}

void TestLineDisplay::numbersAndDaysOrder()
{
    QFETCH(int, column);
    QFETCH(bool, reversed);
    QFETCH(QStringList, names);
    LineList lines;
    for (const char *line :
        {"a\t9,5\tMon\t   99 K", "B\t???\tSun\t    2 K", "c\t10\tSat\t   10 K", "D\t9.25\tWed\t100000 K"})
        QVERIFY(lines.addText(line));
    LineDisplay display;
    // These lines are bare text with no file entry, so the kinds chosen are ones that can be read
    // from the text alone.
    display.setKinds({FieldKind::Text, FieldKind::Number, FieldKind::Day, FieldKind::Kilobytes});
    const std::vector<std::uint32_t> order
        = zv::columnOrder(lines, {0, 1, 2, 3}, display, std::size_t(column), reversed);
    QStringList sorted;
    for (const std::uint32_t row : order)
        sorted << lines.text(row).left(1).toLower();
    QCOMPARE(sorted, names);
}

// Row 0 has rank 7, row 1 rank 0 and row 2 rank 3, so the rows in rank order are 1, 2, 0. Ranks
// need not be consecutive, and no ranks give an empty order.
void TestLineDisplay::ownOrderFromRanks()
{
    // Places in the own order, with the gaps lines deleted since leave.
    QCOMPARE(zv::ownOrder({7, 0, 3}), (std::vector<std::uint32_t> {1, 2, 0}));
    QCOMPARE(zv::ownOrder({}), std::vector<std::uint32_t> {});
}

void TestLineDisplay::longListSortsOnThreads()
{
    // Enough lines for the keys to be read and sorted on several threads: sizes largest
    // first, lines of one size in their own order, the abort line first wherever it was.
    LineList lines;
    constexpr int count = 250000;
    // 7919 and 1000 share no factor, so every thousand lines pass through all sizes from 0 to 999,
    // and each size occurs 250 times. The largest product, 249999 * 7919 = 1,979,742,081, still
    // fits an int.
    for (int i = 0; i < count; ++i) {
        if (i == count / 2)
            QVERIFY(lines.addText(zv::abortLineText));
        QVERIFY(
            lines.addText(QByteArray::number((i * 7919) % 1000).rightJustified(5) + " K\t" + QByteArray::number(i)));
    }
    LineDisplay display;
    display.setKinds({FieldKind::Kilobytes, FieldKind::Text});
    std::vector<std::uint32_t> own(lines.count());
    std::iota(own.begin(), own.end(), std::uint32_t(0));
    const std::vector<std::uint32_t> order = zv::columnOrder(lines, own, display, 0, false);
    QCOMPARE(order.size(), lines.count());
    QVERIFY(zv::isAbortLine(lines, order[0]));
    // Place 0 holds the abort line, so the first pair compared is places 1 and 2. `own` is the
    // plain row order here, so among equal sizes the lower row must come first. As the comparison
    // is strict, no row can turn up twice among these places.
    for (std::size_t k = 2; k < order.size(); ++k) {
        const std::int64_t before = display.value(lines, order[k - 1], 0), now = display.value(lines, order[k], 0);
        QVERIFY(before > now || (before == now && order[k - 1] < order[k]));
    }
}

// These tests build no widgets, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestLineDisplay)
#include "test_linedisplay.moc"
