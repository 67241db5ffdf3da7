#include "common/settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zv;

Q_DECLARE_METATYPE(zv::Settings)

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

private:
    QString storePath() const { return m_dir.filePath(QStringLiteral("zorvane.conf")); }
    QTemporaryDir m_dir;
};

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

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
