// The drive table: ZORVANE_DRIVES, and the default read from the mount table.

#include "platform/fileservices.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{

// "C=/srv;D=/mnt" for a table, to compare a whole table in one line.
QByteArray tableText(const std::vector<zv::Drive> &drives)
{
    // The entries keep the order of the vector, so comparing the text checks the order of the
    // drives as well as their roots. An empty table gives an empty text.
    QByteArrayList pieces;
    for (const zv::Drive &d : drives)
        pieces.append(QByteArray(1, d.letter) + '=' + d.root);
    return pieces.join(';');
}

// One mountinfo line for a mount point, as the kernel writes it.
QByteArray mount(int id, const char *device, const char *point, const char *type)
{
    // The fields are mount id, parent id, device, root inside the file system, mount point,
    // options, one optional field, the "-" that ends the optional fields, type, source and super
    // options. The point goes in as given, so a caller writes blanks, tabs and backslashes as
    // octal escapes.
    return QByteArray::number(id) + " 1 " + device + " / " + point + " rw,relatime shared:1 - " + type + " src rw\n";
}

} // namespace

// Each _data() slot fills the rows for the slot of the same name, which Qt Test runs once per row.
// The parsing tests work on texts alone, while the last two tests ask the real machine.
class TestDriveTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void driveSpec_data();
    void driveSpec();
    void malformedDriveSpec_data();
    void malformedDriveSpec();
    void mountInfo_data();
    void mountInfo();
    void systemTableTakesTheEnvironment();
    void oneDirectoryUnderTwoLetters_data();
    void oneDirectoryUnderTwoLetters();
};

void TestDriveTable::driveSpec_data()
{
    QTest::addColumn<QByteArray>("spec");
    QTest::addColumn<QByteArray>("table");
    QTest::newRow("two drives") << "C=/srv/data;D=/mnt/usb"_ba
                                << "C=/srv/data;D=/mnt/usb"_ba;
    QTest::newRow("put in letter order") << "E=/e;C=/c"_ba
                                         << "C=/c;E=/e"_ba;
    QTest::newRow("a lower-case letter") << "d=/x"_ba
                                         << "D=/x"_ba;
    QTest::newRow("a trailing ;") << "C=/a;"_ba
                                  << "C=/a"_ba;
    // Roots are compared as cleaned text: a closing slash, doubled slashes and "." parts go, but
    // "/" itself stays.
    QTest::newRow("a trailing slash") << "C=/srv/data/"_ba
                                      << "C=/srv/data"_ba;
    QTest::newRow("doubled slashes and dot parts") << "C=//srv/./data//"_ba
                                                   << "C=/srv/data"_ba;
    QTest::newRow("the host root") << "C=/"_ba
                                   << "C=/"_ba;
    // Only the first "=" divides letter from directory, so a later one belongs to the path.
    QTest::newRow("blanks and = in a path") << "C=/mnt/my disk=1"_ba
                                            << "C=/mnt/my disk=1"_ba;
    // Parsing accepts a root whether or not the directory exists.
    QTest::newRow("a root that does not exist") << "Z=/no/such/place"_ba
                                                << "Z=/no/such/place"_ba;
}

void TestDriveTable::driveSpec()
{
    QFETCH(QByteArray, spec);
    QFETCH(QByteArray, table);
    QCOMPARE(tableText(zv::parseDriveSpec(spec)), table);
}

