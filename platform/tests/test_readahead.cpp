// Directories read ahead of a walk: on real trees, a walk with threads reading ahead
// sees exactly what the same walk sees with none, entry by entry (name, attributes,
// size, stamp, identity, number of names, place), whatever the tree holds: symbolic
// and hard links, a mount, another
// drive's root, unreadable directories, odd names, a chain thousands deep, and a
// directory changed after it was read ahead. What is held ahead stays within its bound.

#include "platform/fileservices.h"
#include "platform/readahead.h"
#include "platform/tests/treefixture.h"

#include <QCryptographicHash>
#include <QTest>
#include <QThread>
#include <cerrno>
#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using zv::DirEntry;
using zv::FileServices;
using zv::test::TreeFixture;

namespace
{

constexpr unsigned parallel = 15;

// The deep chain's depth, and the handle budget it is walked with (0: the default, a
// quarter of the open-file limit). ThreadSanitizer's memory grows with the square of the
// depth on the walk's long paths (7.5 GB at 1200, 1.9 GB at 600, over 20 GB at 3000): its build walks a
// shorter chain, under a budget small enough that the chain still reaches past it, so
// that handles give their descriptors back and are reopened on the way back up.
#if defined(__SANITIZE_THREAD__)
constexpr int chainDepth = 500;
constexpr std::size_t chainHandleBudget = 128;
#else
constexpr int chainDepth = 3000;
constexpr std::size_t chainHandleBudget = 0;
#endif

// Everything a walk sees, one line an entry or a step: the walk of the tool windows (a
// pass with the directories mask that enters each sub-directory, then a pass with the
// any-entry mask that reads every entry), or with `singlePass` the deletion's (one pass
// with the any-entry mask that enters every sub-directory, hidden ones too).
class Recorder
{
public:
    Recorder(FileServices &fs, bool singlePass)
        : m_fs(fs)
        , m_single(singlePass)
    {
    }

    // Called before each sub-directory is entered, with its name.
    std::function<void(const QByteArray &)> beforeEnter;
    // Called after each change of directory.
    std::function<void()> afterChange;

    QByteArrayList walk()
    {
        m_lines.clear();
        visit();
        return m_lines;
    }

private:
    static QByteArray identityText(const zv::FileIdentity &id)
    {
        return QByteArray::number(id.device) + ':' + QByteArray::number(id.inode) + ':' + QByteArray::number(id.size)
            + ':' + QByteArray::number(id.mtimeNs) + ':' + QByteArray::number(id.btimeNs);
    }

    void record(char pass, const DirEntry &e, bool everything)
    {
        // The place in full once a directory (the "here" line), each entry by its host
        // path, which is built from the same place.
        QByteArray line
            = pass + QByteArray("|") + e.hostPath() + '|' + e.name() + '|' + (e.isDirectory() ? "dir" : "-");
        if (everything || e.isDirectory())
            line += '|' + QByteArray::number(e.attr()) + '|' + QByteArray::number(e.size()) + '|'
                + QByteArray::number(e.allocatedSize()) + '|' + QByteArray::number(e.time()) + '|'
                + identityText(e.identity()) + '|' + QByteArray::number(e.links());
        keep(line);
    }

    // Lines of places thousands deep are kept as their end and a digest of the whole:
    // the walk of a deep chain stays small, and a difference still shows where it is.
    void keep(const QByteArray &line)
    {
        if (line.size() <= 600)
            m_lines.append(line);
        else
            m_lines.append(QCryptographicHash::hash(line, QCryptographicHash::Sha1).toHex() + "..." + line.right(300));
    }

    void enter(const QByteArray &name)
    {
        if (beforeEnter)
            beforeEnter(name);
        const bool in = m_fs.changeDirName(name);
        m_lines.append("enter|" + name + '|' + (in ? "ok" : "failed " + QByteArray::number(m_fs.lastError())));
        if (afterChange)
            afterChange();
        if (!in)
            return;
        keep("here|" + m_fs.currentHostDir() + '|' + m_fs.currentDir().toUtf8());
        visit();
        QVERIFY(m_fs.changeDirName(".."));
        if (afterChange)
            afterChange();
    }

