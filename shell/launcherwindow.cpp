#include "shell/launcherwindow.h"

#include "common/accessible.h"
#include "common/fontfit.h"
#include "common/windowplace.h"
#include "dirhog/dirhogwindow.h"
#include "finder/finderwindow.h"
#include "modfiles/modifiedfileswindow.h"
#include "platform/messageservice.h"
#include "shell/contactdialog.h"
#include "shell/settingsdialog.h"
#include "shell/version.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QToolTip>
#include <algorithm>
#include <memory>

namespace zv
{

namespace
{

// The places at the reference font: four panels in a column, each a tool's button and
// its description, and under them a row of three buttons, Settings at the panels' left
// edge, Close in the middle, the contact button at their right edge.
constexpr int clientWidth = 485;
constexpr int clientHeight = 285;
constexpr int panelLeft = 11;
constexpr int panelTop = 8;
constexpr int panelWidth = 463;
constexpr int panelHeight = 51;
constexpr int panelGap = 4;
constexpr QRect toolButtonPlace(8, 8, 185, 35);
constexpr QRect descriptionPlace(205, 2, panelWidth - 205 - 8, panelHeight - 4);
constexpr int bottomGap = 14; // above the row of buttons and below it
constexpr int bottomButtonWidth = 133;
constexpr int bottomButtonHeight = 33;
constexpr int bottomButtonsApart = 8; // at least, when the row is crowded
constexpr int hintDelayMs = 2000;

// The application style with the hint delay of this program.
class HintStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    // Answers the tooltip delay itself and passes every other hint to the wrapped style, so the
    // rest of the look stays as it was.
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
    // The cast finds a style installed by an earlier call, so proxies are not stacked when a
    // second launcher is made. The base style is given by name, not by pointer: setStyle() deletes
    // the application's previous style, and a proxy around that object would be left with a
    // dangling base.
    if (!dynamic_cast<HintStyle *>(QApplication::style()))
        QApplication::setStyle(new HintStyle(QApplication::style()->name()));
    QPalette hints = QToolTip::palette();
    hints.setColor(QPalette::ToolTipBase, QColor(0, 255, 255));
    hints.setColor(QPalette::ToolTipText, Qt::black);
    QToolTip::setPalette(hints);
}

LauncherWindow::LauncherWindow(const FileServices &files, SettingsStore settingsStore, MessageService &messages)
    : QWidget(nullptr,
        Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
            | Qt::WindowCloseButtonHint)
    , m_settingsStore(std::move(settingsStore))
    , m_messages(messages)
{
    setObjectName(QStringLiteral("launcherWindow"));
    setWindowTitle(QStringLiteral("Zorvane %1 from Brisbel").arg(QLatin1String(programVersion)));
    QFont bold = QApplication::font();
    bold.setBold(true);
    setFont(bold);
    m_page = makeScrollingPage(this, false);

    m_duplicatesButton = addTool(
        QStringLiteral("duplicatesButton"), tr("Scan disk for &duplicates"), tr("Locate and view duplicate files"));
    m_fileHogsButton = addTool(QStringLiteral("fileHogsButton"), tr("Scan disk for file &hogs"),
        tr("Locate and view file hogs (large files)"));
    m_modifiedFilesButton = addTool(QStringLiteral("modifiedFilesButton"), tr("Show files &modified"),
        tr("Displays modified files within a range of dates"));
    m_dirHogsButton = addTool(QStringLiteral("dirHogsButton"), tr("D&irectory Hogs"), tr("Displays large directories"));

    m_closeButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), tr("&Close"), m_page);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setToolTip(QStringLiteral("Quit and close "));

    m_contactButton
        = new QPushButton(style()->standardIcon(QStyle::SP_MessageBoxInformation), tr("H&ow to reach us"), m_page);
    m_contactButton->setObjectName(QStringLiteral("contactButton"));

    // Mirrors the contact button: at the left edge of the panels.
    m_settingsButton
        = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogDetailedView), tr("&Settings"), m_page);
    m_settingsButton->setObjectName(QStringLiteral("settingsButton"));
    m_settingsButton->setToolTip(tr("Program settings"));
    placeWidgets();

    m_searchPathView = new QListWidget(this);
    m_searchPathView->setObjectName(QStringLiteral("searchPathView"));
    m_searchPathView->hide();

    setTabOrder(m_duplicatesButton, m_fileHogsButton);
    setTabOrder(m_fileHogsButton, m_modifiedFilesButton);
    setTabOrder(m_modifiedFilesButton, m_closeButton);
    setTabOrder(m_closeButton, m_dirHogsButton);
    setTabOrder(m_dirHogsButton, m_contactButton);
    setTabOrder(m_contactButton, m_settingsButton);

    connect(m_duplicatesButton, &QPushButton::clicked, this, [this] { showFinder(true); });
    connect(m_fileHogsButton, &QPushButton::clicked, this, [this] { showFinder(false); });
    connect(m_modifiedFilesButton, &QPushButton::clicked, this, [this] { showTool(m_modifiedFiles); });
    connect(m_dirHogsButton, &QPushButton::clicked, this, [this] { showTool(m_dirHog); });
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);
    connect(m_contactButton, &QPushButton::clicked, this, &LauncherWindow::showContactDialog);
    connect(m_settingsButton, &QPushButton::clicked, this, &LauncherWindow::showSettingsDialog);

    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    keepOnScreen(*this);

    collectSearchPath(files);
    m_settings = loadSettings(*m_settingsStore());
    // The search path's list only keeps the lines; a screen reader does not see it.
    listShownChildrenOnly(this);
}

