/*
 * Tests the functions that turn a collected, sorted list of lines into the result list:
 * findDuplicates, which keeps groups of lines with equal names, and reSort, which orders lines by
 * size or age. Most tests fill a Sorted LineList, sort it, pass it on with an Insertion list built
 * from it, and compare the texts that arrive there. Around this sit tests of the key for exact
 * matching, of the running count handed to a callback, of DuplicateCount, which turns those counts
 * into texts, and of a stop flag that ends the work early.
 */
#include "finder/finderlists.h"

#include "finder/tests/finderfixture.h"

#include <QTest>

using namespace Qt::StringLiterals;
using finder_test::texts;
using zv::LineList;

namespace
{

// Sorting comes last, once every line is in: findDuplicates and reSort are given a list whose
// equal names already stand next to each other.
void fill(LineList &list, const QStringList &lines)
{
    for (const QString &line : lines)
        list.addText(line);
    list.sort();
}

// A duplicate-mode line of a name, size text, stamp text and directory.
QString dup(const QString &name, const QString &kb, const QString &stamp, const QString &dir)
{
    // Padding to 14 only fills and does not cut: "a.txt" gets nine blanks, while a name of 14
    // characters or more would stand as it is. The caller pads kb itself, so the size column lines
    // up only if it passes five characters.
    return name.leftJustified(14) + u'\t' + kb + u" K\t"_s + stamp + u'\t' + dir;
}

} // namespace

// Qt Test runs a slot once for each row that its _data twin adds, and hands the row's values over
// through QFETCH.
class TestFinderLists : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void exactKeyEndsAtLastTab_data();
    void exactKeyEndsAtLastTab();
    void findDuplicates_data();
    void findDuplicates();
    void runningCountLeavesOutTheAbortLine();
    void bigListGroupsAsOnePass();
    void duplicateCountTexts_data();
    void duplicateCountTexts();
    void reSort_data();
    void reSort();
    void stopEndsTheOrdering_data();
    void stopEndsTheOrdering();
};

void TestFinderLists::exactKeyEndsAtLastTab_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("key");
    // Without a tab there is no place for the key to end, so it is empty and not the whole line.
    QTest::newRow("no tab") << "abc"_ba
                            << ""_ba;
    QTest::newRow("tab last") << "a\t"_ba
                              << "a\t"_ba;
    // The key keeps its closing tab and drops what follows. A search path marker behind the
    // directory therefore cannot make two equal files look different.
    QTest::newRow("location left out") << "a.txt \t  3 K\t1/2/03 4:05:06 am\tc:\\x\\*(SEARCHPATH)*"_ba
                                       << "a.txt \t  3 K\t1/2/03 4:05:06 am\t"_ba;
}

void TestFinderLists::exactKeyEndsAtLastTab()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, key);
    QCOMPARE(zv::exactKey(QByteArrayView(line)).toByteArray(), key);
}

void TestFinderLists::findDuplicates_data()
{
    QTest::addColumn<QStringList>("collected");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<QStringList>("listed");

    const QString s1 = u"3/15/96 10:42:06 am"_s, s2 = u"3/15/96 10:42:08 am"_s;
    // a1 and a3 agree in name, size and stamp and differ only in the place. a2 shares just the
    // name, so it belongs to their group by name but not in exact mode.
    const QString a1 = dup(u"a.txt"_s, u"    1"_s, s1, u"c:\\x\\"_s),
                  a2 = dup(u"a.txt"_s, u"    9"_s, s2, u"c:\\y\\"_s),
                  a3 = dup(u"a.txt"_s, u"    1"_s, s1, u"c:\\z\\*(SEARCHPATH)*"_s);
    const QString b1 = dup(u"b.txt"_s, u"    1"_s, s1, u"c:\\x\\"_s),
                  b2 = dup(u"b.txt"_s, u"    1"_s, s1, u"c:\\y\\"_s);
    const QString c1 = dup(u"c.txt"_s, u"    1"_s, s1, u"c:\\x\\"_s);
    QTest::newRow("no line") << QStringList {} << false << QStringList {};
    QTest::newRow("one line") << QStringList {a1} << false << QStringList {};
    QTest::newRow("names once anywhere are dropped") << QStringList {a1, b1, c1} << false << QStringList {};
    // The group comes out in sorted order, not in the order of collection: size "    1" stands
    // before "    9", and among the two of size 1, x stands before z. c1 has no partner and is
    // dropped.
    QTest::newRow("same name, any size and stamp, one group")
        << QStringList {c1, a2, a1, a3} << false << QStringList {a1, a3, a2};
    QTest::newRow("two groups back to back")
        << QStringList {b2, a2, c1, b1, a1} << false << QStringList {a1, a2, b1, b2};
    // a2 sorts behind a1 and a3 but has another size and stamp, so it is left alone under its key
    // and dropped. b1 and b2 differ only in the directory and stay.
    QTest::newRow("exact: size and stamp must agree, location need not")
        << QStringList {a1, a2, a3, b1, b2} << true << QStringList {a1, a3, b1, b2};
    // The two names would be one if letters were folded by Unicode rules. Being two names, each
    // occurs once and nothing is listed.
    QTest::newRow("a name differing beyond A to Z is another name")
        << QStringList {dup(u"été"_s, u"    1"_s, s1, u"c:\\x\\"_s), dup(u"Été"_s, u"    1"_s, s1, u"c:\\y\\"_s)}
        << false << QStringList {};
}

