// The file services on real temporary trees: what find-first/find-next report, the
// changes of directory, and the deletions, including the awkward cases a real disk
// holds (links, FIFOs, odd names, directories swapped for links during a walk).

#include "platform/dospattern.h"
#include "platform/fileservices.h"
#include "platform/localstamp.h"
#include "platform/tests/treefixture.h"

#include <QDateTime>
#include <QDir>
#include <QTest>
#include <QThread>
#include <cerrno>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;
using zv::DirEntry;
using zv::DosPath;
using zv::FileServices;
using zv::test::TreeFixture;

using zv::test::runningAsRoot;

namespace
{

// The names find-first/find-next return, in their order.
QByteArrayList findNames(FileServices &fs, const QByteArray &pattern, std::uint8_t mask)
{
    // The search state travels in e: findNext() goes on from whatever find last filled it, so the
    // same entry object has to be passed from findFirst() to the end. A pattern that matches
    // nothing gives an empty list.
    QByteArrayList names;
    DirEntry e;
    for (bool found = fs.findFirst(pattern, mask, e); found; found = fs.findNext(e))
        names.append(e.name());
    return names;
}

// The dot entries stay in front; the order of the others is the file system's.
QByteArrayList sortedAfterDots(QByteArrayList names)
{
    // Only the part from the first non-dot name on is sorted, so "." and ".." must really have
    // come first. QByteArray compares bytes: capitals precede small letters and names starting
    // with a UTF-8 lead byte come last, which is the order the expected lists are written in.
    const auto firstOther
        = std::find_if(names.begin(), names.end(), [](const QByteArray &n) { return n != "." && n != ".."; });
    std::sort(firstOther, names.end());
    return names;
}

// Every file below the current directory, found the way the tool windows walk: a pass
// with the directories mask that enters each sub-directory by name and leaves it with
// "..", then a pass with the any-entry mask for the files.
void walk(FileServices &fs, QStringList &lines)
{
    // Each recursion level has its own entry, and with it its own open find. Sharing one would let
    // the walk of a sub-directory overwrite the parent's search, and the parent's loop would then
    // go on in the wrong place.
    DirEntry e;
    for (bool found = fs.findFirst("*.*", zv::maskDirectories, e); found; found = fs.findNext(e)) {
        // A directory that can't be entered is passed over and the walk goes on. Links aren't
        // directories here, so a link back to an ancestor can't make the recursion endless; the
        // dot entries have to be left out for the same reason.
        if (e.isDirectory() && e.name() != "." && e.name() != ".." && fs.changeDirName(e.name())) {
            walk(fs, lines);
            // QVERIFY returns from this call of walk() only. Without the step back up, the next
            // findNext() would still list the parent, but changeDirName() would look for its names
            // inside the child.
            QVERIFY(fs.changeDirName(".."));
        }
    }
    // The text is read after the first pass, when each child entered has been left again, so it
    // names this level's directory once more.
    const QString dir = fs.currentDir();
    for (bool found = fs.findFirst("*.*", zv::maskAnyEntry, e); found; found = fs.findNext(e)) {
        // Only a drive's root text ends in a backslash: "C:\" plus "top.txt" needs no separator,
        // while "C:\a" plus "ina.txt" does. Links pass the attribute test and are listed like
        // files.
        if (!(e.attr() & zv::faDirectory))
            lines.append(dir + (dir.endsWith(u'\\') ? u""_s : u"\\"_s) + e.displayName());
    }
}

} // namespace

// Qt Test runs each private slot as a test and, where a slot with the suffix _data exists, once
// for each row that slot adds. The tests share no members: each builds its own tree and its own
// FileServices, changes the disk through the fixture and checks both what the services answer and
// what is left on disk. Tests whose outcome depends on the machine, such as birth times, mounts or
// running as root, skip instead of failing.
class TestFileServices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stampsMatchTheLibrarysLocalTime_data();
    void stampsMatchTheLibrarysLocalTime();
    void masks_data();
    void masks();
    void attributes_data();
    void attributes();
    void patterns_data();
    void patterns();
    void nestedWalksKeepTheirOwnFind();
    void mountPointIsNotReported();
    void linkToDirectoryIsAFile();
    void readOnlyFileRefusesDeletion();
    void answeredFileGoesAsAsked_data();
    void answeredFileGoesAsAsked();
    void deleteAndRemoveTakeTheRightKind();
    void changeDirFailures_data();
    void changeDirFailures();
    void unreadableDirectory();
    void changeDirWithDriveLetter();
    void findWithFullPath();
    void awkwardNames_data();
    void awkwardNames();
    void swappedDirectoryIsNotFollowed();
    void deleteFileCheckedRefusesAnotherFile_data();
    void deleteFileCheckedRefusesAnotherFile();
    void freedBytesLeaveOtherNames_data();
    void freedBytesLeaveOtherNames();
    void directoryMadeAnewIsAnotherDirectory();
    void currentDirInPlace();
    void listingFollowsChanges_data();
    void listingFollowsChanges();
    void sizesAndStamps_data();
    void sizesAndStamps();
    void diskFreeSpace();
    void hostAndDosPaths_data();
    void hostAndDosPaths();
    void currentDriveHoldsTheWorkingDirectory();
    void deepChainKeepsEveryPlace();
    void chainDeeperThanTheHandleBudget();
    void givenBackDirectoryMovedOrReplaced_data();
    void givenBackDirectoryMovedOrReplaced();
};

// Hidden and system entries are returned only when the mask asks for them, while plain files and
// links come with any of the two masks. So mask 16 drops .git, .profile and the FIFO but still
// returns plain.txt next to the directories.
void TestFileServices::masks_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<QByteArrayList>("expected");
    QTest::newRow("16 leaves out hidden entries and FIFOs")
        << int(zv::maskDirectories) << QByteArrayList {".", "..", "link", "plain.txt", "sub"};
    QTest::newRow("63 returns every entry")
        << int(zv::maskAnyEntry) << QByteArrayList {".", "..", ".git", ".profile", "link", "pipe", "plain.txt", "sub"};
}

void TestFileServices::masks()
{
    QFETCH(int, mask);
    QFETCH(QByteArrayList, expected);
    TreeFixture tree;
    QVERIFY(tree.makeDir("top/sub"));
    QVERIFY(tree.makeDir("top/.git"));
    QVERIFY(tree.makeFifo("top/pipe"));
    QVERIFY(tree.makeFile("top/plain.txt"));
    QVERIFY(tree.makeFile("top/.profile"));
    // The link points at a directory and must still come back under both masks as an entry of its
    // own.
    QVERIFY(tree.makeLink("top/link", "sub"));
    FileServices fs(tree.drives());
    QVERIFY(fs.changeDirName("top"));
    QCOMPARE(sortedAfterDots(findNames(fs, "*.*", std::uint8_t(mask))), expected);

    // A drive's root has no dot entries.
    QVERIFY(fs.changeDirName(".."));
    // Everything the fixture made lies below top, so the root's list is exactly one name and needs
    // no sorting.
    QCOMPARE(findNames(fs, "*.*", std::uint8_t(mask)), QByteArrayList {"top"});
}

// The bits add up independently: the kind gives archive, directory, system or nothing, a leading
// dot adds hidden, and a missing owner write bit adds read-only to a file. The ".." row guards the
// exception, since that name also begins with a dot.
void TestFileServices::attributes_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("expected");
    QTest::newRow("a regular file is archive") << "plain.txt"_ba << int(zv::faArchive);
    QTest::newRow("a file without owner write is read-only") << "locked.txt"_ba << int(zv::faArchive | zv::faReadOnly);
    QTest::newRow("a dot name is hidden") << ".profile"_ba << int(zv::faArchive | zv::faHidden);
    QTest::newRow("a directory") << "sub"_ba << int(zv::faDirectory);
    QTest::newRow("a dot directory is hidden") << ".git"_ba << int(zv::faDirectory | zv::faHidden);
    QTest::newRow("a FIFO is system") << "pipe"_ba << int(zv::faSysFile);
    QTest::newRow("a link is a plain entry") << "link"_ba << 0;
    QTest::newRow("the dot entries are directories, never hidden") << ".."_ba << int(zv::faDirectory);
}

