// Moving entries to the trash on real trees: the home trash on the tree's own file
// system, the top directory's trash on another one (/dev/shm, and file systems the test
// mounts itself), and the entries that must stay where they are.

#include "platform/fileservices.h"
#include "platform/tests/treefixture.h"
#include "platform/trash.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using zv::DosPath;
using zv::FileIdentity;
using zv::FileServices;
using zv::TrashResult;
using zv::test::runningAsRoot;
using zv::test::TreeFixture;

namespace
{

// Whether the test runs in a mount namespace of its own, where it may mount file systems
// that nobody else sees and that go with the process (made in main()).
bool ownMounts = false;

// Sets an environment variable for one test and gives the old value back after it.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QByteArray &value)
        : m_name(name)
        , m_wasSet(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *m_name;
    bool m_wasSet;
    QByteArray m_old;
};

// A file system mounted for one test, unmounted again before its tree is removed.
class ScopedMount
{
public:
    ScopedMount(const QByteArray &source, const QByteArray &target, const char *type, unsigned long flags)
        : m_target(target)
        , m_mounted(::mount(source.constData(), target.constData(), type, flags, nullptr) == 0)
    {
    }
    ~ScopedMount()
    {
        if (m_mounted)
            ::umount2(m_target.constData(), MNT_DETACH);
    }
    ScopedMount(const ScopedMount &) = delete;
    ScopedMount &operator=(const ScopedMount &) = delete;

    bool isMounted() const { return m_mounted; }

private:
    QByteArray m_target;
    bool m_mounted;
};

// A file's bytes, reached by its name's own bytes (which need not be UTF-8).
QByteArray readFile(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "(unreadable)";
    QByteArray data;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        data.append(buffer, n);
    ::close(fd);
    return data;
}

QByteArray linkTarget(const QByteArray &path)
{
    char target[4096];
    const ssize_t n = ::readlink(path.constData(), target, sizeof target);
    return n < 0 ? QByteArray("(no link)") : QByteArray(target, n);
}

mode_t modeOf(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

ino_t inodeOf(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 ? st.st_ino : 0;
}

// The mount point that holds a path, as findmnt tells it. A mount point mounted over
// again is listed once per mount, the one on top last.
QByteArray mountPointOf(const QByteArray &path)
{
    QProcess findmnt;
    findmnt.start(u"findmnt"_s, {u"-n"_s, u"-o"_s, u"TARGET"_s, u"-T"_s, QFile::decodeName(path)});
    if (!findmnt.waitForFinished(10000) || findmnt.exitCode() != 0)
        return "(findmnt failed)";
    const QByteArrayList lines = findmnt.readAllStandardOutput().trimmed().split('\n');
    return lines.last().trimmed();
}

// Checks an info file: its Path line, and a deletion date in local time taken between
// `before` and `after` (seconds since the epoch).
void checkInfo(const QByteArray &infoPath, const QByteArray &path, qint64 before, qint64 after)
{
    static const QRegularExpression form(
        u"^\\[Trash Info\\]\nPath=([^\n]*)\nDeletionDate=(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d)\n$"_s);
    const QString text = QString::fromLatin1(readFile(infoPath));
    const QRegularExpressionMatch m = form.match(text);
    QVERIFY2(m.hasMatch(), qPrintable(text));
    QCOMPARE(m.captured(1).toLatin1(), path);
    const QDateTime date = QDateTime::fromString(m.captured(2), u"yyyy-MM-ddTHH:mm:ss"_s);
    QVERIFY(date.isValid());
    QVERIFY(date.toSecsSinceEpoch() >= before && date.toSecsSinceEpoch() <= after);
}

// The identity the file services list for an entry now.
FileIdentity listed(FileServices &fs, const QByteArray &hostPath)
{
    const std::optional<FileIdentity> identity = fs.identityOfHost(hostPath);
    return identity ? *identity : FileIdentity {};
}

// Trashes the entry `name` of C:\dir in one of the three ways the file services offer.
TrashResult trashEntry(FileServices &fs, const QByteArray &name, const FileIdentity &id, const QByteArray &via)
{
    if (via == "name") {
        if (!fs.changeDir(DosPath {'C', {"dir"}}))
            return {};
        return fs.moveToTrash(name, id);
    }
    if (via == "place")
        return fs.moveToTrashChecked(DosPath {'C', {"dir", name}}, id);
    return fs.moveToTrashChecked(fs.hostPathOf(DosPath {'C', {"dir", name}}), id);
}

// A row of homeTrash; the name in the info file's Path and in files/ are the entry's
// own name unless given.
void addHomeRow(const char *title,
    const QByteArray &kind,
    const QByteArray &name,
    const QByteArray &via,
    const QByteArray &encoded = {},
    const QByteArray &trashed = {})
{
    QTest::newRow(title) << kind << name << via << (encoded.isNull() ? name : encoded)
                         << (trashed.isNull() ? name : trashed);
}

int outcome(TrashResult::Outcome o)
{
    return int(o);
}

} // namespace

class TestTrash : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void homeTrash_data();
    void homeTrash();
    void nameClashTakesTheNextNumber();
    void changedEntryStays_data();
    void changedEntryStays();
    void failedMoveLeavesNoInfo_data();
    void failedMoveLeavesNoInfo();
    void otherFileSystem();
    void topDirectoryTrash_data();
    void topDirectoryTrash();
    void mountOrDriveBelowStays_data();
    void mountOrDriveBelowStays();
    void changeRightBeforeTheRenameStays();
};