void TestFinderLists::findDuplicates()
{
    QFETCH(QStringList, collected);
    QFETCH(bool, exact);
    QFETCH(QStringList, listed);
    // lbFiles is built from lbList, so lbList must be declared first; it is then also destroyed
    // last.
    LineList lbList(LineList::Order::Sorted);
    LineList lbFiles(LineList::Order::Insertion, lbList);
    fill(lbList, collected);
    zv::findDuplicates(lbList, lbFiles, exact);
    QCOMPARE(texts(lbFiles), listed);
    QCOMPARE(lbList.count(), std::size_t(collected.size())); // the collection stays as it was
}

void TestFinderLists::runningCountLeavesOutTheAbortLine()
{
    LineList lbList(LineList::Order::Sorted);
    LineList lbFiles(LineList::Order::Insertion, lbList);
    // Three lines of a, one of b and two of c: the lone b stands between the groups to show that
    // it adds nothing to the count.
    fill(lbList, {u"a\t1"_s, u"a\t2"_s, u"a\t3"_s, u"b\t1"_s, u"c\t1"_s, u"c\t2"_s});
    lbFiles.addText(zv::abortLineText);
    std::vector<std::size_t> counts;
    zv::findDuplicates(lbList, lbFiles, false, [&counts](std::size_t n) { counts.push_back(n); });
    // A group's first line is not reported by itself, as it counts only once a second one is
    // found. So a gives 2 and 3, and c goes straight from 3 to 5.
    QCOMPARE(counts, (std::vector<std::size_t> {2, 3, 5}));
    QCOMPARE(lbFiles.count(), std::size_t(6));
    // The line that was there before the call is still in front: findDuplicates adds behind it and
    // does not clear the list. It makes six lines in all, of which resultCount gives five.
    QVERIFY(zv::isAbortLine(lbFiles, 0));
    QCOMPARE(zv::resultCount(lbFiles), std::size_t(5));
}

void TestFinderLists::bigListGroupsAsOnePass()
{
    // Enough lines to be read on several threads. Groups of every length from one to
    // ninety, names that differ only in case (sorted among one another, and no
    // duplicates of one another), and one group of 60,000 lines across the places
    // where the threads' shares would begin.
    LineList lbList(LineList::Order::Sorted);
    LineList lbFiles(LineList::Order::Insertion, lbList);
    // The running number in the directory makes every line different, so the expected order does
    // not hang on ties.
    const auto line = [](const QString &name, int i) { return name + u"\t%1 K\tc:\\d%2\\"_s.arg(i % 7).arg(i); };
    int made = 0;
    // The limit is checked only between groups, so the last group is completed and the total may
    // pass 240,000. Group 1500 begins after 67,350 lines and is therefore always reached.
    for (int g = 0; made < 240000; ++g) {
        const int size = g == 1500 ? 60000 : g % 90 + 1;
        const QString name = u"n%1"_s.arg(g, 6, 10, QChar(u'0'));
        // In groups of even number every third line gets the upper-case name. Of the 60,000 lines
        // in group 1500, that is 20,000, against 40,000 in lower case.
        for (int k = 0; k < size; ++k, ++made)
            lbList.addText(line(g % 2 == 0 && k % 3 == 2 ? name.toUpper() : name, made));
    }
    lbList.sort();
    // What one pass over the sorted lines gives: each run of two lines or more whose
    // names are byte for byte the same.
    // The count is told from each group's second line on, so it shows where groups begin.
    QStringList expected;
    std::vector<std::size_t> expectedCounts;
    const auto nameOf = [&](std::size_t i) { return lbList.text(i).section(u'\t', 0, 0); };
    // i stands on the first line of a run and j ends up one past its last. j starts at i + 1, so
    // the outer loop always moves on.
    for (std::size_t i = 0; i < lbList.count();) {
        std::size_t j = i + 1;
        while (j < lbList.count() && nameOf(j) == nameOf(i))
            ++j;
        // The test j - i > 1 is in the loop condition, so a run of one line is passed over without
        // adding a text or a count.
        for (std::size_t k = i; j - i > 1 && k < j; ++k) {
            expected << lbList.text(k);
            if (k > i)
                expectedCounts.push_back(std::size_t(expected.size()));
        }
        i = j;
    }
    std::vector<std::size_t> counts;
    zv::findDuplicates(lbList, lbFiles, false, [&counts](std::size_t n) { counts.push_back(n); });
    QCOMPARE(texts(lbFiles), expected);
    QVERIFY(counts == expectedCounts);
}