void TestFileServices::attributes()
{
    QFETCH(QByteArray, name);
    QFETCH(int, expected);
    TreeFixture tree;
    QVERIFY(tree.makeDir("top/sub"));
    QVERIFY(tree.makeDir("top/.git"));
    QVERIFY(tree.makeFifo("top/pipe"));
    QVERIFY(tree.makeFile("top/plain.txt"));
    // The arguments after the name are size, time stamp and mode; 0444 takes away the owner's
    // write bit, which is what the read-only attribute is derived from.
    QVERIFY(tree.makeFile("top/locked.txt", 0, -1, 0444));
    QVERIFY(tree.makeFile("top/.profile"));
    QVERIFY(tree.makeLink("top/link", "plain.txt"));
    FileServices fs(tree.drives());
    QVERIFY(fs.changeDirName("top"));
    DirEntry e;
    // The name serves as the pattern. None of the names holds a wildcard, so the first entry found
    // is the wanted one, and ".." can be looked up the same way because top isn't a drive's root.
    QVERIFY(fs.findFirst(name, zv::maskAnyEntry, e));
    QCOMPARE(e.name(), name);
    QCOMPARE(int(e.attr()), expected);
    QCOMPARE(e.isDirectory(), bool(expected & zv::faDirectory));
}

void TestFileServices::patterns_data()
{
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QByteArrayList>("expected");
    // Written in the byte order sortedAfterDots() produces: capitals, small letters, then the name
    // starting with byte 0xC3. There are no dot entries, because the finds run in the drive's
    // root.
    const QByteArrayList all {"OLD.BAK", "README", "a.txt", "ab.txt", "notes.bak", "x.tar.gz", "\xc3\xa9.txt"};
    QTest::newRow("*.* takes a name without a dot") << "*.*"_ba << all;
    QTest::newRow("* takes every name") << "*"_ba << all;
    QTest::newRow("*.bak in either letter case") << "*.bak"_ba << QByteArrayList {"OLD.BAK", "notes.bak"};
    QTest::newRow("? takes one character, also a non-ASCII one")
        << "?.txt"_ba << QByteArrayList {"a.txt", "\xc3\xa9.txt"};
    // Here a.txt must stay out: after the "a" the question mark has to take a character, and
    // matching it with nothing isn't allowed.
    QTest::newRow("? wants exactly one character") << "a?.txt"_ba << QByteArrayList {"ab.txt"};
    QTest::newRow("letters compare without case") << "readme"_ba << QByteArrayList {"README"};
    // The ".*" at the end also matches a missing extension, the same rule that lets "*.*" take
    // README.
    QTest::newRow("NAME.* takes NAME alone") << "readme.*"_ba << QByteArrayList {"README"};
    QTest::newRow("a star inside") << "*.tar.*"_ba << QByteArrayList {"x.tar.gz"};
    QTest::newRow("nothing matches") << "*.doc"_ba << QByteArrayList {};
}

// All seven files exist for each row, so a pattern that takes too much fails as surely as one that
// takes too little.
void TestFileServices::patterns()
{
    QFETCH(QByteArray, pattern);
    QFETCH(QByteArrayList, expected);
    TreeFixture tree;
    for (const QByteArray &name :
        {"README"_ba, "notes.bak"_ba, "OLD.BAK"_ba, "a.txt"_ba, "ab.txt"_ba, "x.tar.gz"_ba, "\xc3\xa9.txt"_ba})
        QVERIFY(tree.makeFile(name));
    FileServices fs(tree.drives());
    QCOMPARE(sortedAfterDots(findNames(fs, pattern, zv::maskAnyEntry)), expected);
}

void TestFileServices::nestedWalksKeepTheirOwnFind()
{
    // Drive D: is a directory inside drive C:, so C: must not show it: no file is
    // reached through two drives.
    TreeFixture tree;
    // The tree gives the walk several levels to come back through: after a\x the find in a must go
    // on, and after a the find in the root must still deliver d and top.txt.
    QVERIFY(tree.makeFile("a/b/c/deep.txt"));
    QVERIFY(tree.makeFile("a/b/inb.txt"));
    QVERIFY(tree.makeFile("a/ina.txt"));
    QVERIFY(tree.makeFile("a/x/inx.txt"));
    QVERIFY(tree.makeFile("d/ind.txt"));
    QVERIFY(tree.makeFile("top.txt"));
    QVERIFY(tree.makeFile(".hidden/notwalked.txt"));
    // The link leads back to the root. If the walk entered it, it would go round without end;
    // instead it has to show up as the line C:\a\loop.
    QVERIFY(tree.makeLink("a/loop", ".."));
    FileServices fs({zv::Drive {'C', tree.root()}, zv::Drive {'D', tree.path("a/b")}});

    QStringList lines;
    // The starting drive depends on the process's working directory, so the test names the drive
    // it wants to walk.
    QVERIFY(fs.changeDir(u"C:\\"_s));
    walk(fs, lines);
    lines.sort();
    // Two things are absent on purpose: a\b with all it holds, as that directory is the root of
    // D:, and .hidden, as the directories mask returns no hidden entries and so the walk doesn't
    // enter it.
    QCOMPARE(lines,
        (QStringList {
            u"C:\\a\\ina.txt"_s, u"C:\\a\\loop"_s, u"C:\\a\\x\\inx.txt"_s, u"C:\\d\\ind.txt"_s, u"C:\\top.txt"_s}));
    QCOMPARE(fs.currentDir(), u"C:\\"_s);

    lines.clear();
    QVERIFY(fs.changeDir(u"D:\\"_s));
    walk(fs, lines);
    lines.sort();
    QCOMPARE(lines, (QStringList {u"D:\\c\\deep.txt"_s, u"D:\\inb.txt"_s}));
}

void TestFileServices::mountPointIsNotReported()
{
    // Different device numbers for / and /proc show that another file system is mounted there.
    // Without one the name would be an ordinary directory and the checks below would have nothing
    // to refuse.
    struct stat root, proc;
    if (::stat("/", &root) != 0 || ::stat("/proc", &proc) != 0 || root.st_dev == proc.st_dev)
        QSKIP("this machine has no file system mounted on /proc");
    FileServices fs({zv::Drive {'C', "/"}});
    QVERIFY(fs.changeDir(u"C:\\"_s));
    DirEntry e;
    // The mount point is kept back in three ways: a find doesn't report it, entering it by name
    // fails with EXDEV, and a full path that only passes through it fails too, each time leaving
    // the current directory alone.
    QVERIFY(!fs.findFirst("proc", zv::maskAnyEntry, e));
    QVERIFY(!fs.changeDirName("proc"));
    QCOMPARE(fs.lastError(), EXDEV);
    QVERIFY(!fs.changeDir(u"C:\\proc\\self"_s));
    QCOMPARE(fs.currentDir(), u"C:\\"_s);
}

void TestFileServices::linkToDirectoryIsAFile()
{
    TreeFixture tree;
    QVERIFY(tree.makeFile("sub/inside.txt"));
    QVERIFY(tree.makeLink("link", "sub"));
    FileServices fs(tree.drives());

    DirEntry e;
    // The directories mask returns the link because it has no attribute bits that the mask would
    // have to allow, not because it leads to a directory.
    QVERIFY(fs.findFirst("link", zv::maskDirectories, e));
    QVERIFY(!e.isDirectory());
    QCOMPARE(e.attr() & zv::faDirectory, 0);
    QCOMPARE(e.size(), qint64(3)); // the link's own size: the length of "sub"

    // Both ways of changing directory refuse the link, by single name and by full path, so a walk
    // can't leave the tree through one.
    QVERIFY(!fs.changeDirName("link"));
    QVERIFY(!fs.changeDir(u"C:\\link"_s));
    QCOMPARE(fs.currentDir(), u"C:\\"_s);

    // Deleting the link removes the link only.
    QVERIFY(fs.deleteFile("link"));
    QVERIFY(!tree.exists("link"));
    QVERIFY(tree.exists("sub/inside.txt"));
}