void TestDriveTable::malformedDriveSpec_data()
{
    QTest::addColumn<QByteArray>("spec");
    QTest::addColumn<QString>("message");
    // The messages are compared whole, so a change of wording in the parser has to be made in
    // these rows too. Each quotes the full variable first and then, where one entry is at fault,
    // that entry alone.
    const QString expected = u" (expected LETTER=/path;LETTER=/path)"_s;
    QTest::newRow("a relative directory")
        << "C=srv"_ba
        << u"ZORVANE_DRIVES=\"C=srv\" is not a drive table: \"C=srv\" needs an absolute directory"_s + expected;
    QTest::newRow("no directory")
        << "D=/d;C="_ba
        << u"ZORVANE_DRIVES=\"D=/d;C=\" is not a drive table: \"C=\" needs an absolute directory"_s + expected;
    QTest::newRow("a colon for =")
        << "C:/srv"_ba
        << u"ZORVANE_DRIVES=\"C:/srv\" is not a drive table: \"C:/srv\" needs a single drive letter A-Z before \"=\""_s
            + expected;
    QTest::newRow("two letters")
        << "CD=/x"_ba
        << u"ZORVANE_DRIVES=\"CD=/x\" is not a drive table: \"CD=/x\" needs a single drive letter A-Z before \"=\""_s
            + expected;
    QTest::newRow("a digit for a letter")
        << "1=/x"_ba
        << u"ZORVANE_DRIVES=\"1=/x\" is not a drive table: \"1=/x\" needs a single drive letter A-Z before \"=\""_s
            + expected;
    // Entries are not trimmed: after the ";" the entry is " D=/b", whose text before "=" is two
    // characters long.
    QTest::newRow("a blank before the letter")
        << "C=/a; D=/b"_ba
        << u"ZORVANE_DRIVES=\"C=/a; D=/b\" is not a drive table: \" D=/b\" needs a single drive letter A-Z before \"=\""_s
            + expected;
    // Letters are compared after being put in upper case, so "c" collides with "C"; the message
    // still quotes the entry as written.
    QTest::newRow("a letter twice")
        << "C=/a;c=/b"_ba
        << u"ZORVANE_DRIVES=\"C=/a;c=/b\" is not a drive table: \"c=/b\" names drive C: a second time"_s + expected;
    // Unlike a "." part, which is dropped, ".." is refused and not resolved.
    QTest::newRow("a .. in a path")
        << "C=/a/../b"_ba
        << u"ZORVANE_DRIVES=\"C=/a/../b\" is not a drive table: \"C=/a/../b\" needs a directory without \"..\" in it"_s
            + expected;
    // Empty entries are passed over, which is why a trailing ";" is accepted, but a table left
    // with no entry is an error.
    QTest::newRow("no drive at all") << ";;"_ba
                                     << u"ZORVANE_DRIVES=\";;\" is not a drive table: it names no drive"_s + expected;
}

void TestDriveTable::malformedDriveSpec()
{
    QFETCH(QByteArray, spec);
    QFETCH(QString, message);
    try {
        const auto drives = zv::parseDriveSpec(spec);
        // Reached only when nothing was thrown; the failure then shows which table the malformed
        // text was read as.
        QFAIL(qPrintable(u"accepted as "_s + QString::fromUtf8(tableText(drives))));
    } catch (const zv::DriveTableError &e) {
        QCOMPARE(QString::fromUtf8(e.what()), message);
    }
}

