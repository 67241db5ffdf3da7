#include "shell/application.h"

#include "dirhog/dirhogwindow.h"
#include "finder/finderwindow.h"
#include "modfiles/modifiedfileswindow.h"
#include "shell/contactdialog.h"
#include "shell/launcherwindow.h"
#include "shell/settingsdialog.h"
#include "shell/version.h"

#include "platform/processsetup.h"
#include "platform/qtprinterchannel.h"

#include <QCommandLineParser>
#include <QFile>
#include <QIcon>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

namespace zv
{

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        // The box belongs to the window whose handler failed.
        if (m_messages) {
            const auto *widget = qobject_cast<QWidget *>(receiver);
            m_messages->ask(Message {MsgKind::Error, MsgButtons::Ok, QString::fromUtf8(e.what()), QString(),
                widget ? widget->window() : nullptr});
        } else
            std::fprintf(stderr, "zorvane: %s\n", e.what());
        return false;
    }
}

ZorvaneWindows::ZorvaneWindows(FileServices &files,
    MessageService &messages,
    ClipboardService &clipboard,
    std::function<std::unique_ptr<PrinterChannel>()> printer,
    EventPump &pump,
    SettingsStore settingsStore)
    : m_launcher(std::make_unique<LauncherWindow>(files, settingsStore, messages))
    , m_services(std::make_unique<Services>(Services {files, messages, clipboard, std::move(printer), pump,
          m_launcher->searchPathList(), m_launcher->settings(), std::move(settingsStore)}))
    , m_finder(std::make_unique<FinderWindow>(*m_services, m_launcher.get()))
    , m_modifiedFiles(std::make_unique<ModifiedFilesWindow>(*m_services, m_launcher.get()))
    , m_dirHog(std::make_unique<DirHogWindow>(*m_services, m_launcher.get()))
{
    m_launcher->setToolWindows(m_finder.get(), m_modifiedFiles.get(), m_dirHog.get());
    // The run ends when the launcher closes, and only then: a tool window or a box that
    // closes while the launcher is hidden is never the last window of the run.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(m_launcher.get(), &LauncherWindow::closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

ZorvaneWindows::~ZorvaneWindows() = default;

namespace
{

// Reads the command line before anything needs a display, so that --help and --version
// answer on a terminal without one. Returns the exit code when the run ends here: 0
// after the help or the version, 2 for an option or argument the program does not take.
std::optional<int> answerCommandLine(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    parser.addOption(help);
    parser.addOption(version);
    const auto usageError = [](const QString &problem) {
        std::fprintf(stderr, "zorvane: %s\nTry 'zorvane --help' for more information.\n", qPrintable(problem));
        return 2;
    };
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    if (parser.isSet(help)) {
        // The file the program's settings go to, whether or not it exists yet.
        const QByteArray settingsFile = QFile::encodeName(programSettings()->fileName());
        std::printf("Usage: zorvane [OPTION]\n"
                    "Zorvane finds duplicate files, file hogs, modified files and directory hogs.\n"
                    "\n"
                    "Options:\n"
                    "  -h, --help     Print this help and exit.\n"
                    "  -v, --version  Print the version and exit.\n"
                    "\n"
                    "Environment:\n"
                    "  ZORVANE_DRIVES  The drive table, LETTER=/path;LETTER=/path (for example\n"
                    "                  C=/srv/data;D=/mnt/usb). Without it the drives are the mounted\n"
                    "                  file systems: / is C:, the others D:, E:, ... in mount order.\n"
                    "\n"
                    "Settings file:\n"
                    "  %s\n",
            settingsFile.constData());
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("zorvane %s\n", programVersion);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().constFirst()));
    return std::nullopt;
}

bool isSet(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value;
}

} // namespace

int runZorvane(int argc, char **argv)
{
    prepareProcess();
    QCoreApplication::setOrganizationName(QStringLiteral("Zorvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Zorvane"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(programVersion));
    if (const std::optional<int> exitCode = answerCommandLine(argc, argv))
        return *exitCode;

    // Without a display Qt would abort with a long message about platform plugins.
    if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY") && !isSet("QT_QPA_PLATFORM")) {
        std::fputs("zorvane: no display found: neither DISPLAY nor WAYLAND_DISPLAY is set\n", stderr);
        return 2;
    }

    Application app(argc, argv);
    // Desktops match the windows to the installed menu entry and its icon by this name.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(programId));
    // The installed icon when the icon theme has it; the same picture drawn otherwise,
    // as when the program runs from its build tree.
    QIcon drawnIcon;
    for (int size : {16, 32, 48})
        drawnIcon.addPixmap(ContactDialog::programPixmap(size));
    Application::setWindowIcon(QIcon::fromTheme(QString::fromLatin1(programId), drawnIcon));

    QtMessageService messages;
    app.setErrorReport(&messages);

    std::vector<Drive> drives;
    try {
        drives = systemDriveTable();
    } catch (const DriveTableError &e) {
        std::fprintf(stderr, "zorvane: %s\n", e.what());
        messages.error(QString::fromUtf8(e.what()));
        return 1;
    }
    RegionalSettings::setActive(RegionalSettings::fromLocale(QLocale::system()));

    FileServices files(std::move(drives));
    QtClipboardService clipboard;
    EventPump pump;
    ZorvaneWindows windows(
        files, messages, clipboard,
        [] { return std::unique_ptr<PrinterChannel>(std::make_unique<QtPrinterChannel>()); }, pump, programSettings);

    messages.setFallbackOwner(&windows.launcher());
    windows.launcher().show();
    Application::exec();
    return 0;
}

} // namespace zv
