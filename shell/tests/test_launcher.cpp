#include "shell/application.h"

#include "dirhog/dirhogwindow.h"
#include "finder/finderwindow.h"
#include "modfiles/modifiedfileswindow.h"
#include "shell/contactdialog.h"
#include "shell/launcherwindow.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <functional>

using namespace zv;

namespace
{

// Runs `check` once the modal window that `press` opens is up, then `close` on it;
// QTest reports a failed check after the modal loop has ended.
void whileModal(const std::function<void()> &press, const std::function<void(QWidget *)> &check)
{
    bool ran = false;
    QTimer::singleShot(0, qApp, [&] {
        ran = true;
        QWidget *modal = QApplication::activeModalWidget();
        check(modal);
        if (modal && modal->isVisible())
            QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
    });
    press();
    QVERIFY2(ran, "the modal window never ran its loop");
}

// A tool window's Close button, found by its caption.
QPushButton *closeButtonOf(QWidget *tool)
{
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
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw std::runtime_error("the action failed");
        return QObject::event(e);
    }
};

} // namespace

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
    void searchPathInHiddenList();
    void hintBehaviour();
    void toolWindowsStartHidden();
    void toolButtonHidesAndBringsBackLauncher_data();
    void toolButtonHidesAndBringsBackLauncher();
    void finderModeFollowsEveryPress();
    void eachToolWindowHasItsOwnDrivePanel();
    void contactDialog();
    void uncaughtErrorIsReported();
    void onlyTheLauncherEndsTheProgram();
    void hiddenLauncherOutlivesAToolWindow();
    void boxesNeverEndTheProgram();

private:
    QTemporaryDir m_dir;
    QByteArray m_savedPath;
    std::unique_ptr<FileServices> m_files;
    ScriptedMessageService m_messages;
    QtClipboardService m_clipboard;
    EventPump m_pump;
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
    QVERIFY(m_files->changeDir(QStringLiteral("C:\\")));
    m_savedPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(m_dir.filePath(QStringLiteral("c/bin"))) + ":/nowhere");
    m_messages.clear();
    m_windows = std::make_unique<ZorvaneWindows>(
        *m_files, m_messages, m_clipboard, [] { return std::make_unique<RecordingPrinterChannel>(); }, m_pump);
    qputenv("PATH", m_savedPath);
    m_windows->launcher().show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_windows->launcher()));
}

void TestLauncher::cleanup()
{
    m_windows.reset();
    m_files.reset();
}

void TestLauncher::launcherWindow()
{
    LauncherWindow &launcher = m_windows->launcher();
    QCOMPARE(launcher.objectName(), QStringLiteral("launcherWindow"));
    QCOMPARE(launcher.windowTitle(), QStringLiteral("Zorvane 1.5 from Brisbel"));
    QCOMPARE(launcher.size(), QSize(485, 285));
    QCOMPARE(launcher.minimumSize(), launcher.maximumSize());
    QVERIFY(launcher.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(launcher.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(launcher.font().bold());
}

void TestLauncher::buttons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("hint");
    QTest::newRow("duplicates") << "btDuplicate"
                                << "Scan disk for &duplicates" << QSize(185, 35) << QString();
    QTest::newRow("file hogs") << "btFileHog"
                               << "Scan disk for file &hogs" << QSize(185, 35) << QString();
    QTest::newRow("modified files") << "btFiles"
                                    << "Show files &modified" << QSize(185, 35) << QString();
    QTest::newRow("directory hogs") << "btDirHogs"
                                    << "D&irectory Hogs" << QSize(185, 35) << QString();
    QTest::newRow("close, with its trailing blank") << "btClose"
                                                    << "&Close" << QSize(133, 33) << "Quit and close ";
    QTest::newRow("contact") << "btReach"
                             << "H&ow to reach us" << QSize(133, 33) << QString();
}

void TestLauncher::buttons()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QSize, size);
    QFETCH(QString, hint);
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
    QVERIFY(QTest::qWaitForWindowActive(&launcher));
    launcher.btDuplicate->setFocus();
    QStringList order;
    for (int i = 0; i < 7; ++i) {
        order << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(
        order, (QStringList {"btDuplicate", "btFileHog", "btFiles", "btClose", "btDirHogs", "btReach", "btDuplicate"}));
}

void TestLauncher::searchPathInHiddenList()
{
    // The drive table holds only the temporary drives, so the system and Windows
    // directories lie under no drive and are kept as written.
    const QStringList expected {"C:\\BIN", "/NOWHERE", "/USR/LIB", "/ETC"};
    LauncherWindow &launcher = m_windows->launcher();
    QCOMPARE(launcher.searchPathList().lines(), expected);
    QVERIFY(launcher.lb1->isHidden());
    QStringList shown;
    for (int i = 0; i < launcher.lb1->count(); ++i)
        shown << launcher.lb1->item(i)->text();
    QCOMPARE(shown, expected);
    QVERIFY(m_windows->services().searchPath.InSearchPath(QStringLiteral("c:\\bin")));
}

