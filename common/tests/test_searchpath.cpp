/*
 * Checks how a PATH value becomes a list of upper-cased DOS directories and how that list answers
 * whether a directory is on it. readSearchPath splits the value at its colons, maps host paths
 * through the drives of a FileServices and adds the system and Windows directories, and the tests
 * compare the resulting lines in order. The lookup tests build a SearchPathList from ready lines
 * and need no drives. Qt Test calls a function ending in _data first and then runs its partner
 * once for each row, which fetches the values by column name.
 */
#include "common/searchpath.h"

#include "platform/fileservices.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using zv::FileServices;
using zv::readSearchPath;
using zv::SearchPathList;

namespace
{

// C: is the host's root, D: a temporary directory below it.
std::vector<zv::Drive> rootAndTemp(const QTemporaryDir &dir)
{
    // D's root also lies below C's, so a path inside the directory fits both drives and the choice
    // between them gets tested. The directory is deleted together with its QTemporaryDir, which
    // must therefore outlive the use of these drives.
    return {{'C', QByteArrayLiteral("/")}, {'D', QFile::encodeName(dir.path())}};
}

} // namespace

class TestSearchPath : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void linesInOrder_data();
    void linesInOrder();
    void longPathKeepsEveryEntry();
    void directoryOutsideEveryDrive();
    void readsPathFromTheEnvironment();
    void inSearchPath_data();
    void inSearchPath();
    void asciiCaseOnly_data();
    void asciiCaseOnly();
};

void TestSearchPath::linesInOrder_data()
{
    // "$D" in a PATH value stands for the host directory of drive D:.
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QStringList>("expected");
    // The host directories /usr/lib and /etc seen through drive C:. They close the expected list
    // of every row, whatever PATH holds.
    const QString sys = QStringLiteral("C:\\USR\\LIB");
    const QString win = QStringLiteral("C:\\ETC");

    QTest::newRow("PATH in its order, then the system and Windows directories")
        << "/usr/local/bin:/usr/bin"_ba
        << QStringList {QStringLiteral("C:\\USR\\LOCAL\\BIN"), QStringLiteral("C:\\USR\\BIN"), sys, win};
    QTest::newRow("no PATH gives only the two directories") << QByteArray() << QStringList {sys, win};
    QTest::newRow("a directory also named by PATH is listed twice")
        << "/usr/bin:/etc"_ba << QStringList {QStringLiteral("C:\\USR\\BIN"), win, sys, win};
    // The colons cut this value into five pieces, three of them empty, so only /a and /b give
    // lines.
    QTest::newRow("empty pieces add nothing")
        << ":/a::/b:"_ba << QStringList {QStringLiteral("C:\\A"), QStringLiteral("C:\\B"), sys, win};
    QTest::newRow("a trailing separator stays")
        << "/opt/tools/"_ba << QStringList {QStringLiteral("C:\\OPT\\TOOLS\\"), sys, win};
    QTest::newRow("the root itself") << "/"_ba << QStringList {QStringLiteral("C:\\"), sys, win};
    QTest::newRow("names are upper-cased")
        << "/opt/MyApp/bin"_ba << QStringList {QStringLiteral("C:\\OPT\\MYAPP\\BIN"), sys, win};
    // Both pieces lie below / as well as below D's root, yet both come out on D:. The bare root
    // still gets its backslash.
    QTest::newRow("the drive with the longest root wins")
        << "$D/tools:$D"_ba << QStringList {QStringLiteral("D:\\TOOLS"), QStringLiteral("D:\\"), sys, win};
    // Only the case changes here: ./Tools keeps its forward slash and gets no drive letter.
    QTest::newRow("relative pieces are kept as written")
        << "bin:./Tools"_ba << QStringList {QStringLiteral("BIN"), QStringLiteral("./TOOLS"), sys, win};
}

void TestSearchPath::linesInOrder()
{
    QFETCH(QByteArray, path);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), "temporary directory");
    FileServices files(rootAndTemp(dir));
    // Encoded just as rootAndTemp encodes the root of D:, so that path and root agree byte for
    // byte.
    path.replace("$D", QFile::encodeName(dir.path()));
    QCOMPARE(readSearchPath(path, files).lines(), expected);
}

