/*
 * Builds and runs the window behind two finders, one for duplicate files and one for file hogs,
 * with m_dupMode choosing the captions, buttons, columns and line layout. A scan goes through the
 * scan controller, which calls back into the steps set in the constructor: the walk gathers sorted
 * lines into m_collection, and the fill turns them into the rows of m_resultList. Selecting rows,
 * by hand or by rule, updates the count and the space that deleting them can free. Deleting works
 * on row numbers of the result list, so lines are taken out only after the files have been dealt
 * with. m_quietSelection silences the selection handler while rows are cleared or removed, and
 * m_contentGuard holds what is known about identical copies until the next scan or show clears it.
 */
#include "finder/finderwindow.h"

#include "common/accessible.h"
#include "common/busyindicator.h"
#include "common/drivepanel.h"
#include "common/entrytexts.h"
#include "common/fontfit.h"
#include "common/listmenu.h"
#include "common/statuspanel.h"
#include "common/tablistbox.h"
#include "common/toolwidgets.h"
#include "finder/finderactions.h"
#include "finder/finderlists.h"
#include "finder/finderwalk.h"
#include "finder/resultfill.h"
#include "finder/selectmenu.h"
#include "platform/filecontent.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

namespace zv
{

namespace
{

// The places of the panel at the reference font. The buttons stand in a row, each right
// of the one before it.
constexpr int buttonTop = 146;
// With the gap a normal button takes 85 units, so the duplicate finder's row starts at 3, 88, 173,
// 258, 343, 428 and 513. The wider Clipboard button ends at 604, inside the panel's 625. A wider
// button or another one in the row has to be checked against that width.
constexpr int buttonWidth = 82;
constexpr int clipboardWidth = 91;
constexpr int buttonHeight = 25;
constexpr int buttonGap = 3;
// The Select button stands above Exact, where the duplicate finder shows no Sort by age.
constexpr QRect selectPlace(88, 109, 82, 25);
// The list's header stands right under the panel, which is as wide as the window.
constexpr QSize panelSize(625, 176);
// A height at the reference font; the constructor scales it to the font in use.
constexpr int windowHeight = 406;

// The columns of each mode's lines, with their captions' tooltips. A size is the
// entry's bytes, or with disk usage counted the kilobytes the line says.
std::vector<ListColumn> duplicateColumns(bool diskUsage)
{
    const FieldKind size = diskUsage ? FieldKind::Kilobytes : FieldKind::Bytes;
    // The columns stand in the order of the tab-separated fields of a Duplicates line: name, size,
    // stamp, directory. A change to that layout has to be made here and in the sample line of
    // placeColumns too.
    return {{QObject::tr("Name"), QString(), 0, FieldKind::Name},
        {sizeColumnCaption(diskUsage), QObject::tr("Size in KiloBytes"), 60, size},
        {QObject::tr("Date/time"), QObject::tr("Date/time when file was modified/created"), 100, FieldKind::Date},
        {QObject::tr("Directory"), QObject::tr("Directory name"), 190, FieldKind::Directory}};
}

std::vector<ListColumn> hogColumns(bool diskUsage)
{
    const FieldKind size = diskUsage ? FieldKind::Kilobytes : FieldKind::Bytes;
    // Here the size comes first and the path last, as in the Hogs layout, so the name column takes
    // a whole path and not a bare name.
    return {{sizeColumnCaption(diskUsage), QObject::tr("Size in Kbytes"), 0, size},
        {QObject::tr("Date/time"), QObject::tr("Date/time when file was modified/created"), 40, FieldKind::Date},
        {QObject::tr("Name"), QObject::tr("Directory and filename"), 80, FieldKind::Path}};
}

} // namespace

ArrowSpinBox::ArrowSpinBox(QWidget *parent)
    : QSpinBox(parent)
{
    // Typed digits are not taken, so the user changes the value only by steps and it stays within
    // the range without any checking of text.
    lineEdit()->setReadOnly(true);
}

// The base class handles the press first, because a press on an arrow steps the value at once. A
// receiver of clicked therefore reads the value after the step.
void ArrowSpinBox::mousePressEvent(QMouseEvent *event)
{
    QSpinBox::mousePressEvent(event);
    Q_EMIT clicked();
}

// The signal goes out after the base class has finished with the focus change. It can also come
// while the window is being destroyed, which is why the destructor disconnects the box.
void ArrowSpinBox::focusOutEvent(QFocusEvent *event)
{
    QSpinBox::focusOutEvent(event);
    Q_EMIT exited();
}

// Creates the widgets once; what depends on the mode is left to aboutToShow, which runs for every
// show. The callback given to m_fill uses m_scanStatus, which is created further down, so nothing
// may start a fill before the constructor is through. The services are kept by reference and must
// outlive the window.
FinderWindow::FinderWindow(Services &services, QWidget *launcher)
    : ToolWindow(services, launcher)
    , m_freedSpace([&files = services.files](const QByteArray &hostPath, const FileIdentity &identity) {
        return files.unsharedBytesOfHost(hostPath, identity);
    })
    , m_fill(services.files, [this](const QString &text) { m_scanStatus->setText(text); })
{
    setObjectName(QStringLiteral("finderWindow"));
    // The width is provisional: aboutToShow replaces it with the width of the fitted panel and
    // keeps the height.
    resize(640, FontScale::of(font()).y(windowHeight));

    m_optionsPanel = new QFrame(this);
    m_optionsPanel->setObjectName(QStringLiteral("optionsPanel"));

    m_thresholdLabel = makeLabel(m_optionsPanel, "thresholdLabel", QString(), QRect(8, 8, 240, 18));
    m_thresholdBox = new ArrowSpinBox(m_optionsPanel);
    m_thresholdBox->setObjectName(QStringLiteral("thresholdBox"));
    // Starting at 200 with steps of 50, the arrows reach multiples of 50 up to 50000. The value
    // counts kilobytes, so the initial 200 lets through files of more than 204800 bytes.
    m_thresholdBox->setRange(0, 50000);
    m_thresholdBox->setSingleStep(50);
    m_thresholdBox->setValue(200);
    m_thresholdBox->setToolTip(tr("File size in KiloBytes"));
    m_thresholdBox->setGeometry(8, 28, 80, 22);
    m_thresholdLabel->setBuddy(m_thresholdBox);
    m_thresholdUnitLabel = makeLabel(m_optionsPanel, "thresholdUnitLabel", tr("KB"), QRect(94, 30, 160, 18));

    m_patternLabel = makeLabel(m_optionsPanel, "patternLabel", tr("&Matching these files:"), QRect(8, 58, 200, 18));
    m_patternBox = new QComboBox(m_optionsPanel);
    m_patternBox->setObjectName(QStringLiteral("patternBox"));
    m_patternBox->setEditable(true);
    // Without this policy Enter would add the typed pattern to the list of ready-made ones.
    m_patternBox->setInsertPolicy(QComboBox::NoInsert);
    m_patternBox->addItems(
        {QStringLiteral("*.*"), QStringLiteral("*.bak"), QStringLiteral("*.com"), QStringLiteral("*.dll"),
            QStringLiteral("*.doc"), QStringLiteral("*.exe"), QStringLiteral("*.lzh"), QStringLiteral("*.ovl"),
            QStringLiteral("*.txt"), QStringLiteral("*.tmp"), QStringLiteral("*.wri"), QStringLiteral("*.zip")});
    m_patternBox->setToolTip(tr("Wildcard pattern for matching"));
    m_patternBox->setGeometry(8, 78, 100, 22);
    m_patternLabel->setBuddy(m_patternBox);
    m_allFilesLabel = makeLabel(m_optionsPanel, "allFilesLabel", tr("All files"), QRect(114, 80, 120, 18));

    m_sortByAgeBox = new QCheckBox(tr("So&rt by age?"), m_optionsPanel);
    m_sortByAgeBox->setObjectName(QStringLiteral("sortByAgeBox"));
    m_sortByAgeBox->setToolTip(tr("Sort by age or size"));
    m_sortByAgeBox->setGeometry(8, 110, 160, 22);
    m_confirmDeletionsBox = new QCheckBox(tr("C&onfirm deletions?"), m_optionsPanel);
    m_confirmDeletionsBox->setObjectName(QStringLiteral("confirmDeletionsBox"));
    m_confirmDeletionsBox->setToolTip(tr("Ask before deleting file"));
    m_confirmDeletionsBox->setGeometry(200, 110, 170, 22);

    m_drivesLabel = makeLabel(m_optionsPanel, "drivesLabel", tr("Dri&ves:"), QRect(364, 8, 52, 18));
    m_drivePanel = new DrivePanel(m_optionsPanel);
    m_drivePanel->connectBoxes(this, &FinderWindow::updateScanButtons);
    m_drivesLabel->setBuddy(m_drivePanel);
    m_driveSource = new DriveSource(services.files, m_optionsPanel);
    m_panelFit.add({m_thresholdLabel, m_thresholdBox, m_thresholdUnitLabel, m_patternLabel, m_patternBox,
        m_allFilesLabel, m_sortByAgeBox, m_confirmDeletionsBox, m_drivesLabel});
    m_panelFit.add(m_drivePanel, QRect(QPoint(420, 8), DrivePanel::referenceSize));

    // The buttons are placed in a row for the mode on every show.
    const auto button = [this](const char *name, const QString &text, const QString &hint, int width = buttonWidth) {
        return makeButton(m_optionsPanel, name, text, hint, QRect(0, buttonTop, width, buttonHeight));
    };
    m_scanButton = button("scanButton", tr("&Scan"), QString());
    m_exactButton
        = button("exactButton", tr("&Exact"), tr("Duplicates on exact match (including date/time and file size)"));
    m_contentsButton
        = button("contentsButton", tr("Co&ntents"), tr("Duplicates with identical contents, whatever their names"));
    m_closeButton = button("closeButton", tr("&Close"), tr("Close window"));
    m_abortButton = button("abortButton", tr("A&bort"), tr("Abort scan"));
    m_deleteButton = button("deleteButton", tr("&Delete"), tr("Delete selected file"));
    m_printButton = button("printButton", tr("&Print"), tr("Print list of files"));
    m_clipboardButton
        = button("clipboardButton", tr("Cl&ipboard"), tr("Copy list of files to clipboard"), clipboardWidth);
    m_selectButton = makeButton(m_optionsPanel, "selectButton", tr("Selec&t"), QString(), selectPlace);
    m_selectButton->setAccessibleName(tr("Select by rule"));
    m_selectMenu = new SelectMenu(m_selectButton);

    // Insertion order keeps the rows as the fill puts them. The collection is the sorted list;
    // sorting its lines again here by their text would undo the order the fill gives them.
    m_resultList = new TabListBox(this, LineList::Order::Insertion);
    m_resultList->setObjectName(QStringLiteral("resultList"));
    m_resultList->setMultiSelect(true);
    QFont listFont(QStringLiteral("System"));
    listFont.setBold(true);
    m_resultList->setFont(listFont);

    m_listMenu = new ResultListMenu(*m_resultList, services.clipboard, m_messages);
    m_resultList->setDisplaySettings(services.settings);
    // A sort by a column moves each group of duplicates as a whole.
    m_resultList->setGrouping([this](const LineList &lines, std::size_t before, std::size_t row) {
        return sameDuplicateGroup(m_listedGroups, m_contentGuard, lines, before, row);
    });

    // The result list copies lines from the collection: sharing one text block makes a
    // copy cost a record, not the text again.
    m_resultList->lines().shareStoreWith(m_collection);
    m_collection.setCapacity(FinderWalk::defaultCapacity);

    m_statusBar = new QFrame(this);
    m_statusBar->setObjectName(QStringLiteral("statusBar"));
    // This panel serves two purposes: the scan controller gets it as its walk status, and after
    // that it shows the number of selected lines.
    m_selectionStatus = new StatusPanel(m_statusBar, QStringLiteral("selectionStatus"));
    m_scanStatus = new StatusPanel(m_statusBar, QStringLiteral("scanStatus"));
    auto *statusLayout = new QHBoxLayout(m_statusBar);
    statusLayout->setContentsMargins(2, 2, 2, 2);
    statusLayout->setSpacing(2);
    statusLayout->addWidget(m_selectionStatus, 1);
    statusLayout->addWidget(m_scanStatus, 1);
    // Shown beside the counts while duplicates are selected.
    m_freeStatus = new StatusPanel(m_statusBar, QStringLiteral("freeStatus"));
    m_freeStatus->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_freeStatus->setToolTip(tr("Can free is a lower bound: extents that files share count nothing"));
    m_freeStatus->hide();
    statusLayout->addWidget(m_freeStatus);
    m_busyIndicator = new BusyIndicator(m_statusBar);
    statusLayout->addWidget(m_busyIndicator);

    auto *layout = new QVBoxLayout(page());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_optionsPanel);
    layout->addWidget(m_resultList, 1);
    layout->addWidget(m_statusBar);

