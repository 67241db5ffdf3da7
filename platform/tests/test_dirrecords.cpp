// The one reader of directory listings that the walk and the read-ahead share: a whole
// listing read from a real directory, and records cut short at the buffer's end.

#include "platform/dirrecords.h"
#include "platform/tests/treefixture.h"

#include <QTest>
#include <fcntl.h>
#include <set>
#include <unistd.h>

using zv::DirRecord;
using zv::test::TreeFixture;

namespace
{

// The names of a listing, as the reader gives them, dot entries left out.
std::multiset<QByteArray> namesOf(const std::vector<char> &records)
{
    std::multiset<QByteArray> names;
    zv::forEachRecord(records, [&](std::uint32_t, const DirRecord &record) {
        if (!zv::isDotName(record.name, record.length))
            names.insert(QByteArray(record.name, qsizetype(record.length)));
    });
    return names;
}

// The listing of a directory of the tree, read whole.
std::vector<char> listingOf(const TreeFixture &tree, const QByteArray &dir)
{
    std::vector<char> records;
    std::size_t used = 0;
    const int fd = ::open(tree.path(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        zv::readRecords(fd, records, used, [](std::size_t) { return true; });
        ::close(fd);
    }
    records.resize(used);
    return records;
}

} // namespace

class TestDirRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wholeListing();
    void recordCutShort_data();
    void recordCutShort();
    void readerStopsWhenTold();
};

// More names than the first buffer holds, long and short, with bytes that are no UTF-8.
void TestDirRecords::wholeListing()
{
    TreeFixture tree;
    std::multiset<QByteArray> made;
    for (int i = 0; i < 3000; ++i) {
        const QByteArray name = (i % 7 == 0 ? QByteArray(200, 'n') : QByteArray("f")) + QByteArray::number(i)
            + (i % 11 == 0 ? "\xff\xfe" : "");
        QVERIFY(tree.makeFile("dir/" + name));
        made.insert(name);
    }
    const std::vector<char> records = listingOf(tree, "dir");
    QVERIFY(records.size() > 32768);
    QCOMPARE(namesOf(records), made);
    QCOMPARE(zv::recordCount(records), std::uint32_t(made.size() + 2)); // "." and ".." too
}

void TestDirRecords::recordCutShort_data()
{
    // Bytes taken off the end of a listing whose last record holds a 100-byte name.
    QTest::addColumn<int>("cut");
    QTest::addColumn<bool>("lastListed");
    QTest::newRow("nothing cut") << 0 << true;
    QTest::newRow("the end of the last name's padding") << 1 << false;
    QTest::newRow("half the last name") << 60 << false;
    QTest::newRow("into the last record's header") << 110 << false;
}

// A record cut short ends the listing for every reader, counted or visited: none may
// read past the buffer or count a record it cannot read.
void TestDirRecords::recordCutShort()
{
    QFETCH(int, cut);
    QFETCH(bool, lastListed);
    TreeFixture tree;
    QVERIFY(tree.makeFile("dir/a"));
    QVERIFY(tree.makeFile("dir/b"));
    std::vector<char> records = listingOf(tree, "dir");
    // The real listing with its last record replaced by one of a 100-byte name.
    const QByteArray longName(100, 'z');
    std::size_t pos = 0, lastStart = 0;
    DirRecord record;
    std::uint32_t whole = 0;
    while (zv::nextRecord(records.data(), records.size(), pos, record)) {
        ++whole;
        if (pos < records.size())
            lastStart = pos;
    }
    // The long name's record, its length padded to 8 bytes as the kernel pads them.
    std::vector<char> built(records.begin(), records.begin() + std::ptrdiff_t(lastStart));
    const std::size_t nameOffset = offsetof(struct dirent64, d_name);
    const unsigned short length = static_cast<unsigned short>((nameOffset + longName.size() + 1 + 7) / 8 * 8);
    std::vector<char> last(length, 0);
    std::memcpy(last.data() + offsetof(struct dirent64, d_reclen), &length, sizeof length);
    last[offsetof(struct dirent64, d_type)] = char(DT_REG);
    std::memcpy(last.data() + nameOffset, longName.constData(), std::size_t(longName.size()));
    built.insert(built.end(), last.begin(), last.end());
    built.resize(built.size() - std::size_t(cut));

    const std::multiset<QByteArray> names = namesOf(built);
    QCOMPARE(names.count(longName), std::size_t(lastListed ? 1 : 0));
    QCOMPARE(zv::recordCount(built), lastListed ? whole : whole - 1);
}

void TestDirRecords::readerStopsWhenTold()
{
    TreeFixture tree;
    for (int i = 0; i < 2000; ++i)
        QVERIFY(tree.makeFile("dir/" + QByteArray(100, 'x') + QByteArray::number(i)));
    const int fd = ::open(tree.path("dir").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    std::vector<char> records;
    std::size_t used = 0;
    int reads = 0;
    QVERIFY(!zv::readRecords(fd, records, used, [&](std::size_t) { return ++reads < 2; }));
    ::close(fd);
    QCOMPARE(reads, 2);
    QVERIFY(used > 0 && used < std::size_t(2000 * 100));
}

QTEST_GUILESS_MAIN(TestDirRecords)
#include "test_dirrecords.moc"