    void visit()
    {
        DirEntry e;
        const std::uint8_t mask = m_single ? zv::maskAnyEntry : zv::maskDirectories;
        for (bool found = m_fs.findFirst("*.*", mask, e); found; found = m_fs.findNext(e)) {
            record(m_single ? 'S' : 'D', e, m_single);
            if (e.isDirectory() && e.name() != "." && e.name() != "..")
                enter(e.name());
        }
        if (m_single)
            return;
        for (bool found = m_fs.findFirst("*.*", zv::maskAnyEntry, e); found; found = m_fs.findNext(e))
            record('F', e, true);
    }

    FileServices &m_fs;
    const bool m_single;
    QByteArrayList m_lines;
};

// A chain of `depth` directories "d" below `root`, with a file at every 500th level,
// made and removed through descriptors: its paths run far past what one system call
// takes.
bool makeChain(const QByteArray &root, int depth)
{
    int fd = ::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 1; fd >= 0 && level <= depth; ++level) {
        if (::mkdirat(fd, "d", 0755) != 0)
            break;
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
        if (fd >= 0 && level % 500 == 0) {
            const QByteArray name = "f" + QByteArray::number(level);
            const int f = ::openat(fd, name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (f < 0 || ::ftruncate(f, level) != 0)
                return false;
            ::close(f);
        }
        if (level == depth) {
            ::close(fd);
            return true;
        }
    }
    if (fd >= 0)
        ::close(fd);
    return false;
}

void removeChain(const QByteArray &root)
{
    std::vector<int> fds {::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    while (fds.back() >= 0) {
        const int next = ::openat(fds.back(), "d", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0)
            break;
        fds.push_back(next);
    }
    // From the bottom up: each level's files, then the level itself from its parent.
    for (std::size_t i = fds.size(); i-- > 0;) {
        if (fds[i] < 0)
            continue;
        if (DIR *d = ::fdopendir(::dup(fds[i]))) {
            while (const dirent *e = ::readdir(d)) {
                if (e->d_name[0] == 'f')
                    ::unlinkat(fds[i], e->d_name, 0);
            }
            ::closedir(d);
        }
        if (i > 0)
            ::unlinkat(fds[i - 1], "d", AT_REMOVEDIR);
        ::close(fds[i]);
    }
}

bool anyContains(const QByteArrayList &lines, const QByteArray &part)
{
    return std::any_of(lines.begin(), lines.end(), [&](const QByteArray &line) { return line.contains(part); });
}

// Stats tell a listing was read ahead only once it settled: the tree is left alone for
// a while before the walks.
void letSettle()
{
    QThread::msleep(250);
}

} // namespace

class TestReadAhead : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void parallelWalkIsTheSingleThreadedWalk_data();
    void parallelWalkIsTheSingleThreadedWalk();
    void changedAfterReadAhead_data();
    void changedAfterReadAhead();
    void holdsNoMoreThanItsBound_data();
    void holdsNoMoreThanItsBound();
    void threadsFromTheEnvironment();

private:
    bool m_ownMounts = false; // mounts made here stay in this process's own namespace
};

void TestReadAhead::initTestCase()
{
    m_ownMounts = zv::test::useOwnMounts();
}

void TestReadAhead::parallelWalkIsTheSingleThreadedWalk_data()
{
    QTest::addColumn<QByteArray>("tree");
    QTest::addColumn<bool>("singlePass");
    for (const bool single : {false, true}) {
        const char *how = single ? " (one pass, as a deletion)" : " (two passes, as the tools)";
        QTest::newRow(QByteArray("links, odd names, FIFOs, a drive's root").append(how).constData())
            << "mixed"_ba << single;
        QTest::newRow(QByteArray("unreadable directories").append(how).constData()) << "unreadable"_ba << single;
        QTest::newRow(QByteArray("a mount inside the drive").append(how).constData()) << "mount"_ba << single;
        QTest::newRow(QByteArray("a chain thousands deep").append(how).constData()) << "chain"_ba << single;
        QTest::newRow(QByteArray("many directories").append(how).constData()) << "wide"_ba << single;
        // Entries enough for several threads to state them together.
        QTest::newRow(QByteArray("big directories").append(how).constData()) << "big"_ba << single;
    }
}

