#include "shell/launcherwindow.h"

#include "dirhog/dirhogwindow.h"
#include "finder/finderwindow.h"
#include "modfiles/modifiedfileswindow.h"
#include "shell/contactdialog.h"
#include "shell/version.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QToolTip>
#include <memory>

namespace zv
{

namespace
{

constexpr int clientWidth = 485;
constexpr int clientHeight = 285;
constexpr int panelLeft = 11;
constexpr int panelWidth = 463;
constexpr int panelHeight = 51;
constexpr int bottomButtonWidth = 133;
constexpr int bottomButtonHeight = 33;
constexpr int hintDelayMs = 2000;

// The application style with the hint delay of this program.
class HintStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(
        StyleHint hint, const QStyleOption *option, const QWidget *widget, QStyleHintReturn *returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return hintDelayMs;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

void installHintStyle()
{
    if (!dynamic_cast<HintStyle *>(QApplication::style()))
        QApplication::setStyle(new HintStyle(QApplication::style()->name()));
    QPalette hints = QToolTip::palette();
    hints.setColor(QPalette::ToolTipBase, QColor(0, 255, 255));
    hints.setColor(QPalette::ToolTipText, Qt::black);
    QToolTip::setPalette(hints);
}

LauncherWindow::LauncherWindow(const FileServices &files)
    : QWidget(nullptr,
        Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
            | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("launcherWindow"));
    setWindowTitle(QStringLiteral("Zorvane %1 from Brisbel").arg(QLatin1String(programVersion)));
    setFixedSize(clientWidth, clientHeight);
    QFont bold = QApplication::font();
    bold.setBold(true);
    setFont(bold);

    btDuplicate = addTool(
        8, QStringLiteral("btDuplicate"), tr("Scan disk for &duplicates"), tr("Locate and view duplicate files"));
    btFileHog = addTool(
        63, QStringLiteral("btFileHog"), tr("Scan disk for file &hogs"), tr("Locate and view file hogs (large files)"));
    btFiles = addTool(118, QStringLiteral("btFiles"), tr("Show files &modified"),
        tr("Displays modified files within a range of dates"));
    btDirHogs = addTool(173, QStringLiteral("btDirHogs"), tr("D&irectory Hogs"), tr("Displays large directories"));

    const int bottomTop = 238;
    btClose = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), tr("&Close"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    btClose->setToolTip(QStringLiteral("Quit and close "));
    btClose->setGeometry((clientWidth - bottomButtonWidth) / 2, bottomTop, bottomButtonWidth, bottomButtonHeight);

    btReach = new QPushButton(style()->standardIcon(QStyle::SP_MessageBoxInformation), tr("H&ow to reach us"), this);
    btReach->setObjectName(QStringLiteral("btReach"));
    btReach->setGeometry(panelLeft + panelWidth - bottomButtonWidth, bottomTop, bottomButtonWidth, bottomButtonHeight);

    lb1 = new QListWidget(this);
    lb1->setObjectName(QStringLiteral("lb1"));
    lb1->hide();

    setTabOrder(btDuplicate, btFileHog);
    setTabOrder(btFileHog, btFiles);
    setTabOrder(btFiles, btClose);
    setTabOrder(btClose, btDirHogs);
    setTabOrder(btDirHogs, btReach);

    connect(btDuplicate, &QPushButton::clicked, this, &LauncherWindow::btDuplicateClick);
    connect(btFileHog, &QPushButton::clicked, this, &LauncherWindow::btFileHogClick);
    connect(btFiles, &QPushButton::clicked, this, &LauncherWindow::btFilesClick);
    connect(btDirHogs, &QPushButton::clicked, this, &LauncherWindow::btDirHogsClick);
    connect(btClose, &QPushButton::clicked, this, &LauncherWindow::btCloseClick);
    connect(btReach, &QPushButton::clicked, this, &LauncherWindow::btReachClick);

    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - QPoint(clientWidth / 2, clientHeight / 2));

    FormCreate(files);
}

QPushButton *LauncherWindow::addTool(int top, const QString &name, const QString &caption, const QString &description)
{
    auto *panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setGeometry(panelLeft, top, panelWidth, panelHeight);

    auto *button = new QPushButton(caption, panel);
    button->setObjectName(name);
    button->setGeometry(8, (panelHeight - 35) / 2, 185, 35);

    auto *label = new QLabel(description, panel);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setGeometry(205, 2, panelWidth - 205 - 8, panelHeight - 4);
    return button;
}

void LauncherWindow::FormCreate(const FileServices &files)
{
    m_searchPath = GetSearchPath(files);
    lb1->addItems(m_searchPath.lines());
    // Qt shows tooltips for every window once they are set; what remains is their look
    // and delay.
    installHintStyle();
}

void LauncherWindow::setToolWindows(FinderWindow *form1, ModifiedFilesWindow *mods, DirHogWindow *dirHog)
{
    Form1 = form1;
    frmMods = mods;
    frmDirHog = dirHog;
}

void LauncherWindow::btDuplicateClick()
{
    DupMode = true;
    showFinder();
}

void LauncherWindow::btFileHogClick()
{
    DupMode = false;
    showFinder();
}

void LauncherWindow::btFilesClick()
{
    showTool(frmMods);
}

void LauncherWindow::btDirHogsClick()
{
    showTool(frmDirHog);
}

void LauncherWindow::showFinder()
{
    if (Form1)
        Form1->setDupMode(DupMode);
    showTool(Form1);
}

void LauncherWindow::showTool(QDialog *window)
{
    if (!window)
        return;
    // The tool window hid the launcher when it was shown; the launcher comes back
    // however the modal loop ends.
    struct ShowAgain {
        LauncherWindow *launcher;
        ~ShowAgain() { launcher->showAgain(); }
    } showAgain {this};
    window->exec();
}

void LauncherWindow::showAgain()
{
    show();
    raise();
    activateWindow();
}

void LauncherWindow::btReachClick()
{
    // Destroyed when it closes, also when showing it fails.
    auto about = std::make_unique<ContactDialog>(this);
    about->exec();
}

void LauncherWindow::btCloseClick()
{
    close();
}

void LauncherWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        Q_EMIT closed();
}

} // namespace zv
