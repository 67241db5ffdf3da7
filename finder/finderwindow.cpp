#include "finder/finderwindow.h"

#include "common/entrytexts.h"
#include "common/printlist.h"
#include "finder/finderlists.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace zv
{

namespace
{

constexpr int buttonTop = 146;
constexpr int buttonHeight = 25;
constexpr int buttonGap = 3;
constexpr int panelHeight = 196;
constexpr int stripHeight = 20;

const std::vector<std::int16_t> dupStops {60, 100, 190};
const std::vector<std::int16_t> hogStops {40, 80, 120};

QPushButton *makeButton(QWidget *parent, const char *name, const QString &text, const QString &hint, int width = 82)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->resize(width, buttonHeight);
    b->setAutoDefault(false);
    return b;
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, int x, int y, int width)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(x, y, width, 18);
    return l;
}

// A header strip: one raised label per column, named by its caption.
QFrame *makeStrip(QWidget *parent, const char *name, const std::vector<std::pair<QString, QString>> &columns)
{
    auto *strip = new QFrame(parent);
    strip->setObjectName(QString::fromLatin1(name));
    strip->setFixedHeight(stripHeight);
    for (const auto &[caption, hint] : columns) {
        auto *l = new QLabel(caption, strip);
        l->setObjectName(caption);
        l->setFrameStyle(QFrame::Panel | QFrame::Raised);
        l->setToolTip(hint);
    }
    return strip;
}

} // namespace

ArrowSpinBox::ArrowSpinBox(QWidget *parent)
    : QSpinBox(parent)
{
    lineEdit()->setReadOnly(true);
}

void ArrowSpinBox::mousePressEvent(QMouseEvent *event)
{
    QSpinBox::mousePressEvent(event);
    Q_EMIT clicked();
}

void ArrowSpinBox::focusOutEvent(QFocusEvent *event)
{
    QSpinBox::focusOutEvent(event);
    Q_EMIT exited();
}

