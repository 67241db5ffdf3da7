#include "dirhog/dirhogwindow.h"

#include "common/accessible.h"
#include "common/busyindicator.h"
#include "common/offthread.h"

#include "common/abortline.h"
#include "common/drivepanel.h"
#include "common/entrytexts.h"
#include "common/fontfit.h"
#include "common/listmenu.h"
#include "common/statuspanel.h"
#include "common/tablistbox.h"
#include "common/toolwidgets.h"
#include "common/windowplace.h"
#include "dirhog/dirhogdelete.h"
#include "dirhog/dirhogwalk.h"
#include "dirhog/dirtreeview.h"
#include "dirhog/treedeletion.h"
#include "dirhog/treemapview.h"
#include "platform/clipboardservice.h"
#include "platform/fileservices.h"

#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>

namespace zv
{

namespace
{

const QString printTitle = QStringLiteral("Directory hogs sorted by size");
const QString treePrintTitle = QStringLiteral("Directory tree sorted by size");
// The least room the tree and its columns take when the tree is first shown.
constexpr QSize treeWindowSize(1100, 720);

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
    m_treeButton = makeButton(m_controlPanel, "treeButton", tr("&Tree"),
        tr("Display the directories as a tree, each with the size of its whole subtree"), QRect(284, 84, 110, 25));
    m_showFilesBox = new QCheckBox(tr("Show &files"), m_controlPanel);
    m_showFilesBox->setObjectName(QStringLiteral("showFilesBox"));
    m_showFilesBox->setToolTip(tr("Show each directory's files in the tree"));
    m_showFilesBox->setGeometry(QRect(284, 114, 110, 20));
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
        m_treeButton, m_showFilesBox, m_closeButton, m_abortButton, m_deleteButton, m_printButton, m_clipboardButton,
        m_drivesLabel});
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

    m_treeView = new DirTreeView(this);
    m_treeModel.setParent(this);
    m_treeView->setTreeModel(&m_treeModel);
    m_treeMenu = new ResultListMenu(*m_treeView,
        {.anySelected = [this] { return m_treeView->currentRow().isNode(); },
            .currentFolder =
                [this] {
                    // A drive's root at the file system's root has no folder to open.
                    const QByteArray path = m_treeModel.hostPath(m_treeView->currentRow());
                    return path == "/" ? QString() : containingFolderOf(path);
                },
            .selectedHostPaths =
                [this] {
                    const QByteArray path = m_treeModel.hostPath(m_treeView->currentRow());
                    return path.isEmpty() ? QStringList() : QStringList {QFile::decodeName(path)};
                }},
        services.clipboard, m_messages);
    m_treePane = new QSplitter(Qt::Horizontal, this);
    m_treePane->setObjectName(QStringLiteral("treePane"));
    m_treePane->setChildrenCollapsible(false);
    m_treePane->addWidget(m_treeView);
    m_treemap = new TreemapView(m_treePane);
    m_treemap->setObjectName(QStringLiteral("treemap"));
    m_treePane->addWidget(m_treemap);
    m_treePane->setStretchFactor(0, 3);
    m_treePane->setStretchFactor(1, 2);
    m_treePane->hide(); // shown in place of the list while the window shows the tree

    auto *layout = new QVBoxLayout(page());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_controlPanel);
    layout->addWidget(m_resultList, 1);
    layout->addWidget(m_treePane, 1);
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
        .inputs = {m_mainDirsButton, m_allDirsButton, m_treeButton, m_showFilesBox, m_closeButton, m_drivePanel},
        .listCommands = {m_printButton, m_clipboardButton, m_deleteButton},
        .listMenu = m_listMenu,
    });
    scanController().setSteps({
        .prepare = [this] { prepareScan(); },
        .walkDrive = [this](QChar drive) { walkDrive(drive); },
        .addAbortLine =
            [this] {
                if (m_view == View::Tree)
                    m_treeAborted = true;
                else
                    // Keyed into the collection, so that it is listed first unless some
                    // directory has a size of six digits or more.
                    zv::addAbortLine(m_collection);
            },
        .fillResultList = [this] { fillResultList(); },
        .showTotals = [this] { showTotals(); },
        // A single line is only a root with its own files, or the abort line.
        .listed = [this] { return m_view == View::Tree ? !m_treeModel.isEmpty() : m_resultList->count() >= 2; },
    });

    connect(m_mainDirsButton, &QPushButton::clicked, this, [this] { scan(View::MainDirectories); });
    connect(m_allDirsButton, &QPushButton::clicked, this, [this] { scan(View::AllDirectories); });
    connect(m_treeButton, &QPushButton::clicked, this, [this] { scan(View::Tree); });
    connect(m_showFilesBox, &QCheckBox::toggled, this, [this](bool show) {
        const DirTreeRow current = m_treeView->currentRow();
        m_treeModel.setShowFiles(show);
        if (current.isNode())
            m_treeView->showRow(current);
    });
    // The tree's current row and the treemap's selected tile are the same entry.
    connect(m_treeView, &DirTreeView::currentRowChanged, this, &DirHogWindow::showInTreemap);
    connect(m_treeView, &DirTreeView::rowEntered, this, [this](const DirTreeRow &row) {
        if (const DirTree *tree = m_treeModel.tree(row.drive); tree && tree == m_treemap->tree())
            m_treemap->setRoot(row.node.isFile ? tree->files()[row.node.index].parent : std::int32_t(row.node.index));
    });
    connect(m_treemap, &TreemapView::nodeClicked, this, &DirHogWindow::selectTile);
    connect(m_treemap, &TreemapView::deleteRequested, this, [this] {
        if (!scanController().isScanning())
            deleteSelected();
    });
    connect(m_treemap, &TreemapView::contextMenuRequested, this, [this](const QPoint &at) {
        if (!scanController().isScanning())
            m_treeMenu->popupAt(at);
    });
    connect(m_closeButton, &QPushButton::clicked, this, &DirHogWindow::reject);
    connect(m_deleteButton, &QPushButton::clicked, this, &DirHogWindow::deleteSelected);
    connect(m_resultList, &QAbstractItemView::doubleClicked, this, &DirHogWindow::deleteSelected);
    connect(m_listMenu, &ResultListMenu::moveToTrashRequested, this, &DirHogWindow::moveSelectedToTrash);
    connect(m_treeMenu, &ResultListMenu::moveToTrashRequested, this, &DirHogWindow::moveSelectedToTrash);
    connect(m_printButton, &QPushButton::clicked, this, &DirHogWindow::printList);
    connect(m_clipboardButton, &QPushButton::clicked, this, &DirHogWindow::copyList);
    // The tree deletion asks its questions whichever way it starts.
    setDeleteKey(m_resultList, [this] { removeSelected(m_services.settings.moveToTrash); });
    setDeleteKey(m_treeView, [this] { removeSelected(m_services.settings.moveToTrash); });
    // Tab goes from the list (or the tree) to the buttons, then to the drives.
    setTabChain({m_resultList, m_treeView, m_treemap, m_mainDirsButton, m_allDirsButton, m_treeButton, m_showFilesBox,
        m_closeButton, m_abortButton, m_deleteButton, m_printButton, m_clipboardButton, m_drivePanel});
    updateScanButtons();
    // The collection, the drive source and the list commands before a scan stay hidden,
    // and out of a screen reader's way.
    listShownChildrenOnly(this);
}

