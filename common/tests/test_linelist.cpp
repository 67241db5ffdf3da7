/*
 * Drives a list of text lines, in which a line may stand for a file entry, and compares what it
 * gives back with plain models built beside it: whole strings, joined host paths and a vector
 * sorted by `referenceLess`. Lines go in as one text, as head and tail around a directory's shown
 * text, or as copies from another list that may share the text block. A sorted list has to be
 * sorted after lines are added and before rows are read, so the tests call `sort()` between the
 * two. Where lists may share text, one is cleared and refilled to show that the other still holds
 * its own.
 */
#include "common/linelist.h"

#include <QRandomGenerator>
#include <QTest>
#include <algorithm>

using zv::FileIdentity;
using zv::LineList;
using zv::LineText;
using namespace Qt::StringLiterals;

namespace
{

QStringList texts(const LineList &list)
{
    QStringList out;
    for (std::size_t i = 0; i < list.count(); ++i)
        out << list.text(i);
    return out;
}

// The order written out plainly: letters folded, shorter prefix first, then bytes.
bool referenceLess(const QByteArray &a, const QByteArray &b)
{
    // Folds the ASCII letters alone and by hand, so the result does not depend on a locale and the
    // bytes of a UTF-8 sequence stay as they are.
    auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i) {
        // The comparison is on unsigned bytes: where char is signed, 0xc3 would be negative and
        // sort before 'z' instead of after it.
        const auto x = static_cast<unsigned char>(fold(a[i])), y = static_cast<unsigned char>(fold(b[i]));
        if (x != y)
            return x < y;
    }
    // Reached when one text is a prefix of the other after folding. Length decides before the raw
    // bytes do, so "ab" comes before "ABC" although 'a' is the greater byte.
    if (a.size() != b.size())
        return a.size() < b.size();
    // Same length and same letters: raw bytes break the tie, "Abc" before "abc" since 0x41 < 0x61.
    // Two texts therefore tie only when they are identical, which leaves one possible sequence of
    // texts for a given set of lines.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
        [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
}

} // namespace

// Qt Test runs the private slots as tests. A slot with a partner named `..._data` runs once for
// each row the partner adds, and QFETCH reads that row's columns by name, so column names and
// types must agree between the two.
class TestLineList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sortedOrder_data();
    void sortedOrder();
    void sortedMatchesPlainOrderAcrossBatches();
    void equalLinesAreKept();
    void fullListRefusesLines();
    void copyWithSkipKeepsEntry();
    void copyBetweenUnsharedLists();
    void hostPaths_data();
    void hostPaths();
    void lineWithoutEntry();
    void removeAndClear();
    void stoppedSortLeavesLinesAsTheyWere();
    void readOfUnsortedListIsRefused_data();
    void readOfUnsortedListIsRefused();
    void takeAllMovesLines_data();
    void takeAllMovesLines();
    void lineTextAcrossParts();
    void linesInDirectories_data();
    void linesInDirectories();
    void sortedAcrossParts();
    void reorderedLinesKeepTheirEntries_data();
    void reorderedLinesKeepTheirEntries();
    void composedDirectories_data();
    void composedDirectories();
};

void TestLineList::sortedOrder_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::newRow("blank before digit") << QByteArray(" abc") << QByteArray("1");
    QTest::newRow("digit before letter") << QByteArray("1") << QByteArray("A");
    // By raw bytes "ABD" would come first, as 'A' is less than 'a'. Folded, the first two letters
    // tie and 'c' < 'd' decides.
    QTest::newRow("letters without case") << QByteArray("abc") << QByteArray("ABD");
    QTest::newRow("same letters: byte order") << QByteArray("Abc") << QByteArray("abc");
    QTest::newRow("shorter prefix first") << QByteArray("ab") << QByteArray("ABC");
    // The first ten bytes are the same, so a comparison that looked at eight bytes and stopped
    // would call these equal. The length settles it.
    QTest::newRow("prefix longer than eight bytes") << QByteArray("0123456789") << QByteArray("0123456789\t1");
    QTest::newRow("case differs early, letter late") << QByteArray("Aaaaaaaaaaa") << QByteArray("aaaaaaaaaaB");
    QTest::newRow("byte above ASCII after letters") << QByteArray("z") << QByteArray("\xc3\xa9");
}

void TestLineList::sortedOrder()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    // Both directions are checked, since a comparison that answers "less" whichever way round it
    // is asked would pass the first check alone.
    QVERIFY(LineList::compare(first, second) < 0);
    QVERIFY(LineList::compare(second, first) > 0);

    LineList list(LineList::Order::Sorted);
    // The lines go in the wrong way round, so a sort that does nothing fails.
    QVERIFY(list.addText(QByteArrayView(second)));
    QVERIFY(list.addText(QByteArrayView(first)));
    list.sort();
    QCOMPARE(list.utf8(0).toByteArray(), first);
    QCOMPARE(list.utf8(1).toByteArray(), second);
}