    connect(m_scanButton, &QPushButton::clicked, this, &FinderWindow::scanByName);
    connect(m_exactButton, &QPushButton::clicked, this, &FinderWindow::scanExactly);
    connect(m_contentsButton, &QPushButton::clicked, this, &FinderWindow::scanByContents);
    connect(m_closeButton, &QPushButton::clicked, this, &FinderWindow::reject);
    connect(m_deleteButton, &QPushButton::clicked, this, &FinderWindow::deleteSelectedFiles);
    connect(m_printButton, &QPushButton::clicked, this, &FinderWindow::printList);
    connect(m_selectMenu, &SelectMenu::ruleChosen, this, &FinderWindow::selectByRule);
    // Inverting and clearing go through selectRows, so a rule chosen earlier is forgotten and its
    // note does not turn up in a later deletion question.
    connect(m_selectMenu, &SelectMenu::invertChosen, this,
        [this] { selectRows(SelectRules::inverted(m_resultList->lines(), m_resultList->selectedRows())); });
    connect(m_selectMenu, &SelectMenu::clearChosen, this, [this] { selectRows({}); });
    connect(m_clipboardButton, &QPushButton::clicked, this, [this] { scanController().copyToClipboard(); });
    connect(m_thresholdBox, &QSpinBox::valueChanged, this, &FinderWindow::showThresholdInBytes);
    connect(m_thresholdBox, &ArrowSpinBox::clicked, this, &FinderWindow::showThresholdInBytes);
    connect(m_thresholdBox, &ArrowSpinBox::exited, this, &FinderWindow::showThresholdInBytes);
    connect(m_patternBox, &QComboBox::currentTextChanged, this, &FinderWindow::showPatternMeaning);
    connect(m_resultList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &FinderWindow::showSelectionCount);
    connect(m_resultList, &QAbstractItemView::doubleClicked, this, &FinderWindow::deleteOnDoubleClick);
    connect(m_listMenu, &ResultListMenu::moveToTrashRequested, this, &FinderWindow::moveSelectedFilesToTrash);
    // A key pressed by mistake deletes nothing: the Delete key always asks first.
    setDeleteKey(m_resultList, [this] { deleteSelection(deleteMode(), true); });
    // Tab goes from the list to the buttons, then to the options and the drives.
    setTabChain({m_thresholdBox, m_patternBox, m_sortByAgeBox, m_confirmDeletionsBox, m_drivePanel, m_resultList,
        m_scanButton, m_exactButton, m_contentsButton, m_closeButton, m_abortButton, m_deleteButton, m_selectButton,
        m_printButton, m_clipboardButton});

