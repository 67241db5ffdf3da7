// What deleting a file frees where files share extents: on a btrfs image made for the
// test, a reflinked copy frees nothing, a plain copy its size, a reflinked copy written
// over in part only what it wrote; a file changed since it was listed, or on a file
// system that maps no extents, counts its listed size.

#include "platform/fileservices.h"
#include "platform/tests/btrfsimage.h"
#include "platform/tests/treefixture.h"

#include <QRandomGenerator>
#include <QTest>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using zv::test::BtrfsImage;
using zv::test::TreeFixture;

namespace
{

constexpr qint64 mib = qint64(1) << 20;

// Bytes that do not repeat, so that no file system could keep them in less space.
QByteArray noise(qint64 size, quint32 seed)
{
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator(seed).fillRange(reinterpret_cast<quint32 *>(data.data()), size / 4);
    return data;
}

} // namespace

class TestSharedExtents : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void copiesOnBtrfs_data();
    void copiesOnBtrfs();
    void changedFileCountsItsListedSize();
    void fileSystemWithoutSharing();
};

void TestSharedExtents::copiesOnBtrfs_data()
{
    QTest::addColumn<QString>("copy"); // how the copy is made
    QTest::addColumn<qint64>("overwritten"); // bytes written over at its start afterwards
    QTest::addColumn<qint64>("copyFrees");
    QTest::addColumn<bool>("originalFrees"); // whether the original frees its size
    // The size is no multiple of the block, so the last extent reaches past the end.
    QTest::newRow("reflink") << u"always"_s << qint64(0) << qint64(0) << false;
    QTest::newRow("plain copy") << u"never"_s << qint64(0) << qint64(-1) << true;
    QTest::newRow("reflink written over in part") << u"always"_s << mib << mib << false;
}

void TestSharedExtents::copiesOnBtrfs()
{
    QFETCH(QString, copy);
    QFETCH(qint64, overwritten);
    QFETCH(qint64, copyFrees);
    QFETCH(bool, originalFrees);
    BtrfsImage image;
    if (!image.isMounted())
        QSKIP(qPrintable(u"no btrfs image: "_s + image.whyNot()));
    {
        TreeFixture tree(QFile::decodeName(image.mountPoint()));
        QVERIFY(tree.isValid());
        const qint64 size = 4 * mib + 1000;
        QVERIFY(tree.writeFile("original.bin", noise(size, 7)));
        QVERIFY(image.run(u"cp"_s,
            {u"--reflink="_s + copy, QFile::decodeName(tree.path("original.bin")),
                QFile::decodeName(tree.path("copy.bin"))}));
        if (overwritten > 0) {
            const int fd = ::open(tree.path("copy.bin").constData(), O_WRONLY | O_CLOEXEC);
            QVERIFY(fd >= 0);
            const QByteArray data = noise(overwritten, 8);
            const bool written = ::pwrite(fd, data.constData(), data.size(), 0) == data.size() && ::fsync(fd) == 0;
            ::close(fd);
            QVERIFY(written);
        }
        QVERIFY(image.run(u"sync"_s, {}));

        zv::FileServices files({zv::Drive {'C', tree.root()}});
        const auto copied = files.identityOfHost(tree.path("copy.bin"));
        const auto original = files.identityOfHost(tree.path("original.bin"));
        QVERIFY(copied && original);
        QCOMPARE(copied->size, size);
        QCOMPARE(files.unsharedBytesOfHost(tree.path("copy.bin"), *copied), copyFrees < 0 ? size : copyFrees);
        QCOMPARE(files.unsharedBytesOfHost(tree.path("original.bin"), *original), originalFrees ? size : 0);
        QCOMPARE(files.lastError(), 0);
    }
}

void TestSharedExtents::changedFileCountsItsListedSize()
{
    // A file asked about as it was listed, now another: the answer is the listed size,
    // never the bytes of whatever stands at its name now.
    BtrfsImage image;
    if (!image.isMounted())
        QSKIP(qPrintable(u"no btrfs image: "_s + image.whyNot()));
    TreeFixture tree(QFile::decodeName(image.mountPoint()));
    QVERIFY(tree.writeFile("original.bin", noise(mib, 9)));
    QVERIFY(image.run(u"cp"_s,
        {u"--reflink=always"_s, QFile::decodeName(tree.path("original.bin")),
            QFile::decodeName(tree.path("copy.bin"))}));
    QVERIFY(tree.makeLink("link.bin", "copy.bin"));
    zv::FileServices files({zv::Drive {'C', tree.root()}});
    auto listed = files.identityOfHost(tree.path("copy.bin"));
    QVERIFY(listed);
    QCOMPARE(files.unsharedBytesOfHost(tree.path("copy.bin"), *listed), 0);
    // A link to the copy is not followed; its own identity is no regular file's.
    const auto link = files.identityOfHost(tree.path("link.bin"));
    QVERIFY(link);
    QCOMPARE(files.unsharedBytesOfHost(tree.path("link.bin"), *link), link->size);
    listed->mtimeNs += 1;
    QCOMPARE(files.unsharedBytesOfHost(tree.path("copy.bin"), *listed), mib);
    QCOMPARE(files.unsharedBytesOfHost(tree.path("gone.bin"), *listed), mib);
}

void TestSharedExtents::fileSystemWithoutSharing()
{
    // Wherever the temporary directory is, a file of its own shares nothing: written,
    // with a hole, or all hole.
    TreeFixture tree;
    QVERIFY(tree.makeDataFile("data.bin", 3 * 4096 + 17));
    QVERIFY(tree.makeDataFile("holed.bin", 4096, 5 * mib));
    QVERIFY(tree.makeFile("hole.bin", 2 * mib));
    zv::FileServices files({zv::Drive {'C', tree.root()}});
    for (const QByteArray &name : {"data.bin"_ba, "holed.bin"_ba, "hole.bin"_ba}) {
        const auto identity = files.identityOfHost(tree.path(name));
        QVERIFY(identity);
        QCOMPARE(files.unsharedBytesOfHost(tree.path(name), *identity), identity->size);
    }
}

int main(int argc, char **argv)
{
    // Mounts made here are seen by no other process and go with it, whatever happens.
    zv::test::useOwnMounts();
    QCoreApplication app(argc, argv);
    TestSharedExtents test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_sharedextents.moc"
