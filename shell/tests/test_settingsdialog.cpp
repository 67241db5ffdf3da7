/*
 * Tests the settings dialog from outside: it finds the check boxes by object name, compares what
 * they show, presses keys and reads settings() back. The data functions feed rows to the test of
 * the same name, and the tests that need a dialog build their own, so no ticked box is carried
 * from one row to the next. The last test looks at the settings file instead and depends on main()
 * having set the configuration folder before the application object was made.
 */
#include "shell/settingsdialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace zv;

// QTest keeps row values by metatype, so Settings must be declared to it at global scope, ahead of
// the first addColumn<Settings>().
Q_DECLARE_METATYPE(zv::Settings)

class TestSettingsDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void boxes_data();
    void boxes();
    void mnemonicsAreUnique();
    void showsWhatItIsGiven_data();
    void showsWhatItIsGiven();
    void endsByKey_data();
    void endsByKey();
    void programSettingsFile();
};

void TestSettingsDialog::boxes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("accessibleName");
    QTest::addColumn<QString>("hint");
    // The caption and the accessible name differ by the '&' alone, which marks the shortcut letter
    // and is no part of the text a screen reader should get.
    QTest::newRow("hidden") << "includeHiddenBox"
                            << "&Include hidden directories and files"
                            << "Include hidden directories and files"
                            << "Scans also take directories and files whose names begin with a dot";
    QTest::newRow("disk usage") << "diskUsageBox"
                                << "Count &disk usage instead of file size"
                                << "Count disk usage instead of file size"
                                << "Sizes are the disk space files take up, not the bytes they hold";
    QTest::newRow("trash") << "moveToTrashBox"
                           << "&Move deleted files to the trash"
                           << "Move deleted files to the trash"
                           << "Deleting moves files and directories to the trash instead of removing them for good";
    QTest::newRow("by content") << "confirmByContentBox"
                                << "Confirm &exact duplicates by content"
                                << "Confirm exact duplicates by content"
                                << "Exact duplicates must also have the same contents, compared byte for byte";
    QTest::newRow("host paths") << "hostPathsBox"
                                << "Show &paths as this system writes them"
                                << "Show paths as this system writes them"
                                << "Result lines show each file's real path and name, with its letter case and '/'";
    QTest::newRow("size units")
        << "sizeUnitsBox"
        << "Show sizes in &KB, MB, GB"
        << "Show sizes in KB, MB, GB"
        << "Result lines show sizes in KB, MB or GB with one decimal instead of whole kilobytes";
}

void TestSettingsDialog::boxes()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, accessibleName);
    QFETCH(QString, hint);
    QWidget owner;
    // The dialog is declared after its parent and so destroyed before it; the other way round the
    // owner would try to delete an object on the stack.
    SettingsDialog dialog(defaultSettings(), &owner);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Settings"));
    QVERIFY(dialog.isModal());
    // A renamed or missing box gives null, and the QVERIFY below leaves the function before the
    // pointer is used.
    auto *box = dialog.findChild<QCheckBox *>(name);
    QVERIFY(box);
    QCOMPARE(box->text(), caption);
    QCOMPARE(box->accessibleName(), accessibleName);
    QCOMPARE(box->toolTip(), hint);
}

void TestSettingsDialog::mnemonicsAreUnique()
{
    // OK and Cancel carry a mnemonic only on some desktops; none may take a box's.
    SettingsDialog dialog(defaultSettings(), nullptr);
    QStringList boxLetters, letters;
    for (const QAbstractButton *button : dialog.findChildren<QAbstractButton *>()) {
        const qsizetype amp = button->text().indexOf(QLatin1Char('&'));
        if (amp < 0)
            continue;
        // Shortcuts ignore case, so the letter is lowered: "Show sizes in &KB, MB, GB" gives "k".
        const QString letter = button->text().mid(amp + 1, 1).toLower();
        letters << letter;
        if (qobject_cast<const QCheckBox *>(button))
            boxLetters << letter;
    }
    // Sorting frees the comparison from the order in which the boxes were made: i, d, m, e, p, k
    // becomes d, e, i, k, m, p.
    boxLetters.sort();
    QCOMPARE(boxLetters, (QStringList {"d", "e", "i", "k", "m", "p"}));
    // Two buttons with one letter would shrink the list. If OK and Cancel bring "o" and "c", it
    // holds eight letters before and after.
    const qsizetype count = letters.size();
    letters.removeDuplicates();
    QCOMPARE(letters.size(), count);
}

