#include "dirhog/dirhogwindow.h"

#include "common/printlist.h"
#include "dirhog/dirhogdelete.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zv
{

namespace
{

QPushButton *makeButton(QWidget *parent, const char *name, const QString &text, const QString &hint, QRect geometry)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setGeometry(geometry);
    b->setAutoDefault(false);
    return b;
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, QRect geometry)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(geometry);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

const QString printTitle = QStringLiteral("Directory hogs sorted by size");

} // namespace

DirHogWindow::DirHogWindow(Services &services, QWidget *launcher)
    : ToolWindow(services, launcher)
{
    setObjectName(QStringLiteral("dirHogWindow"));
    setWindowTitle(tr("Directory Hogs"));
    resize(622, 404);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(196);

    Label1 = makeLabel(Panel1, "Label1", tr("Main -"), QRect(8, 6, 44, 16));
    Label2 = makeLabel(Panel1, "Label2",
        tr("only main directories are displayed (those directories directly under the root directory)"),
        QRect(54, 6, 340, 32));
    Label3 = makeLabel(Panel1, "Label3", tr("All -"), QRect(8, 42, 44, 16));
    Label5 = makeLabel(Panel1, "Label5", tr("all directories including sub-directories are individually displayed"),
        QRect(54, 42, 340, 32));

    btTop = makeButton(
        Panel1, "btTop", tr("&Main directories"), tr("Does not display sub-directories"), QRect(8, 84, 130, 25));
    btAll = makeButton(Panel1, "btAll", tr("&All directories"), tr("Display ALL directories including sub-directories"),
        QRect(146, 84, 130, 25));
    btClose = makeButton(Panel1, "btClose", tr("&Close"), tr("Close window"), QRect(8, 140, 82, 25));
    btAbort = makeButton(Panel1, "btAbort", tr("&Abort"), tr("Abort scan"), QRect(98, 140, 82, 25));
    btDelete = makeButton(Panel1, "btDelete", tr("&Delete"), QString(), QRect(98, 112, 82, 25));
    btPrint = makeButton(Panel1, "btPrint", tr("&Print"), tr("Print list of directories"), QRect(188, 140, 82, 25));
    btClip = makeButton(
        Panel1, "btClip", tr("C&lipboard"), tr("Copy list of directories to clipboard"), QRect(278, 140, 82, 25));
    btAbort->hide();
    btDelete->hide();
    btPrint->hide();
    btClip->hide();

    Label4 = makeLabel(Panel1, "Label4", tr("D&rives:"), QRect(404, 4, 80, 16));
    pnlDrives = new DrivePanel(Panel1);
    pnlDrives->move(404, 22);
    pnlDrives->connectBoxes(this, &DirHogWindow::cb1Click);
    Label4->setBuddy(pnlDrives);
    cbDrive = new DriveSource(services.files, this);

    // The column headers stand in a strip at the bottom of Panel1, over the list's columns.
    Panel2 = new QFrame(Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(20);
    auto *panel1Layout = new QVBoxLayout(Panel1);
    panel1Layout->setContentsMargins(0, 0, 0, 0);
    panel1Layout->addStretch();
    panel1Layout->addWidget(Panel2);
    const std::pair<QString, QString> headers[] = {{tr("Size"), tr("Size in Kbytes")},
        {tr("Percent"), tr("Percent of hard disk space used")}, {tr("# Files"), tr("Number of files found")},
        {tr("# Sub-dirs"), tr("Number of sub-directories")}, {tr("Name"), tr("Name of file")}};
    for (const auto &[text, hint] : headers) {
        auto *header = new QLabel(text, Panel2);
        header->setToolTip(hint);
        header->setGeometry(0, 2, 90, 16);
        m_headers.append(header);
    }

    lb = new TabListBox(this);
    lb->setObjectName(QStringLiteral("lb"));
    QFont listFont(QStringLiteral("System"));
    listFont.setPixelSize(13);
    listFont.setBold(true);
    lb->setFont(listFont);
    connect(lb, &QAbstractItemView::doubleClicked, this, &DirHogWindow::btDeleteClick);

    // The collection shares the visible list's text block, so copying a line between
    // them copies only its record.
    lb2 = new TabListBox(this, LineList::Order::Sorted);
    lb2->setObjectName(QStringLiteral("lb2"));
    lb2->hide();
    lb->lines().shareStoreWith(lb2->lines());
    lb2->lines().setCapacity(collectionCapacity);

    pnlScan = new StatusPanel(this, QStringLiteral("pnlScan"));
    pnlScan->setFixedHeight(20);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(lb, 1);
    layout->addWidget(pnlScan);

    m_walk = std::make_unique<DirHogWalk>(services.files, m_messages, services.pump, lb2->lines(), AbortScan);
    m_walk->setProgress([this](const DirPlace &dir) { showScan(dir); });

    connect(btTop, &QPushButton::clicked, this, &DirHogWindow::btTopClick);
    connect(btAll, &QPushButton::clicked, this, &DirHogWindow::btAllClick);
    connect(btClose, &QPushButton::clicked, this, &DirHogWindow::btCloseClick);
    connect(btAbort, &QPushButton::clicked, this, &DirHogWindow::btAbortClick);
    connect(btDelete, &QPushButton::clicked, this, &DirHogWindow::btDeleteClick);
    connect(btPrint, &QPushButton::clicked, this, &DirHogWindow::btPrintClick);
    connect(btClip, &QPushButton::clicked, this, &DirHogWindow::btClipClick);
    cb1Click();
}

void DirHogWindow::FormShow()
{
    resize(pnlDrives->mapTo(this, QPoint(pnlDrives->width(), 0)).x() + 4, height());
    lb->clear();
    btPrint->hide();
    btClip->hide();
    btDelete->hide();
    FillDrivePanel(this, cbDrive);
    btTop->setFocus();
    btDelete->move(btAbort->pos());
    lb->SetTabStops({40});
    placeHeaders();
}

void DirHogWindow::placeHeaders()
{
    // Empty fields put each header at the list's tab stop for that column.
    const std::vector<int> columns = lb->fieldPositions(QStringLiteral("\t\t\t\t"));
    const int left = lb->frameWidth() + 2;
    for (qsizetype i = 0; i < m_headers.size() && std::size_t(i) < columns.size(); ++i)
        m_headers[i]->move(left + columns[std::size_t(i)], 2);
}

void DirHogWindow::reject()
{
    // Escape, the title bar's close button and btClose all end here; none of them may
    // close the window while a walk runs.
    if (m_scanning)
        return;
    ToolWindow::reject();
}

void DirHogWindow::closeEvent(QCloseEvent *event)
{
    if (m_scanning) {
        event->ignore();
        return;
    }
    ToolWindow::closeEvent(event);
}

void DirHogWindow::btTopClick()
{
    scan(true);
}

void DirHogWindow::btAllClick()
{
    scan(false);
}

void DirHogWindow::scan(bool mainDirs)
{
    lb->clear();
    lb2->clear();
    AbortScan = false;

    m_scanning = true;
    btAbort->show();
    btTop->setEnabled(false);
    btAll->setEnabled(false);
    btClose->setEnabled(false);
    pnlDrives->setEnabled(false);
    btPrint->hide();
    btClip->hide();
    btDelete->hide();
    lb->setCursor(Qt::WaitCursor);
    m_walk->setDecimalSeparator(RegionalSettings::active().decimalSeparator);

    ScanAllDrives(mainDirs);
    endScan();

    if (lb->count() >= 2) {
        btPrint->show();
        btClip->show();
        btDelete->show();
    } else {
        m_messages.ask(MsgKind::Information, MsgButtons::Ok, QStringLiteral("No files found."));
    }
}

void DirHogWindow::endScan()
{
    copylb2tolb();

    const LineList &lines = lb->lines();
    bool aborted = false;
    for (std::size_t i = 0; i < lines.count() && !aborted; ++i)
        aborted = isAbortLine(lines, i);
    const std::int64_t count = std::int64_t(lines.count()) - (aborted ? 2 : 1);
    pnlScan->setText(QStringLiteral("Directories : ") + QString::number(std::max<std::int64_t>(count, 0)));

    lb->unsetCursor();
    btAbort->hide();
    btTop->setEnabled(true);
    btAll->setEnabled(true);
    btClose->setEnabled(true);
    pnlDrives->setEnabled(true);
    m_scanning = false;
}

void DirHogWindow::ScanAllDrives(bool mainDirs)
{
    FileServices &files = m_services.files;
    for (QCheckBox *box : pnlDrives->boxes()) {
        if (!box->isVisibleTo(pnlDrives) || !box->isChecked())
            continue;
        const QString caption = box->text();
        // A caption that names no drive ends the scan with the error's text; the
        // window still ends scanned with the lines collected so far.
        try {
            if (caption.isEmpty() || !IsDriveReady(caption.at(0), files))
                continue;
        } catch (const EConvertError &e) {
            m_messages.error(QString::fromUtf8(e.what()));
            return;
        }
        if (!files.changeDir(caption.left(1) + QStringLiteral(":\\"))) {
            m_messages.ask(MsgKind::Error, MsgButtons::Ok, QStringLiteral("Can't open drive ") + caption);
            continue;
        }
        DiskCapacity = DiskSizeBytes(0, files);
        m_walk->setDiskCapacity(DiskCapacity);
        if (mainDirs)
            m_walk->walkMainDirectories();
        else
            m_walk->walkAllDirectories();
    }
}

void DirHogWindow::copylb2tolb()
{
    copyReversed(lb2->lines(), lb->lines());
    lb->lineModel()->flush();
}

void DirHogWindow::showScan(const DirPlace &dir)
{
    // A walk reads thousands of directories a second; the status line follows at a
    // pace the eye can read, and empties at once (a null place). The text is built
    // only when it is shown.
    if (!dir.isNull() && m_sinceShown.isValid() && m_sinceShown.elapsed() < 40)
        return;
    pnlScan->setText(dir.text());
    m_sinceShown.start();
}

void DirHogWindow::btAbortClick()
{
    AbortScan = true;
    btAbort->hide();
    addAbortLine(lb2->lines());
}

void DirHogWindow::cb1Click()
{
    bool ticked = false;
    for (QCheckBox *box : pnlDrives->boxes())
        ticked = ticked || box->isChecked();
    btTop->setEnabled(ticked);
    btAll->setEnabled(btTop->isEnabled());
}

void DirHogWindow::btDeleteClick()
{
    const int index = lb->itemIndex();
    if (index < 0)
        return;
    const std::size_t row = std::size_t(index);
    LineList &lines = lb->lines();
    // The abort line stands for no directory, and so does any line without an entry.
    if (!lines.hasEntry(row) || isAbortLine(lines, row))
        return;

    lb->deleteLines(deleteListedDirectory(lines, row, m_services.files, m_messages));
}

void DirHogWindow::btClipClick()
{
    // Every line in list order, tabs kept, each ended by a carriage return and a line feed.
    const LineList &lines = lb->lines();
    QByteArray text;
    for (std::size_t i = 0; i < lines.count(); ++i) {
        text += lines.utf8(i);
        text += "\r\n";
    }
    m_services.clipboard.setText(QString::fromUtf8(text));
}

void DirHogWindow::btPrintClick()
{
    printReport(lb->lines(), printTitle, m_services.printer, m_messages, lb);
}

void DirHogWindow::btCloseClick()
{
    reject();
}

} // namespace zv
