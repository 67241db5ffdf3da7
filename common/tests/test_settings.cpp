#include "common/settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace zv;
using namespace Qt::StringLiterals;

// Lets Settings travel inside a QVariant, which the test table needs for its column and for
// QFETCH.
Q_DECLARE_METATYPE(zv::Settings)

namespace
{

// Standard error goes to a file while this lives: what the code under test says there.
class CapturedStderr
{
public:
    explicit CapturedStderr(const QString &path)
        : m_path(path)
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        const int file = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (file >= 0) {
            ::dup2(file, STDERR_FILENO);
            ::close(file);
        }
    }
    ~CapturedStderr()
    {
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
    }
    QString text() const
    {
        std::fflush(stderr);
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("(no capture)");
    }

private:
    QString m_path;
    int m_saved;
};

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void emptyStoreIsAllOff();
    void savedSettingsReadBack_data();
    void savedSettingsReadBack();
    void keysReadAsTheyAreNamed();
    void unwritableStoreIsReported();
    void switchesReadOnlyTrueOrFalse_data();
    void switchesReadOnlyTrueOrFalse();
    void ignoredKeyIsSaidOncePerRun();

private:
    QString storePath() const { return m_dir.filePath(QStringLiteral("zorvane.conf")); }
    // Writes a file as a user would, lines under the section QSettings reads, and
    // returns its path. Each file is new: QSettings of one process share what they read of
    // a file, and read it again only when its size or time changed.
    QString writeStore(const QByteArray &lines);
    int m_written = 0;
    QTemporaryDir m_dir;
};

// Qt Test calls this before each test function and again before each data row, so no row sees what
// an earlier one saved. On the first call there is no file, which is why the result of remove is
// not checked.
void TestSettings::init()
{
    QVERIFY2(m_dir.isValid(), "temporary directory");
    QFile::remove(storePath());
}

void TestSettings::emptyStoreIsAllOff()
{
    QSettings store(storePath(), QSettings::IniFormat);
    const Settings loaded = loadSettings(store);
    QVERIFY(!loaded.includeHidden);
    QVERIFY(!loaded.diskUsage);
    QVERIFY(!loaded.moveToTrash);
    QVERIFY(!loaded.confirmExactByContent);
    QVERIFY(!loaded.showHostPaths);
    QVERIFY(!loaded.showSizeUnits);
    QVERIFY(defaultSettings() == loaded);
}

void TestSettings::savedSettingsReadBack_data()
{
    QTest::addColumn<Settings>("settings");
    QTest::newRow("all off") << Settings {};
    QTest::newRow("all on") << Settings {true, true, true, true, true, true};
    QTest::newRow("hidden only") << Settings {true, false, false, false};
    QTest::newRow("disk usage only") << Settings {false, true, false, false};
    QTest::newRow("trash only") << Settings {false, false, true, false};
    QTest::newRow("by content only") << Settings {false, false, false, true};
    QTest::newRow("host paths only") << Settings {false, false, false, false, true, false};
    QTest::newRow("size units only") << Settings {false, false, false, false, false, true};
}

void TestSettings::savedSettingsReadBack()
{
    QFETCH(Settings, settings);
    {
        QSettings store(storePath(), QSettings::IniFormat);
        // What was there before is overwritten, also where the new value is off.
        QVERIFY(saveSettings(store, Settings {true, true, true, true, true, true}));
        QVERIFY(saveSettings(store, settings));
    }
    // A store opened afresh reads the file.
    QSettings store(storePath(), QSettings::IniFormat);
    QVERIFY(loadSettings(store) == settings);
}

void TestSettings::keysReadAsTheyAreNamed()
{
    {
        QSettings store(storePath(), QSettings::IniFormat);
        QVERIFY(saveSettings(store, Settings {true, false, true, false, true, false}));
    }
    QFile file(storePath());
    QVERIFY2(file.open(QIODevice::ReadOnly), "settings file");
    const QString text = QString::fromUtf8(file.readAll());
    for (const char *line : {"includeHiddenFiles=true", "countDiskUsage=false", "moveToTrash=true",
             "confirmDuplicatesByContent=false", "showHostPaths=true", "showSizeUnits=false"})
        QVERIFY2(text.contains(QLatin1String(line)), line);
}