void TestLauncher::hintBehaviour()
{
    QCOMPARE(QToolTip::palette().color(QPalette::ToolTipBase), QColor(0, 255, 255));
    QCOMPARE(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 2000);
    QCOMPARE(m_windows->launcher().btClose->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 2000);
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
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("caption");
    QTest::newRow("duplicates") << "btDuplicate"
                                << "finderWindow"
                                << "Find and delete duplicate files";
    QTest::newRow("file hogs") << "btFileHog"
                               << "finderWindow"
                               << "Find and delete file hogs";
    QTest::newRow("modified files") << "btFiles"
                                    << "modifiedFilesWindow"
                                    << "Files Modified";
    QTest::newRow("directory hogs") << "btDirHogs"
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
    const auto note = [&](QWidget *modal) { captions << (modal ? modal->windowTitle() : QString()); };
    whileModal([&] { launcher.btDuplicate->click(); }, note);
    QVERIFY(launcher.DupMode);
    whileModal([&] { launcher.btFileHog->click(); }, note);
    QVERIFY(!launcher.DupMode);
    QCOMPARE(captions, (QStringList {"Find and delete duplicate files", "Find and delete file hogs"}));
}

void TestLauncher::eachToolWindowHasItsOwnDrivePanel()
{
    QList<QWidget *> tools {&m_windows->finder(), &m_windows->modifiedFiles(), &m_windows->dirHog()};
    QList<QCheckBox *> firstBoxes;
    for (QWidget *tool : tools) {
        auto *panel = tool->findChild<DrivePanel *>(QStringLiteral("pnlDrives"));
        QVERIFY(panel);
        QVERIFY(tool->findChild<DriveSource *>(QStringLiteral("cbDrive")));
        firstBoxes << panel->box(1);
    }
    QVERIFY(firstBoxes[0] != firstBoxes[1] && firstBoxes[1] != firstBoxes[2]);

    // Showing fills the panel: C: and D:, the current drive C: ticked.
    QStringList shown;
    whileModal([&] { m_windows->launcher().btDirHogs->click(); },
        [&](QWidget *modal) {
            auto *panel = modal->findChild<DrivePanel *>(QStringLiteral("pnlDrives"));
            for (QCheckBox *b : panel->boxes()) {
                if (b->isVisible())
                    shown << b->text() + (b->isChecked() ? QStringLiteral("+") : QString());
            }
        });
    QCOMPARE(shown, (QStringList {"C:+", "D:"}));
}

void TestLauncher::contactDialog()
{
    LauncherWindow &launcher = m_windows->launcher();
    QString caption, product, maker;
    QStringList lines;
    QSize size;
    bool okFocused = false, launcherVisible = false;
    whileModal([&] { QTest::mouseClick(launcher.btReach, Qt::LeftButton); },
        [&](QWidget *modal) {
            auto *about = qobject_cast<ContactDialog *>(modal);
            QVERIFY(about);
            caption = about->windowTitle();
            size = about->size();
            product = about->ProductName->text();
            maker = about->lblMaker->text();
            lines = about->contactLines();
            okFocused = about->focusWidget() == about->OKButton;
            launcherVisible = launcher.isVisible();
            QTest::mouseClick(about->OKButton, Qt::LeftButton);
        });
    QCOMPARE(caption, QStringLiteral("How to contact us"));
    QCOMPARE(size, QSize(302, 237));
    QCOMPARE(product, QStringLiteral("ZORVANE"));
    QCOMPARE(maker, QStringLiteral("Brisbel"));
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
    post([&] {
        post([&] {
            steps << QStringLiteral("tool window shown");
            closeButtonOf(QApplication::activeModalWidget())->click();
        });
        launcher.btDirHogs->click();
        post([&] {
            post([&] {
                steps << (launcher.isVisible() ? QStringLiteral("launcher back") : QStringLiteral("launcher missing"));
                launcher.btClose->click();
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
        tool.show();
        steps << (launcher.isVisible() ? QStringLiteral("launcher shown") : QStringLiteral("launcher hidden"));
        closeButtonOf(&tool)->click();
        post([&] {
            post([&] {
                steps << QStringLiteral("still running");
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
        post([&] {
            messages.notice(QStringLiteral("first"));
            messages.confirm(QStringLiteral("second"), QStringLiteral("what it is about"));
            messages.error(QStringLiteral("third"));
            post([&] {
                steps << (tool.isVisible() ? QStringLiteral("tool window open") : QStringLiteral("tool window gone"));
                closeButtonOf(&tool)->click();
                post([&] {
                    steps << (launcher.isVisible() ? QStringLiteral("launcher back") : QStringLiteral("no launcher"));
                    launcher.btClose->click();
                });
            });
        });
        launcher.btDirHogs->click();
    });
    const int exitCode = QApplication::exec();
    QCOMPARE(steps, (QStringList {"tool window open", "launcher back"}));
    QCOMPARE(exitCode, 0);
    QCOMPARE(owners, (QList<QWidget *> {&tool, &tool, &tool}));
}

int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestLauncher test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_launcher.moc"