void TestReadAhead::parallelWalkIsTheSingleThreadedWalk()
{
    QFETCH(QByteArray, tree);
    QFETCH(bool, singlePass);
    TreeFixture t;
    QVERIFY(t.isValid());
    QByteArray mounted; // to unmount at the end
    const QByteArray shm = "/dev/shm/zv-readahead-" + QByteArray::number(::getpid());
    if (tree == "mixed") {
        QVERIFY(t.makeFile("top/a.txt", 1000, 800000000));
        QVERIFY(t.makeFile("top/sub/b.bin", qint64(5) << 30, 1200000000));
        QVERIFY(t.makeFile("top/sub/ro.txt", 7, 900000000, 0444));
        QVERIFY(t.makeFile(".hidden/inside.txt", 3));
        QVERIFY(t.makeFile(".hidden/deeper/x", 4));
        QVERIFY(t.makeLink("top/to-file", "a.txt"));
        QVERIFY(t.makeLink("top/to-dir", "sub"));
        QVERIFY(t.makeLink("top/dangling", "nowhere"));
        QVERIFY(t.makeLink("top/loop", "."));
        // One file of three names in three directories.
        QVERIFY(t.makeHardLink("top/sub/again.txt", "top/a.txt"));
        QVERIFY(t.makeHardLink("stamps/third.txt", "top/a.txt"));
        QVERIFY(t.makeFifo("top/pipe"));
        QVERIFY(t.makeFile("with space/new\nline/tab\there.txt", 11));
        QVERIFY(t.makeFile("bytes \xff\xfe\x80/back\\slash.txt", 12));
        QVERIFY(t.makeFile("\xc3\xa9t\xc3\xa9/caf\xc3\xa9", 13));
        QVERIFY(t.makeFile(QByteArray(255, 'n') + "/" + QByteArray(250, 'f') + ".txt", 14));
        QVERIFY(t.makeFile("other/on-d.txt", 15)); // the root of drive D: below
        QVERIFY(t.makeFile("stamps/old", 1, 100000000)); // 1973: no DOS stamp
        QVERIFY(t.makeFile("stamps/new", 1, 4500000000LL)); // 2112: none either
    } else if (tree == "unreadable") {
        QVERIFY(t.makeFile("open/f.txt", 1));
        QVERIFY(t.makeFile("locked/f.txt", 2));
        QVERIFY(t.makeFile("locked/sub/g.txt", 3));
        QVERIFY(t.makeFile("listonly/f.txt", 4));
        QVERIFY(t.makeFile("listonly/sub/g.txt", 5));
        QVERIFY(t.makeFile("enteronly/f.txt", 6));
        QVERIFY(t.makeFile("enteronly/sub/g.txt", 7));
        QVERIFY(t.setMode("locked", 0));
        QVERIFY(t.setMode("listonly", 0444));
        QVERIFY(t.setMode("enteronly", 0111));
    } else if (tree == "mount") {
        if (!m_ownMounts)
            QSKIP("mounting needs root and a mount namespace of the test's own");
        QVERIFY(t.makeFile("before/f.txt", 1));
        QVERIFY(t.makeFile("after/f.txt", 2));
        QVERIFY(t.makeDir("mnt"));
        QVERIFY(::mkdir(shm.constData(), 0755) == 0 || errno == EEXIST);
        QVERIFY(::close(::open((shm + "/on-tmpfs.txt").constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644)) == 0);
        QVERIFY(::mkdir((shm + "/sub").constData(), 0755) == 0);
        mounted = t.path("mnt");
        QVERIFY2(::mount(shm.constData(), mounted.constData(), nullptr, MS_BIND, nullptr) == 0, strerror(errno));
        // The same file system bound a second time inside the tree: a mount root too.
        QVERIFY(t.makeDir("before/again"));
        QVERIFY(
            ::mount(t.path("after").constData(), t.path("before/again").constData(), nullptr, MS_BIND, nullptr) == 0);
    } else if (tree == "chain") {
        QVERIFY(t.makeFile("side/f.txt", 1));
        QVERIFY(makeChain(t.root(), chainDepth));
    } else if (tree == "big") {
        // Siblings, so that the threads read them (a lone sub-directory the walk reads).
        for (const QByteArray &top : {"big"_ba, "bigger"_ba}) {
            for (int i = 0; i < 3000; ++i)
                QVERIFY(t.makeFile(top + "/f" + QByteArray::number(i), i, 1000000000 + i));
            for (int i = 0; i < 1500; ++i)
                QVERIFY(t.makeFile(top + "/sub" + QByteArray::number(i % 3) + "/g" + QByteArray::number(i), 7 * i));
            QVERIFY(t.makeLink(top + "/link", "f1"));
            QVERIFY(t.makeFifo(top + "/pipe"));
            QVERIFY(t.makeHardLink(top + "/sub1/twin", "big/f5")); // also in the other directory
        }
    } else {
        for (int i = 0; i < 40; ++i) {
            for (int j = 0; j < 5; ++j) {
                const QByteArray dir = "w" + QByteArray::number(i) + "/v" + QByteArray::number(j);
                for (int k = 0; k < 6; ++k)
                    QVERIFY(t.makeFile(dir + "/f" + QByteArray::number(k), i * 100 + j * 10 + k, 1000000000 + k));
            }
        }
    }
    letSettle();

    std::vector<zv::Drive> drives = t.drives('C');
    if (tree == "mixed")
        drives.push_back(zv::Drive {'D', t.path("other")});
    const auto walkWith = [&](unsigned threads, zv::ReadAheadStats &stats) {
        FileServices fs(drives);
        if (tree == "chain" && chainHandleBudget > 0)
            fs.setHandleBudget(chainHandleBudget);
        fs.setWalkThreads(threads);
        [&] { QVERIFY(fs.changeDir(u"C:\\"_s)); }();
        Recorder recorder(fs, singlePass);
        // With threads, the walk lets them read ahead before it enters its first
        // directory: a tree this small is walked faster than threads start.
        bool first = threads > 1;
        recorder.beforeEnter = [&](const QByteArray &) {
            for (std::size_t seen = 0, rounds = 0; first && rounds < 300; ++rounds) {
                QThread::msleep(10);
                const std::size_t now = fs.readAheadStats().prepared;
                if (now > 0 && now == seen)
                    break;
                seen = now;
            }
            first = false;
        };
        QByteArrayList lines = recorder.walk();
        stats = fs.readAheadStats();
        return lines;
    };
    zv::ReadAheadStats none, ahead;
    const QByteArrayList single = walkWith(1, none);
    const QByteArrayList threaded = walkWith(parallel, ahead);
    const QByteArrayList again = walkWith(1, none);

    if (!mounted.isEmpty()) {
        ::umount2(t.path("before/again").constData(), MNT_DETACH);
        ::umount2(mounted.constData(), MNT_DETACH);
        ::unlink((shm + "/on-tmpfs.txt").constData());
        ::rmdir((shm + "/sub").constData());
        ::rmdir(shm.constData());
    }
    if (tree == "chain")
        removeChain(t.root());

    QCOMPARE(single, again); // the tree stood still
    QCOMPARE(threaded, single);
    QCOMPARE(none.taken, std::size_t(0));
    // The threads did the reading: the walk took their listings.
    QVERIFY2(ahead.taken > 0, QByteArray::number(ahead.readByWalk).constData());

    // What a walk never reports, whichever way it reads.
    for (const QByteArray &line : single) {
        QVERIFY2(!line.contains("on-d.txt") && !line.contains("on-tmpfs.txt") && !line.contains("|again|"),
            line.constData());
    }
    if (tree == "mixed") {
        QVERIFY(single.contains("enter|top|ok"));
        QCOMPARE(anyContains(single, "inside.txt"), singlePass); // hidden: the tools leave it
    }
    if (tree == "unreadable" && !zv::test::runningAsRoot()) {
        QVERIFY(single.contains("enter|locked|failed 13"));
        QVERIFY(single.contains("enter|enteronly|failed 13"));
        QVERIFY(single.contains("enter|listonly|ok"));
    }
    if (tree == "chain")
        QVERIFY(anyContains(single, "|f" + QByteArray::number(chainDepth / 500 * 500) + "|"));
}