// Defined here because unique_ptr needs the complete DirHogWalk to delete it, and the header only
// declares that class. As a member, the walk goes before the base class deletes the child widgets
// it refers to.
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
    m_treemap->setTree(nullptr);
    m_treeModel.clear();
    m_deleted = {};
    showView(View::MainDirectories);
}

void DirHogWindow::aboutToClose()
{
    if (m_deleted.any())
        m_messages.notice(deletionSummary(m_deleted));
}

void DirHogWindow::showView(View view)
{
    m_view = view;
    const bool tree = view == View::Tree;
    m_resultList->setVisible(!tree);
    m_treePane->setVisible(tree);
    scanController().setResultView(tree ? static_cast<QWidget *>(m_treeView) : nullptr);
    if (tree && !m_grownForTree) {
        // The tree's columns want more room than the lists: the window grows once,
        // within the screen, unless the user made it larger already.
        m_grownForTree = true;
        resizeOnScreen(*this, size().expandedTo(FontScale::of(font()).size(treeWindowSize)));
        keepOnScreen(*this);
        // The tree takes a little more than half the width, the map the rest.
        const int width = m_treePane->width() > 0 ? m_treePane->width() : this->width();
        m_treePane->setSizes({width * 11 / 20, width - width * 11 / 20});
    }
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

void DirHogWindow::showInTreemap(const DirTreeRow &row)
{
    const DirTree *tree = m_treeModel.tree(row.drive);
    if (!row.isNode() || !tree)
        return;
    if (m_treemap->tree() != tree)
        m_treemap->setTree(tree);
    // The map stays where it is while the row lies inside it; otherwise it shows the
    // row's directory (a file's own directory).
    const std::int32_t dir = row.node.isFile ? tree->files()[row.node.index].parent : std::int32_t(row.node.index);
    bool inside = false;
    for (std::int32_t at = dir; at >= 0 && !inside; at = tree->dir(at).parent)
        inside = at == m_treemap->root();
    if (!inside)
        m_treemap->setRoot(dir);
    m_treemap->setSelected(row.node);
}

void DirHogWindow::selectTile(const DirTreeNode &node)
{
    const int drive = m_treeModel.driveOf(m_treemap->tree());
    if (drive < 0)
        return;
    // A file's tile takes its own row: the tree shows file rows from then on.
    if (node.isFile && !m_showFilesBox->isChecked())
        m_showFilesBox->setChecked(true);
    m_treeView->showRow({drive, node});
}

void DirHogWindow::scan(View view)
{
    showView(view);
    scanController().scan();
}

void DirHogWindow::prepareScan()
{
    m_resultList->clear();
    m_collection.clear();
    m_treemap->setTree(nullptr); // before the trees it shows go
    m_treeModel.clear();
    m_scannedTrees.clear();
    m_treeAborted = false;
    m_treeModel.setDiskUsage(m_services.settings.diskUsage);
    m_walk->setDecimalSeparator(RegionalSettings::active().decimalSeparator);
    m_walk->setIncludeHidden(m_services.settings.includeHidden);
    m_walk->setDiskUsage(m_services.settings.diskUsage);
    // The size column's caption says what this scan's totals are.
    if (m_diskUsage != m_services.settings.diskUsage) {
        m_diskUsage = m_services.settings.diskUsage;
        placeColumns();
    }
}

void DirHogWindow::walkDrive(QChar drive)
{
    // The percent fields take the capacity of the drive whose root is current.
    const std::int64_t capacity = diskSizeBytes(0, m_services.files);
    if (m_view == View::Tree) {
        auto tree = std::make_unique<DirTree>(m_services.files, m_services.pump, scanController().abortFlag());
        tree->setIncludeHidden(m_services.settings.includeHidden);
        tree->setDiskUsage(m_services.settings.diskUsage);
        tree->setKeepFiles(true);
        tree->setProgress([this](const DirPlace &dir) { scanController().showDirectory(dir); });
        tree->scan();
        m_scannedTrees.push_back({drive, capacity, std::move(tree)});
        return;
    }
    m_walk->setDiskCapacity(capacity);
    if (m_view == View::MainDirectories)
        m_walk->walkMainDirectories();
    else
        m_walk->walkAllDirectories();
}

void DirHogWindow::fillResultList()
{
    if (m_view == View::Tree) {
        // The first row, the first drive's top unless the abort row is there, is shown in
        // the treemap. Its index takes tens of milliseconds at a million files: it is
        // built on another thread while events run and the busy state keeps the tree
        // from being changed, before the model lets the view at it.
        const DirTree *first = m_treeAborted || m_scannedTrees.empty() ? nullptr : m_scannedTrees.front().tree.get();
        TreemapIndex index;
        if (first)
            runWhileEventsRun([&index, first] { index = TreemapIndex(first); });
        m_treeView->resetSort();
        m_treeModel.setTrees(std::move(m_scannedTrees), m_treeAborted);
        m_scannedTrees.clear();
        if (first)
            m_treemap->setTree(first, std::move(index));
        // Each drive opens one level, with the first row current.
        for (int r = 0; r < m_treeModel.rowCount(); ++r)
            m_treeView->expand(m_treeModel.index(r, 0));
        m_treeView->setCurrentIndex(m_treeModel.index(0, 0));
        m_treeView->fitColumns();
        return;
    }
    m_collection.sort();
    copyReversed(m_collection, m_resultList->lines());
    m_resultList->lineModel()->flush();
}

void DirHogWindow::showTotals()
{
    if (m_view == View::Tree) {
        m_scanStatus->setText(QStringLiteral("Directories : %1   Files : %2")
                                  .arg(m_treeModel.directoryCount())
                                  .arg(m_treeModel.fileCount()));
        return;
    }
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
    m_treeButton->setEnabled(ticked);
}

void DirHogWindow::deleteSelected()
{
    runDeletion([this] { removeSelected(m_services.settings.moveToTrash); });
}

void DirHogWindow::moveSelectedToTrash()
{
    if (!scanController().isScanning())
        runDeletion([this] { removeSelected(true); });
}

void DirHogWindow::removeSelected(bool toTrash)
{
    if (m_view == View::Tree)
        removeSelectedTreeEntry(toTrash);
    else
        removeSelectedDirectory(toTrash);
}

void DirHogWindow::removeSelectedTreeEntry(bool toTrash)
{
    const DirTreeRow row = m_treeView->currentRow();
    DirTree *tree = m_treeModel.tree(row.drive);
    if (!row.isNode() || !tree)
        return;
    const TreeChange change = row.node.isFile
        ? removeTreeFile(*tree, row.node.index, toTrash, m_services.files, m_messages, m_deleted)
        : removeTreeDirectory(*tree, std::int32_t(row.node.index), m_treeModel.trees()[std::size_t(row.drive)].capacity,
            toTrash, m_services.files, m_messages);
    if (!change.any())
        return;
    m_treeModel.treeChanged(row.drive, change.removed, change.rewalked);
    m_treemap->treeChanged();
    showInTreemap(m_treeView->currentRow());
    showTotals();
}

void DirHogWindow::copyList()
{
    if (m_view != View::Tree) {
        scanController().copyToClipboard();
        return;
    }
    LineList lines;
    m_treeView->addShownLines(lines);
    scanController().copyToClipboard(lines);
}

void DirHogWindow::removeSelectedDirectory(bool toTrash)
{
    // A negative index means no row, and is tested before the cast to size_t, which would turn -1
    // into a huge row number.
    const int index = m_resultList->itemIndex();
    if (index < 0)
        return;
    const std::size_t row = std::size_t(index);
    LineList &lines = m_resultList->lines();
    // The abort line stands for no directory, and so does any line without an entry.
    if (!lines.hasEntry(row) || isAbortLine(lines, row))
        return;

    // The lines reported by the helper leave the visible list only; the collection keeps its own
    // until the next scan clears it.
    m_resultList->deleteLines(toTrash ? trashListedDirectory(lines, row, m_services.files, m_messages)
                                      : deleteListedDirectory(lines, row, m_services.files, m_messages));
}

void DirHogWindow::printList()
{
    if (m_view != View::Tree) {
        scanController().print(sizedPrintTitle(printTitle, m_diskUsage));
        return;
    }
    LineList lines;
    m_treeView->addShownLines(lines);
    scanController().print(lines, sizedPrintTitle(treePrintTitle, m_diskUsage));
}

} // namespace zv
