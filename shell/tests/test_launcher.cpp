/*
 * Drives the program's real windows as a user would, by clicks and keys on widgets found by object
 * name or caption, over two temporary drives and a settings file in a temporary directory. The
 * windows are made afresh for a test, with a scripted message service that records what it was
 * asked. A press that opens a modal window may not return until that window closes, so whileModal
 * runs the checks from a timer; they mostly copy what they see into locals, which are compared
 * once the window is gone. The tests of when the program ends run the application's own event loop
 * and queue their steps into it.
 */
#include "shell/application.h"

#include "dirhog/dirhogwindow.h"
#include "finder/finderwindow.h"
#include "modfiles/modifiedfileswindow.h"
#include "shell/contactdialog.h"
#include "shell/launcherwindow.h"
#include "shell/settingsdialog.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <functional>

using namespace zv;
using namespace Qt::StringLiterals;

namespace
{

// The window's button of that object name; the test fails on a missing one.
QPushButton *button(QWidget &window, const char *name)
{
    // qFatal ends the whole test program, not just the running test, so callers use the result
    // without a null check.
    auto *found = window.findChild<QPushButton *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no button %s", name);
    return found;
}

// Runs `check` once the modal window that `press` opens is up, then rejects it if it is
// still open; QTest reports a failed check after the modal loop has ended. A mnemonic
// clicks its button a moment after the key, so the window may open after `press`
// returned.
void whileModal(const std::function<void()> &press, const std::function<void(QWidget *)> &check)
{
    // The timer has to run before the press: a press that enters a modal loop returns only when
    // the window closes, and until then the timer's slot is the only code of the test that runs.
    bool ran = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, qApp, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || ran)
            return;
        // Both are set before the check, because a check may wait and so process events itself; a
        // further tick in that wait would otherwise run the check a second time on the same
        // window.
        ran = true;
        poll.stop();
        check(modal);
        // A failed QVERIFY leaves only the check, so this line is still reached and the modal loop
        // still ends. The call is queued, so that it runs after this slot, and goes by name
        // because a plain QWidget has no reject().
        if (modal->isVisible())
            QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
    });
    poll.start(5);
    press();
    // The first wait covers a press that returned before its window opened, the second a window
    // whose queued reject is still to come. Without the second, the next press could find the old
    // window still modal.
    QTRY_VERIFY2_WITH_TIMEOUT(ran, "the modal window never ran its loop", 2000);
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 2000);
}

// The widgets a screen reader reaches from `window` by the accessible children. The rows
// and cells of a list or grid are no widgets, and are not walked.
QSet<QObject *> reachedWidgets(QWidget *window)
{
    // Collects by a depth-first walk. The set is also the guard against visiting an object twice,
    // so a child that leads back to its parent ends the walk there.
    QSet<QObject *> reached;
    std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *face) {
        if (!face || (face->object() && reached.contains(face->object())))
            return;
        // An interface without an object puts a null in the set but is still walked for its
        // children; the null is taken out at the end.
        reached.insert(face->object());
        // The list or grid itself counts as reached, which is why the tests can expect resultList
        // here; only its contents are skipped.
        if (face->tableInterface())
            return;
        for (int i = 0; i < face->childCount(); ++i)
            walk(face->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(window));
    reached.remove(nullptr);
    return reached;
}

// A tool window's Close button, found by its caption.
QPushButton *closeButtonOf(QWidget *tool)
{
    // The caption is compared with its mnemonic mark, so "Close" without the ampersand would not
    // match. The result is null where no button has it.
    for (QPushButton *b : tool->findChildren<QPushButton *>()) {
        if (b->text() == QLatin1String("&Close"))
            return b;
    }
    return nullptr;
}

// Throws from its event handler, as a failing user action does.
class ThrowingObject : public QObject
{
public:
    // Only QEvent::User throws; other events take the normal path, so the object can be created
    // and destroyed like any QObject.
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw std::runtime_error("the action failed");
        return QObject::event(e);
    }
};

} // namespace

// Qt Test calls init() and cleanup() around each test function, and around each row of one that
// has a _data slot, but one object of this class serves the whole run. State in plain members
// therefore carries over from test to test unless init() resets it.
class TestLauncher : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void launcherWindow();
    void buttons_data();
    void buttons();
    void tabOrder();
    void settingsButtonMirrorsContactButton();
    void launcherMnemonicsAreUnique();
    void settingsDialogShowsStoredSettings_data();
    void settingsDialogShowsStoredSettings();
    void settingsDialogEnds_data();
    void settingsDialogEnds();
    void unsavableSettingsAreReported();
    void searchPathInHiddenList();
    void hintBehaviour();
    void toolWindowsStartHidden();
    void toolButtonHidesAndBringsBackLauncher_data();
    void toolButtonHidesAndBringsBackLauncher();
    void finderModeFollowsEveryPress();
    void eachToolWindowHasItsOwnDrivePanel();
    void hiddenWidgetsAreOutOfTheAccessibleTree_data();
    void hiddenWidgetsAreOutOfTheAccessibleTree();
    void contactDialog();
    void uncaughtErrorIsReported();
    void onlyTheLauncherEndsTheProgram();
    void hiddenLauncherOutlivesAToolWindow();
    void boxesNeverEndTheProgram();