void TestTrash::homeTrash_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("via");
    QTest::addColumn<QByteArray>("encoded"); // the name in the info file's Path
    QTest::addColumn<QByteArray>("trashed"); // its name in files/
    addHomeRow("plain file, by name", "file", "report.txt", "name");
    addHomeRow("read-only file, by place", "readonly", "locked.txt", "place");
    addHomeRow("directory tree, whole, by host path", "tree", "project", "host");
    addHomeRow("symbolic link: the link itself", "link", "shortcut", "name");
    addHomeRow("spaces, percent, newline and a byte that is no UTF-8", "file", "a b%c\n\xff.txt", "place",
        "a%20b%25c%0A%FF.txt");
    addHomeRow("UTF-8 letters", "file",
        "Gr\xc3\xbc\xc3\x9f"
        "e.txt",
        "host", "Gr%C3%BC%C3%9Fe.txt");
    // 250 bytes and ".trashinfo" pass the 255 bytes a name can hold: the trash's name is
    // cut, the Path keeps the whole name.
    addHomeRow("name too long for its info file", "file", QByteArray(250, 'n'), "name", {}, QByteArray(245, 'n'));
}

void TestTrash::homeTrash()
{
    QFETCH(QByteArray, kind);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, via);
    QFETCH(QByteArray, encoded);
    QFETCH(QByteArray, trashed);
    TreeFixture tree;
    QVERIFY2(QRegularExpression(u"^[A-Za-z0-9/._-]+$"_s).match(QString::fromLatin1(tree.root())).hasMatch(),
        "the tree's own path needs no percent-encoding");
    // The home trash is made where XDG_DATA_HOME points, with the missing directories.
    ScopedEnv dataHome("XDG_DATA_HOME", tree.path("home/share"));
    const QByteArray entry = "drive/dir/" + name;
    if (kind == "tree") {
        QVERIFY(tree.makeFile(entry + "/sub/inner.txt", 10));
        QVERIFY(tree.makeFile(entry + "/top.txt", 20));
    } else if (kind == "link") {
        QVERIFY(tree.makeFile("drive/target.txt", 5));
        QVERIFY(tree.makeLink(entry, "../target.txt"));
    } else {
        QVERIFY(tree.makeFile(entry, 1000, -1, kind == "readonly" ? 0444 : 0644));
    }
    const ino_t inode = tree.inode(entry);
    FileServices fs(tree.drives('C', "drive"));
    const FileIdentity id = listed(fs, tree.path(entry));

    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const TrashResult result = trashEntry(fs, name, id, via);
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    QCOMPARE(outcome(result.outcome), outcome(TrashResult::Outcome::Moved));
    QCOMPARE(result.error, 0);
    const QByteArray trash = tree.path("home/share/Trash");
    QCOMPARE(result.trashedPath, trash + "/files/" + trashed);
    QCOMPARE(result.infoPath, trash + "/info/" + trashed + ".trashinfo");
    QVERIFY(!tree.exists(entry));
    QCOMPARE(inodeOf(result.trashedPath), inode);
    checkInfo(result.infoPath, tree.path("drive/dir/") + encoded, before, after);
    for (const QByteArray &made :
        {"home"_ba, "home/share"_ba, "home/share/Trash"_ba, "home/share/Trash/files"_ba, "home/share/Trash/info"_ba})
        QCOMPARE(modeOf(tree.path(made)), mode_t(0700));

    if (kind == "tree") {
        QCOMPARE(tree.names("home/share/Trash/files/" + trashed), (QByteArrayList {"sub", "top.txt"}));
        QCOMPARE(tree.names("home/share/Trash/files/" + trashed + "/sub"), QByteArrayList {"inner.txt"});
        QCOMPARE(QFileInfo(QFile::decodeName(result.trashedPath + "/sub/inner.txt")).size(), qint64(10));
    } else if (kind == "link") {
        QCOMPARE(linkTarget(result.trashedPath), "../target.txt"_ba);
        QVERIFY(tree.exists("drive/target.txt"));
    } else if (kind == "readonly") {
        QCOMPARE(modeOf(result.trashedPath), mode_t(0444));
    }
}