void TestLineList::sortedMatchesPlainOrderAcrossBatches()
{
    // Lines arrive in batches with sorts between them, so sorted tails are merged
    // into an ordered head again and again. Many share long beginnings that differ
    // only in case, as lines of one directory or one size do. The last batch is big
    // enough to be sorted in parts on several threads.
    QRandomGenerator random(7);
    // '_' (0x5f) lies between the upper-case and the lower-case letters. Folding to lower case
    // puts it before 'a', folding to upper case would put it after 'A', so the alphabet also pins
    // down the direction of the fold.
    const QByteArray alphabet("aAbB _1\t");
    const QByteArrayList beginnings {"", "     12345\tsame dir/", "     12345\tSAME DIR/", "     12345\tSame"};
    LineList list(LineList::Order::Sorted);
    std::vector<QByteArray> expected;
    for (int batch = 0; batch < 21; ++batch) {
        // Twenty batches of 200 lines and a last one of 250000, 254000 lines in all. The fixed
        // seed makes each run use the same lines.
        for (int i = 0; i < (batch < 20 ? 200 : 250000); ++i) {
            QByteArray line = beginnings[random.bounded(int(beginnings.size()))];
            // `bounded(14)` gives 0 to 13 and is asked once, when the loop starts. With the empty
            // beginning, a count of 0 makes an empty line, so those are sorted too.
            for (int n = random.bounded(14); n > 0; --n)
                line += alphabet[random.bounded(int(alphabet.size()))];
            expected.push_back(line);
            QVERIFY(list.addText(line));
        }
        list.sort();
        // A cheap look at both ends after each merge; the full comparison is made once, after the
        // last batch.
        QVERIFY(LineList::compare(list.utf8(0), list.utf8(list.count() - 1)) <= 0);
    }
    std::stable_sort(expected.begin(), expected.end(), referenceLess);
    // The counts come first because a failed QCOMPARE leaves the test function, so the loop below
    // cannot read past the end of a shorter list.
    QCOMPARE(list.count(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        QCOMPARE(list.utf8(i).toByteArray(), expected[i]);
}

void TestLineList::equalLinesAreKept()
{
    LineList list(LineList::Order::Sorted);
    const std::uint32_t dir = list.addDirectory("/d");
    // The three lines have the same text and differ in name and inode, which lets the checks below
    // tell them apart after the sort.
    for (std::uint64_t inode = 1; inode <= 3; ++inode)
        QVERIFY(list.add("same", dir, "f" + QByteArray::number(inode), FileIdentity {1, inode, 0, 0}));
    QVERIFY(list.addText("other"));
    list.sort();
    QCOMPARE(texts(list), QStringList({"other", "same", "same", "same"}));
    // Equal lines keep the order in which they were added: "other" takes row 0, and inodes 1 to 3
    // follow in rows 1 to 3.
    QCOMPARE(list.identity(1).inode, 1u);
    QCOMPARE(list.identity(3).inode, 3u);
}

void TestLineList::fullListRefusesLines()
{
    LineList source;
    QVERIFY(source.addText("c"));
    // Built on `source`, the list shares its text block. Row 0 of `source` exists, so the copy
    // refused below is refused for want of room and not for a bad row.
    LineList list(LineList::Order::Insertion, source);
    list.setCapacity(2);
    const std::uint32_t dir = list.addDirectory("/d");
    QVERIFY(list.add("a", dir, "a", {}));
    QVERIFY(list.addText("b"));
    // Two lines have used up the capacity of 2. Each of the three ways of adding must report the
    // refusal by returning false and leave the two lines as they are.
    QVERIFY(!list.add("x", dir, "x", {}));
    QVERIFY(!list.addText("x"));
    QVERIFY(!list.addFrom(source, 0));
    QCOMPARE(texts(list), QStringList({"a", "b"}));
}

void TestLineList::copyWithSkipKeepsEntry()
{
    // A sorted list ordered by a key in front of the text, copied to a shown list
    // without the key.
    LineList sorted(LineList::Order::Sorted);
    // The shown list is tied to the sorted one while both are still empty; lines and directories
    // added to `sorted` later must be reachable through it all the same.
    LineList shown(LineList::Order::Insertion, sorted);
    const std::uint32_t dir = sorted.addDirectory("/home/u");
    const FileIdentity big {5, 50, 2000, 123};
    const FileIdentity small {5, 51, 10, 456};
    QVERIFY(sorted.add("0002000\tbig.iso", dir, "big.iso", big));
    QVERIFY(sorted.add("0000010\tsmall.txt", dir, "small.txt", small));
    QVERIFY(sorted.addText("0000000 tail"));
    sorted.sort();

    // The key is seven digits and one separator, eight bytes, so a skip of 8 turns
    // "0000010\tsmall.txt" into "small.txt". The line without an entry has a key of the same width
    // and becomes "tail".
    for (std::size_t i = 0; i < sorted.count(); ++i)
        QVERIFY(shown.addFrom(sorted, i, 8));
    // The skip shortens the text and leaves the entry alone: the line reads as empty, yet its host
    // path below is still that of "big.iso".
    QVERIFY(shown.addFrom(sorted, 2, 1000)); // a skip past the end leaves an empty text
    QCOMPARE(texts(shown), QStringList({"tail", "small.txt", "big.iso", ""}));
    QVERIFY(!shown.hasEntry(0));
    QCOMPARE(shown.hostPath(1), QByteArray("/home/u/small.txt"));
    QCOMPARE(shown.identity(1), small);
    QCOMPARE(shown.hostPath(2), QByteArray("/home/u/big.iso"));
    QCOMPARE(shown.identity(2), big);
    QCOMPARE(shown.hostPath(3), QByteArray("/home/u/big.iso"));
    QVERIFY(!shown.addFrom(sorted, 3)); // no such line
}

void TestLineList::copyBetweenUnsharedLists()
{
    LineList source;
    const FileIdentity id {1, 2, 3, 4};
    QVERIFY(source.add("name\tdir", source.addDirectory("/x"), "name", id));
    // Built without another list, the target has a text block of its own, so adding from `source`
    // must bring over the text, the directory and the name.
    LineList target;
    QVERIFY(target.addText("first"));
    // Skipping the five bytes of "name\t" shows "dir". The entry's name is no longer part of the
    // shown text, and the host path must still end in it.
    QVERIFY(target.addFrom(source, 0, 5));
    source.clear(); // the copy holds its own text
    QVERIFY(source.addText("overwrite the old block"));
    QCOMPARE(target.text(1), QString("dir"));
    QCOMPARE(target.hostPath(1), QByteArray("/x/name"));
    QCOMPARE(target.identity(1), id);
}

void TestLineList::hostPaths_data()
{
    QTest::addColumn<QByteArray>("dir");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("path");
    // The path is directory, slash, name, except that a directory ending in a slash gets no second
    // one and an empty name stands for the directory itself.
    QTest::newRow("entry in a directory") << QByteArray("/a/b") << QByteArray("c.txt") << QByteArray("/a/b/c.txt");
    QTest::newRow("entry in the root") << QByteArray("/") << QByteArray("vmlinuz") << QByteArray("/vmlinuz");
    QTest::newRow("the directory itself") << QByteArray("/a/b") << QByteArray() << QByteArray("/a/b");
    QTest::newRow("the root itself") << QByteArray("/") << QByteArray() << QByteArray("/");
    // 0xff cannot occur in valid UTF-8, so a path that passed through a QString would come back
    // changed. The backslash must not be taken for a separator either.
    QTest::newRow("name bytes kept as they are")
        << QByteArray("/d") << QByteArray("x\\y\xff") << QByteArray("/d/x\\y\xff");
}

void TestLineList::hostPaths()
{
    QFETCH(QByteArray, dir);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, path);
    LineList list;
    // Another directory is registered first, so a line that wrongly falls back to the first
    // directory shows "/other" and fails.
    const std::uint32_t other = list.addDirectory("/other");
    const std::uint32_t id = list.addDirectory(dir);
    // Adding the same directory again gives the id it already has.
    QCOMPARE(list.addDirectory(dir), id);
    QVERIFY(id != other);
    QVERIFY(list.add("shown text", id, name, FileIdentity {7, 8, 9, 10}));
    QVERIFY(list.hasEntry(0));
    QCOMPARE(list.hostPath(0), path);
    QCOMPARE(list.hostDirectory(0), dir);
    QCOMPARE(list.entryName(0), name);
    QCOMPARE(list.identity(0), (FileIdentity {7, 8, 9, 10}));
    QCOMPARE(list.text(0), QString("shown text"));
}

void TestLineList::lineWithoutEntry()
{
    LineList list;
    QVERIFY(list.addText(QString(" LIST INCOMPLETE ... ABORTED BY USER")));
    QVERIFY(!list.hasEntry(0));
    QVERIFY(list.hostPath(0).isEmpty());
    // A line without an entry answers these questions with empty values, so a caller that must
    // tell it from a real entry asks `hasEntry`.
    QVERIFY(list.hostDirectory(0).isEmpty() && list.entryName(0).isEmpty() && list.directoryText(0).isEmpty());
    QCOMPARE(list.identity(0), FileIdentity {});
    QCOMPARE(list.text(0), QString(" LIST INCOMPLETE ... ABORTED BY USER"));
}

void TestLineList::removeAndClear()
{
    LineList list(LineList::Order::Sorted);
    const std::uint32_t dir = list.addDirectory("/d");
    for (const char *name : {"c", "a", "d", "b"})
        QVERIFY(list.add(name, dir, name, {}));
    list.sort();
    // Taken before the first removal; further down it is compared with the count after `clear()`,
    // which must still be higher.
    const std::uint64_t removals = list.removalCount();
    list.remove(1); // "b" of the sorted lines
    QCOMPARE(texts(list), QStringList({"a", "c", "d"}));
    QCOMPARE(list.hostPath(1), QByteArray("/d/c"));
    // Rows 0 to 2 are left, so row 3 is one past the end. The call must change nothing.
    list.remove(3); // no such line
    QCOMPARE(list.count(), std::size_t(3));
    QVERIFY(list.addText("bb"));
    list.sort();
    QCOMPARE(texts(list), QStringList({"a", "bb", "c", "d"}));
    // Counts the lines that stand for no entry: "bb" is the one here, the others were added with a
    // name and a directory.
    QCOMPARE(list.textLineCount(), std::size_t(1));
    // Both numbers refer to the rows as they are before the call: "bb" and "c" go, "a" and "d"
    // stay. Removing row 1 and then row 2 of what is left would take "d" instead of "c".
    list.removeRows({1, 2});
    QCOMPARE(texts(list), QStringList({"a", "d"}));
    QCOMPARE(list.textLineCount(), std::size_t(0));
    // Leaves the list unsorted and with one line without an entry, so `clear()` is tried in that
    // state and must bring the count of such lines back to 0.
    QVERIFY(list.addText("e"));

    list.clear();
    QVERIFY(list.isEmpty());
    QCOMPARE(list.textLineCount(), std::size_t(0));
    QVERIFY(list.removalCount() > removals);
    // The directory is registered anew after the clear, and the new line must resolve to it and
    // not to "/d".
    const std::uint32_t again = list.addDirectory("/e");
    QVERIFY(list.add("z", again, "z", {}));
    list.sort();
    QCOMPARE(list.hostPath(0), QByteArray("/e/z"));
}

void TestLineList::stoppedSortLeavesLinesAsTheyWere()
{
    LineList list(LineList::Order::Sorted);
    QList<QByteArray> added;
    for (int i = 0; i < 10000; ++i) {
        // 10007 is prime, so the 10000 products leave 10000 different remainders in a scattered
        // order. Padding to six digits makes text order the same as number order.
        added << QByteArray::number((i * 7919) % 10007).rightJustified(6, '0');
        list.addText(added.last());
    }
    // The flag is set before the sort begins, so the sort must give up and return false, however
    // fast it is.
    const std::atomic<bool> stop = true;
    QVERIFY(!list.sortUnless(&stop));
    // Nothing moved, and the lines cannot be read until a sort has run to its end.
    std::sort(added.begin(), added.end());
    QCOMPARE(list.count(), std::size_t(added.size()));
    QVERIFY(!list.isSorted());
    QVERIFY_THROWS_EXCEPTION(zv::UnsortedListRead, list.utf8(0));
    const std::atomic<bool> go = false;
    // The same lines can be sorted after the stopped attempt, without being added again; the loop
    // checks that none was lost or doubled.
    QVERIFY(list.sortUnless(&go));
    for (std::size_t i = 0; i < list.count(); ++i)
        QCOMPARE(list.utf8(i).toByteArray(), added[qsizetype(i)]);
}

void TestLineList::readOfUnsortedListIsRefused_data()
{
    // Each way of reading a line, or of taking one by its row; the plain build, whose
    // assertions are off, refuses them as well.
    QTest::addColumn<int>("read");
    // The numbers are the cases of the switch in `readOfUnsortedListIsRefused`, with 8 handled by
    // its default branch. Cases 4 to 6 write to a second list, and 7 and 8 change the list itself;
    // the checks after the switch depend on this grouping.
    QTest::newRow("text") << 0;
    QTest::newRow("whether it has an entry") << 1;
    QTest::newRow("host path") << 2;
    QTest::newRow("identity") << 3;
    QTest::newRow("copy of a line") << 4;
    QTest::newRow("copy of a line, shown as another text") << 5;
    QTest::newRow("taking all lines") << 6;
    QTest::newRow("removing a line") << 7;
    QTest::newRow("removing rows") << 8;
}

void TestLineList::readOfUnsortedListIsRefused()
{
    QFETCH(int, read);
    // A sorted head and one line added after it: row 0 of the unsorted list would be
    // "m", row 0 of the sorted one "a".
    LineList list(LineList::Order::Sorted);
    LineList other(LineList::Order::Insertion, list);
    const std::uint32_t dir = list.addDirectory("/d");
    QVERIFY(list.add("m", dir, "m", FileIdentity {1, 2, 3, 4}));
    list.sort();
    // Adding to a sorted list is enough to make it unsorted until the next `sort()`, even for a
    // single line.
    QVERIFY(list.add("a", dir, "a", FileIdentity {1, 5, 3, 4}));
    QVERIFY(!list.isSorted());
    // The branches convert to qsizetype because a lambda without a written return type needs the
    // same type from each return. The values themselves are not checked; what counts is whether
    // the call throws.
    const auto readOnce = [&] {
        switch (read) {
        case 0:
            return list.utf8(0).size();
        case 1:
            return qsizetype(list.hasEntry(0));
        case 2:
            return list.hostPath(0).size();
        case 3:
            return qsizetype(list.identity(0).inode);
        case 4:
            return qsizetype(other.addFrom(list, 0));
        case 5:
            return qsizetype(other.addFrom(list, 0, "shown"));
        case 6:
            other.takeAll(list);
            return qsizetype(other.count());
        case 7:
            list.remove(0);
            return qsizetype(list.count());
        default:
            list.removeRows({0});
            return qsizetype(list.count());
        }
    };
    QVERIFY_THROWS_EXCEPTION(zv::UnsortedListRead, readOnce());
    // Refused before anything changed: both lists hold what they held.
    QCOMPARE(list.count(), std::size_t(2));
    QVERIFY(other.isEmpty());
    // The owner sorts, and the same read gets the line the sorted list shows first.
    list.sort();
    QVERIFY(list.isSorted());
    readOnce();
    // Copies and the taking of all lines leave "a" in row 0 of the other list. The two removals
    // take "a" away, so "m" remains. Plain reads leave the list as it was.
    if (read >= 4 && read <= 6)
        QCOMPARE(other.hostPath(0), QByteArray("/d/a"));
    else if (read >= 7)
        QCOMPARE(texts(list), QStringList {"m"});
    else
        QCOMPARE(list.hostPath(0), QByteArray("/d/a"));
}

void TestLineList::takeAllMovesLines_data()
{
    QTest::addColumn<bool>("shared");
    QTest::addColumn<bool>("targetEmpty");
    QTest::newRow("one text block, into an empty list") << true << true;
    QTest::newRow("one text block, after a line") << true << false;
    QTest::newRow("blocks of their own") << false << false;
}

void TestLineList::takeAllMovesLines()
{
    QFETCH(bool, shared);
    QFETCH(bool, targetEmpty);
    LineList target;
    LineList source(LineList::Order::Insertion, target);
    // Moves the still empty source off the target's block and onto that of a temporary list.
    // Taking its lines then has to work across two blocks.
    if (!shared)
        QVERIFY(source.shareStoreWith(LineList())); // a block of its own
    if (!targetEmpty)
        QVERIFY(target.addText("first"));
    const FileIdentity id {7, 8, 9, 10, 11};
    QVERIFY(source.add("a long line\tdir", source.addDirectory("/d"), "a", id));
    QVERIFY(source.addText("b"));
    target.takeAll(source);
    QCOMPARE(source.count(), std::size_t(0));
    // The row at which the moved lines begin: behind "first" if the target had a line, else at the
    // top.
    const std::size_t at = targetEmpty ? 0 : 1;
    QCOMPARE(target.count(), at + 2);
    QCOMPARE(target.text(at), QString("a long line\tdir"));
    QCOMPARE(target.hostPath(at), QByteArray("/d/a"));
    QCOMPARE(target.identity(at), id);
    QVERIFY(!target.hasEntry(at + 1));
    // "b" has no entry, and neither has "first" where it was added, which makes 1 or 2. The
    // source's own count must fall to 0 along with its lines.
    QCOMPARE(target.textLineCount(), at + 1);
    QCOMPARE(source.textLineCount(), std::size_t(0));
    // The emptied list takes lines again, and the moved ones keep their texts.
    QVERIFY(source.addText("c"));
    // Where the lists share a block, "c" has just been written to the block that holds the moved
    // texts, and it must not land on top of them.
    QCOMPARE(target.text(at + 1), QString("b"));
}

QTEST_MAIN(TestLineList)
#include "test_linelist.moc"

void TestLineList::lineTextAcrossParts()
{
    // Every way of cutting one text into head, shared part and tail reads as that text.
    const QByteArray whole = "ab\tCd\tef";
    // A view that does not own its bytes, so `whole` has to live as long as the cuts made from it.
    const QByteArrayView w(whole);
    // Both bounds include the size, so empty heads, shared parts and tails occur as well. Eight
    // bytes give 45 cuts; with i = 2 and j = 5 the parts are "ab", "\tCd" and "\tef".
    for (qsizetype i = 0; i <= whole.size(); ++i) {
        for (qsizetype j = i; j <= whole.size(); ++j) {
            const LineText text(w.first(i), w.sliced(i, j - i), w.sliced(j));
            const QByteArray cut = QByteArray::number(i) + "," + QByteArray::number(j);
            QVERIFY2(text.toByteArray() == whole, cut);
            QVERIFY2(text == LineText(w), cut);
            QCOMPARE(text.size(), whole.size());
            // Positions count from the start of the whole text and not of a part: the tabs are at
            // 2 and 5 wherever the cuts fall.
            QCOMPARE(text.indexOf('\t'), 2);
            QCOMPARE(text.lastIndexOf('\t'), 5);
            QCOMPARE(text.indexOf('x'), -1);
            QCOMPARE(text.toString(), QString::fromUtf8(whole));
            for (qsizetype k = 0; k <= whole.size(); ++k) {
                QVERIFY2(text.first(k).toByteArray() == whole.first(k), cut);
                QVERIFY2(text.sliced(k).toByteArray() == whole.sliced(k), cut);
            }
            QCOMPARE(LineList::compare(text, LineText(w)), 0);
            // The other texts differ from the whole one in case alone, by one byte more or less,
            // or in the last letter, so each rule of the order gets to decide.
            for (const QByteArray &other : {"ab\tcd\tef"_ba, "ab\tCd\tefg"_ba, "ab\tCd\te"_ba, "AB\tCd\tef"_ba,
                     "ab\tCd\teG"_ba, "ab\tCd\tee"_ba}) {
                // The results are compared as numbers and not by sign, so a cut text must give the
                // very value that the whole text gives. The second check puts the cut text on the
                // right-hand side.
                QVERIFY2(
                    LineList::compare(text, LineText(other)) == LineList::compare(whole, other), cut + " " + other);
                QVERIFY2(
                    LineList::compare(LineText(other), text) == LineList::compare(other, whole), cut + " " + other);
                // Equality goes by bytes: "AB\tCd\tef" has the same letters when folded and is
                // still a different text.
                QVERIFY(!(text == LineText(other)));
            }
        }
    }
}

void TestLineList::linesInDirectories_data()
{
    // A line added in its directory, then copied from `skip` on into a list sharing its
    // block and into one of its own: the copies show the text from there on and keep
    // the entry, wherever the name was kept.
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("skip");
    QTest::newRow("name leads the head") << "a.txt   \t  3 K\t"_ba
                                         << ""_ba
                                         << "a.txt"_ba << 0;
    QTest::newRow("name leads the tail") << "  3 K\t"_ba
                                         << "a.txt*(SEARCHPATH)*"_ba
                                         << "a.txt"_ba << 0;
    // The shown text has three bytes where the name has the single byte 0x01, so the name cannot
    // be read back out of the text. The literals are split because a 'b' straight after "\x81" or
    // "\x01" would be read as another hex digit.
    QTest::newRow("name not shown as it is") << "a\xe2\x90\x81"
                                                "b\t"_ba
                                             << ""_ba
                                             << "a\x01"
                                                "b"_ba
                                             << 0;
    QTest::newRow("name in both: the head's") << "ab\t"_ba
                                              << "ab"_ba
                                              << "ab"_ba << 0;
    // Twelve digits and a tab make 13 bytes, so the copy starts exactly at "  3 K".
    QTest::newRow("skip within the head, name in the tail") << "202601011200\t  3 K\t"_ba
                                                            << "a.txt"_ba
                                                            << "a.txt"_ba << 13;
    // The copy's text starts with "txt", while its entry name must still be the full "a.txt".
    QTest::newRow("skip cuts the name leading the head") << "a.txt\t"_ba
                                                         << ""_ba
                                                         << "a.txt"_ba << 2;
    QTest::newRow("skip to the end of the head") << "key\t"_ba
                                                 << "n"_ba
                                                 << "n"_ba << 4;
    // The head is two bytes long, so a skip of 4 goes two bytes into the directory's text and the
    // copy starts with "\dir\".
    QTest::newRow("skip into the directory's text") << "k\t"_ba
                                                    << "n"_ba
                                                    << "n"_ba << 4;
    QTest::newRow("skip into the tail") << "k\t"_ba
                                        << "name"_ba
                                        << "name"_ba << 14;
    QTest::newRow("skip past the end") << "k\t"_ba
                                       << "name"_ba
                                       << "name"_ba << 100;
}

void TestLineList::linesInDirectories()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, tail);
    QFETCH(QByteArray, name);
    QFETCH(int, skip);
    const QByteArray dirText = "c:\\dir\\";
    const QByteArray whole = head + dirText + tail;
    const FileIdentity id {3, 4, 5, 6, 7};

    LineList list;
    // Two lines and another directory come first, so the line under test is not at row 0 and not
    // in the first directory; mixed-up offsets or ids would show the wrong text or path.
    QVERIFY(list.addText("first"));
    const std::uint32_t other = list.addDirectory("/other", "c:\\o\\");
    QVERIFY(list.addInDirectory("a", "b", other, "b", {}));
    const std::uint32_t dir = list.addDirectory("/dir", dirText);
    QVERIFY(other != dir);
    QVERIFY(list.addInDirectory(head, tail, dir, name, id));
    const std::size_t row = 2;
    QCOMPARE(list.utf8(row).toByteArray(), whole);
    QCOMPARE(list.hostPath(row), "/dir/"_ba + name);
    QCOMPARE(list.identity(row), id);

    LineList shared(LineList::Order::Insertion, list);
    LineList own;
    for (LineList *copy : {&shared, &own}) {
        QVERIFY(copy->addFrom(list, row, std::size_t(skip)));
        // `QByteArray::mid` gives an empty array for a start past the end, which is the rule the
        // list follows for such a skip.
        QCOMPARE(copy->utf8(0).toByteArray(), whole.mid(skip));
        QCOMPARE(copy->hostPath(0), "/dir/"_ba + name);
        QCOMPARE(copy->entryName(0), name);
        QCOMPARE(copy->directoryText(0), dirText);
        QCOMPARE(copy->identity(0), id);
        // This form takes a text in place of a skip: the new line shows that text and keeps the
        // entry of the copied one.
        QVERIFY(copy->addFrom(list, row, "shown instead"));
        QCOMPARE(copy->text(1), QString("shown instead"));
        QCOMPARE(copy->hostPath(1), "/dir/"_ba + name);
        QCOMPARE(copy->identity(1), id);
    }
    list.clear(); // the unshared copy holds texts of its own
    QVERIFY(list.addText("overwrite the old block"));
    QCOMPARE(own.utf8(0).toByteArray(), whole.mid(skip));
    QCOMPARE(own.hostPath(0), "/dir/"_ba + name);
}

