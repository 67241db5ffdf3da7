// The directory tree of the directory-hog tool on real temporary trees: every
// directory's totals against an independent walk of the tree (files of several names in
// different directories, sparse files by size and by disk usage, hidden directories left
// out and included, one walk thread and several), file rows and their limit, a deep
// chain, and Abort; and the tree after deletions (removals, stamps read again, subtrees
// walked anew after a deletion that stopped part way or a directory made in the place of
// one) against a new scan of the disk, also where the counted name of a file of several
// names goes.

#include "dirhog/dirtree.h"
#include "dirhog/treemaplayout.h"
#include "platform/eventpump.h"
#include "platform/fileservices.h"
#include "platform/tests/treefixture.h"

#include <QSet>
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

// The mixed tree and more files of several names: one in two sibling directories at
// different depths, two names in one directory; and files stamped in the future, newer
// than any deletion makes their directories.
bool makeLinkedTree(TreeFixture &tree)
{
    return makeMixedTree(tree) && tree.makeFile("S1/SIB.DAT", 2100, 1500000000)
        && tree.makeHardLink("S2/T/U/SIB2.DAT", "S1/SIB.DAT") && tree.makeFile("D/TWIN1.DAT", 3300, 1500000000)
        && tree.makeHardLink("D/TWIN2.DAT", "D/TWIN1.DAT") && tree.makeFile("F/A1.DAT", 10, 3900000000)
        && tree.makeFile("F/A2.DAT", 20, 3900000000) && tree.makeFile("F/A3.DAT", 30, 3900000000)
        && tree.makeFile("G/B1.DAT", 40) && tree.makeFile("G/B2.DAT", 50, 4000000000);
}

std::int32_t dirAt(const zv::DirTree &tree, const QByteArray &hostPath)
{
    for (std::int32_t i = 0; i < std::int32_t(tree.dirCount()); ++i) {
        if (!tree.dir(i).removed && tree.hostPath(i) == hostPath)
            return i;
    }
    return -1;
}

std::int64_t rowAt(const zv::DirTree &tree, const QByteArray &hostPath)
{
    for (std::uint32_t f = 0; f < tree.files().size(); ++f) {
        if (!tree.files()[f].removed && tree.fileHostPath(f) == hostPath)
            return f;
    }
    return -1;
}