private:
    void makeWindows();
    QString settingsFile() const { return m_dir.filePath(QStringLiteral("zorvane.conf")); }
    // Where the windows keep their settings; a test may point it elsewhere before it
    // makes the windows again.
    QString m_settingsPath;

    // One directory for the whole run: files that a test leaves here are still there for the next.
    QTemporaryDir m_dir;
    QByteArray m_savedPath;
    std::unique_ptr<FileServices> m_files;
    ScriptedMessageService m_messages;
    QtClipboardService m_clipboard;
    EventPump m_pump;
    // Declared last and so destroyed first, before the file services, messages, clipboard and
    // event pump that the windows were made with.
    std::unique_ptr<ZorvaneWindows> m_windows;
};

void TestLauncher::init()
{
    QVERIFY2(m_dir.isValid(), "temporary directory");
    QDir(m_dir.path()).mkpath(QStringLiteral("c/bin"));
    QDir(m_dir.path()).mkpath(QStringLiteral("d"));
    m_files = std::make_unique<FileServices>(
        std::vector<Drive> {{'C', QFile::encodeName(m_dir.filePath(QStringLiteral("c")))},
            {'D', QFile::encodeName(m_dir.filePath(QStringLiteral("d")))}});
    // Makes C: the current drive, which the drive panel test expects to find ticked.
    QVERIFY(m_files->changeDir(QStringLiteral("C:\\")));
    // The settings file and path may have been changed by the test before. Both are put back
    // before the windows are made, since the windows take the path as they are constructed.
    QFile::remove(settingsFile());
    m_settingsPath = settingsFile();
    // The recorder outlives a test, and several tests count its messages from zero.
    m_messages.clear();
    makeWindows();
}

// Also called by tests in their middle, after they changed the settings file or its path, to get
// windows that start from the new state. The old windows are destroyed first; assigning the new
// ones directly would build them while the old still exist.
void TestLauncher::makeWindows()
{
    m_windows.reset();
    m_savedPath = qgetenv("PATH");
    // PATH is replaced only while the windows are constructed, so the search path they show has to
    // be read in that time. The first entry lies on the temporary drive C and becomes C:\BIN, the
    // second lies on no drive and stays /NOWHERE.
    qputenv("PATH", QFile::encodeName(m_dir.filePath(QStringLiteral("c/bin"))) + ":/nowhere");
    // The path is captured by value, so a later change of m_settingsPath reaches only windows made
    // after it. An INI file at an explicit path keeps the tests off the user's own settings.
    m_windows = std::make_unique<ZorvaneWindows>(
        *m_files, m_messages, m_clipboard, [] { return std::make_unique<RecordingPrinterChannel>(); }, m_pump,
        [path = m_settingsPath] { return std::make_unique<QSettings>(path, QSettings::IniFormat); });
    qputenv("PATH", m_savedPath);
    m_windows->launcher().show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_windows->launcher()));
}

void TestLauncher::cleanup()
{
    // The windows were built on the file services, so they go first.
    m_windows.reset();
    m_files.reset();
}

void TestLauncher::launcherWindow()
{
    LauncherWindow &launcher = m_windows->launcher();
    QCOMPARE(launcher.objectName(), QStringLiteral("launcherWindow"));
    QCOMPARE(launcher.windowTitle(), QStringLiteral("Zorvane 1.5 from Brisbel"));
    QCOMPARE(launcher.size(), QSize(485, 285));
    // Equal limits mean the window cannot be resized; together with the missing maximize button
    // its size is fixed.
    QCOMPARE(launcher.minimumSize(), launcher.maximumSize());
    QVERIFY(launcher.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(launcher.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(launcher.font().bold());
}

void TestLauncher::buttons_data()
{
    // The texts are compared exactly, so the ampersand of a mnemonic and a trailing blank count.
    // An empty hint means that the button must have no tool tip.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("hint");
    QTest::newRow("duplicates") << "duplicatesButton"
                                << "Scan disk for &duplicates" << QSize(185, 35) << QString();
    QTest::newRow("file hogs") << "fileHogsButton"
                               << "Scan disk for file &hogs" << QSize(185, 35) << QString();
    QTest::newRow("modified files") << "modifiedFilesButton"
                                    << "Show files &modified" << QSize(185, 35) << QString();
    QTest::newRow("directory hogs") << "dirHogsButton"
                                    << "D&irectory Hogs" << QSize(185, 35) << QString();
    QTest::newRow("close, with its trailing blank") << "closeButton"
                                                    << "&Close" << QSize(133, 33) << "Quit and close ";
    QTest::newRow("contact") << "contactButton"
                             << "H&ow to reach us" << QSize(138, 33) << QString();
    QTest::newRow("settings") << "settingsButton"
                              << "&Settings" << QSize(133, 33) << "Program settings";
}

void TestLauncher::buttons()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QSize, size);
    QFETCH(QString, hint);
    // The local name hides the helper button(). Here a missing button fails its own row instead of
    // ending the program.
    auto *button = m_windows->launcher().findChild<QPushButton *>(name);
    QVERIFY(button);
    QCOMPARE(button->text(), caption);
    QCOMPARE(button->size(), size);
    QCOMPARE(button->toolTip(), hint);
    QVERIFY(button->isVisible());
}