// On a POSIX system unlink() asks for write permission on the directory, not on the file, so the
// system would let this file go. The refusal with EACCES is the services' own rule.
void TestFileServices::readOnlyFileRefusesDeletion()
{
    TreeFixture tree;
    QVERIFY(tree.makeFile("keep.txt", 10, -1, 0444));
    FileServices fs(tree.drives());
    DirEntry e;
    QVERIFY(fs.findFirst("keep.txt", zv::maskAnyEntry, e));
    QVERIFY(e.attr() & zv::faReadOnly);

    QVERIFY(!fs.deleteFile("keep.txt"));
    QCOMPARE(fs.lastError(), EACCES);
    // The identity fits, the file being unchanged since the find. Knowing the file exactly doesn't
    // override its read-only state.
    QVERIFY(!fs.deleteFileChecked(e.hostPath(), e.identity()));
    QVERIFY(tree.exists("keep.txt"));

    // Clearing the one bit and passing the others back makes the file deletable. The find is
    // repeated because the entry still holds the attributes from before the change.
    QVERIFY(fs.setAttributes("keep.txt", e.attr() & ~zv::faReadOnly));
    QVERIFY(fs.findFirst("keep.txt", zv::maskAnyEntry, e));
    QCOMPARE(e.attr() & zv::faReadOnly, 0);
    QVERIFY(fs.deleteFile("keep.txt"));
    QVERIFY(!tree.exists("keep.txt"));
}

void TestFileServices::answeredFileGoesAsAsked_data()
{
    // dir/f is asked about with mode `mode`, then changed by `change` before its deletion.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("change");
    QTest::addColumn<int>("error"); // 0: deleted
    // A read-only file may go here, unlike with deleteFile(), because its read-only state was part
    // of what was asked. What counts is that the state is still the same: a change of mode in
    // either direction gives ESTALE.
    QTest::newRow("read-only, asked as read-only") << 0444 << ""_ba << 0;
    QTest::newRow("writable, asked as writable") << 0644 << ""_ba << 0;
    QTest::newRow("made read-only since it was asked") << 0644 << "chmod 444"_ba << ESTALE;
    QTest::newRow("made writable since it was asked") << 0444 << "chmod 644"_ba << ESTALE;
    // Size and time stamp both agree with the old file here, so those two alone wouldn't be enough
    // to tell the files apart.
    QTest::newRow("replaced by a file of the same size and time") << 0444 << "replace"_ba << ESTALE;
    QTest::newRow("removed since") << 0444 << "remove"_ba << ENOENT;
}

// Deleting a file whose questions were answered changes no mode: a read-only file goes
// as it is, and only while it is what the user was asked about.
void TestFileServices::answeredFileGoesAsAsked()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, change);
    QFETCH(int, error);
    TreeFixture tree;
    // The time stamp is fixed so that the "replace" case can make its second file with the very
    // same one.
    QVERIFY(tree.makeFile("dir/f", 100, 1000000000, mode_t(mode)));
    FileServices fs(tree.drives());
    QVERIFY(fs.changeDir(u"C:\\dir"_s));
    // This is the snapshot the deletion is later held against, so it has to be taken before the
    // change.
    const std::optional<zv::EntryStatus> asked = fs.entryStatus("f");
    QVERIFY(asked);
    QCOMPARE(bool(asked->attr & zv::faReadOnly), mode == 0444);
    QVERIFY(!fs.entryStatus("missing"));
    QCOMPARE(fs.lastError(), ENOENT);

    if (change.startsWith("chmod")) {
        // The mode is the text from the seventh character on, read as octal: "chmod 444" leaves
        // "444", which gives 0444.
        QVERIFY(tree.setMode("dir/f", mode_t(change.mid(6).toInt(nullptr, 8))));
    } else if (change == "replace") {
        QVERIFY(tree.remove("dir/f"));
        QVERIFY(tree.makeFile("dir/f", 100, 1000000000, mode_t(mode)));
    } else if (change == "remove") {
        QVERIFY(tree.remove("dir/f"));
    }
    // Taken after the change but before the deletion, so a difference later on can only come from
    // the deletion attempt itself. In the "remove" case there is nothing to read and the
    // comparison is left out.
    struct stat before;
    const bool existed = ::lstat(tree.path("dir/f").constData(), &before) == 0;
    // Starting at -1 shows that the byte count is written in each case: 100 after a deletion, and
    // 0, not the old value, after a refusal.
    std::int64_t freed = -1;
    QCOMPARE(fs.deleteAnsweredFile("f", *asked, &freed), error == 0);
    // The file must be there after a refusal, except when the test removed it itself. With error 0
    // it must be gone.
    QCOMPARE(tree.exists("dir/f"), error != 0 && change != "remove");
    QCOMPARE(freed, std::int64_t(error == 0 ? 100 : 0));
    if (error != 0) {
        QCOMPARE(fs.lastError(), error);
        struct stat after;
        if (existed) {
            QVERIFY(::lstat(tree.path("dir/f").constData(), &after) == 0);
            QCOMPARE(after.st_mode, before.st_mode); // kept exactly as it was
        }
    }
}

void TestFileServices::deleteAndRemoveTakeTheRightKind()
{
    TreeFixture tree;
    QVERIFY(tree.makeDir("empty"));
    QVERIFY(tree.makeFile("full/file.txt"));
    FileServices fs(tree.drives());

    // Each call takes one kind only: deleteFile() answers a directory with EISDIR even if it is
    // empty, and removeDir() refuses a directory that still holds something, so neither can take a
    // tree away.
    QVERIFY(!fs.deleteFile("empty"));
    QCOMPARE(fs.lastError(), EISDIR);
    QVERIFY(!fs.removeDir("full"));
    QVERIFY(!fs.removeDir("full/file.txt")); // one name, never a path
    QVERIFY(!fs.removeDir("missing"));
    QVERIFY(tree.exists("empty") && tree.exists("full/file.txt"));

    QVERIFY(fs.removeDir("empty"));
    QVERIFY(!tree.exists("empty"));
}

void TestFileServices::changeDirFailures_data()
{
    QTest::addColumn<bool>("byName");
    QTest::addColumn<QString>("target");
    QTest::newRow("a missing name") << true << u"missing"_s;
    QTest::newRow("a file") << true << u"file.txt"_s;
    QTest::newRow("a FIFO") << true << u"pipe"_s;
    QTest::newRow("a path through a file") << false << u"C:\\sub\\file.txt\\x"_s;
    QTest::newRow("a missing path") << false << u"C:\\sub\\missing"_s;
    QTest::newRow("a relative missing name") << false << u"missing\\deeper"_s;
    // Going above the root is a failure, not a step that quietly ends in the root.
    QTest::newRow("above a drive's root") << false << u"C:\\.."_s;
    QTest::newRow("a drive not in the table") << false << u"Q:\\"_s;
    // Drive D: is in the table, but its root doesn't exist on disk, which sets this case apart
    // from the unknown letter Q.
    QTest::newRow("a drive that is not ready") << false << u"D:\\"_s;
}

void TestFileServices::changeDirFailures()
{
    QFETCH(bool, byName);
    QFETCH(QString, target);
    TreeFixture tree;
    QVERIFY(tree.makeFile("sub/file.txt"));
    QVERIFY(tree.makeFifo("sub/pipe"));
    FileServices fs({zv::Drive {'C', tree.root()}, zv::Drive {'D', tree.path("no-such-directory")}});
    // The test starts below the root, so that a failed change which fell back to the root or to
    // another drive would be noticed.
    QVERIFY(fs.changeDirName("sub"));

    QVERIFY(!(byName ? fs.changeDirName(target.toUtf8()) : fs.changeDir(target)));
    QCOMPARE(fs.currentDrive(), 'C');
    QCOMPARE(fs.currentDir(), u"C:\\sub"_s);
    // Comparing the text isn't enough: this find shows that the directory actually being read is
    // still sub.
    QCOMPARE(findNames(fs, "file.txt", zv::maskAnyEntry), QByteArrayList {"file.txt"});
}

void TestFileServices::unreadableDirectory()
{
    // Permission bits don't stop root, so the refusals checked below couldn't happen.
    if (runningAsRoot())
        QSKIP("root reads every directory; this runs again as an unprivileged user");
    TreeFixture tree;
    QVERIFY(tree.makeFile("sub/locked/secret.txt"));
    QVERIFY(tree.setMode("sub/locked", 0));
    FileServices fs(tree.drives());
    QVERIFY(fs.changeDirName("sub"));

    // It is still listed, as a directory; entering it fails that change only.
    DirEntry e;
    // Describing an entry needs access to its parent only, so mode 0 on the directory itself
    // doesn't hide it from the find.
    QVERIFY(fs.findFirst("locked", zv::maskDirectories, e));
    QVERIFY(e.isDirectory());
    QVERIFY(!fs.changeDirName("locked"));
    QCOMPARE(fs.lastError(), EACCES);
    QVERIFY(!fs.changeDir(u"C:\\sub\\locked"_s));
    QCOMPARE(fs.currentDir(), u"C:\\sub"_s);
    // The failed entry has left the current place usable, so the step up goes from sub to the root
    // as usual.
    QVERIFY(fs.changeDirName(".."));
    QCOMPARE(fs.currentDir(), u"C:\\"_s);
}

