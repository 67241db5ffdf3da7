#pragma once
// Start-up: the application object with the program's top-level error report, the
// windows of one run in their order of creation, and the whole run.

#include "common/services.h"

#include <QApplication>
#include <memory>

namespace zv
{

class FinderWindow;
class DirHogWindow;
class LauncherWindow;
class ModifiedFilesWindow;

// Shows the message of an exception that a handler let through in an error box, which
// ends the user action in progress; the program goes on.
class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int &argc, char **argv);
    void setErrorReport(MessageService *messages) { m_messages = messages; }
    bool notify(QObject *receiver, QEvent *event) override;

private:
    MessageService *m_messages = nullptr;
};

// The four windows of a run, made in start-up order: the launcher (which collects the
// search path and reads the settings from `settingsStore`), then the finder, the
// modified-files and the directory-hog windows, hidden. They live until the end of the
// run.
class ZorvaneWindows
{
public:
    ZorvaneWindows(FileServices &files,
        MessageService &messages,
        ClipboardService &clipboard,
        std::function<std::unique_ptr<PrinterChannel>()> printer,
        EventPump &pump,
        SettingsStore settingsStore);
    ~ZorvaneWindows();
    ZorvaneWindows(const ZorvaneWindows &) = delete;
    ZorvaneWindows &operator=(const ZorvaneWindows &) = delete;

    LauncherWindow &launcher() const { return *m_launcher; }
    FinderWindow &finder() const { return *m_finder; }
    ModifiedFilesWindow &modifiedFiles() const { return *m_modifiedFiles; }
    DirHogWindow &dirHog() const { return *m_dirHog; }
    Services &services() const { return *m_services; }

private:
    std::unique_ptr<LauncherWindow> m_launcher;
    std::unique_ptr<Services> m_services;
    std::unique_ptr<FinderWindow> m_finder;
    std::unique_ptr<ModifiedFilesWindow> m_modifiedFiles;
    std::unique_ptr<DirHogWindow> m_dirHog;
};

// The whole program: start-up, the message loop until the launcher closes, exit code.
int runZorvane(int argc, char **argv);

} // namespace zv