void TestLauncher::tabOrder()
{
    LauncherWindow &launcher = m_windows->launcher();
    launcher.activateWindow();
    // Without an active window QApplication::focusWidget() can be null, and the loop below
    // dereferences it.
    QVERIFY(QTest::qWaitForWindowActive(&launcher));
    button(launcher, "duplicatesButton")->setFocus();
    QStringList order;
    // Eight steps over seven buttons: the last one shows that Tab wraps round to the first. The
    // order is not that of the tool buttons alone, as Close comes before Directory Hogs.
    for (int i = 0; i < 8; ++i) {
        order << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(order,
        (QStringList {"duplicatesButton", "fileHogsButton", "modifiedFilesButton", "closeButton", "dirHogsButton",
            "contactButton", "settingsButton", "duplicatesButton"}));
}

void TestLauncher::settingsButtonMirrorsContactButton()
{
    // The panels span x = 11 to 474: the contact button ends at the right edge, the
    // settings button starts at the left one, in the row of the Close button.
    LauncherWindow &launcher = m_windows->launcher();
    // The contact button starts at 336 and is 138 wide, which gives the right edge of 474. All
    // three share y = 238 and the height 33, so they form one row.
    QCOMPARE(button(launcher, "settingsButton")->geometry(), QRect(11, 238, 133, 33));
    QCOMPARE(button(launcher, "contactButton")->geometry(), QRect(336, 238, 138, 33));
    QCOMPARE(button(launcher, "closeButton")->geometry(), QRect(176, 238, 133, 33));
}

void TestLauncher::launcherMnemonicsAreUnique()
{
    QStringList letters;
    for (const QPushButton *b : m_windows->launcher().findChildren<QPushButton *>()) {
        // The letter after the ampersand is the mnemonic: "D&irectory Hogs" gives i and "H&ow to
        // reach us" gives o. A caption without one fails at once.
        const qsizetype amp = b->text().indexOf(QLatin1Char('&'));
        QVERIFY2(amp >= 0, qPrintable(b->text()));
        letters << b->text().mid(amp + 1, 1).toLower();
    }
    // Comparing the whole sorted list checks uniqueness as well: a letter used twice would stand
    // twice in it. A new button needs its letter added here.
    letters.sort();
    QCOMPARE(letters, (QStringList {"c", "d", "h", "i", "m", "o", "s"}));
}

void TestLauncher::settingsDialogShowsStoredSettings_data()
{
    // "stored" is the complete text of the settings file, and empty means that no file exists.
    // "ticked" is compared as an ordered list, so its names must stand in the order in which the
    // dialog yields its boxes.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("ticked");
    QTest::newRow("nothing stored: all off") << QString() << QStringList();
    QTest::newRow("hidden files and trash") << "[General]\nincludeHiddenFiles=true\nmoveToTrash=true\n"
                                            << QStringList {"includeHiddenBox", "moveToTrashBox"};
    // A stored false must look the same as a missing key, so two of the four are written off
    // explicitly.
    QTest::newRow("disk usage and content, the others written off")
        << "[General]\nincludeHiddenFiles=false\ncountDiskUsage=true\nmoveToTrash=false\n"
           "confirmDuplicatesByContent=true\n"
        << QStringList {"diskUsageBox", "confirmByContentBox"};
}

void TestLauncher::settingsDialogShowsStoredSettings()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, ticked);
    // init() has already made windows without a settings file, so they are made again below. The
    // inner block closes the file first, which puts its text on disk before it is read.
    if (!stored.isEmpty()) {
        QFile file(settingsFile());
        QVERIFY2(file.open(QIODevice::WriteOnly), "settings file");
        file.write(stored.toUtf8());
    }
    makeWindows();
    LauncherWindow &launcher = m_windows->launcher();
    QStringList shown;
    QString caption;
    bool launcherVisible = false;
    QWidget *owner = nullptr;
    launcher.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&launcher));
    // Opens the dialog by the mnemonic of "&Settings", which needs the launcher to be the active
    // window. The click may follow after the key call has returned; whileModal waits for it.
    whileModal([&] { QTest::keyClick(&launcher, Qt::Key_S, Qt::AltModifier); },
        [&](QWidget *modal) {
            auto *dialog = qobject_cast<SettingsDialog *>(modal);
            QVERIFY(dialog);
            caption = dialog->windowTitle();
            owner = dialog->parentWidget();
            launcherVisible = launcher.isVisible();
            // Nothing here closes the dialog, so whileModal rejects it after the check. What is
            // compared below was copied out, as the dialog itself is gone by then.
            for (const QCheckBox *box : dialog->findChildren<QCheckBox *>()) {
                if (box->isChecked())
                    shown << box->objectName();
            }
        });
    QCOMPARE(caption, QStringLiteral("Settings"));
    QCOMPARE(owner, &launcher);
    QVERIFY(launcherVisible);
    QCOMPARE(shown, ticked);
    // The tool windows read the same settings.
    QCOMPARE(&m_windows->services().settings, &launcher.settings());
    QCOMPARE(launcher.settings().includeHidden, ticked.contains(QStringLiteral("includeHiddenBox")));
    QCOMPARE(launcher.settings().confirmExactByContent, ticked.contains(QStringLiteral("confirmByContentBox")));
    // The launcher must not keep ended dialogs as children, or they would pile up with every
    // press.
    QVERIFY(launcher.findChildren<SettingsDialog *>().isEmpty());
}

