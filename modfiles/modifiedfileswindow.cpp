#include "modfiles/modifiedfileswindow.h"

#include "common/abortline.h"
#include "common/accessible.h"
#include "common/busyindicator.h"
#include "common/entrytexts.h"
#include "common/fontfit.h"
#include "common/listmenu.h"
#include "common/toolwidgets.h"
#include "modfiles/datepicker.h"
#include "modfiles/daterange.h"
#include "modfiles/foundlines.h"
#include "modfiles/modifiedfilestexts.h"
#include "modfiles/modwalk.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace zv
{

namespace
{

// The picture of the calendar buttons: a leaf with a red top band and a grid of days.
QIcon calendarIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.fillRect(1, 2, 14, 13, Qt::white);
    p.fillRect(1, 2, 14, 3, QColor(192, 0, 0));
    p.setPen(Qt::black);
    p.drawRect(1, 2, 13, 12);
    p.setPen(Qt::gray);
    for (int x = 4; x < 14; x += 3)
        p.drawLine(x, 6, x, 13);
    for (int y = 8; y < 14; y += 3)
        p.drawLine(2, y, 13, y);
    return QIcon(pixmap);
}

// The controls panel's size at the reference font (the list's header stands right under
// it), and the window's height.
constexpr QSize panelSize(613, 178);
constexpr int windowHeight = 406;
constexpr int statusHeight = 24;

// A date field at `top`, which its label's mnemonic focuses.
QLineEdit *makeDateEdit(QWidget *parent, const char *name, QLabel *label, int top)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(110, top, 96, 22);
    label->setBuddy(edit);
    return edit;
}

// The calendar button beside the date field at `top`. Tab reaches it; a click leaves
// the focus in the field, which keeps it while the calendar is open.
QToolButton *makeCalendarButton(QWidget *parent, const char *name, const QString &accessibleName, int top)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(ModifiedFilesWindow::tr("Popup Calendar"));
    button->setAccessibleName(accessibleName);
    button->setIcon(calendarIcon());
    button->setFocusPolicy(Qt::TabFocus);
    button->setGeometry(210, top, 24, 22);
    return button;
}

// A button of the tool windows that, while it has the focus, is the one Enter presses
// (Enter elsewhere presses Start): Enter on a focused Close closes the window.
QPushButton *makeFocusButton(
    QWidget *parent, const char *name, const QString &text, const QString &hint, const QRect &place)
{
    QPushButton *b = makeButton(parent, name, text, hint, place);
    b->setAutoDefault(true);
    return b;
}

// Takes the next mouse press of the application, then does nothing more.
class PressSwallower : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (m_done || (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick))
            return false;
        m_done = true;
        return true;
    }

private:
    bool m_done = false;
};

} // namespace