    // The walk keeps references to m_collection and to the controller's abort flag. The flag works
    // in both directions: the walk tests it to stop early, and sets it itself when the collection
    // is full.
    m_walk = std::make_unique<FinderWalk>(
        services.files, m_messages, services.pump, services.searchPath, m_collection, scanController().abortFlag());
    m_walk->setProgress(
        {[this](const DirPlace &dir) { scanController().showDirectory(dir); }, [this] { m_scanStatus->clear(); }});

    // The widgets are handed over in groups by their part in a scan: the inputs are what the user
    // sets or starts a scan with, the list commands are what works on finished results. A new
    // control belongs in one of the two groups, or the controller does not know of it.
    scanController().setWidgets({
        .drives = m_drivePanel,
        .abortButton = m_abortButton,
        .resultList = m_resultList,
        .walkStatus = m_selectionStatus,
        .busyIndicator = m_busyIndicator,
        .inputs = {m_scanButton, m_exactButton, m_contentsButton, m_closeButton, m_drivePanel, m_thresholdBox,
            m_patternBox, m_sortByAgeBox},
        .listCommands = {m_deleteButton, m_confirmDeletionsBox, m_printButton, m_clipboardButton, m_selectButton},
        .listMenu = m_listMenu,
    });
    // prepareScan stores the threshold and the walk's settings, so it has to run before the first
    // drive is walked. The walkDrive step ignores the drive letter it is given, because the walk
    // starts from the current directory; that must already lie on the drive in question.
    scanController().setSteps({
        .prepare = [this] { prepareScan(); },
        .walkDrive = [this](QChar) { m_walk->walk(m_threshold); },
        .addAbortLine = [this] { addAbortLine(); },
        .fillResultList = [this] { fillResultList(); },
        .showTotals = [this] { showTotals(); },
    });
    // The collection, the drive source and the buttons of the other mode stay hidden,
    // and out of a screen reader's way.
    listShownChildrenOnly(this);
}