void TestLauncher::settingsDialogEnds_data()
{
    // A key of 0 means that the named button is clicked instead; in the rows with a key the button
    // name is empty and unused.
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("saved");
    QTest::newRow("Enter saves") << int(Qt::Key_Return) << QString() << true;
    QTest::newRow("OK saves") << 0 << "okButton" << true;
    QTest::newRow("Escape keeps what was stored") << int(Qt::Key_Escape) << QString() << false;
    QTest::newRow("Cancel keeps what was stored") << 0 << "cancelButton" << false;
}

void TestLauncher::settingsDialogEnds()
{
    QFETCH(int, key);
    QFETCH(QString, button);
    QFETCH(bool, saved);
    {
        // The block ends the QSettings object, which writes the value to the file, before the new
        // windows read it.
        QSettings store(settingsFile(), QSettings::IniFormat);
        store.setValue(QStringLiteral("moveToTrash"), true);
    }
    makeWindows();
    LauncherWindow &launcher = m_windows->launcher();
    // The fetched QString named button hides the helper, hence the leading colons.
    whileModal([&] { ::button(launcher, "settingsButton")->click(); },
        [&](QWidget *modal) {
            QVERIFY(modal);
            // Alt+I ticks the first box, a moment later; Space on the trash box unticks
            // it. The keys that end the dialog go to the trash box. Shortcuts and the
            // default button answer only once the dialog is the active window.
            QVERIFY(QTest::qWaitForWindowActive(modal));
            // The two edits go in opposite directions: hidden files from off to on, the trash from
            // on to off. Saving thus gives on and off, cancelling leaves off and on, which is why
            // the checks below expect saved for the one and !saved for the other.
            QTest::keyClick(modal, Qt::Key_I, Qt::AltModifier);
            QTRY_VERIFY(modal->findChild<QCheckBox *>(QStringLiteral("includeHiddenBox"))->isChecked());
            auto *trash = modal->findChild<QCheckBox *>(QStringLiteral("moveToTrashBox"));
            trash->setFocus();
            QTest::keyClick(trash, Qt::Key_Space);
            if (key)
                QTest::keyClick(trash, Qt::Key(key));
            else
                QTest::mouseClick(modal->findChild<QPushButton *>(button), Qt::LeftButton);
        });
    // A second QSettings on the same file shows what was stored; the launcher's own settings are
    // checked separately, since memory and file could differ.
    QSettings store(settingsFile(), QSettings::IniFormat);
    QCOMPARE(store.value(QStringLiteral("includeHiddenFiles"), false).toBool(), saved);
    QCOMPARE(store.value(QStringLiteral("moveToTrash"), false).toBool(), !saved);
    // A box that nobody touched stays off either way.
    QCOMPARE(store.value(QStringLiteral("countDiskUsage"), false).toBool(), false);
    QCOMPARE(launcher.settings().includeHidden, saved);
    QCOMPARE(launcher.settings().moveToTrash, !saved);
    QVERIFY(m_messages.asked().empty());
}