void TestTrash::nameClashTakesTheNextNumber()
{
    TreeFixture tree;
    ScopedEnv dataHome("XDG_DATA_HOME", tree.path("share"));
    FileServices fs(tree.drives('C', "drive"));
    const QByteArray trash = tree.path("share/Trash");
    // Three files of one name, one after another; before the third, something left
    // files/same.txt.3 without an info file, and it is neither replaced nor reused.
    for (int size : {1, 2, 3}) {
        if (size == 3)
            QVERIFY(tree.makeFile("share/Trash/files/same.txt.3", 99));
        QVERIFY(tree.makeFile("drive/dir/same.txt", size));
        const TrashResult result = trashEntry(fs, "same.txt", listed(fs, tree.path("drive/dir/same.txt")), "place");
        QCOMPARE(outcome(result.outcome), outcome(TrashResult::Outcome::Moved));
    }
    QCOMPARE(tree.names("share/Trash/files"), (QByteArrayList {"same.txt", "same.txt.2", "same.txt.3", "same.txt.4"}));
    QCOMPARE(tree.names("share/Trash/info"),
        (QByteArrayList {"same.txt.2.trashinfo", "same.txt.4.trashinfo", "same.txt.trashinfo"}));
    QCOMPARE(QFileInfo(QFile::decodeName(trash + "/files/same.txt")).size(), qint64(1));
    QCOMPARE(QFileInfo(QFile::decodeName(trash + "/files/same.txt.2")).size(), qint64(2));
    QCOMPARE(QFileInfo(QFile::decodeName(trash + "/files/same.txt.3")).size(), qint64(99));
    QCOMPARE(QFileInfo(QFile::decodeName(trash + "/files/same.txt.4")).size(), qint64(3));
    checkInfo(trash + "/info/same.txt.2.trashinfo", tree.path("drive/dir/same.txt"), 0, 1LL << 40);
}