void TestFileServices::changeDirWithDriveLetter()
{
    TreeFixture tree;
    QVERIFY(tree.makeDir("c/one/deeper"));
    QVERIFY(tree.makeDir("d/two"));
    FileServices fs({zv::Drive {'C', tree.path("c")}, zv::Drive {'D', tree.path("d")}});

    QVERIFY(fs.changeDir(u"C:\\one"_s));
    // A full path with another letter changes the drive and the directory in one call, while C:
    // goes on remembering C:\one for the lines below.
    QVERIFY(fs.changeDir(u"D:\\two"_s));
    QCOMPARE(fs.currentDrive(), 'D');
    QCOMPARE(fs.currentDir(), u"D:\\two"_s);
    QCOMPARE(fs.currentHostDir(), tree.path("d/two"));

    // Each drive keeps its own current directory.
    QVERIFY(fs.changeDir(u"c:"_s));
    QCOMPARE(fs.currentDir(), u"C:\\one"_s);
    // Without a letter the path starts at the current drive's own directory, so "deeper" leads
    // from C:\one to C:\one\deeper. A lone backslash leads to the root of that same drive.
    QVERIFY(fs.changeDir(u"deeper"_s));
    QCOMPARE(fs.currentDir(), u"C:\\one\\deeper"_s);
    QVERIFY(fs.changeDir(u".."_s));
    QCOMPARE(fs.currentDir(), u"C:\\one"_s);
    QVERIFY(fs.changeDir(u"\\"_s));
    QCOMPARE(fs.currentDir(), u"C:\\"_s);
    // An empty list of names stands for the root. Giving it explicitly replaces the remembered
    // D:\two, which the bare letter would have gone back to.
    QVERIFY(fs.changeDir(DosPath {'D', {}}));
    QCOMPARE(fs.currentDir(), u"D:\\"_s);
    QCOMPARE(fs.currentPath(), (DosPath {'D', {}}));
}

void TestFileServices::findWithFullPath()
{
    // The deletion service looks a directory up in its parent by its full path.
    TreeFixture tree;
    QVERIFY(tree.makeFile("temp/old/notes.txt"));
    QVERIFY(tree.makeFile("temp/older.txt"));
    FileServices fs(tree.drives());

    DirEntry e;
    // The last part of the path is a pattern and matches without case, so OLD finds old, and the
    // entry carries the name as it is on disk. It must match whole: older.txt isn't a second hit.
    QVERIFY(fs.findFirst(u"C:\\temp\\OLD"_s, zv::maskAnyEntry, e));
    QCOMPARE(e.name(), "old"_ba);
    QVERIFY(e.isDirectory());
    QCOMPARE(e.dosPath(), (DosPath {'C', {"temp", "old"}}));
    QCOMPARE(e.hostPath(), tree.path("temp/old"));
    QVERIFY(!fs.findNext(e));
    // Looking into another directory by path doesn't move the current one.
    QCOMPARE(fs.currentDir(), u"C:\\"_s);

    QVERIFY(fs.findFirst(DosPath {'C', {"temp"}}, "old*", zv::maskAnyEntry, e));
    // The first name is already in the entry when findFirst() returns, so it goes in before the
    // findNext() loop; otherwise it would be lost.
    QByteArrayList names {e.name()};
    while (fs.findNext(e))
        names.append(e.name());
    std::sort(names.begin(), names.end()); // the dot entries do not match this pattern
    QCOMPARE(names, (QByteArrayList {"old", "older.txt"}));

    // Host names keep their case: the directory part is taken exactly.
    QVERIFY(!fs.findFirst(u"C:\\TEMP\\old"_s, zv::maskAnyEntry, e));
}

void TestFileServices::awkwardNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("a tab") << "tab\there"_ba;
    // In a DOS path text the backslash separates names, but on the host it can be part of one.
    // Such a name can therefore only be handed over as a single name, as changeDirName() and the
    // DosPath lists do.
    QTest::newRow("a backslash") << "back\\slash"_ba;
    QTest::newRow("a newline") << "new\nline"_ba;
    // These bytes don't survive conversion to text, so the display name can't be turned back into
    // the host name. The calls that reach the disk have to use the bytes from name().
    QTest::newRow("invalid UTF-8") << "bad\xff\xfe"_ba;
}

void TestFileServices::awkwardNames()
{
    QFETCH(QByteArray, name);
    TreeFixture tree;
    QVERIFY(tree.makeFile(name + "/inner.txt", 10));
    QVERIFY(tree.makeFile(name + ".file", 20));
    FileServices fs(tree.drives());

    DirEntry e;
    QVERIFY(fs.findFirst(name, zv::maskDirectories, e));
    QCOMPARE(e.name(), name);
    QCOMPARE(e.displayName(), QString::fromUtf8(name));
    QVERIFY(fs.changeDirName(e.name()));
    // The path keeps the raw bytes as one element even when the name holds a backslash; only the
    // text form below goes through UTF-8 decoding.
    QCOMPARE(fs.currentPath().names, QByteArrayList {name});
    QCOMPARE(fs.currentDir(), u"C:\\"_s + QString::fromUtf8(name));

    QVERIFY(fs.findFirst("*.*", zv::maskAnyEntry, e));
    // Below a root the two dot entries come first, so the third entry is the only file in there.
    QVERIFY(fs.findNext(e) && fs.findNext(e));
    QCOMPARE(e.name(), "inner.txt"_ba);
    QCOMPARE(e.hostPath(), tree.path(name + "/inner.txt"));
    QCOMPARE(e.size(), qint64(10));
    QVERIFY(fs.deleteFile("inner.txt"));
    QVERIFY(fs.changeDirName(".."));
    QVERIFY(fs.removeDir(name));

    QVERIFY(fs.findFirst(name + ".file", zv::maskAnyEntry, e));
    QVERIFY(fs.deleteFileChecked(e.hostPath(), e.identity()));
    // An empty tree shows that each deletion reached the oddly named entry it was meant for and
    // left nothing behind.
    QCOMPARE(tree.names(), QByteArrayList {});
}

void TestFileServices::swappedDirectoryIsNotFollowed()
{
    TreeFixture tree;
    QVERIFY(tree.makeFile("sub/victim.txt", 5));
    FileServices fs(tree.drives());

    // A file is listed inside sub; then sub is moved away and a link to it takes its name.
    QVERIFY(fs.changeDirName("sub"));
    DirEntry victim;
    QVERIFY(fs.findFirst("victim.txt", zv::maskAnyEntry, victim));
    // The identity is kept from the time when the path still led through a real directory.
    const zv::FileIdentity identity = victim.identity();
    QVERIFY(fs.changeDirName(".."));
    DirEntry sub;
    QVERIFY(fs.findFirst("sub", zv::maskDirectories, sub));
    QVERIFY(sub.isDirectory());
    QVERIFY(tree.rename("sub", "moved"));
    QVERIFY(tree.makeLink("sub", "moved"));

    // The entry still says that sub is a directory, but that was true at the time of listing only.
    // The change has to judge what stands under the name now, and that is a link.
    QVERIFY(!fs.changeDirName(sub.name()));
    QCOMPARE(fs.currentDir(), u"C:\\"_s);
    QVERIFY(!fs.changeDir(u"C:\\sub"_s));
    // The name is a link now, so it isn't a directory to remove, and the link's target isn't
    // touched either.
    QVERIFY(!fs.removeDir("sub"));

    // The very same file, but reached through the link: refused.
    QVERIFY(!fs.deleteFileChecked(victim.hostPath(), identity));
    QVERIFY(tree.exists("moved/victim.txt"));
}