void TestLauncher::unsavableSettingsAreReported()
{
    // A plain file where the settings' folder would have to be.
    QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
    QVERIFY2(blocker.open(QIODevice::WriteOnly), "blocking file");
    blocker.close();
    // A path below a plain file cannot be created whatever rights the user has, so the failure
    // also occurs when the tests run as root. init() restores the path for the next test.
    m_settingsPath = m_dir.filePath(QStringLiteral("blocker/zorvane.conf"));
    makeWindows();
    LauncherWindow &launcher = m_windows->launcher();
    whileModal([&] { ::button(launcher, "settingsButton")->click(); },
        [&](QWidget *modal) {
            QVERIFY(modal);
            modal->findChild<QCheckBox *>(QStringLiteral("diskUsageBox"))->setChecked(true);
            QTest::mouseClick(modal->findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
        });
    // Exactly one message, owned by the launcher and not by the dialog that is closing.
    QCOMPARE(m_messages.asked().size(), std::size_t(1));
    QCOMPARE(m_messages.asked()[0].kind, MsgKind::Error);
    QCOMPARE(m_messages.asked()[0].text,
        "The settings could not be saved in " + m_settingsPath + ". They hold until the program ends.");
    QCOMPARE(m_messages.asked()[0].owner, &launcher);
    // This run goes on with what the user chose.
    QVERIFY(launcher.settings().diskUsage);
    QVERIFY(launcher.isVisible());
}

void TestLauncher::searchPathInHiddenList()
{
    // The drive table holds only the temporary drives, so the system and Windows
    // directories lie under no drive and are kept as written.
    const QStringList expected {"C:\\BIN", "/NOWHERE", "/USR/LIB", "/ETC"};
    LauncherWindow &launcher = m_windows->launcher();
    // The entries are upper-cased and keep their order: the two of PATH first, then the system
    // directories.
    QCOMPARE(launcher.searchPathList().lines(), expected);
    auto *searchPathView = launcher.findChild<QListWidget *>(QStringLiteral("searchPathView"));
    QVERIFY(searchPathView);
    // isHidden() asks whether this widget was itself hidden; isVisible() would also be false
    // merely because a parent is not shown.
    QVERIFY(searchPathView->isHidden());
    QStringList shown;
    for (int i = 0; i < searchPathView->count(); ++i)
        shown << searchPathView->item(i)->text();
    QCOMPARE(shown, expected);
    // The list holds C:\BIN, so this lookup in lower case shows that case does not matter.
    QVERIFY(m_windows->services().searchPath.containsDirectory(QStringLiteral("c:\\bin")));
}

void TestLauncher::hintBehaviour()
{
    QCOMPARE(QToolTip::palette().color(QPalette::ToolTipBase), QColor(0, 255, 255));
    // The delay is in milliseconds. It is asked of the application's style and of a button's own,
    // because a widget can have a style that differs from the application's.
    QCOMPARE(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 2000);
    QCOMPARE(button(m_windows->launcher(), "closeButton")->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 2000);
}

void TestLauncher::toolWindowsStartHidden()
{
    QVERIFY(!m_windows->finder().isVisible());
    QVERIFY(!m_windows->modifiedFiles().isVisible());
    QVERIFY(!m_windows->dirHog().isVisible());
    QCOMPARE(m_windows->finder().objectName(), QStringLiteral("finderWindow"));
    QCOMPARE(m_windows->modifiedFiles().objectName(), QStringLiteral("modifiedFilesWindow"));
    QCOMPARE(m_windows->dirHog().objectName(), QStringLiteral("dirHogWindow"));
}

void TestLauncher::toolButtonHidesAndBringsBackLauncher_data()
{
    // The first two rows expect the same window and differ only in its caption: one finder window
    // serves both buttons.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("caption");
    QTest::newRow("duplicates") << "duplicatesButton"
                                << "finderWindow"
                                << "Find and delete duplicate files";
    QTest::newRow("file hogs") << "fileHogsButton"
                               << "finderWindow"
                               << "Find and delete file hogs";
    QTest::newRow("modified files") << "modifiedFilesButton"
                                    << "modifiedFilesWindow"
                                    << "Files Modified";
    QTest::newRow("directory hogs") << "dirHogsButton"
                                    << "dirHogWindow"
                                    << "Directory Hogs";
}

void TestLauncher::toolButtonHidesAndBringsBackLauncher()
{
    QFETCH(QString, button);
    QFETCH(QString, window);
    QFETCH(QString, caption);
    LauncherWindow &launcher = m_windows->launcher();
    QString shownName, shownCaption;
    bool launcherHidden = false;
    whileModal([&] { QTest::mouseClick(launcher.findChild<QPushButton *>(button), Qt::LeftButton); },
        [&](QWidget *modal) {
            QVERIFY(modal);
            shownName = modal->objectName();
            shownCaption = modal->windowTitle();
            // Both windows are looked at while the modal loop runs; afterwards the launcher is
            // back and the moment is lost.
            launcherHidden = modal->isVisible() && !launcher.isVisible();
            // The window's own Close button ends the modal loop.
            QTest::mouseClick(closeButtonOf(modal), Qt::LeftButton);
        });
    QCOMPARE(shownName, window);
    QCOMPARE(shownCaption, caption);
    QVERIFY(launcherHidden);
    QVERIFY(launcher.isVisible());
}

void TestLauncher::finderModeFollowsEveryPress()
{
    LauncherWindow &launcher = m_windows->launcher();
    QStringList captions;
    // The callback only notes the caption and leaves the window open, so whileModal's reject
    // closes it and frees the launcher for the next press.
    const auto note = [&](QWidget *modal) { captions << (modal ? modal->windowTitle() : QString()); };
    whileModal([&] { button(launcher, "duplicatesButton")->click(); }, note);
    QVERIFY(m_windows->finder().dupMode());
    whileModal([&] { button(launcher, "fileHogsButton")->click(); }, note);
    // The same window object was in duplicate mode just before, so this fails if the mode is set
    // only on the first press.
    QVERIFY(!m_windows->finder().dupMode());
    QCOMPARE(captions, (QStringList {"Find and delete duplicate files", "Find and delete file hogs"}));
}

void TestLauncher::eachToolWindowHasItsOwnDrivePanel()
{
    QList<QWidget *> tools {&m_windows->finder(), &m_windows->modifiedFiles(), &m_windows->dirHog()};
    QList<QCheckBox *> firstBoxes;
    for (QWidget *tool : tools) {
        // findChild searches only below the given window, so the same object name can be used in
        // each of the three.
        auto *panel = tool->findChild<DrivePanel *>(QStringLiteral("drivePanel"));
        QVERIFY(panel);
        QVERIFY(tool->findChild<DriveSource *>(QStringLiteral("driveSource")));
        firstBoxes << panel->box(1);
    }
    QVERIFY(firstBoxes[0] != firstBoxes[1] && firstBoxes[1] != firstBoxes[2]);

    // Showing fills the panel: C: and D:, the current drive C: ticked.
    QStringList shown;
    whileModal([&] { button(m_windows->launcher(), "dirHogsButton")->click(); },
        [&](QWidget *modal) {
            auto *panel = modal->findChild<DrivePanel *>(QStringLiteral("drivePanel"));
            for (QCheckBox *b : panel->boxes()) {
                // Boxes that are not visible are skipped. A plus marks a ticked one, so "C:+" and
                // "D:" mean that only the current drive is chosen.
                if (b->isVisible())
                    shown << b->text() + (b->isChecked() ? QStringLiteral("+") : QString());
            }
        });
    QCOMPARE(shown, (QStringList {"C:+", "D:"}));
}

void TestLauncher::hiddenWidgetsAreOutOfTheAccessibleTree_data()
{
    QTest::addColumn<QString>("button"); // opens the window; none for the launcher itself
    QTest::addColumn<QStringList>("hidden"); // widgets the window keeps hidden
    QTest::addColumn<QStringList>("shown"); // and some it shows

    QTest::newRow("launcher") << QString() << QStringList {"searchPathView"}
                              << QStringList {"duplicatesButton", "settingsButton"};
    // This row and the next open the same window in its two modes: exactButton is shown here and
    // hidden there, sortByAgeBox the other way round.
    QTest::newRow("duplicates") << "duplicatesButton" << QStringList {"driveSource", "abortButton", "sortByAgeBox"}
                                << QStringList {"resultList", "selectionStatus", "scanStatus", "exactButton"};
    QTest::newRow("file hogs") << "fileHogsButton" << QStringList {"driveSource", "exactButton", "contentsButton"}
                               << QStringList {"resultList", "sortByAgeBox"};
    QTest::newRow("modified files") << "modifiedFilesButton" << QStringList {"driveSource", "abortButton"}
                                    << QStringList {"resultList", "scanStatus", "startButton"};
    QTest::newRow("directory hogs") << "dirHogsButton" << QStringList {"driveSource", "abortButton", "deleteButton"}
                                    << QStringList {"resultList", "scanStatus"};
}

void TestLauncher::hiddenWidgetsAreOutOfTheAccessibleTree()
{
    QFETCH(QString, button);
    QFETCH(QStringList, hidden);
    QFETCH(QStringList, shown);
    const auto check = [&](QWidget *window) {
        QVERIFY(window);
        // The walk is done once, while the window is up, and the checks below all use its result.
        const QSet<QObject *> reached = reachedWidgets(window);
        for (const QString &name : hidden) {
            auto *widget = window->findChild<QWidget *>(name);
            // A name is first confirmed to exist and to be hidden; a misspelt or removed widget
            // would otherwise pass as not reached.
            QVERIFY2(widget && widget->isHidden(), qPrintable(name));
            QVERIFY2(!reached.contains(widget), qPrintable(name + u" is in the tree"_s));
        }
        for (const QString &name : shown) {
            auto *widget = window->findChild<QWidget *>(name);
            QVERIFY2(widget && reached.contains(widget), qPrintable(name + u" is not in the tree"_s));
        }
        // No hidden widget at all, and of the drive boxes just the drives' C: and D:.
        for (QWidget *widget : window->findChildren<QWidget *>())
            QVERIFY2(!reached.contains(widget) || !widget->isHidden(), qPrintable(widget->objectName()));
        // The launcher has no drive panel and skips this part.
        if (auto *panel = window->findChild<DrivePanel *>(u"drivePanel"_s)) {
            QStringList boxes;
            for (QCheckBox *box : panel->boxes()) {
                if (reached.contains(box))
                    boxes << box->text();
            }
            QCOMPARE(boxes, (QStringList {"C:", "D:"}));
        }
    };
    // The launcher is already on screen and not modal, so it is checked directly; the tool windows
    // exist for this only while their modal loop runs.
    if (button.isEmpty())
        check(&m_windows->launcher());
    else
        whileModal(
            [&] { QTest::mouseClick(m_windows->launcher().findChild<QPushButton *>(button), Qt::LeftButton); }, check);
}

void TestLauncher::contactDialog()
{
    LauncherWindow &launcher = m_windows->launcher();
    QString caption, product, maker;
    QStringList lines;
    QSize size;
    bool okFocused = false, launcherVisible = false;
    whileModal([&] { QTest::mouseClick(button(launcher, "contactButton"), Qt::LeftButton); },
        [&](QWidget *modal) {
            auto *about = qobject_cast<ContactDialog *>(modal);
            QVERIFY(about);
            caption = about->windowTitle();
            size = about->size();
            product = about->findChild<QLabel *>(QStringLiteral("productLabel"))->text();
            maker = about->findChild<QLabel *>(QStringLiteral("makerLabel"))->text();
            lines = about->contactLines();
            auto *ok = about->findChild<QPushButton *>(QStringLiteral("okButton"));
            // Asks the dialog for its focus child, which does not need the dialog to be the active
            // window.
            okFocused = about->focusWidget() == ok;
            launcherVisible = launcher.isVisible();
            QTest::mouseClick(ok, Qt::LeftButton);
        });
    QCOMPARE(caption, QStringLiteral("How to contact us"));
    QCOMPARE(size, QSize(302, 237));
    QCOMPARE(product, QStringLiteral("ZORVANE"));
    QCOMPARE(maker, QStringLiteral("Brisbel"));
    // Only the endings of the last four lines are fixed, so the numbers themselves can change
    // without touching this test.
    QCOMPARE(lines.size(), 6);
    QVERIFY(lines[2].endsWith(QStringLiteral(" voice")));
    QVERIFY(lines[3].endsWith(QStringLiteral(" fax")));
    QVERIFY(lines[4].endsWith(QStringLiteral(" BBS")));
    QVERIFY(lines[5].endsWith(QStringLiteral("@example.org")));
    QVERIFY(okFocused);
    QVERIFY(launcherVisible);
    // The dialog was destroyed when it closed.
    QVERIFY(launcher.findChildren<ContactDialog *>().isEmpty());
    QVERIFY(launcher.isVisible());
}

void TestLauncher::onlyTheLauncherEndsTheProgram()
{
    // In the running program: closing a tool window while the launcher is hidden goes
    // on; closing the launcher ends the message loop with exit code 0. A request to
    // quit is a posted event, so each step after the tool window closed is posted too:
    // it runs only if the loop did not end before it.
    LauncherWindow &launcher = m_windows->launcher();
    QObject context; // drops the steps below if the loop ends early
    QStringList steps;
    const auto post = [&](std::function<void()> step) {
        QMetaObject::invokeMethod(&context, std::move(step), Qt::QueuedConnection);
    };
    // Runs as soon as exec() starts. The step that closes the tool window is queued before the
    // button is clicked, because click() stays in the modal loop until that step has run there.
    post([&] {
        post([&] {
            steps << QStringLiteral("tool window shown");
            closeButtonOf(QApplication::activeModalWidget())->click();
        });
        button(launcher, "dirHogsButton")->click();
        // Reached when the modal loop has ended. The step is queued twice over, so that a quit
        // request posted by the closing tool window is handled before it; then "launcher back"
        // would be missing from the steps.
        post([&] {
            post([&] {
                steps << (launcher.isVisible() ? QStringLiteral("launcher back") : QStringLiteral("launcher missing"));
                button(launcher, "closeButton")->click();
            });
        });
    });
    const int exitCode = QApplication::exec();
    QCOMPARE(steps, (QStringList {"tool window shown", "launcher back"}));
    QCOMPARE(exitCode, 0);
    QVERIFY(!launcher.isVisible());
}

void TestLauncher::uncaughtErrorIsReported()
{
    auto *app = qobject_cast<Application *>(qApp);
    QVERIFY(app);
    // sendEvent() delivers at once, so the report is there when it returns, and the exception must
    // not come out of it. The pointer is taken back afterwards, so that the application does not
    // go on using this test's recorder.
    app->setErrorReport(&m_messages);
    ThrowingObject object;
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&object, &event);
    app->setErrorReport(nullptr);
    QCOMPARE(m_messages.asked().size(), std::size_t(1));
    QCOMPARE(m_messages.asked()[0].kind, MsgKind::Error);
    QCOMPARE(m_messages.asked()[0].text, QStringLiteral("the action failed"));
}