void TestDriveTable::mountInfo_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("table");

    // The pseudo file systems, the tmpfs and the squashfs image get no letter. /srv/bound has
    // device 8:2 like /home before it, so it gets none either, and the \040 in the stick's mount
    // point is read as a blank.
    QTest::newRow("a desktop") << mount(22, "0:21", "/proc", "proc") + mount(23, "0:22", "/sys", "sysfs")
            + mount(24, "0:5", "/dev", "devtmpfs") + mount(25, "0:23", "/run", "tmpfs") + mount(26, "8:1", "/", "ext4")
            + mount(27, "8:2", "/home", "ext4") + mount(28, "8:3", "/boot/efi", "vfat")
            + mount(29, "7:0", "/snap/core/123", "squashfs") + mount(30, "0:40", "/sys/fs/cgroup", "cgroup2")
            + mount(31, "8:17", "/media/me/USB\\040STICK", "vfat") + mount(32, "8:2", "/srv/bound", "ext4")
                               << "C=/;D=/home;E=/boot/efi;F=/media/me/USB STICK"_ba;
    // An overlay counts as a drive when it is the root. /etc/hosts and /etc/hostname share device
    // 254:1, so the first listed takes D: and /data on 254:2 follows as E:.
    QTest::newRow("a container whose root is an overlay") << mount(1, "0:50", "/", "overlay")
            + mount(2, "0:51", "/proc", "proc") + mount(3, "0:52", "/dev", "tmpfs")
            + mount(4, "254:1", "/etc/hosts", "ext4") + mount(5, "254:1", "/etc/hostname", "ext4")
            + mount(6, "254:2", "/data", "xfs") << "C=/;D=/etc/hosts;E=/data"_ba;
    QTest::newRow("a tab and a backslash in a mount point")
        << mount(1, "8:1", "/", "ext4") + mount(2, "8:2", "/mnt/a\\011b\\134c", "ext4") << "C=/;D=/mnt/a\tb\\c"_ba;
    // D: stands for device 8:6 here. The hidden mount of 8:5 must not count as that device's
    // first, or /other would be dropped as a repeat of it.
    QTest::newRow("a later mount on the same point hides the earlier") << mount(1, "8:1", "/", "ext4")
            + mount(2, "8:5", "/mnt", "ext4") + mount(3, "8:6", "/mnt", "ext4")
            + mount(4, "8:5", "/other", "ext4") << "C=/;D=/mnt;E=/other"_ba;
    QTest::newRow("the root comes first whatever the mount order")
        << mount(1, "8:2", "/data", "ext4") + mount(2, "8:1", "/", "ext4") << "C=/;D=/data"_ba;
    // Two optional fields stand here where mount() writes one, so the type has to be found from
    // the "-" and not from a fixed position.
    QTest::newRow("optional fields before the separator")
        << "36 35 98:0 / / rw,noatime master:1 shared:7 - ext3 /dev/root rw,errors=continue\n"_ba
        << "C=/"_ba;
    QTest::newRow("a broken line is passed over") << "garbage\n"_ba + mount(1, "8:1", "/", "ext4") << "C=/"_ba;

    QByteArray many = mount(1, "8:0", "/", "ext4");
    QByteArray expected = "C=/";
    for (int i = 1; i <= 30; ++i) {
        const QByteArray point = "/disk" + QByteArray::number(i);
        // Each disk has a device number of its own, so none is left out as a repeat and only the
        // number of letters limits the table.
        many += mount(i + 1, ("9:" + QByteArray::number(i)).constData(), point.constData(), "ext4");
        // The root has C:, so disk 1 gets 'C' + 1 = D: and disk 23 gets 'C' + 23 = Z:. Disks 24 to
        // 30 are left without a letter.
        if (i <= 23)
            expected += ';' + QByteArray(1, char('C' + i)) + '=' + point;
    }
    QTest::newRow("at most 24 drives, C: to Z:") << many << expected;
}

void TestDriveTable::mountInfo()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, table);
    const std::vector<zv::Drive> drives = zv::drivesFromMountInfo(text);
    QCOMPARE(tableText(drives), table);
    // Every mount point is read as the drives are, pseudo file systems too.
    const QByteArrayList points = zv::mountPointsFromMountInfo(text);
    // Both readers must decode the escapes alike, or a root with a blank or a tab would not be
    // found among the points.
    for (const zv::Drive &drive : drives)
        QVERIFY2(points.contains(drive.root), drive.root.constData());
    if (text.contains(" /proc "))
        QVERIFY(points.contains("/proc"));
}