void TestFileServices::deleteFileCheckedRefusesAnotherFile_data()
{
    QTest::addColumn<QByteArray>("change");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("byName"); // deleteFile(name, identity) in the current directory
    // Four changes, each tried by host path and by name, make eight rows. The suffix keeps the row
    // names distinct.
    for (const bool byName : {false, true}) {
        const char *how = byName ? ", by name" : ", by host path";
        QTest::addRow("replaced by another file of the same name%s", how) << "replace"_ba << ESTALE << byName;
        QTest::addRow("grown since it was listed%s", how) << "grow"_ba << ESTALE << byName;
        // The error differs from the others on purpose: a changed mode doesn't make it another
        // file, so the identity still fits and it is the read-only state that refuses the
        // deletion.
        QTest::addRow("made read-only since%s", how) << "readonly"_ba << EACCES << byName;
        QTest::addRow("removed since%s", how) << "remove"_ba << ENOENT << byName;
    }
}

void TestFileServices::deleteFileCheckedRefusesAnotherFile()
{
    QFETCH(QByteArray, change);
    QFETCH(int, error);
    TreeFixture tree;
    QVERIFY(tree.makeFile("dir/file.txt", 100, 1000000000));
    FileServices fs(tree.drives());
    DirEntry e;
    QVERIFY(fs.findFirst(u"C:\\dir\\file.txt"_s, zv::maskAnyEntry, e));
    const QByteArray hostPath = e.hostPath();
    const zv::FileIdentity identity = e.identity();

    if (change == "replace") {
        QVERIFY(tree.remove("dir/file.txt"));
        // The new file has the same size but a stamp two seconds later, so it can be told from the
        // old one even if the file system gives it the same inode number.
        QVERIFY(tree.makeFile("dir/file.txt", 100, 1000000002));
    } else if (change == "grow") {
        QVERIFY(tree.makeFile("dir/file.txt", 200, 1000000000)); // same inode, truncated anew
    } else if (change == "readonly") {
        QVERIFY(tree.setMode("dir/file.txt", 0444));
    } else {
        QVERIFY(tree.remove("dir/file.txt"));
    }
    QFETCH(bool, byName);
    if (byName) {
        QVERIFY(fs.changeDir(u"C:\\dir"_s));
        // Its read-only bit is not changed either, unless it is still the same file.
        QCOMPARE(fs.setAttributes("file.txt", zv::faReadOnly, identity), change == "readonly");
        // This must stay the last call to the services before lastError() is read: the
        // setAttributes() above may fail as well, and the error to compare is the deletion's.
        QVERIFY(!fs.deleteFile("file.txt", identity));
    } else {
        QVERIFY(!fs.deleteFileChecked(hostPath, identity));
    }
    QCOMPARE(fs.lastError(), error);
    QCOMPARE(tree.exists("dir/file.txt"), change != "remove");
}

void TestFileServices::freedBytesLeaveOtherNames_data()
{
    QTest::addColumn<bool>("secondName");
    QTest::addColumn<qint64>("freed");
    QTest::newRow("the only name") << false << qint64(4096);
    // With a second hard link the data stays on disk after one name goes, so nothing is freed
    // although the deletion succeeds.
    QTest::newRow("one of two names") << true << qint64(0);
}

void TestFileServices::freedBytesLeaveOtherNames()
{
    QFETCH(bool, secondName);
    QFETCH(qint64, freed);
    TreeFixture tree;
    QVERIFY(tree.makeFile("dir/a", 4096));
    QVERIFY(tree.makeFile("dir/b", 4096));
    if (secondName) {
        // The second names lie in another directory, so looking at dir alone couldn't tell that
        // they exist; the file's link count can.
        QVERIFY(tree.makeHardLink("other/a", "dir/a"));
        QVERIFY(tree.makeHardLink("other/b", "dir/b"));
    }
    FileServices fs(tree.drives());
    DirEntry a, b;
    QVERIFY(fs.findFirst(u"C:\\dir\\a"_s, zv::maskAnyEntry, a));
    QVERIFY(fs.findFirst(u"C:\\dir\\b"_s, zv::maskAnyEntry, b));
    std::int64_t bytes = -1;
    // File a goes by its host path and file b by name in the current directory, so both ways of
    // deleting have to count alike.
    QVERIFY(fs.deleteFileChecked(a.hostPath(), a.identity(), &bytes));
    QCOMPARE(bytes, freed);
    QVERIFY(fs.changeDir(u"C:\\dir"_s));
    // Reset so that the first deletion's result can't pass for the second's.
    bytes = -1;
    QVERIFY(fs.deleteFile("b", b.identity(), &bytes));
    QCOMPARE(bytes, freed);
}

// ext4 hands a deleted directory's inode number to the next one made: device and inode
// alone took the new directory for the listed one.
void TestFileServices::directoryMadeAnewIsAnotherDirectory()
{
    TreeFixture tree;
    QVERIFY(tree.makeDir("top/dir"));
    FileServices fs(tree.drives());
    QVERIFY(fs.changeDir(u"C:\\top"_s));
    DirEntry e;
    QVERIFY(fs.findFirst("dir", zv::maskAnyEntry, e));
    const zv::FileIdentity listed = e.identity();
    // A birth time of 0 means that none is known, and then nothing is left to tell the two
    // directories apart when the inode number is reused.
    if (listed.btimeNs == 0)
        QSKIP("this file system keeps no birth time");
    const ino_t inode = tree.inode("top/dir");
    QVERIFY(tree.remove("top/dir"));
    QVERIFY(tree.makeDir("top/dir"));
    // The test proves something only if the number really was reused. With a new number even a
    // comparison of inodes alone would see the difference.
    if (tree.inode("top/dir") != inode)
        QSKIP("this file system did not reuse the inode number");
    const std::optional<zv::FileIdentity> now = fs.identityOfHost(tree.path("top/dir"));
    QVERIFY(now);
    QCOMPARE(now->inode, listed.inode);
    QVERIFY(!zv::isSameDirectory(listed, *now));
    // The old identity is refused with ESTALE and the directory stays. The same call with the
    // present identity succeeds, so it was the identity that made the difference.
    QVERIFY(!fs.removeDir("dir", listed));
    QCOMPARE(fs.lastError(), ESTALE);
    QVERIFY(fs.removeDir("dir", *now));
    QVERIFY(!fs.identityOfHost(tree.path("top/dir")));
}

void TestFileServices::currentDirInPlace()
{
    TreeFixture tree;
    QVERIFY(tree.makeDir("top/sub"));
    FileServices fs(tree.drives());
    QVERIFY(fs.changeDir(u"C:\\top\\sub"_s));
    QVERIFY(fs.isCurrentDirInPlace());
    QVERIFY(tree.rename("top", "moved")); // an ancestor moved: the path leads nowhere
    QVERIFY(!fs.isCurrentDirInPlace());
    QVERIFY(tree.makeDir("top/sub")); // another directory now stands at the path
    // The text C:\top\sub leads to a directory again, but not to the one that was entered. Being
    // in place means that the path reaches that same directory, not just some directory.
    QVERIFY(!fs.isCurrentDirInPlace());
    QCOMPARE(fs.lastError(), ESTALE);
    QVERIFY(tree.remove("top"));
    QVERIFY(tree.rename("moved", "top"));
    // The answer is worked out from the disk at each call: once the original directory is back
    // under its old path, the earlier refusals no longer count.
    QVERIFY(fs.isCurrentDirInPlace());
}

void TestFileServices::listingFollowsChanges_data()
{
    QTest::addColumn<QByteArray>("change");
    QTest::addColumn<QByteArrayList>("expected");
    QTest::newRow("a file added") << "add"_ba << QByteArrayList {".", "..", "a.txt", "b.txt", "new.txt"};
    QTest::newRow("a file removed") << "remove"_ba << QByteArrayList {".", "..", "b.txt"};
    QTest::newRow("a file renamed") << "rename"_ba << QByteArrayList {".", "..", "b.txt", "c.txt"};
}

void TestFileServices::listingFollowsChanges()
{
    // A second find in a directory may reuse the first one's listing, so the directory
    // here is left alone for a while first: a change after the first find must show.
    QFETCH(QByteArray, change);
    QFETCH(QByteArrayList, expected);
    TreeFixture tree;
    QVERIFY(tree.makeFile("dir/a.txt"));
    QVERIFY(tree.makeFile("dir/b.txt"));
    // The wait lets the directory's last change grow old before the first find, so that this
    // find's listing is one that may be reused.
    QThread::msleep(300);
    FileServices fs(tree.drives());
    QVERIFY(fs.changeDirName("dir"));
    QCOMPARE(sortedAfterDots(findNames(fs, "*.*", zv::maskAnyEntry)), (QByteArrayList {".", "..", "a.txt", "b.txt"}));

    if (change == "add")
        QVERIFY(tree.makeFile("dir/new.txt"));
    else if (change == "remove")
        QVERIFY(tree.remove("dir/a.txt"));
    else
        QVERIFY(tree.rename("dir/a.txt", "dir/c.txt"));
    // The same services object repeats the same find, so an outdated listing would show here as a
    // missing or a surplus name.
    QCOMPARE(sortedAfterDots(findNames(fs, "*.*", zv::maskAnyEntry)), expected);
}

