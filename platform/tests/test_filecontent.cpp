// Reading the contents of listed files: on real trees, only a regular file that still
// has its listed identity opens, reached without a link or a mount on the way, by either
// road to its directory (one openat2 call, or one directory at a time); a FIFO, a link,
// a directory or a changed file is refused without hanging; reads give the bytes on
// disk to the end; and one reader serves several threads at once.

#include "platform/filecontent.h"
#include "platform/fileservices.h"
#include "platform/tests/treefixture.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;
using zv::ContentFile;
using zv::test::TreeFixture;
using Status = zv::ContentFile::Status;

// Makes the enum known to Qt's meta-type system, through which addColumn and QFETCH carry the
// expected status.
Q_DECLARE_METATYPE(zv::ContentFile::Status)

namespace
{

// Names this long, this many levels deep, make a path longer than one system call takes.
constexpr int longNameLength = 250;
// Twenty names of 250 bytes, each with its slash, come to 5020 bytes, past Linux's 4096-byte limit
// for one path, while each name stays below the usual limit of 255.
constexpr int longPathDepth = 20;

QByteArray longName()
{
    return QByteArray(longNameLength, 'n');
}

// A chain of directories with long names and a file "f" at its end, made one level at a
// time since its path is too long for a single call; and its removal, the same way.
bool makeLongChain(const QByteArray &root, const QByteArray &data)
{
    // One descriptor is held at a time: the next level is made and opened relative to the current
    // one, which is then closed. A failed step leaves -1 in fd, which ends the loop and makes the
    // function return false.
    int fd = ::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; fd >= 0 && level < longPathDepth; ++level) {
        const int next = ::mkdirat(fd, longName().constData(), 0755) == 0
            ? ::openat(fd, longName().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
            : -1;
        ::close(fd);
        fd = next;
    }
    if (fd < 0)
        return false;
    const int f = ::openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ::close(fd);
    const bool written = f >= 0 && ::write(f, data.constData(), std::size_t(data.size())) == data.size();
    // The file is closed before the result of the write is looked at, so a short write does not
    // leak the descriptor. A failed close counts as a failure too.
    return f >= 0 && ::close(f) == 0 && written;
}

void removeLongChain(const QByteArray &root)
{
    // Keeps a descriptor for each level, because a directory is removed by name through its
    // parent. A whole chain gives 21 entries, the root and 20 levels; a chain that was only partly
    // made ends early with a -1.
    std::vector<int> fds {::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    while (fds.back() >= 0 && int(fds.size()) <= longPathDepth)
        fds.push_back(::openat(fds.back(), longName().constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fds.back() >= 0)
        ::unlinkat(fds.back(), "f", 0);
    // Works from the deepest level upwards, since AT_REMOVEDIR takes empty directories only; for
    // the same reason "f" has to go first. The root itself, entry 0, is closed but not removed.
    for (std::size_t i = fds.size() - 1; i > 0; --i) {
        if (fds[i] >= 0)
            ::close(fds[i]);
        if (fds[i - 1] >= 0)
            ::unlinkat(fds[i - 1], longName().constData(), AT_REMOVEDIR);
    }
    if (fds.front() >= 0)
        ::close(fds.front());
}

QByteArray longChainPath()
{
    // Relative to the chain's root, without a leading slash: 20 names with their slashes and then
    // "f", 5021 bytes.
    QByteArray path;
    for (int level = 0; level < longPathDepth; ++level)
        path += longName() + '/';
    return path + 'f';
}

std::optional<zv::FileIdentity> identityAt(int dirFd, const char *name)
{
    // AT_SYMLINK_NOFOLLOW describes a link itself and not its target. The modification time is
    // folded into one count of nanoseconds, so 2 s and 5 ns become 2000000005. A name that cannot
    // be examined gives no identity.
    struct stat st;
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    // No birth time: the reader compares it only where both sides know one.
    return zv::FileIdentity {
        st.st_dev, st.st_ino, st.st_size, std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, 0};
}

std::optional<zv::FileIdentity> identityAt(int dirFd, const QByteArray &path)
{
    return identityAt(dirFd, path.constData());
}

std::optional<zv::FileIdentity> longChainIdentity(const QByteArray &root)
{
    // Goes down level by level like makeLongChain, because a single fstatat with the whole path
    // would fail for its length.
    int fd = ::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; fd >= 0 && level < longPathDepth; ++level) {
        const int next = ::openat(fd, longName().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    if (fd < 0)
        return std::nullopt;
    const auto id = identityAt(fd, "f");
    ::close(fd);
    return id;
}

QByteArray contentsOf(ContentFile &file)
{
    // Reads from the file's present position, not from its start. An error ends the loop just as
    // the end of the file does, so it shows up as missing bytes when the caller compares.
    QByteArray out;
    QByteArray chunk(qsizetype(zv::ContentReader::chunkBytes), Qt::Uninitialized);
    for (;;) {
        const std::int64_t n = file.read(chunk.data(), zv::ContentReader::chunkBytes);
        if (n <= 0)
            break;
        out += chunk.left(qsizetype(n));
    }
    return out;
}

// Lets a stamp set now differ from one set in the same tick of the file system's clock.
void nextTick()
{
    QTest::qWait(20);
}

} // namespace

// Tests build a tree, take a file's identity from FileServices as a listing would, and hand it
// with the path to a ContentReader. A change made between those two steps must be noticed by
// open(), and a later one by unchanged().
class TestFileContent : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void opensOnlyTheListedRegularFile_data();
    void opensOnlyTheListedRegularFile();
    void readsEveryByteToTheEnd();
    void aFileWrittenWhileReadIsNoLongerUnchanged();
    void servesSeveralThreadsAtOnce();
    void aKeptDirectoryServesOnlyItsOwnFiles();

private:
    bool m_ownMounts = false; // mounts made here stay in this process's own namespace
};

void TestFileContent::initTestCase()
{
    // Qt Test calls this once before the other slots. A false result does not fail the run; it
    // makes the mount rows skip.
    m_ownMounts = zv::test::useOwnMounts();
}

void TestFileContent::opensOnlyTheListedRegularFile_data()
{
    QTest::addColumn<bool>("oneAtATime");
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<Status>("status");
    // The 15 cases are added once for each way of reaching the directory, 30 rows in all, and both
    // ways must give the same status.
    for (const bool oneAtATime : {false, true}) {
        const auto row = [oneAtATime](const char *name, const char *kind, Status status) {
            const QByteArray title = name + QByteArray(oneAtATime ? " (one directory at a time)" : " (openat2)");
            QTest::newRow(title.constData()) << oneAtATime << QByteArray(kind) << status;
        };
        row("a regular file", "file", Status::Open);
        row("a file on the second drive", "second drive", Status::Open);
        row("a file at the drive's root", "at root", Status::Open);
        row("a path longer than one call takes", "long path", Status::Open);
        // A plain blocking open of a FIFO for reading waits for a writer, and there is none here,
        // so a wrong open would hang the test instead of failing it.
        row("a FIFO is not opened, and opening does not hang", "fifo", Status::NotRegular);
        row("a link to a file is not followed", "link", Status::NotRegular);
        row("a directory", "directory", Status::NotRegular);
        // The position of a link decides the status: as the last name it is NotRegular, as a
        // directory on the way it makes the file Unreachable.
        row("a link among the directories is not followed", "directory link", Status::Unreachable);
        row("a mount among the directories is not crossed", "mount", Status::Unreachable);
        row("a file that vanished", "vanished", Status::Unreachable);
        row("a path under no drive", "outside", Status::Unreachable);
        row("a dot-dot name on the way", "dot dot", Status::Unreachable);
        // The three Changed rows differ from the listing in different ways: a new time stamp at
        // the same size, a new size, and another file altogether.
        row("rewritten since it was listed", "rewritten", Status::Changed);
        row("grown since it was listed", "grown", Status::Changed);
        row("another file under its name", "replaced", Status::Changed);
    }
}

void TestFileContent::opensOnlyTheListedRegularFile()
{
    QFETCH(bool, oneAtATime);
    QFETCH(QByteArray, kind);
    QFETCH(Status, status);

    TreeFixture t;
    QVERIFY(t.isValid());
    const QByteArray data = "the contents of the file\n";
    QByteArray relative = "c/dir/sub/file.txt";
    QVERIFY(t.writeFile(relative, data));
    QVERIFY(t.writeFile("c/other.txt", "another file"));
    QVERIFY(t.writeFile("d/on-d.txt", data));
    QVERIFY(t.writeFile("outside/file.txt", data));
    QVERIFY(t.writeFile("c/at-root.txt", data));
    QVERIFY(t.makeFifo("c/dir/pipe"));
    QVERIFY(t.makeLink("c/dir/to-file", "sub/file.txt"));
    QVERIFY(t.makeLink("c/to-dir", "dir"));
    // Undone however the test ends: the fixture's own removal can take neither.
    QByteArray mounted;
    // Captures by reference, so it sees the mount point assigned further down. It is declared
    // after the fixture and therefore runs before the fixture's destructor.
    const auto cleanUp = qScopeGuard([&] {
        if (!mounted.isEmpty())
            ::umount2(mounted.constData(), MNT_DETACH);
        if (kind == "long path")
            removeLongChain(t.path("c"));
    });
    // Picks the file whose identity will be listed. Kinds not named here keep c/dir/sub/file.txt;
    // what they alter comes later, after the identity is taken.
    if (kind == "second drive") {
        relative = "d/on-d.txt";
    } else if (kind == "at root") {
        relative = "c/at-root.txt";
    } else if (kind == "long path") {
        QVERIFY(makeLongChain(t.path("c"), data));
        relative = "c/" + longChainPath();
    } else if (kind == "fifo") {
        relative = "c/dir/pipe";
    } else if (kind == "link") {
        relative = "c/dir/to-file";
    } else if (kind == "directory") {
        relative = "c/dir/sub";
    } else if (kind == "outside") {
        relative = "outside/file.txt";
    } else if (kind == "mount") {
        if (!m_ownMounts)
            QSKIP("mounting needs root and a mount namespace of the test's own");
        QVERIFY(t.writeFile("c/elsewhere/file.txt", data));
        QVERIFY(t.makeDir("c/bound"));
        // Recorded before the mount is tried, so the guard cleans up even if the check on the
        // mount call ends the test. If nothing was mounted, its unmount call merely fails.
        mounted = t.path("c/bound");
        QVERIFY2(::mount(t.path("c/elsewhere").constData(), mounted.constData(), nullptr, MS_BIND, nullptr) == 0,
            std::strerror(errno));
        relative = "c/bound/file.txt";
    }

    // The tree's "outside" directory lies under neither root, so a file there exists but belongs
    // to no drive.
    zv::FileServices fs({zv::Drive {'C', t.path("c")}, zv::Drive {'D', t.path("d")}});
    // The identity as the walk listed the file; for a path that no walk lists, that of
    // the file it names.
    std::optional<zv::FileIdentity> listed;
    // The refused paths still get the true identity of the file they lead to. A reader that
    // followed the link or crossed the mount would thus find a match and open the file, and the
    // row would fail.
    if (kind == "long path")
        listed = longChainIdentity(t.path("c"));
    else if (kind == "outside" || kind == "mount")
        listed = identityAt(AT_FDCWD, t.path(relative));
    else if (kind == "directory link")
        listed = fs.identityOfHost(t.path("c/dir/sub/file.txt"));
    else
        listed = fs.identityOfHost(t.path(relative));
    QVERIFY2(listed, relative.constData());

    // From here on the tree or the path departs from what was listed, so these steps must stay
    // after the identity was taken.
    QByteArray path = t.path(relative);
    if (kind == "directory link") {
        path = t.path("c/to-dir/sub/file.txt");
    } else if (kind == "dot dot") {
        // The kernel would resolve this to the listed file itself, so the dot-dot name is the sole
        // ground for refusal.
        path = t.path("c/dir/sub/../sub/file.txt");
    } else if (kind == "vanished") {
        QVERIFY(t.remove(relative));
    } else if (kind == "rewritten") {
        // The new contents have the same 25 bytes in length, so the size gives nothing away and
        // the time stamp has to differ.
        nextTick();
        QVERIFY(t.writeFile(relative, QByteArray(data.size(), 'x')));
    } else if (kind == "grown") {
        // Needs no wait: the size goes from 25 to 29 bytes, which shows even if the stamp is the
        // same.
        QVERIFY(t.writeFile(relative, data + "more"));
    } else if (kind == "replaced") {
        QVERIFY(t.rename("c/other.txt", relative));
    }

    zv::ContentReader reader = fs.contentReader();
    reader.setOneDirectoryAtATime(oneAtATime);
    ContentFile file = reader.open(path, *listed);
    // Puts the status number and the system error into the failure text, as a bare comparison
    // would not show why an open was refused.
    const QByteArray found = "status " + QByteArray::number(int(file.status())) + ", " + std::strerror(file.error());
    QVERIFY2(file.status() == status, found.constData());
    QCOMPARE(file.isOpen(), status == Status::Open);
    if (status == Status::Open) {
        QCOMPARE(contentsOf(file), data);
        QVERIFY(file.unchanged());
    } else {
        // A file that did not open answers -1 and not 0, so a caller cannot take it for an empty
        // file.
        char byte;
        QCOMPARE(file.read(&byte, 1), std::int64_t(-1));
    }
}

void TestFileContent::readsEveryByteToTheEnd()
{
    TreeFixture t;
    QVERIFY(t.isValid());
    // Past several chunks, not a whole number of them.
    QByteArray data(qsizetype(3 * zv::ContentReader::chunkBytes + 123), Qt::Uninitialized);
    // The fixed seed gives the same bytes in each run. Values cover 0 to 255, so a read that
    // stopped at a zero byte or treated the data as text would be caught.
    QRandomGenerator random(7);
    for (char &c : data)
        c = char(random.bounded(256));
    QVERIFY(t.writeFile("data.bin", data));
    zv::FileServices fs(t.drives());
    const auto listed = fs.identityOfHost(t.path("data.bin"));
    QVERIFY(listed);

    // The reader is a temporary that is gone after this statement, so the opened file must work
    // without it.
    ContentFile file = fs.contentReader().open(t.path("data.bin"), *listed);
    QVERIFY(file.isOpen());
    QCOMPARE(file.identity(), *listed);
    QByteArray chunk(qsizetype(zv::ContentReader::chunkBytes), Qt::Uninitialized);
    // A short first read moves the position to 100, and contentsOf must carry on from there. Its
    // later reads then start off the chunk boundaries of the file.
    QCOMPARE(file.read(chunk.data(), 100), std::int64_t(100));
    QCOMPARE(chunk.left(100), data.left(100));
    QCOMPARE(contentsOf(file), data.mid(100));
    QCOMPARE(file.read(chunk.data(), 1), std::int64_t(0)); // at the end
    QVERIFY(file.unchanged());
}

void TestFileContent::aFileWrittenWhileReadIsNoLongerUnchanged()
{
    TreeFixture t;
    QVERIFY(t.isValid());
    QVERIFY(t.writeFile("file.txt", "before"));
    zv::FileServices fs(t.drives());
    const auto listed = fs.identityOfHost(t.path("file.txt"));
    QVERIFY(listed);
    ContentFile file = fs.contentReader().open(t.path("file.txt"), *listed);
    QVERIFY(file.isOpen());
    QVERIFY(file.unchanged());
    nextTick();
    QVERIFY(t.writeFile("file.txt", "after!")); // the same size, a new stamp
    // The same call gave true a moment ago, so unchanged() has to look at the file anew each time
    // instead of keeping its first answer.
    QVERIFY(!file.unchanged());
}

void TestFileContent::servesSeveralThreadsAtOnce()
{
    TreeFixture t;
    QVERIFY(t.isValid());
    // File i holds i + 1 bytes, so the length read tells which file was opened; the longest, 20
    // bytes, fits the 64-byte buffer below.
    constexpr int files = 20;
    for (int i = 0; i < files; ++i)
        QVERIFY(t.writeFile("dir" + QByteArray::number(i % 4) + "/f" + QByteArray::number(i), QByteArray(i + 1, 'a')));
    zv::FileServices fs(t.drives());
    std::vector<QByteArray> paths;
    std::vector<zv::FileIdentity> identities;
    for (int i = 0; i < files; ++i) {
        paths.push_back(t.path("dir" + QByteArray::number(i % 4) + "/f" + QByteArray::number(i)));
        const auto id = fs.identityOfHost(paths.back());
        QVERIFY(id);
        identities.push_back(*id);
    }
    // One const reader is shared by the threads without a lock; the paths and identities are
    // filled before they start and just read afterwards.
    const zv::ContentReader reader = fs.contentReader();
    // The threads count failures here because a Qt Test check inside the lambda would return from
    // the lambda alone, not from the test.
    std::atomic<int> wrong {0};
    std::vector<std::thread> threads;
    for (int n = 0; n < 8; ++n) {
        threads.emplace_back([&, n] {
            for (int round = 0; round < 25; ++round) {
                // Thread n starts at file n and wraps round, for example thread 7 in round 24
                // takes 31 % 20 = file 11. With 25 rounds over 20 files, each thread opens every
                // file at least once.
                const int i = (n + round) % files;
                ContentFile file = reader.open(paths[std::size_t(i)], identities[std::size_t(i)]);
                char buffer[64];
                if (!file.isOpen() || file.read(buffer, sizeof buffer) != i + 1)
                    ++wrong;
            }
        });
    }
    // The threads use this function's locals by reference, so they must end before it returns and
    // before the count is read.
    for (std::thread &th : threads)
        th.join();
    QCOMPARE(wrong.load(), 0);
}

void TestFileContent::aKeptDirectoryServesOnlyItsOwnFiles()
{
    // Directories whose paths share their first letters, and two drives with the same
    // path below their roots: each file read through one kept directory is its own.
    TreeFixture t;
    QVERIFY(t.isValid());
    // The order matters: "c/a" and "c/ab" share a beginning, "c/a/b/f" is followed by a step back
    // up to "c/a/g", and "d/a/f" has the same path below its root as "c/a/f", which comes again at
    // the end.
    const QByteArrayList relatives {"c/a/f", "c/b/f", "c/ab/f", "c/a/b/f", "c/a/g", "d/a/f", "c/a/f"};
    for (const QByteArray &relative : relatives)
        QVERIFY(t.writeFile(relative, "contents of " + relative));
    zv::FileServices fs({zv::Drive {'C', t.path("c")}, zv::Drive {'D', t.path("d")}});
    const zv::ContentReader reader = fs.contentReader();
    // Here D: is the first drive of its table, while in the other it is the second. The reader
    // also outlives the temporary FileServices it came from.
    const zv::ContentReader onlyD = zv::FileServices({zv::Drive {'D', t.path("d")}}).contentReader();
    zv::ContentDirectory directory;
    // One kept directory passes between readers with different tables. After the first pass it was
    // last used for "a" on C:, the first drive; the next request is for "a" on D:, first in the
    // other table. Matching by drive position and path alone would mix them up.
    for (const zv::ContentReader *r : {&reader, &onlyD, &reader}) {
        for (const QByteArray &relative : relatives) {
            if (r == &onlyD && !relative.startsWith("d/"))
                continue;
            const auto listed = fs.identityOfHost(t.path(relative));
            QVERIFY(listed);
            ContentFile file = r->open(t.path(relative), *listed, zv::ContentUse::Whole, &directory);
            QVERIFY2(file.isOpen(), relative.constData());
            // The contents name their own path, so a file taken from the wrong directory cannot
            // pass for the right one.
            QCOMPARE(contentsOf(file), "contents of " + relative);
        }
    }
}

QTEST_GUILESS_MAIN(TestFileContent)
#include "test_filecontent.moc"