QPushButton *LauncherWindow::addTool(const QString &name, const QString &caption, const QString &description)
{
    auto *panel = new QFrame(m_page);
    panel->setObjectName(QString(name).replace(QLatin1String("Button"), QLatin1String("Panel")));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    auto *button = new QPushButton(caption, panel);
    button->setObjectName(name);

    auto *label = new QLabel(description, panel);
    label->setObjectName(QString(name).replace(QLatin1String("Button"), QLatin1String("Text")));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_panels.push_back({panel, button, label});
    return button;
}

void LauncherWindow::placeWidgets()
{
    // Every panel as wide as the widest needs, each as tall as its own contents need;
    // the row of buttons under them, and the window around it all.
    const FontScale scale = FontScale::of(font());
    int width = scale.x(panelWidth);
    std::vector<QSize> sizes;
    for (const ToolPanel &tool : m_panels) {
        FitPlacer fit;
        fit.add(tool.button, toolButtonPlace);
        fit.add(tool.label, descriptionPlace);
        sizes.push_back(fit.place(scale, QSize(panelWidth, panelHeight)));
        width = std::max(width, sizes.back().width());
    }
    const auto rowButtonSize = [&scale](QPushButton *b) {
        return scale.size(QSize(bottomButtonWidth, bottomButtonHeight)).expandedTo(b->sizeHint());
    };
    const QSize settingsSize = rowButtonSize(m_settingsButton), closeSize = rowButtonSize(m_closeButton),
                contactSize = rowButtonSize(m_contactButton);
    width = std::max(
        width, settingsSize.width() + closeSize.width() + contactSize.width() + 2 * scale.x(bottomButtonsApart));

    const int left = scale.x(panelLeft);
    int top = scale.y(panelTop);
    for (std::size_t i = 0; i < m_panels.size(); ++i) {
        const ToolPanel &tool = m_panels[i];
        // The description takes what the panel has beyond the button's room.
        const int grown = width - sizes[i].width();
        tool.label->resize(tool.label->width() + grown, tool.label->height());
        tool.panel->setGeometry(left, top, width, sizes[i].height());
        top += sizes[i].height() + scale.y(panelGap);
    }
    top += scale.y(bottomGap) - scale.y(panelGap);
    const int rowHeight = std::max({settingsSize.height(), closeSize.height(), contactSize.height()});
    const int clientWide = left + width + scale.x(clientWidth - panelLeft - panelWidth);
    m_settingsButton->setGeometry(QRect(QPoint(left, top), settingsSize));
    m_contactButton->setGeometry(QRect(QPoint(left + width - contactSize.width(), top), contactSize));
    // Close stands in the middle of the window, or as near it as its neighbours let it.
    const int closeLeft
        = std::clamp((clientWide - closeSize.width()) / 2, left + settingsSize.width() + scale.x(bottomButtonsApart),
            m_contactButton->x() - scale.x(bottomButtonsApart) - closeSize.width());
    m_closeButton->setGeometry(QRect(QPoint(closeLeft, top), closeSize));

    const QSize client(clientWide,
        top + rowHeight
            + scale.y(clientHeight - (panelTop + 4 * panelHeight + 3 * panelGap + bottomGap + bottomButtonHeight)));
    m_page->setFixedSize(client);
    resizeOnScreen(*this, client, true);
}