void TestFileServices::sizesAndStamps_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("mtime");
    QTest::addColumn<quint32>("packed");
    const qint64 march1994 = QDateTime(QDate(1994, 3, 5), QTime(14, 7, 36)).toSecsSinceEpoch();
    // Years since 1980 start at bit 25, the month at bit 21, the day at bit 16, hours at bit 11
    // and minutes at bit 5; the lowest five bits hold half the seconds. For 5 March 1994,
    // 14:07:36, that is 14, 3, 5, 14, 7 and 36 / 2 = 18.
    const quint32 packed1994 = (14u << 25) | (3u << 21) | (5u << 16) | (14u << 11) | (7u << 5) | 18u;
    QTest::newRow("a small file in 1994") << qint64(5000) << march1994 << packed1994;
    // Second 37 halves to 18 in whole numbers, so the stamp is the same as for second 36.
    QTest::newRow("an odd second rounds down") << qint64(1) << march1994 + 1 << packed1994;
    // 5 << 30 is 5368709120, more than 32 bits can hold, so the size has to stay 64 bits wide all
    // the way from the disk to the entry.
    QTest::newRow("a file over 4 GiB") << (qint64(5) << 30) << march1994 << packed1994;
    // The smallest real stamp: year 0, month 1, day 1. As months and days count from 1, no valid
    // date packs as 0, which leaves 0 free for stamps out of range.
    QTest::newRow("1 January 1980 is the first stamp")
        << qint64(0) << QDateTime(QDate(1980, 1, 1), QTime(0, 0)).toSecsSinceEpoch() << (1u << 21 | 1u << 16);
    QTest::newRow("before 1980 packs as 0")
        << qint64(0) << QDateTime(QDate(1979, 12, 31), QTime(23, 59, 59)).toSecsSinceEpoch() << 0u;
    // The year has seven bits, so the last one that fits is 1980 + 127 = 2107.
    QTest::newRow("after 2107 packs as 0")
        << qint64(0) << QDateTime(QDate(2108, 1, 1), QTime(0, 0)).toSecsSinceEpoch() << 0u;
}

void TestFileServices::sizesAndStamps()
{
    QFETCH(qint64, size);
    QFETCH(qint64, mtime);
    QFETCH(quint32, packed);
    TreeFixture tree;
    QVERIFY(tree.makeFile("file.bin", size));
    // The stamp is set after the file has its size, as writing to the file would renew it.
    if (!tree.setMtime("file.bin", mtime))
        QSKIP("the file system here cannot hold this stamp");
    FileServices fs(tree.drives());
    DirEntry e;
    QVERIFY(fs.findFirst("file.bin", zv::maskAnyEntry, e));
    QCOMPARE(e.size(), size);
    QCOMPARE(e.time(), packed);
    QCOMPARE(e.identity().size, size);
    // The identity keeps the full stamp in nanoseconds, so the odd second that the packed form
    // drops still counts when files are compared.
    QCOMPARE(e.identity().mtimeNs, mtime * 1000000000);
}

void TestFileServices::diskFreeSpace()
{
    TreeFixture tree;
    FileServices fs({zv::Drive {'C', tree.root()}, zv::Drive {'D', tree.path("missing")}});
    // Drives are numbered from 1 for A, so 3 is C: and 4 is D:, while 0 means the current drive.
    // Number 27 lies beyond Z.
    const std::optional<zv::DiskSpace> c = fs.diskFreeSpace(3);
    QVERIFY(c.has_value());
    QVERIFY(c->bytesPerCluster > 0 && c->totalClusters > 0);
    QVERIFY(c->freeClusters <= c->totalClusters);
    QVERIFY(fs.diskFreeSpace(0).has_value()); // the current drive
    QVERIFY(!fs.diskFreeSpace(4).has_value()); // a root that cannot be opened: not ready
    QVERIFY(!fs.diskFreeSpace(5).has_value()); // no such drive
    QVERIFY(!fs.diskFreeSpace(27).has_value());
}

void TestFileServices::hostAndDosPaths_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QString>("dos"); // empty: under no drive
    QTest::newRow("a drive's root") << "/srv"_ba << u"C:\\"_s;
    QTest::newRow("below a root") << "/srv/data/x"_ba << u"C:\\data\\x"_s;
    QTest::newRow("the longest root wins") << "/srv/usb/docs"_ba << u"D:\\docs"_s;
    // A root has to end at a slash in the path: /srv/usbstick begins with the characters of
    // /srv/usb but lies beside it, so it belongs to C:.
    QTest::newRow("a name that only begins like a root") << "/srv/usbstick"_ba << u"C:\\usbstick"_s;
    // Dot parts are resolved in the text alone: /srv/./data/../usb becomes /srv/usb, which is the
    // root of D:.
    QTest::newRow("dot parts are taken lexically") << "/srv/./data/../usb"_ba << u"D:\\"_s;
    QTest::newRow("under no drive") << "/etc"_ba << QString();
    QTest::newRow("a relative path") << "srv/data"_ba << QString();
}

void TestFileServices::hostAndDosPaths()
{
    QFETCH(QByteArray, host);
    QFETCH(QString, dos);
    // These roots needn't exist, as the conversion works on the text. The slash at the end of D:'s
    // root must make no difference.
    const FileServices fs({zv::Drive {'C', "/srv"}, zv::Drive {'D', "/srv/usb/"}});
    const std::optional<DosPath> place = fs.dosPathOfHost(host);
    QCOMPARE(place.has_value(), !dos.isEmpty());
    if (place) {
        QCOMPARE(place->text(), dos);
        // Going to the host path and back must give the same place again. The host text itself may
        // differ, as dot parts are gone by then.
        QCOMPARE(fs.dosPathOfHost(fs.hostPathOf(*place)), place);
    }
}

void TestFileServices::currentDriveHoldsTheWorkingDirectory()
{
    TreeFixture tree;
    QVERIFY(tree.makeDir("c/inner"));
    QVERIFY(tree.makeDir("d"));
    const QString before = QDir::currentPath();
    // The working directory counts when the services are constructed, so it is set just before and
    // put back right after; the checks that follow hold although it has changed again.
    QVERIFY(QDir::setCurrent(QFile::decodeName(tree.path("c/inner"))));
    const FileServices inside(
        {zv::Drive {'C', tree.root()}, zv::Drive {'D', tree.path("c")}, zv::Drive {'E', tree.path("d")}});
    QVERIFY(QDir::setCurrent(before));
    QCOMPARE(inside.currentDrive(), 'D');
    // The working directory c/inner lies under both C: and D:, and the longer root decides for D:.
    // Only the drive is taken over from it: the current directory is the drive's root, not
    // D:\inner.
    QCOMPARE(inside.currentDir(), u"D:\\"_s);

    // Outside every drive: the first drive.
    const FileServices outside({zv::Drive {'F', tree.path("c")}, zv::Drive {'E', tree.path("d")}});
    // First means first by letter, not by position in the table: F: is given first, yet E: is
    // chosen.
    QCOMPARE(outside.currentDrive(), 'E');
}