void TestTrash::changedEntryStays_data()
{
    QTest::addColumn<QByteArray>("change");
    QTest::addColumn<QByteArray>("via");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("error");
    const int changed = outcome(TrashResult::Outcome::Changed);
    QTest::newRow("file replaced by another, by name") << "replace"_ba
                                                       << "name"_ba << changed << ESTALE;
    QTest::newRow("file grown since it was listed, by place") << "grow"_ba
                                                              << "place"_ba << changed << ESTALE;
    QTest::newRow("file swapped for a link to it, by host path") << "link"_ba
                                                                 << "host"_ba << changed << ESTALE;
    QTest::newRow("directory swapped for another, by name") << "directory"_ba
                                                            << "name"_ba << changed << ESTALE;
    QTest::newRow("removed since, by place") << "remove"_ba
                                             << "place"_ba << outcome(TrashResult::Outcome::Failed) << ENOENT;
}

void TestTrash::changedEntryStays()
{
    QFETCH(QByteArray, change);
    QFETCH(QByteArray, via);
    QFETCH(int, expected);
    QFETCH(int, error);
    TreeFixture tree;
    ScopedEnv dataHome("XDG_DATA_HOME", tree.path("share"));
    const bool directory = change == "directory";
    if (directory)
        QVERIFY(tree.makeFile("drive/dir/entry/inside.txt", 3));
    else
        QVERIFY(tree.makeFile("drive/dir/entry", 100, 1000000000));
    FileServices fs(tree.drives('C', "drive"));
    const FileIdentity id = listed(fs, tree.path("drive/dir/entry"));

    if (change == "replace") {
        QVERIFY(tree.remove("drive/dir/entry"));
        QVERIFY(tree.makeFile("drive/dir/entry", 100, 1000000000));
    } else if (change == "grow") {
        QVERIFY(tree.makeFile("drive/dir/entry", 200, 1000000000)); // the same inode, truncated anew
    } else if (change == "link") {
        QVERIFY(tree.rename("drive/dir/entry", "drive/dir/moved"));
        QVERIFY(tree.makeLink("drive/dir/entry", "moved"));
    } else if (directory) {
        QVERIFY(tree.rename("drive/dir/entry", "drive/dir/moved"));
        QVERIFY(tree.makeDir("drive/dir/entry"));
    } else {
        QVERIFY(tree.remove("drive/dir/entry"));
    }
    const TrashResult result = trashEntry(fs, "entry", id, via);
    QCOMPARE(outcome(result.outcome), expected);
    QCOMPARE(result.error, error);
    QCOMPARE(fs.lastError(), error);
    QCOMPARE(tree.exists("drive/dir/entry"), change != "remove");
    QCOMPARE(tree.names("share/Trash/files"), QByteArrayList {});
    QCOMPARE(tree.names("share/Trash/info"), QByteArrayList {});
}

void TestTrash::failedMoveLeavesNoInfo_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QByteArray>("locked"); // the directory made read-only
    // Moving a directory to another parent rewrites its "..": it must be writable too.
    QTest::newRow("file in a directory that is not writable") << "drive/dir/file.txt"_ba
                                                              << "drive/dir"_ba;
    QTest::newRow("directory that is not writable") << "drive/dir/sub"_ba
                                                    << "drive/dir/sub"_ba;
}

void TestTrash::failedMoveLeavesNoInfo()
{
    if (runningAsRoot())
        QSKIP("root moves whatever the permission bits say; the unprivileged run checks this");
    QFETCH(QByteArray, entry);
    QFETCH(QByteArray, locked);
    TreeFixture tree;
    ScopedEnv dataHome("XDG_DATA_HOME", tree.path("share"));
    if (entry.endsWith(".txt"))
        QVERIFY(tree.makeFile(entry, 10));
    else
        QVERIFY(tree.makeFile(entry + "/inside.txt", 10));
    QVERIFY(tree.setMode(locked, 0555));
    FileServices fs(tree.drives('C', "drive"));
    const TrashResult result = fs.moveToTrashChecked(tree.path(entry), listed(fs, tree.path(entry)));
    QCOMPARE(outcome(result.outcome), outcome(TrashResult::Outcome::Failed));
    QCOMPARE(result.error, EACCES);
    QVERIFY(tree.exists(entry));
    // The trash was made and the info file written, then removed again.
    QVERIFY(tree.exists("share/Trash/info"));
    QCOMPARE(tree.names("share/Trash/info"), QByteArrayList {});
    QCOMPARE(tree.names("share/Trash/files"), QByteArrayList {});
}