FinderWindow::~FinderWindow()
{
    // The threshold box tells of losing the focus as the window's children go, when the
    // window is a FinderWindow no more.
    disconnect(m_thresholdBox, nullptr, this, nullptr);
}

// Replaces the default limit set in the constructor. A walk that reaches the limit stops as if
// aborted, so a small number makes that stop easy to bring about.
void FinderWindow::setCollectionCapacity(std::size_t lines)
{
    m_collection.setCapacity(lines);
}

// Puts the window into the state of a fresh start for the mode in m_dupMode, which must be set
// before the show. The order matters in the second half: the buttons are registered before the
// panel is fitted, and the window is resized before it is centred.
void FinderWindow::aboutToShow()
{
    // Abort and the list commands are hidden and the abort flag is clear by now.
    m_confirmDeletionsBox->setChecked(true);
    // Clearing the rows changes the selection, and its handler would then count and add up lines
    // that are just going away. Both lists and the guard are emptied before the handler may speak
    // again.
    m_quietSelection = true;
    m_resultList->clear();
    m_collection.clear();
    m_contentGuard.clear();
    m_quietSelection = false;
    m_scanStatus->clear();
    m_selectionStatus->clear();
    m_freedSpace.forget();
    showFreedSpace(0);
    m_deleted = DeletionTotals {};

    fillDrivePanel(this, m_driveSource);
    // This is what a scan falls back on when the pattern box is empty. The box itself keeps its
    // text from the last show.
    m_wildCard = QStringLiteral("*.*");

    m_scanButton->setEnabled(true);
    m_closeButton->setEnabled(true);

    setWindowTitle(m_dupMode ? tr("Find and delete duplicate files") : tr("Find and delete file hogs"));
    m_thresholdLabel->setText(
        m_dupMode ? tr("&Look for duplicates larger than:") : tr("&Look for file hogs larger than:"));
    m_scanButton->setToolTip(m_dupMode ? tr("Duplicates on file name only") : tr("Start scanning for file hogs"));
    m_exactButton->setVisible(m_dupMode);
    m_contentsButton->setVisible(m_dupMode);
    m_sortByAgeBox->setVisible(!m_dupMode);
    placeButtons();
    const QSize panel = m_panelFit.place(FontScale::of(font()), panelSize);
    // The file-hog finder keeps its hidden Exact and Contents buttons where Close is.
    if (!m_dupMode) {
        // The geometry can be copied only now, since Close gets its place from the fitting above.
        m_exactButton->setGeometry(m_closeButton->geometry());
        m_contentsButton->setGeometry(m_closeButton->geometry());
    }
    m_optionsPanel->setFixedHeight(panel.height());
    m_optionsPanel->setMinimumWidth(panel.width());
    resizeOnScreen(*this, QSize(panel.width(), height()));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // placeColumns reads m_diskUsage for the size column's kind and caption, so the setting is
    // taken over first.
    m_diskUsage = m_services.settings.diskUsage;
    placeColumns();

    m_scanButton->setFocus();
}