void TestReadAhead::changedAfterReadAhead_data()
{
    QTest::addColumn<QByteArray>("change");
    QTest::addColumn<bool>("leaf"); // "target" holds no sub-directory: the walk need not open it
    QTest::addColumn<QByteArrayList>("expected"); // what the walk lists in "target"
    for (const bool leaf : {false, true}) {
        const QByteArray sub = leaf ? QByteArray() : "sub"_ba;
        const auto names = [&sub](QByteArrayList list) {
            if (!sub.isEmpty())
                list.append(sub);
            return list;
        };
        const char *kind = leaf ? ", no sub-directory" : ", a sub-directory";
        QTest::newRow(QByteArray("a file added").append(kind).constData())
            << "add"_ba << leaf << names({".", "..", "f1", "f2", "new"});
        QTest::newRow(QByteArray("a file removed").append(kind).constData())
            << "remove"_ba << leaf << names({".", "..", "f2"});
        QTest::newRow(QByteArray("a file renamed").append(kind).constData())
            << "rename"_ba << leaf << names({".", "..", "f2", "renamed"});
        QTest::newRow(QByteArray("replaced by another directory").append(kind).constData())
            << "replace"_ba << leaf << QByteArrayList {".", "..", "other.txt"};
        QTest::newRow(QByteArray("made unreadable").append(kind).constData())
            << "lock"_ba << leaf << names({".", "..", "f1", "f2"});
    }
}