void TestSearchPath::longPathKeepsEveryEntry()
{
    // Far beyond 255 characters: no entry is dropped and none is cut.
    QByteArrayList pieces;
    QStringList expected;
    for (int i = 1; i <= 40; ++i) {
        pieces << QByteArray("/opt/tool-number-%1/bin").replace("%1", QByteArray::number(i));
        expected << QStringLiteral("C:\\OPT\\TOOL-NUMBER-%1\\BIN").arg(i);
    }
    expected << QStringLiteral("C:\\USR\\LIB") << QStringLiteral("C:\\ETC");
    const QByteArray path = pieces.join(':');
    // Guards the test's own data: 40 pieces of 22 or 23 characters and 39 colons make 950
    // characters, while a shorter value could pass without reaching the length in question.
    QVERIFY(path.size() > 255);
    QTemporaryDir dir;
    FileServices files(rootAndTemp(dir));
    QCOMPARE(readSearchPath(path, files).lines(), expected);
}

void TestSearchPath::directoryOutsideEveryDrive()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), "temporary directory");
    // With no drive at /, host paths outside the temporary directory have no drive letter to take.
    // They stay in host form, upper-cased, and so do the two directories added at the end.
    FileServices files({{'D', QFile::encodeName(dir.path())}});
    const SearchPathList list = readSearchPath("/usr/bin:"_ba + QFile::encodeName(dir.path()) + "/bin", files);
    QCOMPARE(list.lines(),
        (QStringList {QStringLiteral("/USR/BIN"), QStringLiteral("D:\\BIN"), QStringLiteral("/USR/LIB"),
            QStringLiteral("/ETC")}));
    QVERIFY(list.containsDirectory(QStringLiteral("D:\\BIN")));
    QVERIFY(!list.containsDirectory(QStringLiteral("C:\\USR\\BIN")));
    QVERIFY(!list.containsDirectory(QStringLiteral("D:\\USR\\BIN")));
}

void TestSearchPath::readsPathFromTheEnvironment()
{
    const QByteArray saved = qgetenv("PATH");
    qputenv("PATH", "/sbin:/usr/games");
    QTemporaryDir dir;
    FileServices files(rootAndTemp(dir));
    const QStringList lines = readSearchPath(files).lines();
    // Restored before the comparison, because a failing QCOMPARE leaves the function at once and
    // later tests would run with the changed PATH.
    qputenv("PATH", saved);
    QCOMPARE(lines,
        (QStringList {QStringLiteral("C:\\SBIN"), QStringLiteral("C:\\USR\\GAMES"), QStringLiteral("C:\\USR\\LIB"),
            QStringLiteral("C:\\ETC")}));
}

void TestSearchPath::inSearchPath_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("expected");
    const QStringList windows {QStringLiteral("C:\\DOS"), QStringLiteral("C:\\WINDOWS")};

    QTest::newRow("lower case matches") << windows << QStringLiteral("c:\\windows") << true;
    QTest::newRow("mixed case matches") << windows << QStringLiteral("C:\\Dos") << true;
    QTest::newRow("a trailing backslash on one side only differs")
        << QStringList {QStringLiteral("C:\\WINDOWS\\")} << QStringLiteral("c:\\windows") << false;
    // Entries are compared whole, so C:\WINDOWS does not stand for the directories below it.
    QTest::newRow("a sub-directory is not on the path") << windows << QStringLiteral("C:\\WINDOWS\\SYSTEM") << false;
    QTest::newRow("an empty list matches nothing") << QStringList {} << QStringLiteral("C:\\") << false;
    QTest::newRow("letters beyond ASCII keep their case")
        << QStringList {QStringLiteral("C:\\CAFé")} << QStringLiteral("c:\\café") << true;
    QTest::newRow("an upper-case letter beyond ASCII is another letter")
        << QStringList {QStringLiteral("C:\\CAFé")} << QStringLiteral("C:\\CAFÉ") << false;
}

void TestSearchPath::inSearchPath()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, path);
    QFETCH(bool, expected);
    QCOMPARE(SearchPathList(lines).containsDirectory(path), expected);
}

void TestSearchPath::asciiCaseOnly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("lower");
    QTest::newRow("ASCII letters change")
        << QStringLiteral("Ab-z9") << QStringLiteral("AB-Z9") << QStringLiteral("ab-z9");
    // Full Unicode upper-casing would turn ß into SS and ı into I, changing the text and even its
    // length.
    QTest::newRow("other letters stay") << QStringLiteral("éÉßı") << QStringLiteral("éÉßı") << QStringLiteral("éÉßı");
}

void TestSearchPath::asciiCaseOnly()
{
    QFETCH(QString, text);
    QFETCH(QString, upper);
    QFETCH(QString, lower);
    QCOMPARE(zv::upperAscii(text), upper);
    QCOMPARE(zv::lowerAscii(text), lower);
}

QTEST_GUILESS_MAIN(TestSearchPath)
#include "test_searchpath.moc"