// Registers the places at the reference font with m_panelFit; nothing moves until place is called.
// In the file-hog finder the row closes up: Close moves from 258 to 88, where Exact stands in the
// duplicate finder.
void FinderWindow::placeButtons()
{
    // Each button of the mode stands right of the one before it; Abort and Delete take
    // turns in one place. The file-hog finder shows no Exact, Contents and Select buttons.
    QList<QPushButton *> row {m_scanButton};
    if (m_dupMode)
        row << m_exactButton << m_contentsButton;
    row << m_closeButton << m_abortButton << m_printButton << m_clipboardButton;
    // The same window serves both modes, so places registered by an earlier show in the other mode
    // have to go. In the duplicate finder the three buttons are registered again right below.
    for (QPushButton *hidden : {m_exactButton, m_contentsButton, m_selectButton})
        m_panelFit.remove(hidden);
    if (m_dupMode)
        m_panelFit.add(m_selectButton, selectPlace);
    int left = buttonGap;
    for (QPushButton *b : row) {
        const int width = b == m_clipboardButton ? clipboardWidth : buttonWidth;
        m_panelFit.add(b, QRect(left, buttonTop, width, buttonHeight));
        if (b == m_abortButton)
            m_panelFit.add(m_deleteButton, QRect(left, buttonTop, width, buttonHeight));
        left += width + buttonGap;
    }
}

void FinderWindow::placeColumns()
{
    // Each column is at least as wide as its field of a line of this mode with a stamp
    // as wide as stamps get.
    const std::uint32_t stamp = packDosStamp(1996, 12, 28, 22, 42, 6);
    const QString stampText = fileDateText(stamp) + QLatin1Char(' ') + fileTimeText(stamp);
    // The sample has the same tab-separated fields as the columns of its mode, in the same order.
    // A column added without a sample field would have nothing to take its width from.
    const QString sample = m_dupMode
        ? QStringLiteral("report.doc    \t  302 K\t") + stampText + QStringLiteral("\tc:\\")
        : QStringLiteral("3657728 K\t") + stampText + QStringLiteral("\tc:\\report.doc");
    // Only duplicates come in groups; passing no column takes away the group column that an
    // earlier show of the duplicate finder may have left.
    m_resultList->setGroupColumn(m_dupMode
            ? std::optional(ListColumn {tr("Group"), tr("Group number and number of copies"), 0, FieldKind::Number})
            : std::nullopt);
    m_resultList->setColumns(m_dupMode ? duplicateColumns(m_diskUsage) : hogColumns(m_diskUsage), sample);
    m_resultList->setAccessibleName(m_dupMode ? tr("Duplicate files") : tr("File hogs"));
}