void TestSettingsDialog::showsWhatItIsGiven_data()
{
    QTest::addColumn<Settings>("shown");
    QTest::newRow("all off") << Settings {};
    // The values go to the fields by position, so reordering the fields of Settings changes what
    // these rows mean.
    QTest::newRow("all on") << Settings {true, true, true, true, true, true};
    QTest::newRow("hidden and by content") << Settings {true, false, false, true};
    QTest::newRow("disk usage and trash") << Settings {false, true, true, false};
    QTest::newRow("host paths") << Settings {false, false, false, false, true, false};
    QTest::newRow("size units and by content") << Settings {false, false, false, true, false, true};
}

void TestSettingsDialog::showsWhatItIsGiven()
{
    QFETCH(Settings, shown);
    SettingsDialog dialog(shown, nullptr);
    QCOMPARE(dialog.findChild<QCheckBox *>(QStringLiteral("includeHiddenBox"))->isChecked(), shown.includeHidden);
    QCOMPARE(dialog.findChild<QCheckBox *>(QStringLiteral("diskUsageBox"))->isChecked(), shown.diskUsage);
    QCOMPARE(dialog.findChild<QCheckBox *>(QStringLiteral("moveToTrashBox"))->isChecked(), shown.moveToTrash);
    QCOMPARE(
        dialog.findChild<QCheckBox *>(QStringLiteral("confirmByContentBox"))->isChecked(), shown.confirmExactByContent);
    QCOMPARE(dialog.findChild<QCheckBox *>(QStringLiteral("hostPathsBox"))->isChecked(), shown.showHostPaths);
    QCOMPARE(dialog.findChild<QCheckBox *>(QStringLiteral("sizeUnitsBox"))->isChecked(), shown.showSizeUnits);
    // An untouched dialog must hand back a value equal to the one it was given.
    QVERIFY(dialog.settings() == shown);
}

void TestSettingsDialog::endsByKey_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    QTest::newRow("Enter accepts") << int(Qt::Key_Return) << int(QDialog::Accepted);
    QTest::newRow("keypad Enter accepts") << int(Qt::Key_Enter) << int(QDialog::Accepted);
    QTest::newRow("Escape cancels") << int(Qt::Key_Escape) << int(QDialog::Rejected);
}

void TestSettingsDialog::endsByKey()
{
    QFETCH(int, key);
    QFETCH(int, result);
    SettingsDialog dialog(defaultSettings(), nullptr);
    dialog.show();
    // The focus widget checked below exists only while the window is active.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // The first box has the focus; Space ticks it and the dialog hands that back.
    auto *first = dialog.findChild<QCheckBox *>(QStringLiteral("includeHiddenBox"));
    QCOMPARE(QApplication::focusWidget(), first);
    QTest::keyClick(first, Qt::Key_Space);
    // The spy starts after the Space key, so what it counts comes from the closing key.
    QSignalSpy finished(&dialog, &QDialog::finished);
    QTest::keyClick(first, Qt::Key(key));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished[0][0].toInt(), result);
    QVERIFY(!dialog.isVisible());
    // This holds for Escape too: a cancelled dialog still reports the ticked box, so a caller has
    // to look at the result before taking the settings.
    QVERIFY(dialog.settings().includeHidden);
}

void TestSettingsDialog::programSettingsFile()
{
    // Whatever the application object is called, the file is the same; main() pointed
    // the configuration folder here before anything read it.
    QCoreApplication::setOrganizationName(QStringLiteral("Other"));
    // A QSettings made without arguments would now go to Other/other.conf, which shows that
    // programSettings() names its file itself.
    QCoreApplication::setApplicationName(QStringLiteral("other"));
    const std::unique_ptr<QSettings> store = programSettings();
    QCOMPARE(store->fileName(), QStringLiteral("/tmp/zorvane-config-home/Zorvane/Zorvane.conf"));
    QCOMPARE(store->format(), QSettings::NativeFormat);
}

int main(int argc, char **argv)
{
    // This stands ahead of QApplication so that Qt finds the variable whenever it first works out
    // the folder.
    qputenv("XDG_CONFIG_HOME", "/tmp/zorvane-config-home");
    QApplication app(argc, argv);
    TestSettingsDialog test;
    // main() is written by hand, in place of QTEST_MAIN, because of the variable set above; the
    // macro lets QTest find the test's source folder.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_settingsdialog.moc"
