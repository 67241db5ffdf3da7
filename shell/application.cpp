#include "shell/application.h"

#include "dirhog/frmdirhog.h"
#include "finder/form1.h"
#include "modfiles/frmmods.h"
#include "shell/frmabout.h"
#include "shell/frmmain.h"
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
    EventPump &pump)
    : m_frmMain(std::make_unique<TfrmMain>(files))
    , m_services(std::make_unique<Services>(
          Services {files, messages, clipboard, std::move(printer), pump, m_frmMain->searchPathList()}))
    , m_form1(std::make_unique<TForm1>(*m_services, m_frmMain.get()))
    , m_frmMods(std::make_unique<TfrmMods>(*m_services, m_frmMain.get()))
    , m_frmDirHog(std::make_unique<TfrmDirHog>(*m_services, m_frmMain.get()))
{
    m_frmMain->setToolWindows(m_form1.get(), m_frmMods.get(), m_frmDirHog.get());
    // The run ends when the launcher closes, and only then: a tool window or a box that
    // closes while the launcher is hidden is never the last window of the run.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(m_frmMain.get(), &TfrmMain::closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

ZorvaneWindows::~ZorvaneWindows() = default;

int runZorvane(int argc, char **argv)
{
    Application app(argc, argv);
    Application::setApplicationName(QStringLiteral("Zorvane"));
    Application::setApplicationVersion(QString::fromLatin1(programVersion));
    QIcon icon;
    for (int size : {16, 32, 48})
        icon.addPixmap(TfrmAbout::programPixmap(size));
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
        [] { return std::unique_ptr<PrinterChannel>(std::make_unique<QtPrinterChannel>()); }, pump);

    messages.setFallbackOwner(&windows.frmMain());
    windows.frmMain().show();
    Application::exec();
    return 0;
}

} // namespace zv