void TestTrash::otherFileSystem()
{
    struct stat shm, tmp;
    TreeFixture home;
    if (::stat("/dev/shm", &shm) != 0 || !S_ISDIR(shm.st_mode))
        QSKIP("this machine has no /dev/shm");
    if (::stat(home.root().constData(), &tmp) != 0 || tmp.st_dev == shm.st_dev)
        QSKIP("/dev/shm is on the temporary directory's file system");
    TreeFixture tree(u"/dev/shm"_s);
    QVERIFY(tree.isValid());
    ScopedEnv dataHome("XDG_DATA_HOME", home.path("share"));
    const QByteArray treeName = QFileInfo(QFile::decodeName(tree.root())).fileName().toLatin1();
    const QByteArray name = treeName + " file.txt"; // no other run's name
    QVERIFY(tree.makeFile("dir/" + name, 10));
    FileServices fs(tree.drives());

    // The top directory as the mount table has it; the trash must be found there.
    const QByteArray top = mountPointOf(tree.path("dir"));
    QVERIFY2(top.startsWith('/'), top.constData());
    const QByteArray uid = QByteArray::number(::geteuid());
    // A shared .Trash that this machine may have is used before the user's own one.
    struct stat shared;
    const bool sharedTrash
        = ::lstat((top + "/.Trash").constData(), &shared) == 0 && S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX);
    const QByteArray trash = sharedTrash ? top + "/.Trash/" + uid : top + "/.Trash-" + uid;
    const bool trashExisted = QFileInfo::exists(QFile::decodeName(trash));
    // Whatever the test puts in that trash goes again; the trash too when the test made it.
    struct Cleanup {
        QByteArray trash, name;
        bool existed;
        ~Cleanup()
        {
            ::unlink((trash + "/files/" + name).constData());
            ::unlink((trash + "/info/" + name + ".trashinfo").constData());
            if (!existed) {
                ::rmdir((trash + "/files").constData());
                ::rmdir((trash + "/info").constData());
                ::rmdir(trash.constData());
            }
        }
    } cleanup {trash, name, trashExisted};

    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const TrashResult result
        = fs.moveToTrashChecked(DosPath {'C', {"dir", name}}, listed(fs, tree.path("dir/" + name)));
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    QCOMPARE(outcome(result.outcome), outcome(TrashResult::Outcome::Moved));
    QCOMPARE(result.trashedPath, trash + "/files/" + name);
    QCOMPARE(result.infoPath, trash + "/info/" + name + ".trashinfo");
    QVERIFY(!tree.exists("dir/" + name));
    QCOMPARE(QFileInfo(QFile::decodeName(result.trashedPath)).size(), qint64(10));
    // Relative to the top directory.
    checkInfo(result.infoPath, treeName + "/dir/" + treeName + "%20file.txt", before, after);
    if (!trashExisted)
        QCOMPARE(modeOf(trash), mode_t(0700));
    QCOMPARE(home.names("share/Trash/files"), QByteArrayList {});
}