ModifiedFilesWindow::ModifiedFilesWindow(Services &services, QWidget *launcher)
    : ToolWindow(services, launcher)
{
    setObjectName(QStringLiteral("modifiedFilesWindow"));
    setWindowTitle(tr("Files Modified"));
    resize(618, FontScale::of(font()).y(windowHeight));

    m_controlsPanel = new QFrame(this);
    m_controlsPanel->setObjectName(QStringLiteral("controlsPanel"));

    m_promptLabel = makeLabel(m_controlsPanel, "promptLabel",
        tr("Show files modified/created between these two dates:"), QRect(8, 6, 327, 14));
    m_startDateLabel = makeLabel(m_controlsPanel, "startDateLabel", tr("S&tarting Date:"), QRect(8, 34, 94, 14));
    m_startDateEdit = makeDateEdit(m_controlsPanel, "startDateEdit", m_startDateLabel, 30);
    m_startCalendarButton = makeCalendarButton(m_controlsPanel, "startCalendarButton", tr("Pick starting date"), 30);

    m_endDateLabel = makeLabel(m_controlsPanel, "endDateLabel", tr("&Ending Date:"), QRect(8, 62, 88, 14));
    m_endDateEdit = makeDateEdit(m_controlsPanel, "endDateEdit", m_endDateLabel, 58);
    m_endCalendarButton = makeCalendarButton(m_controlsPanel, "endCalendarButton", tr("Pick ending date"), 58);

    m_drivePanel = new DrivePanel(m_controlsPanel);
    m_drivePanel->connectBoxes(this, &ModifiedFilesWindow::updateStartButton);
    m_drivesLabel = makeLabel(m_controlsPanel, "drivesLabel", tr("D&rives:"), QRect(408, 6, 52, 14));
    m_drivesLabel->setBuddy(m_drivePanel);
    m_driveSource = new DriveSource(services.files, this);

    m_startButton = makeFocusButton(
        m_controlsPanel, "startButton", tr("&Start"), tr("Start scanning for files"), {8, 96, 82, 25});
    m_startButton->setDefault(true);
    m_closeButton = makeFocusButton(m_controlsPanel, "closeButton", tr("&Close"), tr("Close window"), {96, 96, 82, 25});
    m_deleteButton
        = makeFocusButton(m_controlsPanel, "deleteButton", tr("&Delete"), tr("Delete selected file"), {8, 128, 82, 25});
    m_printButton
        = makeFocusButton(m_controlsPanel, "printButton", tr("&Print"), tr("Print list of files"), {96, 128, 82, 25});
    m_clipboardButton = makeFocusButton(m_controlsPanel, "clipboardButton", tr("C&lipboard"),
        tr("Copy list of files to clipboard"), {184, 128, 82, 25});
    // Abort takes turns with Delete in its place.
    m_abortButton
        = makeFocusButton(m_controlsPanel, "abortButton", tr("A&bort"), QString(), m_deleteButton->geometry());
    m_abortButton->hide();
    m_confirmDeletionsBox = new QCheckBox(tr("C&onfirm deletions?"), m_controlsPanel);
    m_confirmDeletionsBox->setObjectName(QStringLiteral("confirmDeletionsBox"));
    m_confirmDeletionsBox->setToolTip(tr("Ask before deleting file"));
    // Between Clipboard and the drives, with as much room as its caption needs.
    m_confirmDeletionsBox->setGeometry(268, 130, 138, 22);
    m_panelFit.add({m_promptLabel, m_startDateLabel, m_startDateEdit, m_startCalendarButton, m_endDateLabel,
        m_endDateEdit, m_endCalendarButton, m_drivesLabel, m_startButton, m_closeButton, m_deleteButton, m_abortButton,
        m_printButton, m_clipboardButton, m_confirmDeletionsBox});
    m_panelFit.add(m_drivePanel, QRect(QPoint(408, 26), DrivePanel::referenceSize));

    m_resultList = new TabListBox(this, LineList::Order::Sorted);
    m_resultList->setObjectName(QStringLiteral("resultList"));
    m_resultList->setMultiSelect(true);
    QFont listFont(QStringLiteral("System"));
    listFont.setPixelSize(13);
    listFont.setBold(true);
    m_resultList->setFont(listFont);
    m_resultList->setAccessibleName(tr("Modified files"));
    m_listMenu = new ResultListMenu(*m_resultList, services.clipboard, m_messages);
    m_resultList->setDisplaySettings(services.settings);
    m_found = std::make_unique<FoundLines>(*m_resultList);
    m_found->setCapacity(ModWalk::defaultCapacity);

    m_statusBar = new QFrame(this);
    m_statusBar->setObjectName(QStringLiteral("statusBar"));
    m_scanStatus = new StatusPanel(m_statusBar, QStringLiteral("scanStatus"));
    m_selectionStatus = new StatusPanel(m_statusBar, QStringLiteral("selectionStatus"));
    // A status line's height, and room around its text.
    m_statusBar->setFixedHeight(std::max(FontScale::of(font()).y(statusHeight), m_scanStatus->sizeHint().height() + 6));
    auto *statusLayout = new QHBoxLayout(m_statusBar);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(2);
    statusLayout->addWidget(m_scanStatus, 3);
    m_busyIndicator = new BusyIndicator(m_statusBar);
    statusLayout->addWidget(m_busyIndicator);
    statusLayout->addWidget(m_selectionStatus, 1);

    auto *layout = new QVBoxLayout(page());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_controlsPanel);
    layout->addWidget(m_resultList, 1);
    layout->addWidget(m_statusBar);

    connect(m_startButton, &QPushButton::clicked, this, &ModifiedFilesWindow::scan);
    connect(m_closeButton, &QPushButton::clicked, this, &ModifiedFilesWindow::close);
    connect(m_deleteButton, &QPushButton::clicked, this, &ModifiedFilesWindow::deleteSelectedFiles);
    connect(m_printButton, &QPushButton::clicked, this, &ModifiedFilesWindow::printList);
    connect(m_clipboardButton, &QPushButton::clicked, this, [this] { scanController().copyToClipboard(); });
    connect(m_startCalendarButton, &QToolButton::clicked, this, &ModifiedFilesWindow::pickStartDate);
    connect(m_endCalendarButton, &QToolButton::clicked, this, &ModifiedFilesWindow::pickEndDate);
    connect(m_resultList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &ModifiedFilesWindow::showSelectionCount);
    connect(m_resultList, &QAbstractItemView::doubleClicked, this, &ModifiedFilesWindow::deleteSelectedFiles);
    connect(m_listMenu, &ResultListMenu::moveToTrashRequested, this, &ModifiedFilesWindow::moveSelectedFilesToTrash);
    for (QWidget *w : {static_cast<QWidget *>(m_startDateEdit), static_cast<QWidget *>(m_endDateEdit),
             static_cast<QWidget *>(m_startCalendarButton), static_cast<QWidget *>(m_endCalendarButton)})
        w->installEventFilter(this);
    // A key pressed by mistake deletes nothing: the Delete key always asks first.
    setDeleteKey(m_resultList, [this] { deleteSelection(deleteMode(), true); });
    // Tab goes from the list to the buttons, then to the dates and the drives.
    setTabChain({m_resultList, m_startButton, m_closeButton, m_abortButton, m_deleteButton, m_printButton,
        m_clipboardButton, m_confirmDeletionsBox, m_startDateEdit, m_startCalendarButton, m_endDateEdit,
        m_endCalendarButton, m_drivePanel});

    scanController().setWidgets({
        .drives = m_drivePanel,
        .abortButton = m_abortButton,
        .resultList = m_resultList,
        .walkStatus = m_scanStatus,
        .busyIndicator = m_busyIndicator,
        .inputs = {m_startButton, m_closeButton, m_drivePanel, m_startDateEdit, m_endDateEdit, m_startCalendarButton,
            m_endCalendarButton},
        .listCommands = {m_printButton, m_clipboardButton, m_deleteButton, m_confirmDeletionsBox},
        .listMenu = m_listMenu,
    });
    scanController().setSteps({
        .prepare = [this] { prepareScan(); },
        .walkDrive = [this](QChar) { m_walk->walk(); },
        // A date field that does not read ends the walk, with the field's error.
        .walkFailure = [this] { return m_scanError; },
        .addAbortLine = [this] { addAbortLine(); },
        .fillResultList = [this] { moveFoundLines(); },
        .showTotals = [this] { showFoundCount(); },
    });
    // The drive source and Abort while no scan runs stay hidden, and out of a screen
    // reader's way.
    listShownChildrenOnly(this);
}