void TestDriveTable::systemTableTakesTheEnvironment()
{
    const QByteArray saved = qgetenv("ZORVANE_DRIVES");
    // qgetenv() gives an empty array both for an unset variable and for an empty one, so whether
    // it was set is kept apart.
    const bool wasSet = qEnvironmentVariableIsSet("ZORVANE_DRIVES");

    qputenv("ZORVANE_DRIVES", "D=/mnt/usb;C=/srv/data");
    QCOMPARE(tableText(zv::systemDriveTable()), "C=/srv/data;D=/mnt/usb"_ba);
    qputenv("ZORVANE_DRIVES", "C=srv");
    // A malformed variable is reported and does not fall back to the mount table.
    QVERIFY_THROWS_EXCEPTION(zv::DriveTableError, zv::systemDriveTable());

    // Without it: the machine's own file systems, the host root first, every root a directory.
    qunsetenv("ZORVANE_DRIVES");
    const std::vector<zv::Drive> drives = zv::systemDriveTable();
    QVERIFY(!drives.empty());
    QCOMPARE(drives.front().letter, 'C');
    for (std::size_t i = 0; i < drives.size(); ++i) {
        // Letters run on from C: without gaps, so the third drive must be E:.
        QCOMPARE(drives[i].letter, char('C' + i));
        QVERIFY2(QFileInfo(QFile::decodeName(drives[i].root)).isDir(), drives[i].root.constData());
    }

    // If it was not set before, the qunsetenv() above has already left it as it was.
    if (wasSet)
        qputenv("ZORVANE_DRIVES", saved);
}

void TestDriveTable::oneDirectoryUnderTwoLetters_data()
{
    // How D: names a directory, given that C: is TMP/data.
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("refused");
    QTest::newRow("the same path") << u"data"_s << true;
    QTest::newRow("the same path, written otherwise") << u"data/./"_s << true;
    QTest::newRow("a link to it") << u"link"_s << true;
    // A bind mount has a path of its own that no link resolves, so comparing resolved paths would
    // not find this case.
    QTest::newRow("a bind mount of it") << u"bound"_s << true;
    // Only the same directory is refused; a root nested in another drive's root is accepted.
    QTest::newRow("a directory inside it") << u"data/inner"_s << false;
    QTest::newRow("another directory") << u"other"_s << false;
    // This name is not created below, so a root that cannot be found must not make the check fail.
    QTest::newRow("a drive that is not ready") << u"missing"_s << false;
}

// Two letters for one directory would list every file as its own duplicate, and
// deleting "one copy" would delete the only copy.
void TestDriveTable::oneDirectoryUnderTwoLetters()
{
    QFETCH(QString, second);
    QFETCH(bool, refused);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QDir dir(tmp.path());
    QVERIFY(dir.mkpath(u"data/inner"_s) && dir.mkpath(u"other"_s) && dir.mkpath(u"bound"_s));
    QVERIFY(QFile::link(dir.filePath(u"data"_s), dir.filePath(u"link"_s)));
    bool mounted = false;
    if (second == u"bound"_s) {
        // Any result but 0 skips the row: mount refused, for want of rights for example, or the
        // program could not be started.
        mounted = QProcess::execute(u"mount"_s, {u"--bind"_s, dir.filePath(u"data"_s), dir.filePath(u"bound"_s)}) == 0;
        if (!mounted)
            QSKIP("mount --bind is not allowed here");
    }
    // Declared after tmp and so run before its destructor: the bind mount must be gone when the
    // temporary directory is removed. It also runs when a check below returns early.
    const auto unmount = qScopeGuard([&] {
        if (mounted)
            QProcess::execute(u"umount"_s, {dir.filePath(u"bound"_s)});
    });

    // The table is built by hand and not by parseDriveSpec(), so "data/./" reaches the check as
    // written.
    const std::vector<zv::Drive> drives {
        {'C', QFile::encodeName(dir.filePath(u"data"_s))}, {'D', QFile::encodeName(tmp.path() + u'/' + second)}};
    try {
        zv::checkDistinctRoots(drives);
        QVERIFY2(!refused, "two letters for one directory were taken");
    } catch (const zv::DriveTableError &e) {
        // Throwing is right only for the rows marked refused; for the others the message is shown
        // as the reason of the failure.
        QVERIFY2(refused, e.what());
        const QString message = QString::fromUtf8(e.what());
        // Only the start is compared, as what follows the parenthesis can vary with the temporary
        // directory.
        QVERIFY2(message.startsWith(u"Drives C: and D: are one directory ("_s), e.what());
    }
}

QTEST_GUILESS_MAIN(TestDriveTable)
#include "test_drivetable.moc"