void TestTrash::topDirectoryTrash_data()
{
    QTest::addColumn<QByteArray>("setup");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QByteArray>("trash"); // below the top directory, "$uid" for the user's number
    const int moved = outcome(TrashResult::Outcome::Moved);
    const int none = outcome(TrashResult::Outcome::NoTrash);
    QTest::newRow("no .Trash: .Trash-$uid is made") << "none"_ba << moved << ".Trash-$uid"_ba;
    QTest::newRow("sticky .Trash: the user's directory in it") << "sticky"_ba << moved << ".Trash/$uid"_ba;
    QTest::newRow(".Trash without the sticky bit") << "notSticky"_ba << moved << ".Trash-$uid"_ba;
    QTest::newRow(".Trash a link to a sticky directory") << "link"_ba << moved << ".Trash-$uid"_ba;
    QTest::newRow("sticky .Trash whose user directory is a link") << "uidLink"_ba << moved << ".Trash-$uid"_ba;
    QTest::newRow(".Trash-$uid a link: no trash") << "ownLink"_ba << none << QByteArray();
    QTest::newRow(".Trash-$uid of another user: no trash") << "ownForeign"_ba << none << QByteArray();
    // The same device as the home trash, but another mount: its top is its mount point.
    QTest::newRow("bind mount on the home trash's file system") << "bind"_ba << moved << ".Trash-$uid"_ba;
}

void TestTrash::topDirectoryTrash()
{
    if (!ownMounts)
        QSKIP("mounting a file system of the test's own needs root and a mount namespace");
    QFETCH(QByteArray, setup);
    QFETCH(int, expected);
    QFETCH(QByteArray, trash);
    const QByteArray uid = QByteArray::number(::geteuid());
    trash.replace("$uid", uid);
    TreeFixture tree;
    ScopedEnv dataHome("XDG_DATA_HOME", tree.path("share"));
    QVERIFY(tree.makeDir("top"));
    QVERIFY(tree.makeDir("bound"));
    const bool bind = setup == "bind";
    const ScopedMount mount(
        bind ? tree.path("bound") : "tmpfs"_ba, tree.path("top"), bind ? nullptr : "tmpfs", bind ? MS_BIND : 0);
    QVERIFY(mount.isMounted());
    QVERIFY(tree.setMode("top", 0755));
    QVERIFY(tree.makeFile("top/dir/file.txt", 7));
    QVERIFY(tree.makeDir("top/decoy", 01777)); // where a followed link would lead
    if (setup == "sticky" || setup == "uidLink") {
        QVERIFY(tree.makeDir("top/.Trash", 01777));
        if (setup == "uidLink")
            QVERIFY(tree.makeLink("top/.Trash/" + uid, "../decoy"));
    } else if (setup == "notSticky") {
        QVERIFY(tree.makeDir("top/.Trash", 0777));
    } else if (setup == "link") {
        QVERIFY(tree.makeLink("top/.Trash", "decoy"));
    } else if (setup == "ownLink") {
        QVERIFY(tree.makeLink("top/.Trash-" + uid, "decoy"));
    } else if (setup == "ownForeign") {
        QVERIFY(tree.makeDir("top/.Trash-" + uid, 0700));
        QVERIFY(::chown(tree.path("top/.Trash-" + uid).constData(), 65534, 65534) == 0);
    }
    FileServices fs(tree.drives('C', "top"));
    QCOMPARE(mountPointOf(tree.path("top/dir")), tree.path("top"));

    const TrashResult result
        = fs.moveToTrashChecked(DosPath {'C', {"dir", "file.txt"}}, listed(fs, tree.path("top/dir/file.txt")));
    QCOMPARE(outcome(result.outcome), expected);
    QCOMPARE(tree.names("top/decoy"), QByteArrayList {});
    QCOMPARE(tree.names("share/Trash/files"), QByteArrayList {});
    if (expected != outcome(TrashResult::Outcome::Moved)) {
        QVERIFY(tree.exists("top/dir/file.txt"));
        QCOMPARE(result.error, setup == "ownLink" ? ENOTDIR : EPERM);
        return;
    }
    QCOMPARE(result.trashedPath, tree.path("top/" + trash + "/files/file.txt"));
    QVERIFY(!tree.exists("top/dir/file.txt"));
    QCOMPARE(QFileInfo(QFile::decodeName(result.trashedPath)).size(), qint64(7));
    checkInfo(result.infoPath, "dir/file.txt", 0, 1LL << 40);
    QCOMPARE(modeOf(tree.path("top/" + trash)), mode_t(0700));
}