ModifiedFilesWindow::~ModifiedFilesWindow() = default;

void ModifiedFilesWindow::setCapacity(std::size_t lines)
{
    m_found->setCapacity(lines);
}

void ModifiedFilesWindow::setRefreshInterval(int ms)
{
    m_found->setRefreshInterval(ms);
}

void ModifiedFilesWindow::aboutToShow()
{
    // The scan controller has hidden Abort and the list commands and cleared the abort
    // flag.
    m_resultList->clear();
    m_found->clear();
    m_confirmDeletionsBox->setChecked(true);
    m_scanStatus->clear();
    m_selectionStatus->clear();
    const QString today = shortDateText(m_today(), RegionalSettings::active());
    m_startDateEdit->setText(today);
    m_endDateEdit->setText(today);
    fillDrivePanel(this, m_driveSource);
    const QSize panel = m_panelFit.place(FontScale::of(font()), panelSize);
    m_controlsPanel->setFixedHeight(panel.height());
    m_controlsPanel->setMinimumWidth(panel.width());
    resizeOnScreen(*this, QSize(panel.width(), height()));
    m_deleted = DeletionTotals {};
    placeColumns();
    m_startButton->setEnabled(true);
    m_closeButton->setEnabled(true);
    m_startButton->setFocus();
}

