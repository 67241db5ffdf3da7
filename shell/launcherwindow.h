#pragma once
// The launcher: the program's main window. It offers the four tools, opens the
// contact dialog and ends the program. While it is made it collects the search path.

#include "common/searchpath.h"

#include <QWidget>

class QDialog;
class QLabel;
class QListWidget;
class QPushButton;

namespace zv
{

class FileServices;
class FinderWindow;
class DirHogWindow;
class ModifiedFilesWindow;

class LauncherWindow : public QWidget
{
    Q_OBJECT
public:
    explicit LauncherWindow(const FileServices &files);

    // The tool windows the buttons show; made after the launcher, at start-up.
    void setToolWindows(FinderWindow *form1, ModifiedFilesWindow *frmMods, DirHogWindow *frmDirHog);

    const SearchPathList &searchPathList() const { return m_searchPath; }

    // True while the finder runs as the duplicate finder; set on every press of the
    // duplicate or file-hog button, just before the finder is shown.
    bool DupMode = false;

    QPushButton *btDuplicate;
    QPushButton *btFileHog;
    QPushButton *btFiles;
    QPushButton *btDirHogs;
    QPushButton *btClose;
    QPushButton *btReach;
    QListWidget *lb1;

    void btDuplicateClick();
    void btFileHogClick();
    void btFilesClick();
    void btDirHogsClick();
    void btReachClick();
    void btCloseClick();

Q_SIGNALS:
    // The launcher was closed by its Close button or its close box: the run ends.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate(const FileServices &files);
    QPushButton *addTool(int top, const QString &name, const QString &caption, const QString &description);
    void showFinder();
    void showTool(QDialog *window);
    void showAgain();

    SearchPathList m_searchPath; // the lines of lb1
    FinderWindow *Form1 = nullptr;
    ModifiedFilesWindow *frmMods = nullptr;
    DirHogWindow *frmDirHog = nullptr;
};

// The hint behaviour of the whole application: tooltips on an aqua background, shown
// after the pointer rested 2000 ms. Installed once; a second call changes nothing.
void installHintStyle();

} // namespace zv
