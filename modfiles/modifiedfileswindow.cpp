#include "modfiles/modifiedfileswindow.h"

#include "common/entrytexts.h"
#include "common/printlist.h"
#include "modfiles/datepicker.h"
#include "modfiles/daterange.h"
#include "modfiles/foundlines.h"
#include "modfiles/modwalk.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QItemSelectionModel>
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

QPushButton *makeButton(QWidget *parent, const char *name, const QString &text, const QString &hint, QRect place)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setGeometry(place);
    return b;
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, QPoint at)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->move(at);
    l->adjustSize();
    return l;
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
    resize(618, 406);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(200);

    Label1 = makeLabel(Panel1, "Label1", tr("Show files modified/created between these two dates:"), {8, 6});
    Label2 = makeLabel(Panel1, "Label2", tr("S&tarting Date:"), {8, 34});
    dtStart = new QLineEdit(Panel1);
    dtStart->setObjectName(QStringLiteral("dtStart"));
    dtStart->setGeometry(110, 30, 96, 22);
    Label2->setBuddy(dtStart);
    popStartDate = new QToolButton(Panel1);
    popStartDate->setObjectName(QStringLiteral("popStartDate"));
    popStartDate->setToolTip(tr("Popup Calendar"));
    popStartDate->setIcon(calendarIcon());
    popStartDate->setFocusPolicy(Qt::NoFocus);
    popStartDate->setGeometry(210, 30, 24, 22);

    Label3 = makeLabel(Panel1, "Label3", tr("&Ending Date:"), {8, 62});
    dtEnd = new QLineEdit(Panel1);
    dtEnd->setObjectName(QStringLiteral("dtEnd"));
    dtEnd->setGeometry(110, 58, 96, 22);
    Label3->setBuddy(dtEnd);
    popEndDate = new QToolButton(Panel1);
    popEndDate->setObjectName(QStringLiteral("popEndDate"));
    popEndDate->setToolTip(tr("Popup Calendar"));
    popEndDate->setIcon(calendarIcon());
    popEndDate->setFocusPolicy(Qt::NoFocus);
    popEndDate->setGeometry(210, 58, 24, 22);

    pnlDrives = new DrivePanel(Panel1);
    pnlDrives->move(408, 26);
    pnlDrives->connectBoxes(this, &ModifiedFilesWindow::cb1Click);
    Label4 = makeLabel(Panel1, "Label4", tr("D&rives:"), {408, 6});
    Label4->setBuddy(pnlDrives);
    cbDrive = new DriveSource(services.files, this);

    btOK = makeButton(Panel1, "btOK", tr("&Start"), tr("Start scanning for files"), {8, 96, 82, 25});
    btOK->setDefault(true);
    btClose = makeButton(Panel1, "btClose", tr("&Close"), tr("Close window"), {96, 96, 82, 25});
    btDelete = makeButton(Panel1, "btDelete", tr("&Delete"), tr("Delete selected file"), {8, 128, 82, 25});
    btPrint = makeButton(Panel1, "btPrint", tr("&Print"), tr("Print list of files"), {96, 128, 82, 25});
    btClip = makeButton(Panel1, "btClip", tr("C&lipboard"), tr("Copy list of files to clipboard"), {184, 128, 82, 25});
    btAbort = makeButton(Panel1, "btAbort", tr("&Abort"), QString(), {184, 96, 82, 25});
    btAbort->hide();
    cbVerify = new QCheckBox(tr("C&onfirm deletions?"), Panel1);
    cbVerify->setObjectName(QStringLiteral("cbVerify"));
    cbVerify->setToolTip(tr("Ask before deleting file"));
    cbVerify->setGeometry(276, 130, 128, 22);

    Panel2 = new QFrame(Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel2->setFixedHeight(22);
    QFont bold = Panel2->font();
    bold.setBold(true);
    Panel2->setFont(bold);
    const QString headers[4][2]
        = {{tr("Name"), tr("Name of the file")}, {tr("Date/Time"), tr("Date/time file created or modified")},
            {tr("Day"), tr("Day of week file modified")}, {tr("Directory"), tr("Directory where file is located")}};
    for (int i = 0; i < 4; ++i) {
        m_headers[i] = new QLabel(headers[i][0], Panel2);
        m_headers[i]->setToolTip(headers[i][1]);
        m_headers[i]->adjustSize();
    }
    auto *panel1Layout = new QVBoxLayout(Panel1);
    panel1Layout->setContentsMargins(0, 0, 0, 0);
    panel1Layout->addStretch();
    panel1Layout->addWidget(Panel2);

    lbFiles = new TabListBox(this, LineList::Order::Sorted);
    lbFiles->setObjectName(QStringLiteral("lbFiles"));
    lbFiles->setMultiSelect(true);
    QFont listFont(QStringLiteral("System"));
    listFont.setPixelSize(13);
    listFont.setBold(true);
    lbFiles->setFont(listFont);
    m_found = std::make_unique<FoundLines>(*lbFiles);
    m_found->setCapacity(ModWalk::defaultCapacity);

    pnlBase = new QFrame(this);
    pnlBase->setObjectName(QStringLiteral("pnlBase"));
    pnlBase->setFixedHeight(24);
    pnlScan = new StatusPanel(pnlBase, QStringLiteral("pnlScan"));
    pnlSel = new StatusPanel(pnlBase, QStringLiteral("pnlSel"));
    auto *baseLayout = new QHBoxLayout(pnlBase);
    baseLayout->setContentsMargins(0, 0, 0, 0);
    baseLayout->setSpacing(2);
    baseLayout->addWidget(pnlScan, 3);
    baseLayout->addWidget(pnlSel, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(lbFiles, 1);
    layout->addWidget(pnlBase);

    connect(btOK, &QPushButton::clicked, this, &ModifiedFilesWindow::btOKClick);
    connect(btClose, &QPushButton::clicked, this, &ModifiedFilesWindow::btCloseClick);
    connect(btAbort, &QPushButton::clicked, this, &ModifiedFilesWindow::btAbortClick);
    connect(btDelete, &QPushButton::clicked, this, &ModifiedFilesWindow::DeleteAllFiles);
    connect(btPrint, &QPushButton::clicked, this, &ModifiedFilesWindow::PrintClick);
    connect(btClip, &QPushButton::clicked, this, &ModifiedFilesWindow::btClipClick);
    connect(popStartDate, &QToolButton::clicked, this, &ModifiedFilesWindow::popStartDateClick);
    connect(popEndDate, &QToolButton::clicked, this, &ModifiedFilesWindow::popEndDateClick);
    connect(
        lbFiles->selectionModel(), &QItemSelectionModel::selectionChanged, this, &ModifiedFilesWindow::lbFilesClick);
    connect(lbFiles, &QAbstractItemView::doubleClicked, this, &ModifiedFilesWindow::DeleteAllFiles);
    dtStart->installEventFilter(this);
    dtEnd->installEventFilter(this);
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

void ModifiedFilesWindow::FormShow()
{
    resize(pnlDrives->geometry().right() + 1 + 4, height());
    lbFiles->clear();
    m_found->clear();
    setExportVisible(false);
    cbVerify->setChecked(true);
    cbVerify->hide();
    AbortScan = false;
    btAbort->hide();
    pnlScan->clear();
    pnlSel->clear();
    const QString today = ShortDateText(m_today(), RegionalSettings::active());
    dtStart->setText(today);
    dtEnd->setText(today);
    FillDrivePanel(this, cbDrive);
    m_deleted = DeletionTotals {};
    lbFiles->SetTabStops({60, 95, 150, 180});
    placeHeaders();
    btOK->setEnabled(true);
    btClose->setEnabled(true);
    btOK->setFocus();
    btAbort->move(btDelete->pos());
}

void ModifiedFilesWindow::placeHeaders()
{
    // Each header stands above the column its tab stop makes in the list.
    const int average = QFontMetrics(lbFiles->font()).averageCharWidth();
    const int left = lbFiles->frameWidth() + 2;
    const int stops[4] = {0, 60, 150, 180};
    for (int i = 0; i < 4; ++i)
        m_headers[i]->move(left + stops[i] * average / 4, 3);
}

void ModifiedFilesWindow::setExportVisible(bool visible)
{
    for (QWidget *w : {static_cast<QWidget *>(btPrint), static_cast<QWidget *>(btClip),
             static_cast<QWidget *>(btDelete), static_cast<QWidget *>(cbVerify)})
        w->setVisible(visible);
}

void ModifiedFilesWindow::setInputsEnabled(bool enabled)
{
    for (QWidget *w : {static_cast<QWidget *>(btOK), static_cast<QWidget *>(btClose), static_cast<QWidget *>(pnlDrives),
             static_cast<QWidget *>(dtStart), static_cast<QWidget *>(dtEnd), static_cast<QWidget *>(popStartDate),
             static_cast<QWidget *>(popEndDate)})
        w->setEnabled(enabled);
}

DateRangeInput ModifiedFilesWindow::dateInput() const
{
    return DateRangeInput(RegionalSettings::active(), m_today());
}

// ---------------------------------------------------------------------------------
// The date fields and their calendar buttons

bool ModifiedFilesWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && (watched == dtStart || watched == dtEnd)) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (watched == dtStart)
            dtStartExit(reason);
        else
            dtEndExit(reason);
    }
    return ToolWindow::eventFilter(watched, event);
}