void TestLineList::sortedAcrossParts()
{
    // Lines whose order is often decided in their directory's text or in their tail,
    // with heads shorter than one round of the sort; enough of them to be sorted in
    // parts on several threads. The order is the one of the whole texts.
    QRandomGenerator random(11);
    const QByteArray alphabet("aAbB _1\t");
    // Gives 0 to `most` - 1 bytes, since the upper bound is left out.
    const auto randomText = [&](int most) {
        QByteArray text;
        for (int n = random.bounded(most); n > 0; --n)
            text += alphabet[random.bounded(int(alphabet.size()))];
        return text;
    };
    LineList list(LineList::Order::Sorted);
    std::vector<QByteArray> expected;
    // 3000 directories of 80 lines make 240000 lines; six lines of one piece join them, at d = 0,
    // 500 and so on up to 2500.
    for (int d = 0; d < 3000; ++d) {
        // The random part is often short, so several directories can show the same text. The host
        // paths carry the number and stay different.
        const QByteArray shown = "c:\\" + randomText(12);
        const std::uint32_t dir = list.addDirectory("/d" + QByteArray::number(d), shown);
        for (int i = 0; i < 80; ++i) {
            // Heads have 0 to 3 bytes and tails 0 to 5. Two lines can therefore have their
            // directory's text begin at different places, and a comparison part by part would get
            // the order wrong.
            const QByteArray head = randomText(4), tail = randomText(6);
            expected.push_back(head + shown + tail);
            QVERIFY(list.addInDirectory(head, tail, dir, tail, {}));
        }
        if (d % 500 == 0) {
            expected.push_back(randomText(20)); // lines of one piece among them
            QVERIFY(list.addText(expected.back()));
        }
    }
    list.sort();
    std::stable_sort(expected.begin(), expected.end(), referenceLess);
    QCOMPARE(list.count(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        QCOMPARE(list.utf8(i).toByteArray(), expected[i]);
}

void TestLineList::reorderedLinesKeepTheirEntries_data()
{
    QTest::addColumn<bool>("sorted");
    QTest::newRow("insertion order") << false;
    QTest::newRow("sorted list") << true;
}

void TestLineList::reorderedLinesKeepTheirEntries()
{
    // Each line moves with its entry; a sorted list keeps the order given until it takes
    // lines, and then sorts all of them again.
    QFETCH(bool, sorted);
    LineList list(sorted ? LineList::Order::Sorted : LineList::Order::Insertion);
    const std::uint32_t dir = list.addDirectory("/d", "c:\\d\\");
    QVERIFY(list.addInDirectory("a\t", "", dir, "A", FileIdentity {1, 1, 10, 0}));
    QVERIFY(list.addInDirectory("b\t", "", dir, "B", FileIdentity {1, 2, 20, 0}));
    QVERIFY(list.addText(" abort"));
    QVERIFY(list.addInDirectory("c\t", "", dir, "C", FileIdentity {1, 3, 30, 0}));
    // For a sorted list this gives " abort", a, b, c. The list in insertion order must keep a, b,
    // " abort", c.
    list.sort();
    const QStringList before = texts(list);
    // Entry k names the old row that moves to row k, not the place where row k goes. The sorted
    // list becomes c, " abort", b, a.
    const std::vector<std::uint32_t> order {3, 0, 2, 1};
    list.reorder(order);
    QCOMPARE(list.count(), std::size_t(4));
    // The rows are no longer in text order, yet the list must count as sorted, or reading them
    // would be refused.
    QVERIFY(list.isSorted());
    for (std::size_t k = 0; k < order.size(); ++k)
        QCOMPARE(list.text(k), before[qsizetype(order[k])]);
    QCOMPARE(list.textLineCount(), std::size_t(1));
    const std::size_t abortRow = std::size_t(texts(list).indexOf(" abort"));
    QVERIFY(!list.hasEntry(abortRow));
    for (std::size_t k = 0; k < list.count(); ++k) {
        if (k == abortRow)
            continue;
        // Texts, names and sizes were added in step, so the first letter gives the rest: "c"
        // belongs to entry "C" with size ('C' - 'A' + 1) * 10 = 30.
        const QString name = list.text(k).left(1).toUpper();
        QCOMPARE(list.entryName(k), name.toLatin1());
        QCOMPARE(list.hostPath(k), "/d/"_ba + name.toLatin1());
        QCOMPARE(list.identity(k).size, (name[0].unicode() - 'A' + 1) * 10);
    }
    // Two row numbers for four lines: the call must leave the order as it is, so row 0 still shows
    // the old row 3.
    list.reorder({0, 1}); // not every line: refused
    QCOMPARE(list.text(0), before[3]);

    QVERIFY(list.addText("0"));
    list.sort();
    // Adding "0" ends the given order in a sorted list, and the sort arranges all five lines by
    // text, with the blank before the digit. The other list keeps "0" at its end.
    if (sorted)
        QCOMPARE(texts(list), (QStringList {" abort", "0", "a\tc:\\d\\", "b\tc:\\d\\", "c\tc:\\d\\"}));
    else
        QCOMPARE(texts(list).last(), u"0"_s);
}

void TestLineList::composedDirectories_data()
{
    // Trees of directories kept as their parents and pieces, with lines shown in them:
    // pieces that extend a sibling's or differ from it only in case, heads of one length
    // or of several, lines with tails, and lines kept whole among them.
    QTest::addColumn<QByteArray>("alphabet");
    QTest::addColumn<int>("heads"); // 0: of one short length, 1: of several, 2: long ones
    QTest::addColumn<bool>("tails");
    QTest::newRow("lower-case pieces, heads of one length") << "ab \\]\xc3\xa9"_ba << 0 << false;
    QTest::newRow("long heads alike in their first 16 bytes") << "ab\\]"_ba << 2 << false;
    QTest::newRow("upper-case pieces") << "aAbB\\"_ba << 0 << false;
    QTest::newRow("heads of several lengths") << "ab\\\t"_ba << 1 << false;
    QTest::newRow("tails") << "ab\\"_ba << 0 << true;
}

void TestLineList::composedDirectories()
{
    QFETCH(QByteArray, alphabet);
    QFETCH(int, heads);
    QFETCH(bool, tails);
    QRandomGenerator random(5);
    const auto randomText = [&](const QByteArray &from, int least, int most) {
        QByteArray text;
        // Unlike the helper in `sortedAcrossParts`, this one includes both ends: 2 and 2 give
        // exactly two bytes.
        for (int n = least + random.bounded(most - least + 1); n > 0; --n)
            text += from[random.bounded(int(from.size()))];
        return text;
    };
    // The model holds the full host path and the full shown text of a directory, joined here by
    // plain concatenation. The list is given a parent and a piece instead and must arrive at the
    // same strings.
    struct Dir {
        QByteArray host, shown;
    };
    // `host` is empty for a line without an entry, and `dir` then means nothing. Otherwise `dir`
    // is an index into `dirs`.
    struct Line {
        QByteArray text, host;
        std::size_t dir;
    };
    LineList list(LineList::Order::Sorted);
    std::vector<Dir> dirs;
    std::vector<std::uint32_t> ids;
    std::vector<Line> expected;
    const auto addLine = [&](std::size_t d) {
        // Heads have 0 to 20 bytes for kind 1, 18 bytes for kind 2 and 3 bytes for kind 0.
        const QByteArray head = heads == 1 ? randomText("0aA\t", 0, 20)
            : heads == 2                   ? QByteArray(15, '0') + randomText("0aA", 2, 2) + '\t'
                                           : randomText("0aA", 2, 2) + '\t';
        const QByteArray tail = tails ? randomText("ab", 0, 2) : QByteArray();
        // Every third line stands for an entry in the directory, the others for it.
        const QByteArray name = expected.size() % 3 == 0 ? "f" + randomText("n0", 1, 2) : QByteArray();
        // The top directory's path ends in a slash and the others do not, so the slash is added
        // only where it is missing.
        const QByteArray host
            = name.isEmpty() ? dirs[d].host : dirs[d].host + (dirs[d].host.endsWith('/') ? "" : "/") + name;
        // The directory's index goes into the inode as well, so the identity read back later shows
        // whether a line kept its own entry.
        expected.push_back({head + dirs[d].shown + tail, host, d});
        QVERIFY(list.addInDirectory(head, tail, ids[d], name, FileIdentity {1, std::uint64_t(d), 0, 0}));
    };
    dirs.push_back({"/top/", "c:\\"});
    ids.push_back(list.addDirectory(dirs[0].host, dirs[0].shown));
    for (int n = 0; n < 3000; ++n) {
        // Directories and lines are added after this sort too, under parents that lines already
        // sorted may use.
        if (n == 1500) {
            list.sort(); // the second half is merged into the first
            QCOMPARE(list.count(), expected.size());
        }
        // A deep chain now and then, else a directory anywhere.
        const std::size_t parent = n % 500 == 0 ? dirs.size() - 1 : std::size_t(random.bounded(int(dirs.size())));
        // One to three bytes from a small alphabet make many directories show the same text, while
        // the number in `host` keeps their paths apart.
        const QByteArray piece = randomText(alphabet, 1, 3);
        const QByteArray host = "/n" + QByteArray::number(n);
        // `dirs` and `ids` grow together, so an index means the same directory in both. Under
        // "/top/" the leading slash of the new name is dropped, which gives "/top/n0" and not
        // "/top//n0".
        dirs.push_back(
            {dirs[parent].host + host.sliced(dirs[parent].host.endsWith('/') ? 1 : 0), dirs[parent].shown + piece});
        ids.push_back(list.addSubdirectory(ids[parent], host.sliced(dirs[parent].host.endsWith('/') ? 1 : 0), piece));
        for (int k = random.bounded(3); k > 0; --k)
            addLine(dirs.size() - 1);
        if (n % 700 == 0) {
            expected.push_back({randomText(alphabet, 0, 8), {}, 0}); // a line of one piece
            QVERIFY(list.addText(expected.back().text));
        }
    }
    list.sort();
    // Stability matters here: lines with equal text can have different host paths, and those are
    // compared below. The list must therefore keep such lines in the order they were added, across
    // both sorts.
    std::stable_sort(
        expected.begin(), expected.end(), [](const Line &a, const Line &b) { return referenceLess(a.text, b.text); });
    QCOMPARE(list.count(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        QCOMPARE(list.utf8(i).toByteArray(), expected[i].text);
        QCOMPARE(list.hostPath(i), expected[i].host);
        if (expected[i].host.isEmpty())
            continue;
        QCOMPARE(list.hostDirectory(i), dirs[expected[i].dir].host);
        QCOMPARE(list.directoryText(i), dirs[expected[i].dir].shown);
        QCOMPARE(list.identity(i).inode, std::uint64_t(expected[i].dir));
    }

    // The lines below a directory, at one, and whose paths begin with a part of a name.
    for (const QByteArray &prefix : {dirs[1].host + '/', dirs[40].host + '/', dirs[40].host, "/top/n1"_ba,
             dirs.back().host + "/f"_ba, "/top/"_ba, "/elsewhere"_ba}) {
        std::vector<std::size_t> rows;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // The match is on bytes and not on whole names: "/top/n1" also takes in "/top/n10" and
            // what lies below it. A prefix that fits no path must give no rows.
            if (!expected[i].host.isEmpty() && expected[i].host.startsWith(prefix))
                rows.push_back(i);
        }
        // The rows must come back in ascending order, since they are compared with a vector filled
        // from the top down.
        QCOMPARE(list.rowsWithHostPathFrom(prefix), rows);
    }

    // Copies, from within the head and from inside the directory's text, into a list
    // sharing the block and into one of its own.
    LineList shared(LineList::Order::Insertion, list);
    LineList own;
    // Takes a sample of the rows, as each one is copied four times: two skips into two lists.
    for (std::size_t i = 0; i < expected.size(); i += 97) {
        // With a head of three bytes, a skip of 1 starts inside the head and a skip of 5 two bytes
        // into the directory's text.
        for (const std::size_t skip : {std::size_t(1), std::size_t(5)}) {
            for (LineList *copy : {&shared, &own}) {
                QVERIFY(copy->addFrom(list, i, skip));
                QCOMPARE(copy->utf8(copy->count() - 1).toByteArray(), expected[i].text.mid(qsizetype(skip)));
                QCOMPARE(copy->hostPath(copy->count() - 1), expected[i].host);
            }
        }
    }
    // The two lists on the common block are emptied and the block is written to again. `own` must
    // still show its first copy, which was row 0 with a skip of 1.
    list.clear();
    shared.clear();
    QVERIFY(list.addText("overwrite the old block"));
    QCOMPARE(own.utf8(0).toByteArray(), expected[0].text.mid(1));
}