void TestSettings::unwritableStoreIsReported()
{
    // A plain file where the store's folder would have to be: even root cannot write.
    QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
    QVERIFY2(blocker.open(QIODevice::WriteOnly), "blocking file");
    blocker.close();
    QSettings store(m_dir.filePath(QStringLiteral("blocker/zorvane.conf")), QSettings::IniFormat);
    QVERIFY(!saveSettings(store, Settings {true, false, false, false}));
}

QString TestSettings::writeStore(const QByteArray &lines)
{
    const QString path = m_dir.filePath(QStringLiteral("written%1.conf").arg(++m_written));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("[General]\n" + lines) < 0)
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestSettings::switchesReadOnlyTrueOrFalse_data()
{
    QTest::addColumn<QByteArray>("value"); // as the line of the file has it
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("ignored"); // passed over, and named on standard error

    // What the settings dialog writes, and the digits.
    QTest::newRow("true") << QByteArray("true") << true << false;
    QTest::newRow("false") << QByteArray("false") << false << false;
    QTest::newRow("1") << QByteArray("1") << true << false;
    QTest::newRow("0") << QByteArray("0") << false << false;
    // The file's own quoting and the blanks around a value are the file's syntax.
    QTest::newRow("quoted") << QByteArray("\"true\"") << true << false;
    QTest::newRow("blanks") << QByteArray("true  ") << true << false;
    // Everything else is off, however much it reads as yes.
    QTest::newRow("TRUE") << QByteArray("TRUE") << false << true;
    QTest::newRow("True") << QByteArray("True") << false << true;
    QTest::newRow("FALSE") << QByteArray("FALSE") << false << true;
    QTest::newRow("yes") << QByteArray("yes") << false << true;
    QTest::newRow("on") << QByteArray("on") << false << true;
    QTest::newRow("maybe") << QByteArray("maybe") << false << true;
    QTest::newRow("2") << QByteArray("2") << false << true;
    QTest::newRow("list") << QByteArray("1,0") << false << true;
    QTest::newRow("empty") << QByteArray("") << false << true;
}

void TestSettings::switchesReadOnlyTrueOrFalse()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, on);
    QFETCH(bool, ignored);
    // The other switches are on, so a value passed over cannot take them along.
    QSettings store(writeStore("includeHiddenFiles=true\ncountDiskUsage=1\nmoveToTrash=" + value
                        + "\nconfirmDuplicatesByContent=true\n"),
        QSettings::IniFormat);
    IgnoredSettingKeys said;
    const CapturedStderr stderrFile(m_dir.filePath(QStringLiteral("stderr")));
    QCOMPARE(loadSettings(store, said), (Settings {true, true, on, true}));
    QCOMPARE(stderrFile.text(),
        ignored ? u"zorvane: ignoring setting moveToTrash="_s + QString::fromUtf8(value) + u" (not true or false)\n"_s
                : QString());
    QCOMPARE(said, ignored ? IgnoredSettingKeys {u"moveToTrash"_s} : IgnoredSettingKeys {});
}

void TestSettings::ignoredKeyIsSaidOncePerRun()
{
    const QString first = writeStore("includeHiddenFiles=maybe\nmoveToTrash=yes\n");
    const CapturedStderr stderrFile(m_dir.filePath(QStringLiteral("stderr")));
    for (int reading = 0; reading < 3; ++reading) {
        QSettings store(first, QSettings::IniFormat);
        QCOMPARE(loadSettings(store), Settings {});
    }
    // A key passed over before is not said again, even with another value.
    QSettings store(writeStore("includeHiddenFiles=no\nmoveToTrash=true\ncountDiskUsage=on\n"), QSettings::IniFormat);
    QCOMPARE(loadSettings(store), (Settings {false, false, true, false}));
    QCOMPARE(stderrFile.text(),
        u"zorvane: ignoring setting includeHiddenFiles=maybe (not true or false)\n"
        "zorvane: ignoring setting moveToTrash=yes (not true or false)\n"
        "zorvane: ignoring setting countDiskUsage=on (not true or false)\n"_s);
}

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