void FinderWindow::scanByName()
{
    scan(false);
}

void FinderWindow::scanExactly()
{
    scan(true);
}

void FinderWindow::scanByContents()
{
    scan(false, true);
}

// Runs one scan from start to end. The two flags are stored first because fillResultList reads
// them when the controller gets to that step. By name both are false; Exact and Contents each set
// one of them.
void FinderWindow::scan(bool exactMatch, bool byContents)
{
    m_exactMatch = exactMatch;
    m_byContents = byContents;
    // The remembered choice consists of row numbers of the old list, which mean nothing once the
    // scan has replaced it.
    m_ruleChoice.clear();
    scanController().scan();
    // The rules choose among copies of proven contents only; the file hogs have none.
    if (!m_dupMode)
        m_selectButton->hide();
    // m_listedGroups is set by fillResultList during the scan, so it can be asked only after the
    // controller has returned.
    m_selectMenu->setRulesEnabled(m_listedGroups == ListedGroups::ByContents);
}

// Empties the results and fixes the settings for the whole scan, so that all drives are walked
// with the same threshold, pattern and layout. An empty pattern box keeps the pattern of the scan
// before, or *.* if there was none since the show: after a scan for *.bak, clearing the box
// searches for *.bak again.
void FinderWindow::prepareScan()
{
    if (!m_patternBox->currentText().isEmpty())
        m_wildCard = m_patternBox->currentText();
    m_quietSelection = true;
    m_resultList->clear();
    m_collection.clear();
    m_contentGuard.clear();
    m_quietSelection = false;
    m_freedSpace.forget();
    showFreedSpace(0);
    m_threshold = m_thresholdBox->value();

    WalkSettings settings;
    // The mode is asked before the age box, since the box is hidden in the duplicate finder but
    // may still carry a tick from the file-hog finder.
    settings.layout = m_dupMode       ? LineLayout::Duplicates
        : m_sortByAgeBox->isChecked() ? LineLayout::HogsByAge
                                      : LineLayout::Hogs;
    settings.wildCard = m_wildCard.toUtf8();
    settings.regional = RegionalSettings::active();
    settings.includeHidden = m_services.settings.includeHidden;
    settings.diskUsage = m_services.settings.diskUsage;
    m_walk->setSettings(settings);
    // The size column's caption says what this scan's sizes are.
    if (m_diskUsage != settings.diskUsage) {
        // Stored before placeColumns, which builds the caption and the column kinds from it.
        m_diskUsage = settings.diskUsage;
        placeColumns();
    }
}

// The fill writes straight into the list's lines, past the view. The model is flushed only when
// the lines and m_listedGroups are both in place, because the grouping callback depends on the two
// agreeing.
void FinderWindow::fillResultList()
{
    const FillSettings settings {.duplicates = m_dupMode,
        .exactMatch = m_exactMatch,
        .byContents = m_byContents,
        .confirmExactByContent = m_services.settings.confirmExactByContent,
        .byAge = m_sortByAgeBox->isChecked()};
    m_fill.fill(m_collection, m_resultList->lines(), m_contentGuard, settings);
    m_listedGroups = listedGroups(settings);
    m_resultList->lineModel()->flush();
}

void FinderWindow::addAbortLine()
{
    // While the lists are being filled on another thread, the line waits for that to end.
    if (!m_fill.stopForAbortLine())
        m_resultList->addText(QString::fromLatin1(abortLineText));
}

void FinderWindow::showTotals()
{
    // The number is taken from the result list and not from the collection, so lines the fill left
    // out are not in it.
    m_scanStatus->setText(QStringLiteral("Scanned : %1").arg(resultCount(m_resultList->lines())));
}

void FinderWindow::showThresholdInBytes()
{
    const int v = m_thresholdBox->value();
    // The integer division cuts instead of rounding: 1950 / 100 gives 19 and so 1.9 Meg, not 2.0.
    // Below 1000 the exact bytes are shown, so 200 reads 204800 bytes.
    if (v >= 1000) {
        // Megabytes of 1000 kilobytes, cut to tenths.
        QString mega = QString::asprintf("%4.1f", (v / 100) / 10.0);
        mega.replace(QLatin1Char('.'), RegionalSettings::active().decimalSeparator);
        m_thresholdUnitLabel->setText(QStringLiteral("KB (") + mega + QStringLiteral(" Meg)"));
    } else {
        m_thresholdUnitLabel->setText(QStringLiteral("KB (%1 bytes)").arg(qint64(v) * 1024));
    }
}