void TestLauncher::hiddenLauncherOutlivesAToolWindow()
{
    // The launcher normally comes back at once when the modal loop ends; here the
    // tool window closes and the loop runs on while the launcher is still hidden.
    LauncherWindow &launcher = m_windows->launcher();
    DirHogWindow &tool = m_windows->dirHog();
    QObject context;
    QStringList steps;
    const auto post = [&](std::function<void()> step) {
        QMetaObject::invokeMethod(&context, std::move(step), Qt::QueuedConnection);
    };
    post([&] {
        // Shown directly and not by the launcher's button, so there is no modal loop whose end
        // would bring the launcher back. The first step expects the launcher to be hidden already
        // at this point.
        tool.show();
        steps << (launcher.isVisible() ? QStringLiteral("launcher shown") : QStringLiteral("launcher hidden"));
        closeButtonOf(&tool)->click();
        // Queued twice for the same reason as in onlyTheLauncherEndsTheProgram: a quit request
        // from the closing window would come first and end the loop before "still running" is
        // noted.
        post([&] {
            post([&] {
                steps << QStringLiteral("still running");
                // The launcher is shown again so that its closing is that of a visible window,
                // which ends exec().
                launcher.show();
                launcher.close();
            });
        });
    });
    QApplication::exec();
    QCOMPARE(steps, (QStringList {"launcher hidden", "still running"}));
}