void TestFileServices::deepChainKeepsEveryPlace()
{
    // A walk a thousand levels down and back: every text, path and find on the way is
    // that of the level it stands in, and ".." goes back exactly one level each time.
    constexpr int depth = 1000;
    TreeFixture tree;
    QByteArrayList names;
    // The names alternate between one and two bytes but are one character each in the DOS text, so
    // a mix-up of byte and character positions would show. A pair with its slashes takes five
    // bytes, which makes the whole chain about 2500 bytes long.
    for (int level = 0; level < depth; ++level)
        names.append(level % 2 ? "\xc3\xa9"_ba : "d"_ba);
    const QByteArray below = names.join('/');
    QVERIFY(tree.makeFile(below + "/bottom.txt", 10));
    QVERIFY(tree.makeFile(names.mid(0, depth / 2).join('/') + "/half.txt", 20));
    // Builds the expected text from the names alone, independently of the services: 0 levels give
    // "C:\" and 2 levels give "C:\d\" followed by the accented letter.
    const auto textOf = [&](int levels) {
        QString text = u"C:\\"_s;
        for (int i = 0; i < levels; ++i)
            text += (i ? u"\\"_s : QString()) + QString::fromUtf8(names.at(i));
        return text;
    };

    FileServices fs(tree.drives());
    QVERIFY(fs.changeDir(u"C:\\"_s));
    DirEntry halfway; // a find kept open while the walk goes deeper, as the walks keep theirs
    for (int level = 0; level < depth; ++level) {
        // At the start of this round the walk stands exactly 500 levels down, where half.txt lies,
        // so the find has to be made before the next change.
        if (level == depth / 2)
            QVERIFY(fs.findFirst("half.txt", zv::maskAnyEntry, halfway));
        QVERIFY2(fs.changeDirName(names.at(level)), QByteArray::number(level).constData());
    }
    QCOMPARE(fs.currentDir(), textOf(depth));
    QCOMPARE(fs.currentPath(), (DosPath {'C', names}));
    QCOMPARE(fs.currentHostDir(), tree.path(below));
    QCOMPARE(fs.currentPlace().depth(), std::size_t(depth));

    DirEntry e;
    QVERIFY(fs.findFirst("*.*", zv::maskAnyEntry, e));
    QCOMPARE(e.name(), "."_ba);
    // The "." entry has the path of the directory itself and ".." that of its parent; neither dot
    // name appears in a path.
    QCOMPARE(e.dosPath(), (DosPath {'C', names}));
    QVERIFY(fs.findNext(e));
    QCOMPARE(e.dosPath(), (DosPath {'C', names.mid(0, depth - 1)}));
    QVERIFY(fs.findNext(e));
    QCOMPARE(e.name(), "bottom.txt"_ba);
    QCOMPARE(e.hostPath(), tree.path(below + "/bottom.txt"));
    QCOMPARE(e.dosPath(), (DosPath {'C', names + QByteArrayList {"bottom.txt"}}));
    QCOMPARE(e.size(), 10);
    // The find kept halfway still lists its own directory.
    QCOMPARE(halfway.hostPath(), tree.path(names.mid(0, depth / 2).join('/') + "/half.txt"));
    QCOMPARE(halfway.size(), 20);

    // Finds by a full or a relative path from down there.
    QVERIFY(fs.findFirst(DosPath {'C', names}, "bottom.*", zv::maskAnyEntry, e));
    QCOMPARE(e.hostPath(), tree.path(below + "/bottom.txt"));
    // The relative path goes up one level and finds the directory it started from, so the result
    // must equal the current path.
    QVERIFY(fs.findFirst(u"..\\"_s + QString::fromUtf8(names.last()), zv::maskAnyEntry, e));
    QCOMPARE(e.dosPath(), (DosPath {'C', names}));
    QVERIFY(fs.changeDir(u"..\\.."_s));
    QCOMPARE(fs.currentDir(), textOf(depth - 2));
    QVERIFY(fs.changeDir(QString::fromUtf8(names.at(depth - 2) + '\\' + names.at(depth - 1))));
    QCOMPARE(fs.currentHostDir(), tree.path(below));

    for (int level = depth; level > 0; --level) {
        QVERIFY(fs.changeDirName(".."));
        // True at levels 751, 501, 251 and 1, so the text is compared after arriving at 750, 500,
        // 250 and 0.
        if (level % 250 == 1)
            QCOMPARE(fs.currentDir(), textOf(level - 1));
    }
    QCOMPARE(fs.currentDir(), u"C:\\"_s);
    QCOMPARE(fs.currentHostDir(), tree.root());
    QVERIFY(!fs.changeDirName(".."));
    QVERIFY(fs.findFirst("*.*", zv::maskDirectories, e));
    QCOMPARE(e.name(), names.first()); // a root reports no dot entries
    QCOMPARE(e.hostPath(), tree.path(names.first()));
}

void TestFileServices::chainDeeperThanTheHandleBudget()
{
    // A hundred levels with eight directories open at most: the walk still reaches every
    // level and comes back up through each, and a find kept open on the way down still
    // reads its own directory once its descriptor was given back.
    constexpr int depth = 100, budget = 8;
    TreeFixture tree;
    QByteArrayList names;
    QStringList expected;
    QString text = u"C:"_s;
    for (int level = 1; level <= depth; ++level) {
        names.append(level % 2 ? "\xc3\xa9"_ba : "d"_ba);
        text += u'\\' + QString::fromUtf8(names.last());
        // Every tenth level gets a file whose size is its level number, so a find that read the
        // wrong directory would be given away by name and size alike.
        if (level % 10 == 0) {
            QVERIFY(tree.makeFile(names.join('/') + "/f" + QByteArray::number(level) + ".txt", level));
            expected.append(text + u"\\f"_s + QString::number(level) + u".txt"_s);
        }
    }
    FileServices fs(tree.drives());
    fs.setHandleBudget(budget);
    // Counted with the services already set up, so that the checks below measure only what the
    // walk opens on top of that.
    const int before = zv::test::openDescriptorCount();

    QStringList lines;
    walk(fs, lines);
    lines.sort();
    expected.sort();
    QCOMPARE(lines, expected);
    QCOMPARE(fs.currentDir(), u"C:\\"_s);

    // By hand: each level's identity on the way down, and a find kept at level 30.
    std::vector<zv::FileIdentity> entered {*fs.currentDirIdentity()};
    DirEntry kept;
    for (int level = 1; level <= depth; ++level) {
        QVERIFY(fs.changeDirName(names.at(level - 1)));
        entered.push_back(*fs.currentDirIdentity());
        if (level == 30)
            QVERIFY(fs.findFirst("*.txt", zv::maskAnyEntry, kept));
        // Checked at each level, as a limit kept only at the end would miss a peak on the way.
        // Going past eight levels is possible only if earlier descriptors are closed.
        QVERIFY2(zv::test::openDescriptorCount() <= before + budget, QByteArray::number(level).constData());
    }
    QCOMPARE(fs.currentPlace().depth(), std::size_t(depth));
    QCOMPARE(kept.name(), "f30.txt"_ba);
    QCOMPARE(kept.size(), 30);
    QCOMPARE(kept.hostPath(), tree.path(names.mid(0, 30).join('/') + "/f30.txt"));
    DirEntry e;
    QVERIFY(fs.findFirst("f100.txt", zv::maskAnyEntry, e));
    QCOMPARE(e.size(), 100);

    for (int level = depth; level > 0; --level) {
        QVERIFY(fs.changeDirName(".."));
        const std::optional<zv::FileIdentity> now = fs.currentDirIdentity();
        QVERIFY(now);
        // After ".." from one level the walk stands one higher, hence level - 1. A directory
        // reopened on the way up has to be the one first entered, not just one of the same name.
        QCOMPARE(now->inode, entered.at(std::size_t(level - 1)).inode);
        QVERIFY(zv::isSameDirectory(entered.at(std::size_t(level - 1)), *now));
        QVERIFY(zv::test::openDescriptorCount() <= before + budget);
        // True at levels 91, 81 and so on down to 11, where the step up has just reached a level
        // with a file: from 91 it arrives at 90 and finds f90.txt.
        if (level % 10 == 1 && level > 1) {
            QVERIFY(fs.findFirst("*.txt", zv::maskAnyEntry, e));
            QCOMPARE(e.name(), "f" + QByteArray::number(level - 1) + ".txt");
        }
    }
    QCOMPARE(fs.currentDir(), u"C:\\"_s);
}

void TestFileServices::givenBackDirectoryMovedOrReplaced_data()
{
    QTest::addColumn<QByteArray>("change");
    QTest::newRow("moved out of the drive") << "move"_ba;
    QTest::newRow("moved out, another made under its name") << "replace"_ba;
    QTest::newRow("removed, another made under its name") << "remake"_ba;
}