// Only the literal *.* gets the remark; any other pattern leaves the label empty, even one that
// would match as much.
void FinderWindow::showPatternMeaning()
{
    m_allFilesLabel->clear();
    if (m_patternBox->currentText() == QLatin1String("*.*"))
        m_allFilesLabel->setText(tr("All files"));
}

void FinderWindow::updateScanButtons()
{
    // Without a ticked drive there is nothing to walk.
    const bool ticked = m_drivePanel->anyTicked();
    m_scanButton->setEnabled(ticked);
    m_exactButton->setEnabled(ticked);
}

void FinderWindow::showSelectionCount()
{
    if (m_quietSelection)
        return;
    const std::size_t selected = selectedResultCount(*m_resultList);
    m_selectionStatus->setText(QStringLiteral("Selected : %1").arg(selected));
    showFreedSpace(selected);
}

// Shows how much the selected duplicates can free, or hides the panel when none are selected or
// the file hogs are listed. The first figure may be provisional: while answers are pending, the
// method calls itself again through the event loop until the sum is settled.
void FinderWindow::showFreedSpace(std::size_t selected)
{
    if (!m_dupMode || selected == 0) {
        m_freeStatus->hide();
        m_freeStatus->clear();
        return;
    }
    const std::int64_t bytes = m_freedSpace.ofRows(m_resultList->lines(), m_resultList->selectedRanges());
    m_freeStatus->setText(canFreeText(bytes));
    m_freeStatus->show();
    // Files whose shared extents were not asked about yet counted at their size: the
    // next turn of the event loop asks the next of them, and so on, while the window
    // keeps answering.
    if (m_freedSpace.pending() && !m_freedSpaceAgain) {
        // The flag keeps a single timer under way however often the selection changes. It is
        // cleared before the repeated call, so that this call can arrange the next turn. The
        // selection is counted anew then, as it may have changed meanwhile.
        m_freedSpaceAgain = true;
        QTimer::singleShot(0, this, [this] {
            m_freedSpaceAgain = false;
            if (!m_quietSelection)
                showFreedSpace(selectedResultCount(*m_resultList));
        });
    }
    // As wide as the widest such text, so the panel keeps its place as the sum changes.
    const int margins = 2 * (m_freeStatus->frameWidth() + 4);
    // 8888 shifted by 30 bits is 8888 times 1024 x 1024 x 1024 bytes, a sum with four wide digits
    // in front of its unit.
    m_freeStatus->setFixedWidth(
        m_freeStatus->fontMetrics().horizontalAdvance(canFreeText(std::int64_t(8888) << 30)) + margins);
}

void FinderWindow::selectByRule(SelectRule rule)
{
    QByteArray folder;
    if (rule == SelectRule::KeepInFolder || rule == SelectRule::SelectInFolder) {
        // The index is negative when no line is current, and the first line then stands in for it.
        // For an empty list the test 0 < 0 fails and the folder picker starts without a
        // suggestion.
        const int current = std::max(m_resultList->itemIndex(), 0);
        const QString picked = pickFolder(this,
            current < int(m_resultList->count()) ? QString::fromUtf8(m_resultList->lines().hostDirectory(current))
                                                 : QString());
        // No folder was picked, so the selection and the remembered rule stay as they were.
        if (picked.isEmpty())
            return;
        folder = picked.toUtf8();
    }
    const LineList &lines = m_resultList->lines();
    const SelectRules rules(lines, [this, &lines](std::size_t row) { return m_contentGuard.groupOf(lines, row); });
    const std::vector<std::size_t> rows = rules.rows(rule, folder);
    // This calls the list directly, because the window's own selectRows would forget the rule. The
    // rule is then stored with the rows it chose, so that deleteSelection can tell whether the
    // selection is still the rule's.
    m_resultList->selectRows(rows);
    m_ruleChoice.set(selectRuleNote(rule, QString::fromUtf8(folder)), lines, rows);
}

void FinderWindow::selectRows(const std::vector<std::size_t> &rows)
{
    m_resultList->selectRows(rows);
    m_ruleChoice.clear();
}

void FinderWindow::deleteOnDoubleClick()
{
    // During a walk the list holds at most the abort line; deleting waits for the end.
    if (!scanController().isScanning())
        deleteSelectedFiles();
}

DeleteMode FinderWindow::deleteMode() const
{
    return m_services.settings.moveToTrash ? DeleteMode::MoveToTrash : DeleteMode::Delete;
}

// The confirmation box decides here whether to ask, for the button and the double click alike. The
// Delete key does not come this way and asks whatever the box says.
void FinderWindow::deleteSelectedFiles()
{
    runDeletion([this] { deleteSelection(deleteMode(), m_confirmDeletionsBox->isChecked()); });
}

