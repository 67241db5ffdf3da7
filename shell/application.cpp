#include "shell/application.h"

#include "dirhog/dirhogwindow.h"
#include "finder/finderwindow.h"
#include "modfiles/modifiedfileswindow.h"
#include "shell/contactdialog.h"
#include "shell/launcherwindow.h"
#include "shell/settingsdialog.h"
#include "shell/version.h"

#include "platform/qtprinterchannel.h"

#include <QIcon>
#include <cstdio>
#include <exception>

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
    : m_launcher(std::make_unique<LauncherWindow>(files, std::move(settingsStore), messages))
    , m_services(std::make_unique<Services>(Services {
          files, messages, clipboard, std::move(printer), pump, m_launcher->searchPathList(), m_launcher->settings()}))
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

int runZorvane(int argc, char **argv)
{
    Application app(argc, argv);
    Application::setApplicationName(QStringLiteral("Zorvane"));
    Application::setApplicationVersion(QString::fromLatin1(programVersion));
    QIcon icon;
    for (int size : {16, 32, 48})
        icon.addPixmap(ContactDialog::programPixmap(size));
    Application::setWindowIcon(icon);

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