void ModifiedFilesWindow::placeColumns()
{
    // Each column wide enough for its field of a line with long texts of the settings.
    m_resultList->setColumns({{tr("Name"), tr("Name of the file"), 0, FieldKind::Name},
                                 {tr("Date/Time"), tr("Date/time file created or modified"), 60, FieldKind::Date},
                                 {tr("Day"), tr("Day of week file modified"), 150, FieldKind::Day},
                                 {tr("Directory"), tr("Directory where file is located"), 180, FieldKind::Directory}},
        QStringLiteral("MMMMMMMM.MMM\t12/28/1996 10:42:06 pm\tWednesday\tc:\\"));
}

DateRangeInput ModifiedFilesWindow::dateInput() const
{
    return DateRangeInput(RegionalSettings::active(), m_today());
}

// ---------------------------------------------------------------------------------
// The date fields and their calendar buttons

bool ModifiedFilesWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool isStart = watched == m_startDateEdit || watched == m_startCalendarButton;
        const bool isEnd = watched == m_endDateEdit || watched == m_endCalendarButton;
        // As a combo box does: Alt+Down or F4 in a date field opens its calendar; Enter
        // or Space on a calendar button presses it, never Start.
        const bool opens = (watched == m_startDateEdit || watched == m_endDateEdit)
            ? (key->key() == Qt::Key_F4 && key->modifiers() == Qt::NoModifier)
                || (key->key() == Qt::Key_Down && key->modifiers() == Qt::AltModifier)
            : (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space);
        if ((isStart || isEnd) && opens) {
            if (isStart)
                pickStartDate();
            else
                pickEndDate();
            return true;
        }
    }
    if (event->type() == QEvent::FocusOut && (watched == m_startDateEdit || watched == m_endDateEdit)) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (watched == m_startDateEdit)
            checkDateExit(m_startDateEdit, DateField::Start, reason);
        else
            checkDateExit(m_endDateEdit, DateField::End, reason);
    }
    return ToolWindow::eventFilter(watched, event);
}

void ModifiedFilesWindow::checkDateExit(QLineEdit *field, DateField which, Qt::FocusReason reason)
{
    // A scan disabling the field, or the window going, is no move of the user's.
    if (scanning() || !isVisible())
        return;
    const FieldExit exit = dateInput().fieldExit(which, field->text(), reason);
    if (exit.error.isEmpty())
        return;
    field->setFocus();
    m_messages.error(exit.error);
    if (exit.takeClick) {
        // The click that moved the focus is on its way to its control; like the message
        // box it raised, the check takes it, so a click on Start does not scan. The
        // press is delivered before any queued call runs.
        auto *swallow = new PressSwallower(this);
        qApp->installEventFilter(swallow);
        QTimer::singleShot(0, swallow, [swallow] {
            qApp->removeEventFilter(swallow);
            swallow->deleteLater();
        });
    }
}

void ModifiedFilesWindow::pickStartDate()
{
    pickDate(m_startDateEdit, DateField::Start);
}

void ModifiedFilesWindow::pickEndDate()
{
    pickDate(m_endDateEdit, DateField::End);
}

void ModifiedFilesWindow::pickDate(QLineEdit *field, DateField which)
{
    field->setFocus();
    {
        // Destroyed on every way out, also when the field's date does not read.
        DatePicker dialog(this, m_today);
        const CalendarPreset preset = dateInput().calendarPreset(field->text());
        if (field->text() != preset.fieldText)
            field->setText(preset.fieldText);
        if (!preset.date) {
            m_messages.error(preset.error);
            return;
        }
        dialog.presetDate(*preset.date);
        if (dialog.exec() == QDialog::Accepted) {
            field->setText(shortDateText(dialog.pickedDate(), RegionalSettings::active()));
            field->selectAll();
        }
    }
    const RangeTexts texts = dateInput().afterPick(which, m_startDateEdit->text(), m_endDateEdit->text());
    if (!texts.error.isEmpty()) {
        m_messages.error(texts.error);
        return;
    }
    // Only the other field changes, so the edited one keeps its selection.
    if (m_startDateEdit->text() != texts.start)
        m_startDateEdit->setText(texts.start);
    if (m_endDateEdit->text() != texts.end)
        m_endDateEdit->setText(texts.end);
}