void ModifiedFilesWindow::dtStartExit(Qt::FocusReason reason)
{
    exitCheck(dtStart, DateField::Start, reason);
}

void ModifiedFilesWindow::dtEndExit(Qt::FocusReason reason)
{
    exitCheck(dtEnd, DateField::End, reason);
}

void ModifiedFilesWindow::exitCheck(QLineEdit *field, DateField which, Qt::FocusReason reason)
{
    // A scan disabling the field, or the window going, is no move of the user's.
    if (m_scanning || !isVisible())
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

void ModifiedFilesWindow::popStartDateClick()
{
    pickDate(dtStart, DateField::Start);
}

void ModifiedFilesWindow::popEndDateClick()
{
    pickDate(dtEnd, DateField::End);
}

void ModifiedFilesWindow::pickDate(QLineEdit *field, DateField which)
{
    field->setFocus();
    {
        // Destroyed on every way out, also when the field's date does not read.
        DatePicker dialog(this, m_today);
        const CalendarPreset preset = dateInput().calendarPreset(field->text());
        field->setText(preset.fieldText);
        if (!preset.date) {
            m_messages.error(preset.error);
            return;
        }
        dialog.presetDate(*preset.date);
        if (dialog.exec() == QDialog::Accepted) {
            field->setText(ShortDateText(dialog.pickedDate(), RegionalSettings::active()));
            field->selectAll();
        }
    }
    const RangeTexts texts = dateInput().afterPick(which, dtStart->text(), dtEnd->text());
    if (!texts.error.isEmpty()) {
        m_messages.error(texts.error);
        return;
    }
    // Only the other field changes, so the edited one keeps its selection.
    if (dtStart->text() != texts.start)
        dtStart->setText(texts.start);
    if (dtEnd->text() != texts.end)
        dtEnd->setText(texts.end);
}

// ---------------------------------------------------------------------------------
// The scan

void ModifiedFilesWindow::btOKClick()
{
    scan();
}

void ModifiedFilesWindow::scan()
{
    // The selection count keeps its text until the next click on the list.
    m_quietSelection = true;
    lbFiles->clear();
    m_quietSelection = false;
    AbortScan = false;
    btAbort->show();
    m_scanning = true;
    setInputsEnabled(false);
    setExportVisible(false);
    lbFiles->setCursor(Qt::WaitCursor);

    ScanAllDrives();

    lbFiles->unsetCursor();
    btAbort->hide();
    setInputsEnabled(true);
    m_scanning = false;
    if (lbFiles->count() > 0)
        setExportVisible(true);
    else if (m_scanError.isEmpty())
        m_messages.ask(MsgKind::Information, MsgButtons::Ok, tr("No files found."));
}

void ModifiedFilesWindow::ScanAllDrives()
{
    m_scanError.clear();
    FileServices &files = m_services.files;
    ModWalk walk(files, m_messages, m_services.pump, m_found->found(), AbortScan);
    walk.setRegional(RegionalSettings::active());
    // A date field that does not read (Enter started the scan from it) ends the walk at
    // its first entry; what was found so far stays.
    walk.setRange([this] {
        const RangeRead read = dateInput().readRange(dtStart->text(), dtEnd->text());
        m_scanError = read.error;
        return read.range;
    });
    walk.setProgress({[this](const DirPlace &dir) { m_dirShown.show(dir); }, [this] { m_dirShown.clear(); }});
    walk.setYield([this] { walkYield(); });
    m_found->clear();

    {
        const auto following = m_dirShown.follow(m_services.pump, pnlScan);
        for (QCheckBox *box : pnlDrives->boxes()) {
            if (box->isHidden() || !box->isChecked())
                continue;
            const QChar letter = box->text().at(0);
            const std::optional<bool> ready = driveReady(letter);
            if (!ready)
                break;
            if (!*ready)
                continue;
            if (!files.changeDir(QString(letter) + QStringLiteral(":\\"))) {
                m_messages.error(tr("Can't open drive ") + box->text());
                continue;
            }
            walk.walk();
            if (!m_scanError.isEmpty())
                break;
        }
    }
    if (!m_scanError.isEmpty())
        m_messages.error(m_scanError);
    moveFoundLines();
    const std::size_t count = lbFiles->count() - (holdsAbortLine() ? 1 : 0);
    pnlScan->setText(tr("Found : ") + QString::number(count));
}

std::optional<bool> ModifiedFilesWindow::driveReady(QChar letter)
{
    // A caption that names no drive ends the scan with the reader's error.
    try {
        return IsDriveReady(letter, m_services.files);
    } catch (const EConvertError &e) {
        m_scanError = QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

bool ModifiedFilesWindow::holdsAbortLine() const
{
    // It sorts first, and it is the only line that stands for no entry.
    const LineList &lines = lbFiles->lines();
    return isAbortLine(lines, 0);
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

void ModifiedFilesWindow::btAbortClick()
{
    AbortScan = true;
    btAbort->hide();
    m_found->addText(abortLineText);
    moveFoundLines();
}

void ModifiedFilesWindow::cb1Click()
{
    bool ticked = false;
    for (QCheckBox *box : pnlDrives->boxes())
        ticked = ticked || box->isChecked();
    btOK->setEnabled(ticked);
}

// ---------------------------------------------------------------------------------
// Closing

void ModifiedFilesWindow::btCloseClick()
{
    close();
}

void ModifiedFilesWindow::closeEvent(QCloseEvent *event)
{
    // No way out while a walk runs: it works on this window.
    if (m_scanning) {
        event->ignore();
        return;
    }
    ToolWindow::closeEvent(event);
}

void ModifiedFilesWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape closes nothing: the window has no cancel button.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    ToolWindow::keyPressEvent(event);
}

void ModifiedFilesWindow::done(int result)
{
    if (m_scanning)
        return;
    FormClose();
    ToolWindow::done(result);
}

void ModifiedFilesWindow::FormClose()
{
    if (m_deleted.deletedCount > 0)
        m_messages.notice(deletionSummary(m_deleted.deletedCount, m_deleted.savedBytes));
}

QString ModifiedFilesWindow::deletionSummary(std::int64_t count, std::int64_t bytes)
{
    return QString::number(count) + QStringLiteral(" files deleted ") + QStringLiteral(" for a savings of ")
        + QString::number(bytes) + QStringLiteral(" bytes");
}

// ---------------------------------------------------------------------------------
// Selection, deletion and export

void ModifiedFilesWindow::lbFilesClick()
{
    if (m_quietSelection)
        return;
    int count = lbFiles->selCount();
    if (holdsAbortLine() && lbFiles->isSelected(0))
        --count;
    pnlSel->setText(tr("Selected : ") + QString::number(count));
}

QString ModifiedFilesWindow::deleteQuestion()
{
    return QStringLiteral("WARNING: The file(s) that you selected to delete may belong to working applications.  "
                          "Zorvane cannot determine if these files are necessary for operating your system.  "
                          "If in doubt, do NOT delete these file(s).  Really delete files?");
}

void ModifiedFilesWindow::DeleteAllFiles()
{
    const std::vector<std::size_t> selected = lbFiles->selectedRows();
    if (selected.empty())
        return;
    if (cbVerify->isChecked()
        && !m_messages.confirm(deleteQuestion(), deletionDetails(lbFiles->lines(), selected, m_services.files)))
        return;
    // Neither status text follows a deletion; from the last line up, so the numbers of
    // the lines still to visit stay valid.
    m_quietSelection = true;
    for (auto i = selected.rbegin(); i != selected.rend(); ++i)
        deleteOneFile(*i);
    m_quietSelection = false;
}

void ModifiedFilesWindow::deleteOneFile(std::size_t index)
{
    if (deleteLineFile(lbFiles->lines(), index, m_services.files, m_messages, m_deleted) == DeleteOutcome::Deleted)
        lbFiles->deleteLine(index);
}

void ModifiedFilesWindow::btClipClick()
{
    const LineList &lines = lbFiles->lines();
    QByteArray text;
    for (std::size_t i = 0; i < lines.count(); ++i) {
        text += lines.utf8(i);
        text += "\r\n";
    }
    m_services.clipboard.setText(QString::fromUtf8(text));
}

void ModifiedFilesWindow::PrintClick()
{
    const QString title = tr("Files Modified/Created between ") + dtStart->text() + tr(" and ") + dtEnd->text();
    printReport(lbFiles->lines(), title, m_services.printer, m_messages, lbFiles);
}

} // namespace zv