void TestLauncher::boxesNeverEndTheProgram()
{
    // Real message boxes, one after the other, over a tool window while the launcher is
    // hidden. Right after the first closes no window is active; a second box without a
    // parent then counted as the last window, and closing it ended the program.
    LauncherWindow &launcher = m_windows->launcher();
    DirHogWindow &tool = m_windows->dirHog();
    QtMessageService shown; // no fallback owner: only the asking window can own a box
    WindowMessages messages(shown, &tool);
    QTimer closer;
    QList<QWidget *> owners;
    // Answers the boxes from inside their own modal loops, since the call that opens a box returns
    // only once it is closed. While the tool window is the modal one the cast gives null, and it
    // is left alone.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            owners << box->parentWidget();
            box->defaultButton()->click();
        }
    });
    closer.start(5);
    QObject context;
    QStringList steps;
    const auto post = [&](std::function<void()> step) {
        QMetaObject::invokeMethod(&context, std::move(step), Qt::QueuedConnection);
    };
    post([&] {
        // Queued before the click on the last line of this step, so it runs in the tool window's
        // modal loop, with the launcher hidden.
        post([&] {
            messages.notice(QStringLiteral("first"));
            messages.confirm(QStringLiteral("second"), QStringLiteral("what it is about"));
            messages.error(QStringLiteral("third"));
            // The check waits for another pass of the loop, so that a quit request left by the
            // last box would take effect before the tool window is found open.
            post([&] {
                steps << (tool.isVisible() ? QStringLiteral("tool window open") : QStringLiteral("tool window gone"));
                closeButtonOf(&tool)->click();
                post([&] {
                    steps << (launcher.isVisible() ? QStringLiteral("launcher back") : QStringLiteral("no launcher"));
                    button(launcher, "closeButton")->click();
                });
            });
        });
        button(launcher, "dirHogsButton")->click();
    });
    const int exitCode = QApplication::exec();
    QCOMPARE(steps, (QStringList {"tool window open", "launcher back"}));
    QCOMPARE(exitCode, 0);
    // Three entries also show that each of the three boxes was really opened and answered, the
    // tool window owning every one.
    QCOMPARE(owners, (QList<QWidget *> {&tool, &tool, &tool}));
}

int main(int argc, char **argv)
{
    // The program's own application class, which uncaughtErrorIsReported casts qApp to; a plain
    // QApplication would fail there. It is made before the test object and so outlives the windows
    // that object holds.
    Application app(argc, argv);
    TestLauncher test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_launcher.moc"