void TestFinderLists::duplicateCountTexts_data()
{
    QTest::addColumn<int>("twins"); // lines of one name
    QTest::addColumn<int>("singles"); // lines of names that occur once
    QTest::addColumn<QStringList>("shown");
    // With three single names findDuplicates has nothing to report, and finish then gives no text,
    // not even a zero.
    QTest::newRow("no duplicates: nothing is told") << 0 << 3 << QStringList {};
    QTest::newRow("a small list: the last count only") << 5 << 2 << QStringList {u"Duplicates : 5"_s};
    // The counts run from 2 to 4100. The one text on the way comes at 4097, and finish adds the
    // last count.
    QTest::newRow("past 4096 lines: at 4097, then the last")
        << 4100 << 1 << QStringList {u"Duplicates : 4097"_s, u"Duplicates : 4100"_s};
    // The last line is also the one that gives a text on the way, and finish repeats it without
    // checking for that.
    QTest::newRow("ending at 4097: that count twice")
        << 4097 << 0 << QStringList {u"Duplicates : 4097"_s, u"Duplicates : 4097"_s};
}

void TestFinderLists::duplicateCountTexts()
{
    QFETCH(int, twins);
    QFETCH(int, singles);
    QFETCH(QStringList, shown);
    LineList lbList(LineList::Order::Sorted);
    LineList lbFiles(LineList::Order::Insertion, lbList);
    for (int i = 0; i < twins; ++i)
        lbList.addText(u"same          \t%1"_s.arg(i));
    for (int i = 0; i < singles; ++i)
        lbList.addText(u"single%1\t1"_s.arg(i));
    lbList.sort();
    // The abort line stands first and is not counted.
    lbFiles.addText(zv::abortLineText);
    QStringList told;
    // findDuplicates feeds each running count to listed, which passes on only some of them. finish
    // must be called after findDuplicates has returned, since it tells the last count seen.
    zv::DuplicateCount count([&told](const QString &text) { told << text; });
    zv::findDuplicates(lbList, lbFiles, false, [&count](std::size_t listed) { count.listed(listed); });
    count.finish();
    QCOMPARE(told, shown);
    QCOMPARE(lbFiles.count(), std::size_t(twins + 1));
}

