// The directory tree of the directory-hog tool on real temporary trees: every
// directory's totals against an independent walk of the tree (files of several names in
// different directories, sparse files by size and by disk usage, hidden directories left
// out and included, one walk thread and several), file rows and their limit, a deep
// chain, removals against a new scan of what is left, and Abort.

#include "dirhog/dirtree.h"
#include "dirhog/treemaplayout.h"
#include "platform/eventpump.h"
#include "platform/fileservices.h"
#include "platform/tests/treefixture.h"

#include <QTest>
#include <algorithm>
#include <fcntl.h>
#include <ftw.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using zv::test::TreeFixture;

namespace
{

// What an independent walk of the tree finds for one directory.
struct Expected {
    std::int64_t files = 0;
    std::int64_t dirs = 0;
    std::int64_t newestNs = 0;
    // Each file in the subtree, by (device, inode): its size and how many of its names
    // are in the subtree.
    std::map<std::pair<dev_t, ino_t>, std::pair<std::int64_t, nlink_t>> inodes;
    std::map<std::pair<dev_t, ino_t>, nlink_t> links;

    // A file of several names counts at one of them, the one a walk meets first: a
    // subtree holds its size for certain when it holds every name, and may hold it
    // when it holds any.
    std::int64_t lowest() const
    {
        std::int64_t sum = 0;
        for (const auto &[id, entry] : inodes)
            sum += entry.second == links.at(id) ? entry.first : 0;
        return sum;
    }
    std::int64_t highest() const
    {
        std::int64_t sum = 0;
        for (const auto &[id, entry] : inodes)
            sum += entry.first;
        return sum;
    }
};

std::map<QByteArray, Expected> *expected = nullptr;
QByteArray expectedRoot;
bool expectHidden = false;
bool expectDiskUsage = false;

std::int64_t mtimeOf(const struct stat &st)
{
    return std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

int takeExpected(const char *path, const struct stat *st, int type, FTW *ftw)
{
    const QByteArray full(path);
    if (type == FTW_D && ftw->level > 0 && path[ftw->base] == '.' && !expectHidden)
        return FTW_SKIP_SUBTREE;
    if (type == FTW_D)
        (*expected)[full];
    // Every directory above the entry, the entry itself when it is a directory.
    QByteArray dir = type == FTW_D ? full : full.left(ftw->base - 1);
    for (bool itself = type == FTW_D;; itself = false) {
        Expected &e = (*expected)[dir];
        e.newestNs = std::max(e.newestNs, mtimeOf(*st));
        if (type == FTW_D && !itself) {
            ++e.dirs;
        } else if (type != FTW_D) {
            ++e.files;
            const auto id = std::pair(st->st_dev, st->st_ino);
            auto &entry = e.inodes[id];
            entry.first = expectDiskUsage ? std::int64_t(st->st_blocks) * 512 : std::int64_t(st->st_size);
            ++entry.second;
            e.links[id] = st->st_nlink;
        }
        if (dir == expectedRoot)
            break;
        dir = dir.left(dir.lastIndexOf('/'));
    }
    return FTW_CONTINUE;
}

std::map<QByteArray, Expected> expectedOf(const QByteArray &root, bool hidden, bool diskUsage)
{
    std::map<QByteArray, Expected> result;
    expected = &result;
    expectedRoot = root;
    expectHidden = hidden;
    expectDiskUsage = diskUsage;
    ::nftw(root.constData(), takeExpected, 32, FTW_PHYS | FTW_ACTIONRETVAL);
    expected = nullptr;
    return result;
}

// A tree of every kind the totals care about: nested directories, files of several names
// in different directories (one with every name inside A), a sparse file and a written
// one, a hidden file and hidden directories, all stamped in the past but for one deep file.
bool makeMixedTree(TreeFixture &tree)
{
    const qint64 past = 1500000000;
    bool made = tree.makeFile("ROOT.TXT", 1000, past) && tree.makeFile("A/F1.DAT", 5000, past)
        && tree.makeFile("A/.hidden", 300, past) && tree.makeFile("A/B/F2.DAT", 7000, past)
        && tree.makeFile("A/B/C/NEWEST.DAT", 11, past + 5000) && tree.makeFile("A/B/C/OLD.DAT", 13, past)
        && tree.makeDataFile("D/WRITTEN.DAT", 65536) && tree.makeFile("D/SPARSE.DAT", qint64(1) << 30, past)
        && tree.makeDataFile("D/E/LINKED.DAT", 40000) && tree.setMtime("D/E/LINKED.DAT", past)
        && tree.makeHardLink("A/B/LINK2.DAT", "D/E/LINKED.DAT") && tree.makeHardLink("ROOTLINK.DAT", "D/E/LINKED.DAT")
        && tree.makeFile("A/INNER.DAT", 900, past) && tree.makeHardLink("A/B/C/INNER2.DAT", "A/INNER.DAT")
        && tree.makeFile(".H/HID.DAT", 123456, past) && tree.makeFile(".H/SUB/HID2.DAT", 654, past + 9000)
        && tree.makeFile("D/.G/X.DAT", 77, past) && tree.makeDir("EMPTY") && tree.setMtime("D/WRITTEN.DAT", past);
    // Directories last, as their contents change their times.
    for (const char *dir : {"A/B/C", "A/B", "A", "D/E", "D/.G", "D", ".H/SUB", ".H", "EMPTY", ""})
        made = made && tree.setMtime(dir, past - 100);
    return made;
}

struct TreeRun {
    explicit TreeRun(const TreeFixture &fixture, unsigned threads = 1)
        : files(fixture.drives())
        , tree(files, pump, abortScan)
    {
        files.setWalkThreads(threads);
    }
    bool scan()
    {
        if (!files.changeDir(u"C:\\"_s))
            return false;
        tree.scan();
        return true;
    }

    zv::FileServices files;
    zv::EventPump pump;
    bool abortScan = false;
    zv::DirTree tree;
};

// Every directory's totals add up from its own files and its sub-directories' totals.
void verifyAddsUp(const zv::DirTree &tree)
{
    for (std::int32_t i = 0; i < std::int32_t(tree.dirCount()); ++i) {
        const zv::DirTreeDir &dir = tree.dir(i);
        if (dir.removed)
            continue;
        std::int64_t size = dir.ownSize, files = dir.ownFiles, dirs = 0, newest = dir.ownNewestNs;
        for (const std::int32_t child : tree.children(i)) {
            QCOMPARE(tree.dir(child).parent, i);
            size += tree.dir(child).size;
            files += tree.dir(child).files;
            dirs += tree.dir(child).dirs + 1;
            newest = std::max(newest, tree.dir(child).newestNs);
        }
        QCOMPARE(dir.size, size);
        QCOMPARE(dir.files, files);
        QCOMPARE(dir.dirs, dirs);
        QCOMPARE(dir.newestNs, newest);
    }
}

// The tree against the independent walk: the same directories, each with the same
// counts and newest time, and a size that counts every file of several names once.
void verifyAgainst(const zv::DirTree &tree, const std::map<QByteArray, Expected> &want)
{
    std::size_t live = 0;
    for (std::int32_t i = 0; i < std::int32_t(tree.dirCount()); ++i) {
        const zv::DirTreeDir &dir = tree.dir(i);
        if (dir.removed)
            continue;
        ++live;
        const QByteArray path = tree.hostPath(i);
        const auto it = want.find(path);
        QVERIFY2(it != want.end(), path.constData());
        QCOMPARE(dir.files, it->second.files);
        QCOMPARE(dir.dirs, it->second.dirs);
        QCOMPARE(dir.newestNs, it->second.newestNs);
        QVERIFY2(dir.size >= it->second.lowest() && dir.size <= it->second.highest(), path.constData());
    }
    QCOMPARE(live, want.size());
    // The whole tree holds every name: each file counts exactly once.
    QCOMPARE(tree.dir(0).size, want.begin()->second.highest());
}

} // namespace

class TestDirTree : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void totalsMatchAnIndependentWalk_data();
    void totalsMatchAnIndependentWalk();
    void fileRowsUpToTheLimit_data();
    void fileRowsUpToTheLimit();
    void deepChain();
    void removalMatchesANewScan_data();
    void removalMatchesANewScan();
    void abortLeavesATreeThatAddsUp_data();
    void abortLeavesATreeThatAddsUp();
};

