#include "dirhog/dirhogwindow.h"

#include "common/accessible.h"
#include "common/busyindicator.h"

#include "common/abortline.h"
#include "common/drivepanel.h"
#include "common/entrytexts.h"
#include "common/fontfit.h"
#include "common/listmenu.h"
#include "common/statuspanel.h"
#include "common/tablistbox.h"
#include "common/toolwidgets.h"
#include "dirhog/dirhogdelete.h"
#include "dirhog/dirhogwalk.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace zv
{

namespace
{

const QString printTitle = QStringLiteral("Directory hogs sorted by size");

// The control panel's size at the reference font (the list's header stands right under
// it), and the window's height.
constexpr QSize panelSize(609, 176);
constexpr int windowHeight = 404;
constexpr int statusHeight = 20;

} // namespace

DirHogWindow::DirHogWindow(Services &services, QWidget *launcher)
    : ToolWindow(services, launcher)
{
    setObjectName(QStringLiteral("dirHogWindow"));
    setWindowTitle(tr("Directory Hogs"));
    resize(622, FontScale::of(font()).y(windowHeight));

    m_controlPanel = new QFrame(this);
    m_controlPanel->setObjectName(QStringLiteral("controlPanel"));

    m_mainModeLabel = makeLabel(m_controlPanel, "mainModeLabel", tr("Main -"), QRect(8, 6, 44, 16));
    m_mainModeText = makeLabel(m_controlPanel, "mainModeText",
        tr("only main directories are displayed (those directories directly under the root directory)"),
        QRect(54, 6, 340, 32));
    m_allModeLabel = makeLabel(m_controlPanel, "allModeLabel", tr("All -"), QRect(8, 42, 44, 16));
    m_allModeText = makeLabel(m_controlPanel, "allModeText",
        tr("all directories including sub-directories are individually displayed"), QRect(54, 42, 340, 32));

    m_mainDirsButton = makeButton(m_controlPanel, "mainDirsButton", tr("&Main directories"),
        tr("Does not display sub-directories"), QRect(8, 84, 130, 25));
    m_allDirsButton = makeButton(m_controlPanel, "allDirsButton", tr("&All directories"),
        tr("Display ALL directories including sub-directories"), QRect(146, 84, 130, 25));
    m_closeButton = makeButton(m_controlPanel, "closeButton", tr("&Close"), tr("Close window"), QRect(8, 140, 82, 25));
    m_abortButton = makeButton(m_controlPanel, "abortButton", tr("A&bort"), tr("Abort scan"), QRect(98, 140, 82, 25));
    // Delete takes turns with Abort in its place.
    m_deleteButton = makeButton(m_controlPanel, "deleteButton", tr("&Delete"), QString(), m_abortButton->geometry());
    m_printButton = makeButton(
        m_controlPanel, "printButton", tr("&Print"), tr("Print list of directories"), QRect(188, 140, 82, 25));
    m_clipboardButton = makeButton(m_controlPanel, "clipboardButton", tr("C&lipboard"),
        tr("Copy list of directories to clipboard"), QRect(278, 140, 82, 25));
    for (QPushButton *b : {m_abortButton, m_deleteButton, m_printButton, m_clipboardButton})
        b->hide();

    m_drivesLabel = makeLabel(m_controlPanel, "drivesLabel", tr("D&rives:"), QRect(404, 4, 80, 16));
    for (QLabel *l : {m_mainModeLabel, m_mainModeText, m_allModeLabel, m_allModeText, m_drivesLabel}) {
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    m_drivePanel = new DrivePanel(m_controlPanel);
    m_drivePanel->connectBoxes(this, &DirHogWindow::updateScanButtons);
    m_panelFit.add({m_mainModeLabel, m_mainModeText, m_allModeLabel, m_allModeText, m_mainDirsButton, m_allDirsButton,
        m_closeButton, m_abortButton, m_deleteButton, m_printButton, m_clipboardButton, m_drivesLabel});
    m_panelFit.add(m_drivePanel, QRect(QPoint(404, 22), DrivePanel::referenceSize));
    m_drivesLabel->setBuddy(m_drivePanel);
    m_driveSource = new DriveSource(services.files, this);

    m_resultList = new TabListBox(this);
    m_resultList->setObjectName(QStringLiteral("resultList"));
    QFont listFont(QStringLiteral("System"));
    listFont.setPixelSize(13);
    listFont.setBold(true);
    m_resultList->setFont(listFont);
    m_resultList->setAccessibleName(tr("Directories"));
    m_listMenu = new ResultListMenu(*m_resultList, services.clipboard, m_messages);
    m_resultList->setDisplaySettings(services.settings);

    // The collection shares the visible list's text block, so copying a line between
    // them copies only its record.
    m_resultList->lines().shareStoreWith(m_collection);
    m_collection.setCapacity(collectionCapacity);

    auto *statusBar = new QWidget(this);
    statusBar->setObjectName(QStringLiteral("statusBar"));
    m_scanStatus = new StatusPanel(statusBar, QStringLiteral("scanStatus"));
    m_scanStatus->setFixedHeight(std::max(FontScale::of(font()).y(statusHeight), m_scanStatus->sizeHint().height()));
    m_busyIndicator = new BusyIndicator(statusBar);
    auto *statusLayout = new QHBoxLayout(statusBar);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(2);
    statusLayout->addWidget(m_scanStatus, 1);
    statusLayout->addWidget(m_busyIndicator);

    auto *layout = new QVBoxLayout(page());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_controlPanel);
    layout->addWidget(m_resultList, 1);
    layout->addWidget(statusBar);

    m_walk = std::make_unique<DirHogWalk>(
        services.files, m_messages, services.pump, m_collection, scanController().abortFlag());
    m_walk->setProgress([this](const DirPlace &dir) { scanController().showDirectory(dir); });

    scanController().setWidgets({
        .drives = m_drivePanel,
        .abortButton = m_abortButton,
        .resultList = m_resultList,
        .walkStatus = m_scanStatus,
        .busyIndicator = m_busyIndicator,
        .inputs = {m_mainDirsButton, m_allDirsButton, m_closeButton, m_drivePanel},
        .listCommands = {m_printButton, m_clipboardButton, m_deleteButton},
        .listMenu = m_listMenu,
    });
    scanController().setSteps({
        .prepare = [this] { prepareScan(); },
        .walkDrive = [this](QChar) { walkDrive(); },
        // Keyed into the collection, so that it is listed first unless some directory
        // has a size of six digits or more.
        .addAbortLine = [this] { zv::addAbortLine(m_collection); },
        .fillResultList = [this] { fillResultList(); },
        .showTotals = [this] { showTotals(); },
        // A single line is only a root with its own files, or the abort line.
        .listed = [this] { return m_resultList->count() >= 2; },
    });

    connect(m_mainDirsButton, &QPushButton::clicked, this, &DirHogWindow::scanMainDirectories);
    connect(m_allDirsButton, &QPushButton::clicked, this, &DirHogWindow::scanAllDirectories);
    connect(m_closeButton, &QPushButton::clicked, this, &DirHogWindow::reject);
    connect(m_deleteButton, &QPushButton::clicked, this, &DirHogWindow::deleteSelectedDirectory);
    connect(m_resultList, &QAbstractItemView::doubleClicked, this, &DirHogWindow::deleteSelectedDirectory);
    connect(m_listMenu, &ResultListMenu::moveToTrashRequested, this, &DirHogWindow::moveSelectedDirectoryToTrash);
    connect(m_printButton, &QPushButton::clicked, this, &DirHogWindow::printList);
    connect(m_clipboardButton, &QPushButton::clicked, this, [this] { scanController().copyToClipboard(); });
    // The tree deletion asks its questions whichever way it starts.
    setDeleteKey(m_resultList, [this] { removeSelectedDirectory(m_services.settings.moveToTrash); });
    // Tab goes from the list to the buttons, then to the drives.
    setTabChain({m_resultList, m_mainDirsButton, m_allDirsButton, m_closeButton, m_abortButton, m_deleteButton,
        m_printButton, m_clipboardButton, m_drivePanel});
    updateScanButtons();
    // The collection, the drive source and the list commands before a scan stay hidden,
    // and out of a screen reader's way.
    listShownChildrenOnly(this);
}

DirHogWindow::~DirHogWindow() = default;

void DirHogWindow::setCollectionCapacity(std::size_t lines)
{
    m_collection.setCapacity(lines);
}

void DirHogWindow::aboutToShow()
{
    // The collection and the status text stay as the last scan left them.
    m_resultList->clear();
    fillDrivePanel(this, m_driveSource);
    const QSize panel = m_panelFit.place(FontScale::of(font()), panelSize);
    m_controlPanel->setFixedHeight(panel.height());
    m_controlPanel->setMinimumWidth(panel.width());
    resizeOnScreen(*this, QSize(panel.width(), height()));
    m_mainDirsButton->setFocus();
    m_diskUsage = m_services.settings.diskUsage;
    placeColumns();
}

void DirHogWindow::placeColumns()
{
    // A column every 40 dialog units, each wide enough for the widest of its fields.
    // The size is the total the line says: the directory's own entry holds no total.
    m_resultList->setColumns({{sizeColumnCaption(m_diskUsage), tr("Size in Kbytes"), 0, FieldKind::Kilobytes},
                                 {tr("Percent"), tr("Percent of hard disk space used"), 40, FieldKind::Number},
                                 {tr("# Files"), tr("Number of files found"), 80, FieldKind::Number},
                                 {tr("# Sub-dirs"), tr("Number of sub-directories"), 120, FieldKind::Number},
                                 {tr("Name"), tr("Name of file"), 160, FieldKind::Path}},
        QStringLiteral("9999999999 K\t100.00\t9999999\t999999\tc:\\"));
}

void DirHogWindow::scanMainDirectories()
{
    scan(true);
}

void DirHogWindow::scanAllDirectories()
{
    scan(false);
}

void DirHogWindow::scan(bool mainDirs)
{
    m_mainDirs = mainDirs;
    scanController().scan();
}

void DirHogWindow::prepareScan()
{
    m_resultList->clear();
    m_collection.clear();
    m_walk->setDecimalSeparator(RegionalSettings::active().decimalSeparator);
    m_walk->setIncludeHidden(m_services.settings.includeHidden);
    m_walk->setDiskUsage(m_services.settings.diskUsage);
    // The size column's caption says what this scan's totals are.
    if (m_diskUsage != m_services.settings.diskUsage) {
        m_diskUsage = m_services.settings.diskUsage;
        placeColumns();
    }
}

void DirHogWindow::walkDrive()
{
    // The percent fields take the capacity of the drive whose root is current.
    m_walk->setDiskCapacity(diskSizeBytes(0, m_services.files));
    if (m_mainDirs)
        m_walk->walkMainDirectories();
    else
        m_walk->walkAllDirectories();
}

void DirHogWindow::fillResultList()
{
    m_collection.sort();
    copyReversed(m_collection, m_resultList->lines());
    m_resultList->lineModel()->flush();
}

void DirHogWindow::showTotals()
{
    // Every directory but one, the abort line left out; never below zero.
    const LineList &lines = m_resultList->lines();
    const std::int64_t count = std::int64_t(resultCount(lines)) - 1;
    m_scanStatus->setText(QStringLiteral("Directories : ") + QString::number(std::max<std::int64_t>(count, 0)));
}

void DirHogWindow::updateScanButtons()
{
    const bool ticked = m_drivePanel->anyTicked();
    m_mainDirsButton->setEnabled(ticked);
    m_allDirsButton->setEnabled(ticked);
}

void DirHogWindow::deleteSelectedDirectory()
{
    runDeletion([this] { removeSelectedDirectory(m_services.settings.moveToTrash); });
}

void DirHogWindow::moveSelectedDirectoryToTrash()
{
    if (!scanController().isScanning())
        runDeletion([this] { removeSelectedDirectory(true); });
}

void DirHogWindow::removeSelectedDirectory(bool toTrash)
{
    const int index = m_resultList->itemIndex();
    if (index < 0)
        return;
    const std::size_t row = std::size_t(index);
    LineList &lines = m_resultList->lines();
    // The abort line stands for no directory, and so does any line without an entry.
    if (!lines.hasEntry(row) || isAbortLine(lines, row))
        return;

    m_resultList->deleteLines(toTrash ? trashListedDirectory(lines, row, m_services.files, m_messages)
                                      : deleteListedDirectory(lines, row, m_services.files, m_messages));
}

void DirHogWindow::printList()
{
    scanController().print(sizedPrintTitle(printTitle, m_diskUsage));
}

} // namespace zv