// Moves to the trash even when the settings say to delete for good.
void FinderWindow::moveSelectedFilesToTrash()
{
    if (!scanController().isScanning())
        runDeletion([this] { deleteSelection(DeleteMode::MoveToTrash, m_confirmDeletionsBox->isChecked()); });
}

// Deletes the files of the selected rows and then their lines. Where the guard knows of identical
// copies it steps in twice: before the question it takes one row of a wholly selected group out of
// the selection, and during the deletion it checks each file again just before it goes. The row
// numbers hold only until the first deleteLines, so everything that needs them comes before it.
void FinderWindow::deleteSelection(DeleteMode mode, bool confirm)
{
    std::vector<std::size_t> selected = m_resultList->selectedRows();
    if (selected.empty())
        return;
    LineDeletion how {mode, deleteQuestion(selected.size(), mode), confirm};
    // Files listed as identical copies: one of each group always stays, and each file
    // goes only while another copy still stands unchanged.
    const LineList &lines = m_resultList->lines();
    std::optional<ContentReader> reader;
    std::vector<std::size_t> keptAsLast;
    if (!m_contentGuard.isEmpty()) {
        // A selection changed by hand since the rule chose it is the user's own.
        const QString ruleNote = m_ruleChoice.noteFor(lines, selected);
        std::size_t spared = 0;
        // With three identical copies all selected, one is spared and two remain to be deleted.
        // The rule's note was fetched above because it compares the selection with the rule's
        // rows, and the selection is replaced here.
        selected = m_contentGuard.keepOneOfEach(lines, selected, spared);
        if (selected.empty() && spared > 0) {
            m_messages.ask(MsgKind::Information, MsgButtons::Ok, keptCopiesNote(spared));
            return;
        }
        // The question made above counted the spared rows too, so it is made again with the number
        // that is left.
        how.question = deleteQuestion(selected.size(), mode);
        how.note = keptCopiesNote(spared);
        if (!ruleNote.isEmpty())
            how.note = how.note.isEmpty() ? ruleNote : ruleNote + QStringLiteral("\n\n") + how.note;
        reader = m_services.files.contentReader();
        // The answer has to come from the disk at the moment of deletion: a copy may have been
        // changed or removed since the scan. A refused row is remembered for the message after the
        // run, so that the run itself is not interrupted. The callbacks refer to local variables
        // and may not be kept beyond this method.
        how.mayGo = [&](std::size_t row) {
            if (m_contentGuard.anotherCopyStands(lines, row, *reader))
                return true;
            keptAsLast.push_back(row);
            return false;
        };
        // A file that has gone must no longer count as the copy that justifies deleting the next
        // one of its group.
        how.went = [&](std::size_t row) { m_contentGuard.forget(lines, row); };
    }
    // The selection count follows once, when the lines are gone.
    m_quietSelection = true;
    // Only the rows of files that really went come back, so a file that was refused keeps its
    // line.
    const std::vector<std::size_t> gone
        = deleteLineFiles(lines, selected, how, m_services.files, m_messages, m_deleted);
    if (!keptAsLast.empty()) {
        // The rows were noted in the order of deletion; sorted, the details follow the order of
        // the list. They are read from the lines, so the message has to come before any line is
        // removed.
        std::sort(keptAsLast.begin(), keptAsLast.end());
        m_messages.ask(MsgKind::Information, MsgButtons::Ok, lastCopiesKeptText(keptAsLast.size()),
            deletionDetails(lines, keptAsLast, m_services.files));
    }
    m_resultList->deleteLines(gone);
    // A duplicate whose group lost every other line is a duplicate of nothing listed.
    if (m_listedGroups != ListedGroups::None)
        m_resultList->deleteLines(m_resultList->lineModel()->groups().loneRows(lines));
    // Must be reset before showSelectionCount, which otherwise returns without doing anything.
    m_quietSelection = false;
    // Removing lines shifts the row numbers, so the rows stored with the rule no longer point at
    // the same files.
    m_ruleChoice.clear();
    showSelectionCount();
}

void FinderWindow::printList()
{
    QStringList drives;
    for (QCheckBox *b : m_drivePanel->boxes()) {
        if (b->isChecked())
            drives << b->text();
    }
    // m_diskUsage is what the listed sizes were measured with, which the setting of the moment
    // need not be, so the title agrees with the lines.
    scanController().print(sizedPrintTitle(
        printTitle(m_dupMode, m_thresholdBox->text(), m_patternBox->currentText(), drives), m_diskUsage));
}

void FinderWindow::aboutToClose()
{
    // The totals add up over all deletions since the window was shown; a show without any deletion
    // closes without a notice.
    if (m_deleted.any())
        m_messages.notice(deletionSummary(m_deleted));
}

} // namespace zv