void TestDirTree::totalsMatchAnIndependentWalk_data()
{
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("diskUsage");
    QTest::addColumn<unsigned>("threads");
    for (const unsigned threads : {1u, 4u}) {
        for (const bool hidden : {false, true}) {
            for (const bool diskUsage : {false, true}) {
                QTest::addRow("%s, %s, %u threads", hidden ? "hidden entered" : "hidden left out",
                    diskUsage ? "disk usage" : "bytes", threads)
                    << hidden << diskUsage << threads;
            }
        }
    }
}

void TestDirTree::totalsMatchAnIndependentWalk()
{
    QFETCH(bool, hidden);
    QFETCH(bool, diskUsage);
    QFETCH(unsigned, threads);
    TreeFixture fixture;
    QVERIFY(makeMixedTree(fixture));
    if (diskUsage && fixture.allocated("D/SPARSE.DAT") != 0)
        QSKIP("the file system allocates blocks for holes");

    TreeRun run(fixture, threads);
    run.tree.setIncludeHidden(hidden);
    run.tree.setDiskUsage(diskUsage);
    const QByteArray before = run.files.currentHostDir();
    QVERIFY(run.scan());
    QCOMPARE(run.files.currentHostDir(), before);
    QVERIFY(!run.tree.aborted());
    verifyAddsUp(run.tree);
    verifyAgainst(run.tree, expectedOf(fixture.root(), hidden, diskUsage));

    // Children in walk order hold the same set as by size, which is biggest first.
    for (std::int32_t i = 0; i < std::int32_t(run.tree.dirCount()); ++i) {
        const auto bySize = run.tree.childrenBySize(i);
        auto inOrder = run.tree.children(i);
        QVERIFY(std::is_sorted(inOrder.begin(), inOrder.end()));
        QVERIFY(std::is_sorted(bySize.begin(), bySize.end(),
            [&](std::int32_t a, std::int32_t b) { return run.tree.dir(a).size > run.tree.dir(b).size; }));
        auto sorted = bySize;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(sorted, inOrder);
    }
    // The treemap takes the node list as it is.
    const zv::TreemapLayout layout(run.tree.treemapNodes(false));
    QCOMPARE(layout.roots().size(), std::size_t(1));
    QCOMPARE(layout.node(0).size, run.tree.dir(0).size);
}

