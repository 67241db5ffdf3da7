#pragma once
// The launcher: the program's main window. It offers the four tools, opens the
// contact and settings dialogs and ends the program. While it is made it collects the
// search path and reads the program's settings.

#include "common/searchpath.h"
#include "common/settings.h"

#include <QWidget>
#include <vector>

class QDialog;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;

namespace zv
{

class FileServices;
class MessageService;
class FinderWindow;
class DirHogWindow;
class ModifiedFilesWindow;

class LauncherWindow : public QWidget
{
    Q_OBJECT
public:
    // The settings come from `settingsStore` and go back to it when the settings dialog
    // ends with OK; `messages` tells the user when they could not be stored.
    LauncherWindow(const FileServices &files, SettingsStore settingsStore, MessageService &messages);

    // The tool windows the buttons show; made after the launcher, at start-up.
    void setToolWindows(FinderWindow *finder, ModifiedFilesWindow *modifiedFiles, DirHogWindow *dirHog);

    const SearchPathList &searchPathList() const { return m_searchPath; }
    // The settings as they stand; the same object for the whole run.
    const Settings &settings() const { return m_settings; }

Q_SIGNALS:
    // The launcher was closed by its Close button or its close box: the run ends.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void collectSearchPath(const FileServices &files);
    QPushButton *addTool(const QString &name, const QString &caption, const QString &description);
    // Places the panels and buttons for the window's font, and sizes the window to them.
    void placeWidgets();
    void showFinder(bool duplicateMode);
    void showTool(QDialog *window);
    void showAgain();
    void showContactDialog();
    void showSettingsDialog();

    // A tool's panel: its button and the description beside it.
    struct ToolPanel {
        QFrame *panel;
        QPushButton *button;
        QLabel *label;
    };
    QWidget *m_page; // what the window shows, scrolled when the screen is smaller
    std::vector<ToolPanel> m_panels;
    QPushButton *m_duplicatesButton;
    QPushButton *m_fileHogsButton;
    QPushButton *m_modifiedFilesButton;
    QPushButton *m_dirHogsButton;
    QPushButton *m_closeButton;
    QPushButton *m_contactButton;
    QPushButton *m_settingsButton;
    QListWidget *m_searchPathView; // hidden: the search path as it was read

    SearchPathList m_searchPath; // the lines of m_searchPathView
    SettingsStore m_settingsStore;
    MessageService &m_messages;
    Settings m_settings;
    FinderWindow *m_finder = nullptr;
    ModifiedFilesWindow *m_modifiedFiles = nullptr;
    DirHogWindow *m_dirHog = nullptr;
};

// The hint behaviour of the whole application: tooltips on an aqua background, shown
// after the pointer rested 2000 ms. Installed once; a second call changes nothing.
void installHintStyle();

} // namespace zv