FinderWindow::FinderWindow(Services &services, QWidget *launcher)
    : ToolWindow(services, launcher)
{
    setObjectName(QStringLiteral("finderWindow"));
    resize(640, 406);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(panelHeight);

    Label1 = makeLabel(Panel1, "Label1", QString(), 8, 8, 240);
    SpinEdit1 = new ArrowSpinBox(Panel1);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setRange(0, 50000);
    SpinEdit1->setSingleStep(50);
    SpinEdit1->setValue(200);
    SpinEdit1->setToolTip(tr("File size in KiloBytes"));
    SpinEdit1->setGeometry(8, 28, 80, 22);
    Label1->setBuddy(SpinEdit1);
    lblKB = makeLabel(Panel1, "lblKB", tr("KB"), 94, 30, 160);

    Label3 = makeLabel(Panel1, "Label3", tr("&Matching these files:"), 8, 58, 200);
    cbWildCard = new QComboBox(Panel1);
    cbWildCard->setObjectName(QStringLiteral("cbWildCard"));
    cbWildCard->setEditable(true);
    cbWildCard->setInsertPolicy(QComboBox::NoInsert);
    cbWildCard->addItems(
        {QStringLiteral("*.*"), QStringLiteral("*.bak"), QStringLiteral("*.com"), QStringLiteral("*.dll"),
            QStringLiteral("*.doc"), QStringLiteral("*.exe"), QStringLiteral("*.lzh"), QStringLiteral("*.ovl"),
            QStringLiteral("*.txt"), QStringLiteral("*.tmp"), QStringLiteral("*.wri"), QStringLiteral("*.zip")});
    cbWildCard->setToolTip(tr("Wildcard pattern for matching"));
    cbWildCard->setGeometry(8, 78, 100, 22);
    Label3->setBuddy(cbWildCard);
    lblWild = makeLabel(Panel1, "lblWild", tr("All files"), 114, 80, 120);

    cbAge = new QCheckBox(tr("So&rt by age?"), Panel1);
    cbAge->setObjectName(QStringLiteral("cbAge"));
    cbAge->setToolTip(tr("Sort by age or size"));
    cbAge->setGeometry(8, 110, 160, 22);
    cbVerify = new QCheckBox(tr("C&onfirm deletions?"), Panel1);
    cbVerify->setObjectName(QStringLiteral("cbVerify"));
    cbVerify->setToolTip(tr("Ask before deleting file"));
    cbVerify->setGeometry(200, 110, 170, 22);

    Label4 = makeLabel(Panel1, "Label4", tr("D&rives:"), 364, 8, 52);
    pnlDrives = new DrivePanel(Panel1);
    pnlDrives->move(420, 8);
    pnlDrives->connectBoxes(this, &FinderWindow::cb1Click);
    Label4->setBuddy(pnlDrives);
    cbDrive = new DriveSource(services.files, Panel1);

    btScan = makeButton(Panel1, "btScan", tr("&Scan"), QString());
    btExact = makeButton(
        Panel1, "btExact", tr("&Exact"), tr("Duplicates on exact match (including date/time and file size)"));
    btClose = makeButton(Panel1, "btClose", tr("&Close"), tr("Close window"));
    btAbort = makeButton(Panel1, "btAbort", tr("&Abort"), tr("Abort scan"));
    btDelete = makeButton(Panel1, "btDelete", tr("&Delete"), tr("Delete selected file"));
    btPrint = makeButton(Panel1, "btPrint", tr("&Print"), tr("Print list of files"));
    btClip = makeButton(Panel1, "btClip", tr("C&lipboard"), tr("Copy list of files to clipboard"), 91);
    for (QPushButton *b : {btScan, btExact, btClose, btAbort, btDelete, btPrint, btClip})
        b->move(b->x(), buttonTop);

    pnlDup = makeStrip(Panel1, "pnlDup",
        {{tr("Name"), QString()}, {tr("Size"), tr("Size in KiloBytes")},
            {tr("Date/time"), tr("Date/time when file was modified/created")},
            {tr("Directory"), tr("Directory name")}});
    pnlHog = makeStrip(Panel1, "pnlHog",
        {{tr("Size"), tr("Size in Kbytes")}, {tr("Date/time"), tr("Date/time when file was modified/created")},
            {tr("Name"), tr("Directory and filename")}});
    // The shown strip sits at the bottom of the panel; a hidden one takes no place.
    auto *panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    panelLayout->addStretch();
    panelLayout->addWidget(pnlDup);
    panelLayout->addWidget(pnlHog);

    lbFiles = new TabListBox(this, LineList::Order::Insertion);
    lbFiles->setObjectName(QStringLiteral("lbFiles"));
    lbFiles->setMultiSelect(true);
    QFont listFont(QStringLiteral("System"));
    listFont.setBold(true);
    lbFiles->setFont(listFont);

    lbList = new TabListBox(this, LineList::Order::Sorted);
    lbList->setObjectName(QStringLiteral("lbList"));
    lbList->hide();
    // The result list copies lines from the collection: sharing one text block makes a
    // copy cost a record, not the text again.
    lbFiles->lines().shareStoreWith(lbList->lines());
    lbList->lines().setCapacity(FinderWalk::defaultCapacity);

    pnlBase = new QFrame(this);
    pnlBase->setObjectName(QStringLiteral("pnlBase"));
    pnlSel = new StatusPanel(pnlBase, QStringLiteral("pnlSel"));
    pnlScan = new StatusPanel(pnlBase, QStringLiteral("pnlScan"));
    auto *baseLayout = new QHBoxLayout(pnlBase);
    baseLayout->setContentsMargins(2, 2, 2, 2);
    baseLayout->setSpacing(2);
    baseLayout->addWidget(pnlSel, 1);
    baseLayout->addWidget(pnlScan, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(lbFiles, 1);
    layout->addWidget(pnlBase);

    connect(btScan, &QPushButton::clicked, this, &FinderWindow::btScanClick);
    connect(btExact, &QPushButton::clicked, this, &FinderWindow::btExactClick);
    connect(btClose, &QPushButton::clicked, this, &FinderWindow::reject);
    connect(btAbort, &QPushButton::clicked, this, &FinderWindow::btAbortClick);
    connect(btDelete, &QPushButton::clicked, this, &FinderWindow::DeleteAllFiles);
    connect(btPrint, &QPushButton::clicked, this, &FinderWindow::btPrintClick);
    connect(btClip, &QPushButton::clicked, this, &FinderWindow::btClipClick);
    connect(SpinEdit1, &QSpinBox::valueChanged, this, &FinderWindow::KiloToMega);
    connect(SpinEdit1, &ArrowSpinBox::clicked, this, &FinderWindow::KiloToMega);
    connect(SpinEdit1, &ArrowSpinBox::exited, this, &FinderWindow::KiloToMega);
    connect(cbWildCard, &QComboBox::currentTextChanged, this, &FinderWindow::cbWildCardChange);
    connect(lbFiles->selectionModel(), &QItemSelectionModel::selectionChanged, this, &FinderWindow::lbFilesClick);
    connect(lbFiles, &QAbstractItemView::doubleClicked, this, &FinderWindow::lbFilesDblClick);

    m_walk = std::make_unique<FinderWalk>(
        services.files, m_messages, services.pump, services.searchPath, lbList->lines(), AbortScan);
    m_walk->setProgress({[this](const DirPlace &dir) { m_dirShown.show(dir); }, [this] { pnlScan->clear(); }});
}

void FinderWindow::setCollectionCapacity(std::size_t lines)
{
    lbList->lines().setCapacity(lines);
}

void FinderWindow::FormShow()
{
    resize(pnlDrives->x() + pnlDrives->width() + 4, height());
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    cbVerify->setChecked(true);
    btPrint->hide();
    btClip->hide();
    m_quietSelection = true;
    lbFiles->clear();
    lbList->clear();
    m_quietSelection = false;

    AbortScan = false;
    btAbort->hide();
    pnlScan->clear();
    pnlSel->clear();
    m_deleted = DeletionTotals {};

    FillDrivePanel(this, cbDrive);
    WildCard = QStringLiteral("*.*");

    btAbort->hide();
    btDelete->hide();
    cbVerify->hide();
    btScan->setEnabled(true);
    btClose->setEnabled(true);
    btDelete->move(btDelete->x(), btAbort->y());

    setWindowTitle(DupMode ? tr("Find and delete duplicate files") : tr("Find and delete file hogs"));
    Label1->setText(DupMode ? tr("&Look for duplicates larger than:") : tr("&Look for file hogs larger than:"));
    btScan->setToolTip(DupMode ? tr("Duplicates on file name only") : tr("Start scanning for file hogs"));
    btExact->setVisible(DupMode);
    cbAge->setVisible(!DupMode);
    lbFiles->SetTabStops(DupMode ? dupStops : hogStops);
    placeButtons();
    QFrame *shown = DupMode ? pnlDup : pnlHog;
    QFrame *hidden = DupMode ? pnlHog : pnlDup;
    hidden->hide();
    shown->show();
    placeHeaders(shown);

    btScan->setFocus();
}

void FinderWindow::placeButtons()
{
    // Each button stands right of the one before it; the file-hog finder keeps the
    // hidden Exact button's place and puts Close on it.
    int left = buttonGap;
    btScan->move(left, buttonTop);
    left += btScan->width() + buttonGap;
    btExact->move(left, buttonTop);
    if (DupMode)
        left += btExact->width() + buttonGap;
    btClose->move(left, buttonTop);
    left += btClose->width() + buttonGap;
    btAbort->move(left, buttonTop);
    btDelete->move(left, btAbort->y());
    left += btAbort->width() + buttonGap;
    btPrint->move(left, buttonTop);
    left += btPrint->width() + buttonGap;
    btClip->move(left, buttonTop);
}

void FinderWindow::placeHeaders(QFrame *strip)
{
    // Each caption starts where the list draws its column for a line of this mode,
    // with a stamp as wide as stamps get; a wide text pushes the next field to a later
    // tab stop, so the stops alone do not tell where the columns are.
    const std::uint32_t stamp = PackDosStamp(1996, 12, 28, 22, 42, 6);
    const QString stampText = FileDateText(stamp) + QLatin1Char(' ') + FileTimeText(stamp);
    const QString sample = DupMode ? QStringLiteral("report.doc    \t  302 K\t") + stampText + QStringLiteral("\tc:\\")
                                   : QStringLiteral("  302 K\t") + stampText + QStringLiteral("\tc:\\report.doc");
    const int origin = lbFiles->frameWidth() + 2;
    const std::vector<int> fields = lbFiles->fieldPositions(sample);
    const QList<QLabel *> captions = strip->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    for (qsizetype i = 0; i < captions.size() && std::size_t(i) < fields.size(); ++i) {
        const int from = i == 0 ? 0 : origin + fields[std::size_t(i)];
        const bool last = i + 1 == captions.size() || std::size_t(i) + 1 == fields.size();
        const int to = last ? std::max(width(), from + 100) : origin + fields[std::size_t(i) + 1];
        captions[i]->setGeometry(from, 0, to - from, stripHeight);
    }
}

void FinderWindow::btScanClick()
{
    scan(false);
}

void FinderWindow::btExactClick()
{
    scan(true);
}

void FinderWindow::scan(bool exactMatch)
{
    if (!cbWildCard->currentText().isEmpty())
        WildCard = cbWildCard->currentText();
    m_quietSelection = true;
    lbFiles->clear();
    lbList->clear();
    m_quietSelection = false;
    const int threshold = SpinEdit1->value();

    AbortScan = false;
    btAbort->show();
    btDelete->hide();
    cbVerify->hide();
    for (QWidget *w : std::initializer_list<QWidget *> {btScan, btExact, btClose, pnlDrives})
        w->setEnabled(false);
    btPrint->hide();
    btClip->hide();
    for (QWidget *w : std::initializer_list<QWidget *> {SpinEdit1, cbWildCard, cbAge})
        w->setEnabled(false);
    lbFiles->setCursor(Qt::WaitCursor);

    WalkSettings settings;
    settings.layout = DupMode ? LineLayout::Duplicates : cbAge->isChecked() ? LineLayout::HogsByAge : LineLayout::Hogs;
    settings.wildCard = WildCard.toUtf8();
    settings.regional = RegionalSettings::active();
    m_walk->setSettings(settings);
    m_scanning = true;
    ScanAllDrives(threshold);
    m_scanning = false;

    if (DupMode) {
        // No events run while the groups are built, so the running count is written
        // now and then, and once more at the end.
        std::size_t listed = 0;
        const auto showCount = [this, &listed](std::size_t count) {
            listed = count;
            if (count % 4096 == 1)
                pnlScan->setText(QStringLiteral("Duplicates : %1").arg(count));
        };
        findDuplicates(lbList->lines(), lbFiles->lines(), exactMatch, showCount);
        if (listed > 0)
            pnlScan->setText(QStringLiteral("Duplicates : %1").arg(listed));
    } else {
        reSort(lbList->lines(), lbFiles->lines(), cbAge->isChecked());
    }
    lbFiles->lineModel()->flush();

    lbFiles->unsetCursor();
    btAbort->hide();
    if (lbFiles->count() > 0) {
        btDelete->show();
        cbVerify->show();
    }
    for (QWidget *w :
        std::initializer_list<QWidget *> {btScan, btExact, btClose, pnlDrives, SpinEdit1, cbWildCard, cbAge})
        w->setEnabled(true);
    if (lbFiles->count() == 0) {
        m_messages.ask(MsgKind::Information, MsgButtons::Ok, QStringLiteral("No files found."));
    } else {
        btPrint->show();
        btClip->show();
    }
    showTotals();
}

void FinderWindow::ScanAllDrives(int threshold)
{
    const auto following = m_dirShown.follow(m_services.pump, pnlSel);
    for (QCheckBox *box : pnlDrives->boxes()) {
        if (box->isHidden() || !box->isChecked())
            continue;
        const QString caption = box->text();
        const QChar letter = caption.at(0);
        // A caption that names no drive ends the scan with the error's text.
        try {
            if (!IsDriveReady(letter, m_services.files))
                continue;
        } catch (const EConvertError &e) {
            m_messages.error(QString::fromUtf8(e.what()));
            return;
        }
        if (!m_services.files.changeDir(QString(letter) + QStringLiteral(":\\"))) {
            m_messages.error(QStringLiteral("Can't open drive ") + caption);
            continue;
        }
        m_walk->walk(threshold);
    }
}

void FinderWindow::btAbortClick()
{
    AbortScan = true;
    btAbort->hide();
    lbFiles->addText(QString::fromLatin1(abortLineText));
}

void FinderWindow::showTotals()
{
    pnlScan->setText(QStringLiteral("Scanned : %1").arg(resultCount(lbFiles->lines())));
}

void FinderWindow::KiloToMega()
{
    const int v = SpinEdit1->value();
    if (v >= 1000) {
        // Megabytes of 1000 kilobytes, cut to tenths.
        QString mega = QString::asprintf("%4.1f", (v / 100) / 10.0);
        mega.replace(QLatin1Char('.'), RegionalSettings::active().decimalSeparator);
        lblKB->setText(QStringLiteral("KB (") + mega + QStringLiteral(" Meg)"));
    } else {
        lblKB->setText(QStringLiteral("KB (%1 bytes)").arg(qint64(v) * 1024));
    }
}

void FinderWindow::cbWildCardChange()
{
    lblWild->clear();
    if (cbWildCard->currentText() == QLatin1String("*.*"))
        lblWild->setText(tr("All files"));
}

void FinderWindow::cb1Click()
{
    bool any = false;
    for (QCheckBox *b : pnlDrives->boxes())
        any = any || b->isChecked();
    btScan->setEnabled(any);
    btExact->setEnabled(any);
}

void FinderWindow::lbFilesClick()
{
    if (m_quietSelection)
        return;
    int selected = lbFiles->selCount();
    if (lbFiles->count() > 0 && isAbortLine(lbFiles->lines(), 0) && lbFiles->isSelected(0))
        --selected;
    pnlSel->setText(QStringLiteral("Selected : %1").arg(selected));
}

void FinderWindow::lbFilesDblClick()
{
    // During a walk the list holds at most the abort line; deleting waits for the end.
    if (!m_scanning)
        DeleteAllFiles();
}

void FinderWindow::DeleteAllFiles()
{
    const std::vector<std::size_t> selected = lbFiles->selectedRows();
    if (cbVerify->isChecked()
        && !m_messages.confirm(
            deleteQuestion(selected.size()), deletionDetails(lbFiles->lines(), selected, m_services.files)))
        return;
    // From the last line up, so the numbers of the lines still to visit stay valid.
    m_quietSelection = true;
    for (auto i = selected.rbegin(); i != selected.rend(); ++i)
        deleteOneFile(*i);
    m_quietSelection = false;
}

void FinderWindow::deleteOneFile(std::size_t index)
{
    if (deleteLineFile(lbFiles->lines(), index, m_services.files, m_messages, m_deleted) == DeleteOutcome::Deleted) {
        const bool quiet = m_quietSelection;
        m_quietSelection = true;
        lbFiles->deleteLine(index);
        m_quietSelection = quiet;
    }
}

void FinderWindow::btPrintClick()
{
    QStringList drives;
    for (QCheckBox *b : pnlDrives->boxes()) {
        if (b->isChecked())
            drives << b->text();
    }
    const QString title = printTitle(DupMode, SpinEdit1->text(), cbWildCard->currentText(), drives);
    printReport(lbFiles->lines(), title, m_services.printer, m_messages, lbFiles);
}

void FinderWindow::btClipClick()
{
    m_services.clipboard.setText(clipboardText(lbFiles->lines()));
}

void FinderWindow::reject()
{
    // Closing waits until the walk has ended, as the disabled Close button does.
    if (m_scanning)
        return;
    ToolWindow::reject();
}

void FinderWindow::done(int result)
{
    if (m_scanning)
        return;
    if (m_deleted.deletedCount > 0)
        m_messages.notice(deletionSummary(m_deleted));
    ToolWindow::done(result);
}

} // namespace zv