void TestReadAhead::changedAfterReadAhead()
{
    // The walk lists the root, the threads read every directory ahead, and only then is
    // "target" changed: the walk lists it as it is when it comes.
    QFETCH(QByteArray, change);
    QFETCH(bool, leaf);
    QFETCH(QByteArrayList, expected);
    TreeFixture t;
    QVERIFY(t.makeFile("a/x.txt"));
    QVERIFY(t.makeFile("target/f1", 1));
    QVERIFY(t.makeFile("target/f2", 2));
    if (!leaf)
        QVERIFY(t.makeFile("target/sub/g", 3));
    QVERIFY(t.makeFile("z/y.txt"));
    QVERIFY(t.makeFile("spare/other.txt"));
    letSettle();

    FileServices fs(t.drives());
    fs.setWalkThreads(parallel);
    QVERIFY(fs.changeDir(u"C:\\"_s));
    DirEntry e;
    QVERIFY(fs.findFirst("*.*", zv::maskDirectories, e));
    const std::size_t directories = leaf ? 4 : 5; // a, target, (target/sub,) z, spare
    for (int i = 0; i < 200 && fs.readAheadStats().prepared < directories; ++i)
        QThread::msleep(10);
    QCOMPARE(fs.readAheadStats().prepared, directories);

    if (change == "add") {
        QVERIFY(t.makeFile("target/new"));
    } else if (change == "remove") {
        QVERIFY(t.remove("target/f1"));
    } else if (change == "rename") {
        QVERIFY(t.rename("target/f1", "target/renamed"));
    } else if (change == "replace") {
        QVERIFY(t.rename("target", "gone"));
        QVERIFY(t.rename("spare", "target"));
    } else {
        QVERIFY(t.setMode("target", 0));
    }

    while (e.name() != "target")
        QVERIFY(fs.findNext(e));
    const bool locked = change == "lock" && !zv::test::runningAsRoot();
    QCOMPARE(fs.changeDirName("target"), !locked);
    if (locked) {
        QCOMPARE(fs.lastError(), EACCES);
        return;
    }
    QByteArrayList names;
    DirEntry f;
    for (bool found = fs.findFirst("*.*", zv::maskAnyEntry, f); found; found = fs.findNext(f))
        names.append(f.name());
    std::sort(names.begin() + 2, names.end());
    QCOMPARE(names, expected);
    QCOMPARE(fs.readAheadStats().stale, std::size_t(1)); // read ahead, and not taken
}