void TestFileServices::givenBackDirectoryMovedOrReplaced()
{
    // Forty levels down with eight directories open, level 3 gave its descriptor back long
    // ago; then it is moved out of the drive or another directory takes its name. Coming
    // back up, no level at or below it is reached again through that name: nothing is read
    // or changed in the directory standing there now, and every level ".." lands in is
    // exactly the directory the walk came from, or one where every operation fails.
    QFETCH(QByteArray, change);
    constexpr int depth = 40, budget = 8, changed = 3;
    TreeFixture tree;
    QVERIFY(tree.makeDir("outside"));
    QByteArray chain = "drive";
    for (int level = 1; level <= depth; ++level) {
        chain += "/d";
        QVERIFY(tree.makeFile(chain + "/f.txt"));
    }
    const QByteArray at = "drive" + QByteArray("/d").repeated(changed);
    // The drive's root is the directory "drive", so "outside" lies beyond it although both are in
    // the same tree.
    FileServices fs(tree.drives('C', "drive"));
    fs.setHandleBudget(budget);
    std::vector<zv::FileIdentity> entered {*fs.currentDirIdentity()};
    for (int level = 1; level <= depth; ++level) {
        QVERIFY(fs.changeDirName("d"));
        entered.push_back(*fs.currentDirIdentity());
    }

    const zv::FileIdentity old = entered.at(changed);
    if (change == "remake") {
        QVERIFY(tree.remove(at));
    } else {
        // The rename takes level 3 with everything below it, so levels 3 to 40 all leave the drive
        // at once and stay intact in their new place.
        QVERIFY(tree.rename(at, "outside/moved"));
    }
    if (change != "move") {
        // The same names inside: only identities tell the new directories apart.
        QVERIFY(tree.makeFile(at + "/f.txt"));
        QVERIFY(tree.makeFile(at + "/d/f.txt"));
        // With the inode number reused and no birth time, the new directory can't be told from the
        // old one, and the refusals expected below couldn't be asked for.
        if (old.btimeNs == 0 && tree.inode(at) == old.inode)
            QSKIP("this file system keeps no birth time and reused the inode number");
    }

    bool refused = false;
    for (int level = depth; level > 0; --level) {
        // The step up succeeds even when the level can't be reached any more: the place counts
        // down by one each time, and it is the operations there that fail.
        QVERIFY(fs.changeDirName(".."));
        QCOMPARE(fs.currentPlace().depth(), std::size_t(level - 1));
        const std::optional<zv::FileIdentity> now = fs.currentDirIdentity();
        // An identity may be answered at any level, for instance where the directory is still
        // open, but then it has to be that of the directory entered on the way down.
        if (now) {
            QCOMPARE(now->inode, entered.at(std::size_t(level - 1)).inode);
            QVERIFY(zv::isSameDirectory(entered.at(std::size_t(level - 1)), *now));
            continue;
        }
        refused = true;
        // Levels 0 to 2 lie above the change and must stay reachable; a refusal there would mean
        // that one lost directory cost the walk its way home.
        QVERIFY2(level - 1 >= changed, QByteArray::number(level - 1).constData());
        QVERIFY2(fs.lastError() == ESTALE || fs.lastError() == ENOENT, QByteArray::number(fs.lastError()).constData());
        DirEntry e;
        // Finding, changing attributes, deleting and entering are all tried. Directories made anew
        // at levels 3 and 4 do hold an f.txt, so a call that went by the name alone could succeed
        // there.
        QVERIFY(!fs.findFirst("*.*", zv::maskAnyEntry, e));
        QVERIFY(!fs.setAttributes("f.txt", zv::faReadOnly));
        QVERIFY(!fs.deleteFile("f.txt"));
        QVERIFY(!fs.changeDirName("d"));
    }
    QVERIFY(refused); // the budget made the walk reopen levels through the changed name
    QCOMPARE(fs.currentDir(), u"C:\\"_s);

    if (change != "move") {
        QVERIFY(tree.exists(at + "/f.txt"));
        QVERIFY(tree.exists(at + "/d/f.txt"));
        struct stat st;
        QVERIFY(::lstat(tree.path(at + "/d/f.txt").constData(), &st) == 0);
        QVERIFY(st.st_mode & S_IWUSR); // never made read-only
    }
    if (change != "remake") {
        // Follows the moved chain from level 3, now outside/moved, down to level 40, adding one
        // name each round, and wants each f.txt still in place.
        QByteArray moved = "outside/moved";
        for (int level = changed; level <= depth; ++level, moved += "/d")
            QVERIFY2(tree.exists(moved + "/f.txt"), moved.constData());
    }
}

void TestFileServices::stampsMatchTheLibrarysLocalTime_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("UTC") << QByteArray("UTC0");
    QTest::newRow("daylight saving, northern") << QByteArray("Europe/Berlin");
    QTest::newRow("daylight saving, southern, half hours") << QByteArray("Australia/Adelaide");
    QTest::newRow("half-hour shift") << QByteArray("Australia/Lord_Howe");
    // The rules are in the string itself: the clocks change on the second Sunday in March and the
    // first Sunday in November.
    QTest::newRow("zone rules as a string") << QByteArray("EST5EDT,M3.2.0,M11.1.0");
    QTest::newRow("leap seconds counted") << QByteArray("right/Europe/London");
}

void TestFileServices::stampsMatchTheLibrarysLocalTime()
{
    // The packed stamp of every 7 minutes and 13 seconds over the 1980 and 2024 changes
    // of clocks, and a stride over the whole range, against the C library's local time.
    QFETCH(QByteArray, zone);
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", zone);
    ::tzset();
    // The packing keeps what it has worked out for the local zone, so it must be told after each
    // change of TZ; otherwise the rows would be measured against the zone before.
    zv::forgetLocalZone();
    // The thread only records the first difference. The check itself waits until after join(),
    // when the text can be read without a race and the zone has been put back.
    QString failure;
    // Another thread than the one that made the table's days, as the walks' threads do.
    std::thread([&failure] {
        // The reference value: the C library splits the time and the fields are packed by hand,
        // with 0 for years outside 1980 to 2107. A leap second, 60, is held at 59 and so packs as
        // 29.
        const auto expected = [](std::int64_t seconds) -> std::uint32_t {
            const std::time_t t = std::time_t(seconds);
            struct tm tm;
            if (!::localtime_r(&t, &tm) || tm.tm_year + 1900 < 1980 || tm.tm_year + 1900 > 2107)
                return 0;
            return (std::uint32_t(tm.tm_year + 1900 - 1980) << 25) | (std::uint32_t(tm.tm_mon + 1) << 21)
                | (std::uint32_t(tm.tm_mday) << 16) | (std::uint32_t(tm.tm_hour) << 11)
                | (std::uint32_t(tm.tm_min) << 5) | std::uint32_t(std::min(tm.tm_sec, 59) / 2);
        };
        // The end isn't included, and the loop stops at the first difference, so the message names
        // the earliest one in its range.
        const auto check = [&](std::int64_t from, std::int64_t to, std::int64_t step) {
            for (std::int64_t t = from; t < to && failure.isEmpty(); t += step) {
                if (zv::packDosTime(t) != expected(t))
                    failure = u"at %1: %2 instead of %3"_s.arg(t).arg(zv::packDosTime(t)).arg(expected(t));
            }
        };
        // 315532800 is the start of 1980 in UTC. Beginning three days earlier covers the change
        // from 0 to the first real stamp in any zone; the step of 433 seconds is the 7 minutes and
        // 13 seconds named above.
        check(315532800 - 3 * 86400, 315532800 + 400 * 86400, 433); // 1980
        check(1704067200, 1704067200 + 366 * 86400, 433); // 2024
        // 4354819200 is the start of 2108 in UTC, so both ends of the range are crossed. The extra
        // 3607 seconds in the step move the time of day by an hour and seven seconds each round.
        check(315532800 - 3 * 86400, 4354819200 + 3 * 86400, 86400 * 3 + 3607); // all of the range
    }).join();
    // The zone is restored before the result is checked, since a failing QVERIFY2 returns at once
    // and would leave the test's zone to the tests that follow. An empty saved value is put back
    // by removing the variable.
    qputenv("TZ", saved);
    if (saved.isEmpty())
        qunsetenv("TZ");
    ::tzset();
    zv::forgetLocalZone();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

// The main function made here sets up an application object without a GUI, so no display is
// needed. The class is declared in a source file, so its moc output has to be included below it.
QTEST_GUILESS_MAIN(TestFileServices)
#include "test_fileservices.moc"