void TestFinderLists::reSort_data()
{
    QTest::addColumn<QStringList>("collected");
    QTest::addColumn<bool>("byAge");
    QTest::addColumn<QStringList>("listed");
    const QString old = u"1/1/90 1:00:00 am"_s, mid = u"6/6/06 6:00:00 am"_s;
    // Sizes padded to five characters sort by number even as text, because a blank comes before a
    // digit. Of the three lines of 302 K, the one with stamp 6/6/06 is first, and e comes before d
    // as the text order is reversed.
    QTest::newRow("five-digit sizes: reverse text order")
        << QStringList {u"    7 K\t"_s + old + u"\tc:\\a"_s, u"99999 K\t"_s + old + u"\tc:\\b"_s,
               u"  302 K\t"_s + mid + u"\tc:\\c"_s, u"  302 K\t"_s + old + u"\tc:\\d"_s,
               u"  302 K\t"_s + old + u"\tc:\\e"_s}
        << false
        << QStringList {u"99999 K\t"_s + old + u"\tc:\\b"_s, u"  302 K\t"_s + mid + u"\tc:\\c"_s,
               u"  302 K\t"_s + old + u"\tc:\\e"_s, u"  302 K\t"_s + old + u"\tc:\\d"_s,
               u"    7 K\t"_s + old + u"\tc:\\a"_s};
    // As text, "99999" would stand above "150000" and "1000000", so sizes of more than five digits
    // have to be compared as numbers. The two lines of 150000 K still fall back on reverse text
    // order.
    QTest::newRow("longer sizes by their number")
        << QStringList {u"150000 K\t"_s + old + u"\tc:\\a"_s, u"99999 K\t"_s + old + u"\tc:\\b"_s,
               u"3145728 K\t"_s + old + u"\tc:\\c"_s, u"150000 K\t"_s + mid + u"\tc:\\d"_s,
               u"1000000 K\t"_s + old + u"\tc:\\e"_s, u"   12 K\t"_s + old + u"\tc:\\f"_s}
        << false
        << QStringList {u"3145728 K\t"_s + old + u"\tc:\\c"_s, u"1000000 K\t"_s + old + u"\tc:\\e"_s,
               u"150000 K\t"_s + mid + u"\tc:\\d"_s, u"150000 K\t"_s + old + u"\tc:\\a"_s,
               u"99999 K\t"_s + old + u"\tc:\\b"_s, u"   12 K\t"_s + old + u"\tc:\\f"_s};
    // The key in front of the first tab decides the order and is then cut off, so the listed lines
    // begin with the size.
    QTest::newRow("by age: newest first, the key left out")
        << QStringList {u"199001010100\t    7 K\t"_s + old + u"\tc:\\a"_s,
               u"200606060600\t    3 K\t"_s + mid + u"\tc:\\b"_s, u"200606060600\t  300 K\t"_s + mid + u"\tc:\\c"_s}
        << true
        << QStringList {u"  300 K\t"_s + mid + u"\tc:\\c"_s, u"    3 K\t"_s + mid + u"\tc:\\b"_s,
               u"    7 K\t"_s + old + u"\tc:\\a"_s};
    // The size counts only between lines with the same key: 200000 K is the biggest here, yet it
    // comes last because its key is older.
    QTest::newRow("by age: within a minute by the size's number")
        << QStringList {u"200606060600\t99999 K\t"_s + mid + u"\tc:\\a"_s,
               u"200606060600\t150000 K\t"_s + mid + u"\tc:\\b"_s, u"200606060600\t    1 K\t"_s + mid + u"\tc:\\c"_s,
               u"199001010100\t200000 K\t"_s + old + u"\tc:\\d"_s}
        << true
        << QStringList {u"150000 K\t"_s + mid + u"\tc:\\b"_s, u"99999 K\t"_s + mid + u"\tc:\\a"_s,
               u"    1 K\t"_s + mid + u"\tc:\\c"_s, u"200000 K\t"_s + old + u"\tc:\\d"_s};
}

void TestFinderLists::reSort()
{
    QFETCH(QStringList, collected);
    QFETCH(bool, byAge);
    QFETCH(QStringList, listed);
    LineList lbList(LineList::Order::Sorted);
    LineList lbFiles(LineList::Order::Insertion, lbList);
    fill(lbList, collected);
    zv::reSort(lbList, lbFiles, byAge);
    QCOMPARE(texts(lbFiles), listed);
}

void TestFinderLists::stopEndsTheOrdering_data()
{
    QTest::addColumn<int>("step"); // 0 duplicates, 1 biggest first, 2 by age
    QTest::newRow("duplicate groups") << 0;
    QTest::newRow("biggest first") << 1;
    QTest::newRow("newest first") << 2;
}

void TestFinderLists::stopEndsTheOrdering()
{
    QFETCH(int, step);
    LineList lbList(LineList::Order::Sorted);
    LineList lbFiles(LineList::Order::Insertion, lbList);
    constexpr int lines = 20000;
    for (int i = 0; i < lines; ++i) {
        // The size is padded to five characters, as in collected lines, and the number in the path
        // keeps the lines apart.
        const QString size = u"%1 K\t1/1/90 1:00:00 am\tc:\\f%2"_s.arg(i % 500, 5).arg(i);
        // Halving i gives each name to exactly two lines, so all 20,000 lines are duplicates and
        // the full count can be expected for every step.
        lbList.addText(step == 0 ? u"twin%1        \t"_s.arg(i / 2, 5, 10, QChar(u'0')) + size
                : step == 1      ? size
                                 : u"199001010100\t"_s + size);
    }
    lbList.sort();
    const auto order = [&](const std::atomic<bool> &stop) {
        if (step == 0)
            zv::findDuplicates(lbList, lbFiles, false, {}, &stop);
        else
            zv::reSort(lbList, lbFiles, step == 2, &stop);
    };
    // The flag is already set before the call, so the early return does not depend on timing. How
    // many lines were listed by then is left open; only a complete list would fail.
    const std::atomic<bool> stop = true;
    order(stop);
    QVERIFY(lbFiles.count() < std::size_t(lines)); // returned early
    // Without the stop everything is listed.
    lbFiles.clear();
    const std::atomic<bool> go = false;
    order(go);
    QCOMPARE(lbFiles.count(), std::size_t(lines));
}

// The main function sets up an application object without a GUI. The moc output is included below
// because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestFinderLists)
#include "test_finderlists.moc"