// ---------------------------------------------------------------------------------
// The scan

void ModifiedFilesWindow::scan()
{
    scanController().scan();
}

void ModifiedFilesWindow::prepareScan()
{
    // The selection count follows once the list is empty.
    m_quietSelection = true;
    m_resultList->clear();
    m_quietSelection = false;
    showSelectionCount();
    m_found->clear();
    m_scanError.clear();
    m_walk = std::make_unique<ModWalk>(
        m_services.files, m_messages, m_services.pump, m_found->found(), scanController().abortFlag());
    m_walk->setRegional(RegionalSettings::active());
    m_walk->setIncludeHidden(m_services.settings.includeHidden);
    // A date field that does not read (Enter started the scan from it) ends the walk at
    // its first entry; what was found so far stays.
    m_walk->setRange([this] {
        const RangeRead read = dateInput().readRange(m_startDateEdit->text(), m_endDateEdit->text());
        m_scanError = read.error;
        return read.range;
    });
    m_walk->setProgress({[this](const DirPlace &dir) { scanController().showDirectory(dir); },
        [this] { scanController().clearDirectory(); }});
    m_walk->setYield([this] { walkYield(); });
}

void ModifiedFilesWindow::showFoundCount()
{
    m_scanStatus->setText(tr("Found : ") + QString::number(resultCount(m_resultList->lines())));
}

void ModifiedFilesWindow::walkYield()
{
    if (m_found->due())
        moveFoundLines();
    m_services.pump.pump();
}

void ModifiedFilesWindow::moveFoundLines()
{
    // The view's selection follows its lines; that is no click of the user's.
    m_quietSelection = true;
    m_found->moveToList();
    m_quietSelection = false;
}

void ModifiedFilesWindow::addAbortLine()
{
    // Through the found lines, so the view's selection stays on its lines.
    m_found->addText(abortLineText);
    moveFoundLines();
}

void ModifiedFilesWindow::updateStartButton()
{
    m_startButton->setEnabled(m_drivePanel->anyTicked());
}

// ---------------------------------------------------------------------------------
// Closing

void ModifiedFilesWindow::aboutToClose()
{
    if (m_deleted.any())
        m_messages.notice(modifiedFilesDeletionSummary(m_deleted));
}

// ---------------------------------------------------------------------------------
// Selection, deletion and export

void ModifiedFilesWindow::showSelectionCount()
{
    if (m_quietSelection)
        return;
    const std::size_t count = selectedResultCount(*m_resultList);
    m_selectionStatus->setText(tr("Selected : ") + QString::number(count));
}

DeleteMode ModifiedFilesWindow::deleteMode() const
{
    return m_services.settings.moveToTrash ? DeleteMode::MoveToTrash : DeleteMode::Delete;
}

void ModifiedFilesWindow::deleteSelectedFiles()
{
    runDeletion([this] { deleteSelection(deleteMode(), m_confirmDeletionsBox->isChecked()); });
}

void ModifiedFilesWindow::moveSelectedFilesToTrash()
{
    if (!scanning())
        runDeletion([this] { deleteSelection(DeleteMode::MoveToTrash, m_confirmDeletionsBox->isChecked()); });
}

void ModifiedFilesWindow::deleteSelection(DeleteMode mode, bool confirm)
{
    const std::vector<std::size_t> selected = m_resultList->selectedRows();
    if (selected.empty())
        return;
    const LineDeletion how {mode, modifiedFilesDeleteQuestion(mode), confirm};
    // The found count stays; the selection count follows once, when the lines are gone.
    m_quietSelection = true;
    m_resultList->deleteLines(
        deleteLineFiles(m_resultList->lines(), selected, how, m_services.files, m_messages, m_deleted));
    m_quietSelection = false;
    showSelectionCount();
}

void ModifiedFilesWindow::printList()
{
    const QString title
        = tr("Files Modified/Created between ") + m_startDateEdit->text() + tr(" and ") + m_endDateEdit->text();
    scanController().print(title);
}

} // namespace zv