void TestDirTree::fileRowsUpToTheLimit_data()
{
    QTest::addColumn<std::size_t>("limit");
    QTest::newRow("every file") << std::size_t(1000);
    QTest::newRow("three files") << std::size_t(3);
    QTest::newRow("none") << std::size_t(0);
}

void TestDirTree::fileRowsUpToTheLimit()
{
    QFETCH(std::size_t, limit);
    TreeFixture fixture;
    QVERIFY(makeMixedTree(fixture));
    TreeRun plain(fixture);
    QVERIFY(plain.scan());
    TreeRun run(fixture);
    run.tree.setKeepFiles(true, limit);
    QVERIFY(run.scan());

    // The totals do not depend on the rows.
    QCOMPARE(run.tree.dirCount(), plain.tree.dirCount());
    for (std::int32_t i = 0; i < std::int32_t(run.tree.dirCount()); ++i) {
        QCOMPARE(run.tree.dir(i).size, plain.tree.dir(i).size);
        QCOMPARE(run.tree.dir(i).files, plain.tree.dir(i).files);
    }
    const auto total = std::size_t(run.tree.dir(0).files);
    QCOMPARE(run.tree.files().size(), std::min(limit, total));
    QCOMPARE(run.tree.filesTruncated(), limit < total);

    std::int64_t counted = 0;
    for (std::uint32_t f = 0; f < run.tree.files().size(); ++f) {
        const zv::DirTreeFile &file = run.tree.files()[f];
        const zv::DirTreeDir &dir = run.tree.dir(file.parent);
        QVERIFY(f >= dir.firstFile && f < dir.firstFile + dir.fileRows);
        struct stat st {
        };
        QVERIFY2(::lstat(run.tree.fileHostPath(f).constData(), &st) == 0, run.tree.fileHostPath(f).constData());
        QCOMPARE(file.size, std::int64_t(st.st_size));
        QCOMPARE(file.mtimeNs, mtimeOf(st));
        counted += file.counted ? file.size : 0;
    }
    if (limit >= total)
        QCOMPARE(counted, run.tree.dir(0).size);
    // With rows the treemap gets files as leaves, and the same tiles' total.
    const zv::TreemapLayout layout(run.tree.treemapNodes(true));
    QCOMPARE(layout.nodeCount(), run.tree.dirCount() + run.tree.files().size());
}

