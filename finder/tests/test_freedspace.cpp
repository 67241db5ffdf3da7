// What Can free counts for files that share extents: each file's unshared bytes are asked
// once for its identity and kept, a count asks about at most its budget of files and says
// when others wait, and a line that stands for one of several names asks nothing.

#include "finder/freedspace.h"

#include <QTest>
#include <map>

using namespace Qt::StringLiterals;

namespace
{

zv::FileIdentity fileIdentity(std::uint64_t inode, std::int64_t size, std::int64_t mtimeNs = 1000)
{
    return zv::FileIdentity {1, inode, size, mtimeNs, 0};
}

} // namespace

class TestFreedSpace : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void asksEachFileOnceWithinItsBudget();
};

void TestFreedSpace::asksEachFileOnceWithinItsBudget()
{
    // Unshared bytes by file name: all shared, half shared, a quarter, and an answer past
    // the size, which counts as the size.
    const std::map<QByteArray, std::int64_t> unshared {
        {"/d/shared.bin", 0}, {"/d/half.bin", 500}, {"/d/own.bin", 250}, {"/d/odd.bin", 5000}};
    std::map<QByteArray, int> asked;
    zv::FreedSpace freed(
        [&](const QByteArray &hostPath, const zv::FileIdentity &) {
            ++asked[hostPath];
            return unshared.at(hostPath);
        },
        2);
    zv::LineList lines;
    const std::uint32_t dir = lines.addDirectory("/d");
    QVERIFY(lines.add("shared.bin", dir, "shared.bin", fileIdentity(1, 1000)));
    QVERIFY(lines.add("half.bin", dir, "half.bin", fileIdentity(2, 1000)));
    QVERIFY(lines.add("own.bin", dir, "own.bin", fileIdentity(3, 1000)));
    QVERIFY(lines.add("odd.bin", dir, "odd.bin", fileIdentity(4, 1000)));
    QVERIFY(lines.add("linked.bin\tx (2 links)", dir, "linked.bin", fileIdentity(5, 1000)));
    const std::vector<std::pair<std::size_t, std::size_t>> all {{0, 4}};

    // Two files asked at a time; the others count at their size meanwhile.
    QCOMPARE(freed.ofRows(lines, all), 0 + 500 + 1000 + 1000);
    QVERIFY(freed.pending());
    QCOMPARE(asked.size(), std::size_t(2));
    QCOMPARE(freed.ofRows(lines, all), 0 + 500 + 250 + 1000);
    QVERIFY(!freed.pending());
    QCOMPARE(asked.size(), std::size_t(4));
    QVERIFY(!asked.contains("/d/linked.bin"));
    // Asked once: counting again, or a part of the lines, asks nothing.
    QCOMPARE(freed.ofRows(lines, {{0, 1}}), 500);
    QCOMPARE(freed.ofRows(lines, all), 1750);
    for (const auto &[path, times] : asked)
        QVERIFY2(times == 1, path.constData());

    // A file changed since (another modification time) is asked again; forgotten, all are.
    zv::LineList changed;
    const std::uint32_t again = changed.addDirectory("/d");
    QVERIFY(changed.add("half.bin", again, "half.bin", fileIdentity(2, 1000, 2000)));
    QCOMPARE(freed.ofRows(changed, {{0, 0}}), 500);
    QCOMPARE(asked["/d/half.bin"], 2);
    freed.forget();
    QCOMPARE(freed.ofRows(lines, {{0, 0}}), 0);
    QCOMPARE(asked["/d/shared.bin"], 2);
}

QTEST_GUILESS_MAIN(TestFreedSpace)

#include "test_freedspace.moc"