void TestTrash::mountOrDriveBelowStays_data()
{
    // What lies in or beside C:\\dir (drive C is the tree's "c") when it is moved.
    QTest::addColumn<QByteArray>("setup");
    QTest::addColumn<bool>("moved");
    QTest::newRow("a bind mount on a directory below") << "mountDir"_ba << false;
    QTest::newRow("a bind mount on a file below") << "mountFile"_ba << false;
    QTest::newRow("another drive's root below") << "drive"_ba << false;
    QTest::newRow("a bind mount beside it, on a longer name") << "mountBeside"_ba << true;
}

// One rename takes a whole tree, and with it whatever is mounted inside: in the trash,
// emptying it would delete through the mount, or another drive's files.
void TestTrash::mountOrDriveBelowStays()
{
    QFETCH(QByteArray, setup);
    QFETCH(bool, moved);
    if (setup.startsWith("mount") && !ownMounts)
        QSKIP("mounting needs root and a mount namespace");
    TreeFixture tree;
    ScopedEnv dataHome("XDG_DATA_HOME", tree.path("share"));
    QVERIFY(tree.makeFile("c/dir/sub/file.txt", 7));
    QVERIFY(tree.makeFile("c/dirx/file.txt", 7));
    QVERIFY(tree.makeFile("elsewhere/precious.txt", 9));
    const QByteArray target = setup == "mountDir" ? "c/dir/sub"
        : setup == "mountFile"                    ? "c/dir/sub/file.txt"
        : setup == "mountBeside"                  ? "c/dirx"
                                                  : QByteArray();
    const QByteArray source = setup == "mountFile" ? "elsewhere/precious.txt" : "elsewhere";
    std::optional<ScopedMount> mount;
    if (!target.isEmpty()) {
        mount.emplace(tree.path(source), tree.path(target), nullptr, MS_BIND);
        QVERIFY(mount->isMounted());
    }
    std::vector<zv::Drive> drives = tree.drives('C', "c");
    if (setup == "drive")
        drives.push_back(zv::Drive {'D', tree.path("c/dir/sub")});
    FileServices fs(std::move(drives));

    const TrashResult result = fs.moveToTrashChecked(DosPath {'C', {"dir"}}, listed(fs, tree.path("c/dir")));
    QCOMPARE(result.moved(), moved);
    QCOMPARE(tree.exists("c/dir"), !moved);
    if (!moved) {
        QCOMPARE(result.error, EBUSY);
        QCOMPARE(tree.names("share/Trash/files"), QByteArrayList {});
        QCOMPARE(tree.names("share/Trash/info"), QByteArrayList {});
    }
    mount.reset();
    QVERIFY(tree.exists("elsewhere/precious.txt"));
}

// The entry is checked once more right before the rename, after its info file is
// written: one that changed in between stays where it is, with no info file left.
void TestTrash::changeRightBeforeTheRenameStays()
{
    TreeFixture tree;
    ScopedEnv dataHome("XDG_DATA_HOME", tree.path("share"));
    QVERIFY(tree.makeFile("dir/file.txt", 7));
    const int dir = ::open(tree.path("dir").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(dir >= 0);
    int checks = 0;
    const TrashResult result = zv::moveEntryToTrash(dir, "file.txt", [&] { return ++checks == 1 ? 0 : ESTALE; });
    ::close(dir);
    QCOMPARE(checks, 2);
    QCOMPARE(outcome(result.outcome), outcome(TrashResult::Outcome::Changed));
    QCOMPARE(result.error, ESTALE);
    QVERIFY(tree.exists("dir/file.txt"));
    QCOMPARE(tree.names("share/Trash/files"), QByteArrayList {});
    QCOMPARE(tree.names("share/Trash/info"), QByteArrayList {});
}

int main(int argc, char **argv)
{
    ownMounts = zv::test::useOwnMounts();
    QCoreApplication app(argc, argv);
    TestTrash test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_trash.moc"