void TestReadAhead::holdsNoMoreThanItsBound_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("handles");
    QTest::newRow("50 entries") << 50 << (64 << 20) << 1024;
    QTest::newRow("16 KB") << 100000 << 16384 << 1024;
    QTest::newRow("12 directory handles in all") << 100000 << (64 << 20) << 12;
}

void TestReadAhead::holdsNoMoreThanItsBound()
{
    QFETCH(int, entries);
    QFETCH(int, bytes);
    QFETCH(int, handles);
    TreeFixture t;
    for (int i = 0; i < 30; ++i) {
        for (int k = 0; k < 8; ++k)
            QVERIFY(t.makeFile("d" + QByteArray::number(i) + "/e/f" + QByteArray::number(k), k));
    }
    letSettle();
    const int before = zv::test::openDescriptorCount();

    FileServices single(t.drives());
    single.setWalkThreads(1);
    QVERIFY(single.changeDir(u"C:\\"_s));
    const QByteArrayList expected = Recorder(single, false).walk();

    FileServices fs(t.drives());
    fs.setWalkThreads(parallel);
    fs.setHandleBudget(std::size_t(handles));
    fs.setReadAheadLimits(std::size_t(entries), std::size_t(bytes));
    QVERIFY(fs.changeDir(u"C:\\"_s));
    Recorder walk(fs, false);
    int most = 0;
    walk.afterChange = [&] { most = std::max(most, zv::test::openDescriptorCount() - before); };
    QCOMPARE(walk.walk(), expected);
    const zv::ReadAheadStats stats = fs.readAheadStats();
    QVERIFY2(stats.peakEntries <= std::size_t(entries), QByteArray::number(stats.peakEntries).constData());
    QVERIFY2(stats.peakBytes <= std::size_t(bytes), QByteArray::number(stats.peakBytes).constData());
    QVERIFY(stats.taken > 0);
    QVERIFY2(most <= handles, QByteArray::number(most).constData());
    QVERIFY(stats.peakDescriptors <= std::size_t(std::max(handles / 4, 3)));
}

void TestReadAhead::threadsFromTheEnvironment()
{
    TreeFixture t;
    qputenv("ZORVANE_WALK_THREADS", "1");
    QCOMPARE(FileServices(t.drives()).walkThreads(), 1u);
    qputenv("ZORVANE_WALK_THREADS", "7");
    QCOMPARE(FileServices(t.drives()).walkThreads(), 7u);
    qputenv("ZORVANE_WALK_THREADS", "99");
    QCOMPARE(FileServices(t.drives()).walkThreads(), 16u);
    qunsetenv("ZORVANE_WALK_THREADS");
    const unsigned cores = std::min<unsigned>(unsigned(QThread::idealThreadCount()), 16);
    cpu_set_t cpus;
    QVERIFY(::sched_getaffinity(0, sizeof cpus, &cpus) == 0);
    QCOMPARE(FileServices(t.drives()).walkThreads(), std::min<unsigned>(unsigned(CPU_COUNT(&cpus)), 16));
    QVERIFY(cores >= 1);
}

QTEST_GUILESS_MAIN(TestReadAhead)
#include "test_readahead.moc"