void LauncherWindow::collectSearchPath(const FileServices &files)
{
    m_searchPath = readSearchPath(files);
    m_searchPathView->addItems(m_searchPath.lines());
    // Qt shows tooltips for every window once they are set; what remains is their look
    // and delay.
    installHintStyle();
}

// Keeps plain pointers without taking ownership, so the windows must outlive their use here. Until
// this call the pointers are null and the tool buttons do nothing.
void LauncherWindow::setToolWindows(FinderWindow *finder, ModifiedFilesWindow *modifiedFiles, DirHogWindow *dirHog)
{
    m_finder = finder;
    m_modifiedFiles = modifiedFiles;
    m_dirHog = dirHog;
}

void LauncherWindow::showFinder(bool duplicateMode)
{
    // The finder takes its mode on every press, just before it is shown.
    if (m_finder)
        m_finder->setDupMode(duplicateMode);
    showTool(m_finder);
}

void LauncherWindow::showTool(QDialog *window)
{
    // Returns before the guard below exists, so the launcher is left untouched.
    if (!window)
        return;
    // The tool window hid the launcher when it was shown; the launcher comes back
    // however the modal loop ends.
    struct ShowAgain {
        // The destructor runs on a normal return and also when an exception leaves exec(), so a
        // failing tool cannot leave the launcher hidden.
        LauncherWindow *launcher;
        ~ShowAgain() { launcher->showAgain(); }
    } showAgain {this};
    window->exec();
}

// Showing alone may leave the window behind others or without the keyboard, so it is also raised
// and activated.
void LauncherWindow::showAgain()
{
    show();
    raise();
    activateWindow();
}

void LauncherWindow::showContactDialog()
{
    // Destroyed when it closes, also when showing it fails.
    auto dialog = std::make_unique<ContactDialog>(this);
    dialog->exec();
}

void LauncherWindow::showSettingsDialog()
{
    // The dialog gets the present settings to show; Cancel or Escape returns below without
    // touching them or opening the store.
    auto dialog = std::make_unique<SettingsDialog>(m_settings, this);
    if (dialog->exec() != QDialog::Accepted)
        return;
    // The new settings hold for this run even when the file cannot take them.
    m_settings = dialog->settings();
    // Held in a variable because the message below still needs the file name after the save
    // failed.
    const std::unique_ptr<QSettings> store = m_settingsStore();
    if (!saveSettings(*store, m_settings))
        m_messages.ask(Message {MsgKind::Error, MsgButtons::Ok,
            tr("The settings could not be saved in %1. They hold until the program ends.")
                .arg(QDir::toNativeSeparators(store->fileName())),
            QString(), this});
}

void LauncherWindow::closeEvent(QCloseEvent *event)
{
    // The base handler decides first; an event that ends up ignored leaves the window open and
    // must not end the run.
    QWidget::closeEvent(event);
    if (event->isAccepted())
        Q_EMIT closed();
}

} // namespace zv