void TestDirTree::deepChain()
{
    constexpr int depth = 3000;
    TreeFixture fixture;
    int fd = ::open(fixture.root().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    for (int level = 0; level < depth && fd >= 0; ++level) {
        const int file = ::openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        const bool made
            = file >= 0 && ::ftruncate(file, level + 1) == 0 && ::close(file) == 0 && ::mkdirat(fd, "d", 0755) == 0;
        const int next = made ? ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        ::close(fd);
        fd = next;
    }
    QVERIFY(fd >= 0);
    ::close(fd);

    TreeRun run(fixture);
    QVERIFY(run.scan());
    QCOMPARE(run.tree.dirCount(), std::size_t(depth + 1));
    verifyAddsUp(run.tree);
    for (std::int32_t i = 0; i <= depth; ++i) {
        QCOMPARE(run.tree.dir(i).parent, i - 1);
        QCOMPARE(run.tree.dir(i).dirs, std::int64_t(depth - i));
        QCOMPARE(run.tree.dir(i).files, std::int64_t(depth - i));
    }
    // Sizes 1 .. depth from the top.
    QCOMPARE(run.tree.dir(0).size, std::int64_t(depth) * (depth + 1) / 2);
    QCOMPARE(run.tree.hostPath(depth).size(), fixture.root().size() + 2 * depth);

    QVERIFY(run.tree.removeSubtree(1));
    QCOMPARE(run.tree.dir(0).dirs, std::int64_t(0));
    QCOMPARE(run.tree.dir(0).size, std::int64_t(1));
    QVERIFY(run.tree.dir(depth).removed);
    QVERIFY(!run.tree.removeSubtree(0));
}

void TestDirTree::removalMatchesANewScan_data()
{
    QTest::addColumn<QByteArray>("directory");
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("the newest file's directory") << QByteArray("A/B/C") << QByteArray();
    QTest::newRow("a middle directory") << QByteArray("A/B") << QByteArray();
    QTest::newRow("an empty directory") << QByteArray("EMPTY") << QByteArray();
    QTest::newRow("the newest file") << QByteArray() << QByteArray("A/B/C/NEWEST.DAT");
    QTest::newRow("a file of one name") << QByteArray() << QByteArray("D/WRITTEN.DAT");
}

void TestDirTree::removalMatchesANewScan()
{
    QFETCH(QByteArray, directory);
    QFETCH(QByteArray, file);
    TreeFixture fixture;
    QVERIFY(makeMixedTree(fixture));
    // The files of several names go first: where a name is counted depends on the order
    // of the listings.
    for (const char *link : {"A/B/LINK2.DAT", "ROOTLINK.DAT", "A/B/C/INNER2.DAT"})
        QVERIFY(::unlink(fixture.path(link).constData()) == 0);
    QVERIFY(fixture.setMtime("", 1500000000 - 100));
    QVERIFY(fixture.setMtime("A/B/C", 1500000000 - 100));
    QVERIFY(fixture.setMtime("A/B", 1500000000 - 100));

    TreeRun run(fixture);
    run.tree.setKeepFiles(true);
    QVERIFY(run.scan());
    const QByteArray gone = fixture.path(directory.isEmpty() ? file : directory);
    if (!directory.isEmpty()) {
        std::int32_t index = -1;
        for (std::int32_t i = 0; i < std::int32_t(run.tree.dirCount()); ++i)
            index = run.tree.hostPath(i) == gone ? i : index;
        QVERIFY(index > 0);
        QVERIFY(run.tree.removeSubtree(index));
        QVERIFY(!run.tree.removeSubtree(index));
    } else {
        std::int64_t index = -1;
        for (std::uint32_t f = 0; f < run.tree.files().size(); ++f)
            index = run.tree.fileHostPath(f) == gone ? f : index;
        QVERIFY(index >= 0);
        QVERIFY(run.tree.removeFile(std::uint32_t(index)));
        QVERIFY(!run.tree.removeFile(std::uint32_t(index)));
    }

    // The deletion on disk, the parent's time kept as it was, so that a new scan tells
    // what is left.
    const QByteArray parent = (directory.isEmpty() ? file : directory).contains('/')
        ? (directory.isEmpty() ? file : directory).left((directory.isEmpty() ? file : directory).lastIndexOf('/'))
        : QByteArray();
    struct stat st {
    };
    QVERIFY(::stat(fixture.path(parent).constData(), &st) == 0);
    QVERIFY(fixture.remove(directory.isEmpty() ? file : directory));
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    QVERIFY(::utimensat(AT_FDCWD, fixture.path(parent).constData(), times, 0) == 0);

    verifyAddsUp(run.tree);
    TreeRun fresh(fixture);
    QVERIFY(fresh.scan());
    std::map<QByteArray, const zv::DirTreeDir *> now;
    for (std::int32_t i = 0; i < std::int32_t(fresh.tree.dirCount()); ++i)
        now[fresh.tree.hostPath(i)] = &fresh.tree.dir(i);
    std::size_t live = 0;
    for (std::int32_t i = 0; i < std::int32_t(run.tree.dirCount()); ++i) {
        const zv::DirTreeDir &dir = run.tree.dir(i);
        if (dir.removed)
            continue;
        ++live;
        const auto it = now.find(run.tree.hostPath(i));
        QVERIFY(it != now.end());
        QCOMPARE(dir.size, it->second->size);
        QCOMPARE(dir.ownSize, it->second->ownSize);
        QCOMPARE(dir.files, it->second->files);
        QCOMPARE(dir.dirs, it->second->dirs);
        QCOMPARE(dir.newestNs, it->second->newestNs);
    }
    QCOMPARE(live, now.size());
}

void TestDirTree::abortLeavesATreeThatAddsUp_data()
{
    QTest::addColumn<int>("shown");
    QTest::newRow("at the root") << 1;
    QTest::newRow("a few directories in") << 4;
    QTest::newRow("further in") << 9;
}

void TestDirTree::abortLeavesATreeThatAddsUp()
{
    QFETCH(int, shown);
    TreeFixture fixture;
    QVERIFY(makeMixedTree(fixture));
    TreeRun full(fixture);
    QVERIFY(full.scan());

    TreeRun run(fixture);
    int count = 0;
    run.tree.setProgress([&](const zv::DirPlace &) { run.abortScan = ++count >= shown || run.abortScan; });
    const QByteArray before = run.files.currentHostDir();
    QVERIFY(run.scan());
    QCOMPARE(run.files.currentHostDir(), before);
    QVERIFY(run.tree.aborted());
    QVERIFY(run.tree.dirCount() >= 1);
    QVERIFY(run.tree.dir(0).size < full.tree.dir(0).size);
    verifyAddsUp(run.tree);
    // What was reached is the full tree's beginning.
    for (std::int32_t i = 1; i < std::int32_t(run.tree.dirCount()); ++i) {
        QCOMPARE(run.tree.hostPath(i), full.tree.hostPath(i));
        QCOMPARE(run.tree.dir(i).parent, full.tree.dir(i).parent);
    }
}

QTEST_GUILESS_MAIN(TestDirTree)
#include "test_dirtree.moc"