// Every directory and file row left in `run`'s tree is what a new scan of the disk with
// the same settings shows: the totals, the newest times, the identities and which name of
// a file of several names is counted.
void verifyAsNewScan(const TreeRun &run, const TreeFixture &fixture, bool diskUsage, bool keepFiles)
{
    verifyAddsUp(run.tree);
    TreeRun fresh(fixture);
    fresh.tree.setDiskUsage(diskUsage);
    fresh.tree.setKeepFiles(keepFiles);
    QVERIFY(fresh.scan());
    std::size_t live = 0;
    for (std::int32_t i = 0; i < std::int32_t(run.tree.dirCount()); ++i) {
        const zv::DirTreeDir &dir = run.tree.dir(i);
        if (dir.removed)
            continue;
        ++live;
        const QByteArray path = run.tree.hostPath(i);
        const std::int32_t at = dirAt(fresh.tree, path);
        QVERIFY2(at >= 0, path.constData());
        const zv::DirTreeDir &now = fresh.tree.dir(at);
        QCOMPARE(dir.size, now.size);
        QCOMPARE(dir.ownSize, now.ownSize);
        QCOMPARE(dir.files, now.files);
        QCOMPARE(dir.ownFiles, now.ownFiles);
        QCOMPARE(dir.dirs, now.dirs);
        QCOMPARE(dir.newestNs, now.newestNs);
        QCOMPARE(dir.ownNewestNs, now.ownNewestNs);
        QCOMPARE(run.tree.identity(i), fresh.tree.identity(at));
    }
    QCOMPARE(live, std::size_t(fresh.tree.dir(0).dirs) + 1);
    std::size_t rows = 0;
    for (std::uint32_t f = 0; f < run.tree.files().size(); ++f) {
        if (run.tree.files()[f].removed)
            continue;
        ++rows;
        const QByteArray path = run.tree.fileHostPath(f);
        const std::int64_t at = rowAt(fresh.tree, path);
        if (at < 0 && fresh.tree.filesTruncated())
            continue;
        QVERIFY2(at >= 0, path.constData());
        QCOMPARE(run.tree.files()[f].counted, fresh.tree.files()[std::size_t(at)].counted);
        QCOMPARE(run.tree.files()[f].size, fresh.tree.files()[std::size_t(at)].size);
        QCOMPARE(run.tree.fileIdentity(f), fresh.tree.fileIdentity(std::uint32_t(at)));
        struct stat st {
        };
        QVERIFY(::lstat(path.constData(), &st) == 0);
        QCOMPARE(run.tree.fileIdentity(f).size, std::int64_t(st.st_size));
        QCOMPARE(run.tree.fileIdentity(f).inode, std::uint64_t(st.st_ino));
    }
    if (!fresh.tree.filesTruncated() && !run.tree.filesTruncated())
        QCOMPARE(rows, fresh.tree.files().size());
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
    void updatesMatchANewScan_data();
    void updatesMatchANewScan();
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
    const int top = ::open(fixture.root().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int fd = ::dup(top);
    QVERIFY(fd >= 0);
    for (int level = 0; level < depth && fd >= 0; ++level) {
        const int file = ::openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        const bool made
            = file >= 0 && ::ftruncate(file, level + 1) == 0 && ::close(file) == 0 && ::mkdirat(fd, "d", 0755) == 0;
        const int next = made ? ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        // The deepest file has a second name at the top, counted only once the deep
        // one is gone.
        if (made && level == depth - 1)
            QVERIFY(::linkat(fd, "f", top, "g", 0) == 0);
        ::close(fd);
        fd = next;
    }
    QVERIFY(fd >= 0);
    ::close(fd);
    ::close(top);

    TreeRun run(fixture);
    QVERIFY(run.scan());
    QCOMPARE(run.tree.dirCount(), std::size_t(depth + 1));
    verifyAddsUp(run.tree);
    for (std::int32_t i = 0; i <= depth; ++i) {
        QCOMPARE(run.tree.dir(i).parent, i - 1);
        QCOMPARE(run.tree.dir(i).dirs, std::int64_t(depth - i));
        QCOMPARE(run.tree.dir(i).files, std::int64_t(depth - i) + (i == 0));
    }
    // Sizes 1 .. depth from the top.
    QCOMPARE(run.tree.dir(0).size, std::int64_t(depth) * (depth + 1) / 2);
    QCOMPARE(run.tree.hostPath(depth).size(), fixture.root().size() + 2 * depth);

    QVERIFY(run.tree.removeSubtree(1));
    QCOMPARE(run.tree.dir(0).dirs, std::int64_t(0));
    QCOMPARE(run.tree.dir(0).size, std::int64_t(1 + depth));
    QVERIFY(run.tree.dir(depth).removed);
    QVERIFY(!run.tree.removeSubtree(0));

    // A rescan of the root, whose chain is still on disk, counts the deep name again;
    // one of a directory that is not the current one changes nothing.
    QVERIFY(run.tree.rescanSubtree(0));
    verifyAddsUp(run.tree);
    QCOMPARE(run.tree.dirCount(), std::size_t(2 * depth + 1));
    QCOMPARE(run.tree.dir(0).size, std::int64_t(depth) * (depth + 1) / 2);
    QCOMPARE(run.tree.dir(0).ownSize, std::int64_t(1));
    QCOMPARE(run.tree.dir(0).dirs, std::int64_t(depth));
    QVERIFY(!run.tree.rescanSubtree(depth + 1));
    QCOMPARE(run.tree.dirCount(), std::size_t(2 * depth + 1));
    QCOMPARE(run.tree.dir(0).size, std::int64_t(depth) * (depth + 1) / 2);
}

void TestDirTree::updatesMatchANewScan_data()
{
    QTest::addColumn<QByteArrayList>("steps");
    QTest::addColumn<bool>("diskUsage");
    QTest::addColumn<bool>("keepFiles");
    // Rows end at the first row of this directory, whose first file is stamped newest.
    QTest::addColumn<QByteArray>("rowsToFirstOf");
    const auto row = [](const char *name, QByteArrayList steps, bool diskUsage = false, bool keepFiles = true,
                         const QByteArray &rowsToFirstOf = {}) {
        QTest::newRow(name) << steps << diskUsage << keepFiles << rowsToFirstOf;
    };
    row("the newest file's directory", {"rmdir A/B/C"});
    row("a middle directory", {"rmdir A/B"});
    row("an empty directory", {"rmdir EMPTY"});
    row("the newest file", {"rmfile A/B/C/NEWEST.DAT"});
    row("a file of one name", {"rmfile D/WRITTEN.DAT"});
    row("the counted name of three, by its row", {"rmcounted D/E/LINKED.DAT 0"});
    row("the counted name of three, by its directory", {"rmcounted D/E/LINKED.DAT 1"});
    row("two counted names of three in turn", {"rmcounted D/E/LINKED.DAT 0", "rmcounted D/E/LINKED.DAT 1"});
    row("every name of three",
        {"rmcounted D/E/LINKED.DAT 0", "rmcounted D/E/LINKED.DAT 0", "rmcounted D/E/LINKED.DAT 0"});
    row("the counted name deeper in the removed subtree", {"rmcounted A/INNER.DAT 2"});
    row("the other name in a later sibling, by its row", {"rmcounted S1/SIB.DAT 0"});
    row("the other name in a later sibling, by the subtree", {"rmcounted S1/SIB.DAT 3"});
    row("the other name in the same directory", {"rmcounted D/TWIN1.DAT 0"});
    row("names without rows", {"rmdir A/B", "rmdir S2/T"}, false, false);
    row("a second file of a directory", {"rmfile G/B1.DAT", "rmfile G/B2.DAT"});
    row("the newest file of a directory with files beyond the rows", {"rmfirst F"}, false, true, "F");
    row("a partial deletion", {"disk A/B/F2.DAT", "disk A/B/C", "rescan A/B"});
    row("a partial deletion of the counted name", {"disk A/B/LINK2.DAT", "disk A/B/C/INNER2.DAT", "rescan A"});
    row("a partial deletion after removals", {"rmcounted D/E/LINKED.DAT 0", "disk D/TWIN2.DAT", "rescan D"});
    row("a partial deletion that Abort stopped", {"disk A/B/F2.DAT", "abort", "rescan A/B"});
    row("a rescan of what did not change", {"rescan D/E", "rescan A"});
    row("a rescan of the root", {"disk S2", "rescan "});
    row("a partial deletion without rows", {"disk A/B/C/INNER2.DAT", "disk D/E", "rescan A", "rescan D"}, false, false);
    row("a directory made in the place of one", {"replace A/B", "rescan A/B", "disk A/B", "stamp A"});
    row("disk usage: a sparse file", {"rmfile D/SPARSE.DAT"}, true);
    row("disk usage: a partial deletion", {"disk D/WRITTEN.DAT", "disk D/E/LINKED.DAT", "rescan D"}, true);
    row("disk usage: the counted name", {"rmcounted D/E/LINKED.DAT 1"}, true);
}

void TestDirTree::updatesMatchANewScan()
{
    QFETCH(QByteArrayList, steps);
    QFETCH(bool, diskUsage);
    QFETCH(bool, keepFiles);
    QFETCH(QByteArray, rowsToFirstOf);
    TreeFixture fixture;
    QVERIFY(makeLinkedTree(fixture));
    if (diskUsage && fixture.allocated("D/SPARSE.DAT") != 0)
        QSKIP("the file system allocates blocks for holes");

    TreeRun run(fixture);
    run.tree.setDiskUsage(diskUsage);
    run.tree.setKeepFiles(keepFiles);
    if (!rowsToFirstOf.isEmpty()) {
        // The directory's first file in walk order gets a row and a time beyond any
        // deletion's; its others get none.
        QVERIFY(run.scan());
        const zv::DirTreeDir &dir = run.tree.dir(dirAt(run.tree, fixture.path(rowsToFirstOf)));
        QVERIFY(dir.fileRows > 1);
        const QByteArray first = run.tree.fileHostPath(dir.firstFile).mid(fixture.root().size() + 1);
        QVERIFY(fixture.setMtime(first, 4000000000));
        QVERIFY(fixture.setMtime(rowsToFirstOf, 1500000000));
        run.tree.setKeepFiles(true, dir.firstFile + 1);
    }
    QVERIFY(run.scan());

    const auto relative = [&](const QByteArray &hostPath) { return hostPath.mid(fixture.root().size() + 1); };
    const auto stampParent = [&](const QByteArray &path) {
        run.tree.refreshDirStamp(dirAt(run.tree, fixture.path(path.left(std::max(0, int(path.lastIndexOf('/')))))));
    };
    const auto removeFile = [&](std::int64_t row) {
        QVERIFY(row >= 0);
        const QByteArray path = relative(run.tree.fileHostPath(std::uint32_t(row)));
        QVERIFY(run.tree.removeFile(std::uint32_t(row)));
        QVERIFY(!run.tree.removeFile(std::uint32_t(row)));
        QVERIFY(fixture.remove(path));
        stampParent(path);
    };
    const auto removeDir = [&](std::int32_t dir) {
        QVERIFY(dir > 0);
        const QByteArray path = relative(run.tree.hostPath(dir));
        QVERIFY(run.tree.removeSubtree(dir));
        QVERIFY(!run.tree.removeSubtree(dir));
        QVERIFY(fixture.remove(path));
        stampParent(path);
    };
    QSet<QByteArray> replaced;
    std::map<QByteArray, ino_t> inodes; // of the files named, as they were first named
    for (const QByteArray &step : steps) {
        const QByteArrayList words = step.split(' ');
        const QByteArray what = words[0], path = words.value(1);
        if (what == "rmfile") {
            removeFile(rowAt(run.tree, fixture.path(path)));
        } else if (what == "rmdir") {
            removeDir(dirAt(run.tree, fixture.path(path)));
        } else if (what == "rmfirst") {
            removeFile(run.tree.dir(dirAt(run.tree, fixture.path(path))).firstFile);
        } else if (what == "rmcounted") {
            // The counted name of the file, or its directory so many levels up.
            std::int64_t counted = -1;
            inodes.try_emplace(path, fixture.inode(path));
            for (std::uint32_t f = 0; f < run.tree.files().size(); ++f) {
                const zv::DirTreeFile &file = run.tree.files()[f];
                if (!file.removed && file.counted && file.inode == inodes[path])
                    counted = f;
            }
            QVERIFY2(counted >= 0, step.constData());
            std::int32_t dir = run.tree.files()[std::size_t(counted)].parent;
            for (int up = words[2].toInt(); up > 1 && run.tree.dir(dir).parent > 0; --up)
                dir = run.tree.dir(dir).parent;
            if (words[2] == "0")
                removeFile(counted);
            else
                removeDir(dir);
        } else if (what == "disk") {
            QVERIFY(fixture.remove(path));
        } else if (what == "replace") {
            QVERIFY(fixture.makeFile(path + ".new/NEW.DAT", 4321));
            QVERIFY(fixture.makeHardLink(path + ".new/L3.DAT", "D/E/LINKED.DAT"));
            QVERIFY(fixture.remove(path));
            QVERIFY(fixture.rename(path + ".new", path));
            replaced.insert(path);
        } else if (what == "rescan") {
            const std::int32_t dir = dirAt(run.tree, fixture.path(path));
            QVERIFY(dir >= 0);
            const std::int32_t parent = run.tree.dir(dir).parent;
            std::vector<std::int32_t> siblings = parent >= 0 ? run.tree.children(parent) : std::vector<std::int32_t>();
            QVERIFY(run.files.changeDir(u"C:\\"_s + QString::fromLatin1(path).replace(u'/', u'\\')));
            QVERIFY(run.tree.rescanSubtree(dir));
            QVERIFY(run.files.changeDir(u"C:\\"_s));
            QCOMPARE(run.tree.dir(dir).removed, replaced.contains(path));
            if (replaced.contains(path))
                siblings.erase(std::find(siblings.begin(), siblings.end(), dir));
            else
                QCOMPARE(run.tree.hostPath(dir), fixture.path(path));
            if (parent >= 0)
                QCOMPARE(run.tree.children(parent), siblings);
        } else if (what == "abort") {
            run.abortScan = true; // left set by what stopped the deletion
        } else if (what == "stamp") {
            run.tree.refreshDirStamp(dirAt(run.tree, fixture.path(path)));
        } else {
            QFAIL(step.constData());
        }
    }
    verifyAsNewScan(run, fixture, diskUsage, keepFiles);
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
