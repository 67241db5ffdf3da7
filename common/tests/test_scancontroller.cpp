// The scan lifecycle every tool window shares, driven through a small tool window of
// real widgets whose walk lists the files of each drive's root, letting events run
// after each entry: the close guards, the drive loop's roads, Abort, the end of a scan,
// the status line, the clipboard and print.

#include "common/abortline.h"
#include "common/busyindicator.h"
#include "common/drivepanel.h"
#include "common/settings.h"
#include "common/statuspanel.h"
#include "common/tablistbox.h"
#include "common/tests/toolwindowtest.h"
#include "common/toolwidgets.h"
#include "common/toolwindow.h"
#include "platform/tests/treefixture.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <new>
#include <utility>

using namespace Qt::StringLiterals;
using zv::MsgKind;
using zv::ScanEnd;
using zv::test::TreeFixture;

namespace
{

// A tool window with the controller's widgets and a walk that adds a line "X:name" for
// each file in the root of drive X to its sorted result list, running events after
// each. `duringWalk` runs after each entry too, with the number of lines listed; tests
// act there as a user would while the walk runs.
class ProbeWindow : public zv::ToolWindow
{
public:
    explicit ProbeWindow(zv::Services &services)
        : ToolWindow(services, nullptr)
    {
        resize(400, 300);
        drives = new zv::DrivePanel(this);
        source = new zv::DriveSource(services.files, this);
        scanButton = zv::makeButton(this, "scanButton", u"&Scan"_s, QString(), QRect(220, 8, 82, 25));
        closeButton = zv::makeButton(this, "closeButton", u"&Close"_s, QString(), QRect(220, 36, 82, 25));
        abortButton = zv::makeButton(this, "abortButton", u"&Abort"_s, QString(), QRect(220, 64, 82, 25));
        printButton = zv::makeButton(this, "printButton", u"&Print"_s, QString(), QRect(220, 92, 82, 25));
        resultList = new zv::TabListBox(this, zv::LineList::Order::Sorted);
        resultList->setGeometry(0, 150, 400, 120);
        status = new zv::StatusPanel(this, u"scanStatus"_s);
        status->setGeometry(0, 275, 300, 20);
        busyIndicator = new zv::BusyIndicator(this);
        busyIndicator->setGeometry(300, 275, 100, 20);
        connect(closeButton, &QPushButton::clicked, this, &ProbeWindow::reject);
        connect(scanButton, &QPushButton::clicked, this, [this] { lastEnd = scanController().scan(); });

        scanController().setWidgets(
            {drives, abortButton, resultList, status, busyIndicator, {scanButton, closeButton, drives}, {printButton}});
        scanController().setSteps({
            .prepare = [this] { resultList->clear(); },
            .walkDrive = [this](QChar drive) { walkRoot(drive); },
            .fillResultList = [this] { resultList->lineModel()->flush(); },
            .showTotals = [this] { status->setText(u"Listed : %1"_s.arg(zv::resultCount(resultList->lines()))); },
        });
    }

    using ToolWindow::scanController;

    void walkRoot(QChar drive)
    {
        walked += drive;
        zv::DirEntry entry;
        bool more = services().files.findFirst("*.*", 63, entry);
        while (more && !scanController().abortFlagSet()) {
            if (!entry.isDirectory()) {
                resultList->lines().addText(QString(drive) + u':' + entry.displayName());
                resultList->changed();
            }
            scanController().showDirectory(services().files.currentPlace());
            if (duringWalk)
                duringWalk(int(resultList->count()));
            services().pump.pump();
            more = services().files.findNext(entry);
        }
    }

    QStringList lines() const
    {
        QStringList out;
        for (std::size_t i = 0; i < resultList->count(); ++i)
            out << resultList->lines().text(i);
        return out;
    }

    zv::Services &services() { return m_services; }

    zv::DrivePanel *drives;
    zv::DriveSource *source;
    QPushButton *scanButton, *closeButton, *abortButton, *printButton;
    zv::TabListBox *resultList;
    zv::StatusPanel *status;
    zv::BusyIndicator *busyIndicator;
    std::function<void(int)> duringWalk;
    QString walked;
    ScanEnd lastEnd = ScanEnd::Finished;
    int closings = 0;

protected:
    void aboutToShow() override { fillDrivePanel(this, source); }
    void aboutToClose() override { ++closings; }
};

// Drives C, D and E over directories of one tree, each root holding two files (D's a
// directory that does not exist when `dReady` is false).
struct DriveTree {
    explicit DriveTree(bool dReady)
    {
        for (const char *file : {"c/one", "c/two", "e/five", "e/six"})
            tree.makeFile(file, 10);
        if (dReady) {
            tree.makeFile("d/three", 10);
            tree.makeFile("d/four", 10);
        }
        drives = {zv::Drive {'C', tree.path("c")}, zv::Drive {'D', tree.path("d")}, zv::Drive {'E', tree.path("e")}};
    }

    TreeFixture tree;
    std::vector<zv::Drive> drives;
};

// The probe window on the tools' test machine over those drives, shown.
struct Machine : DriveTree, zv::test::ToolMachine {
    explicit Machine(bool dReady = true)
        : DriveTree(dReady)
        , ToolMachine(drives)
        , window(services)
    {
        window.show();
    }

    void tick(std::initializer_list<int> boxes)
    {
        for (QCheckBox *b : window.drives->boxes())
            b->setChecked(false);
        for (int box : boxes)
            window.drives->box(box)->setChecked(true);
    }
    void scan() { window.scanButton->click(); }

    ProbeWindow window;
};

// The lines of drive `drive`, in the list's order.
QStringList rootLines(Machine &m, char drive)
{
    QStringList out;
    const QByteArray dir = QByteArray(1, char(QChar::toLower(drive)));
    for (const QByteArray &name : m.tree.names(dir))
        out << QString(QLatin1Char(drive)) + u':' + QString::fromUtf8(name);
    return out;
}

} // namespace

class TestScanController : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void closeGuardsHoldWhileWalking_data();
    void closeGuardsHoldWhileWalking();
    void busyWhileWalking();
    void longScanShowsTheEntriesExamined();
    void driveLoop_data();
    void driveLoop();
    void captionThatNamesNoDrive_data();
    void captionThatNamesNoDrive();
    void walkFailureEndsTheScan();
    void abortAddsTheLineAndStops_data();
    void abortAddsTheLineAndStops();
    void abortLineOfTheWindowsOwn();
    void noFilesFound();
    void statusLineFollowsTheWalk();
    void clipboardHoldsEveryLine();
    void printFailuresAreReported_data();
    void printFailuresAreReported();
    void copyAndPrintTakeTheListAsShown();
    void sortingWaitsForTheScan();
    void longSortHoldsTheWindow();
};

void TestScanController::closeGuardsHoldWhileWalking_data()
{
    QTest::addColumn<QString>("road");
    QTest::newRow("the Close button") << u"close button"_s;
    QTest::newRow("the title bar's close box") << u"close event"_s;
    QTest::newRow("reject()") << u"reject"_s;
    QTest::newRow("done()") << u"done"_s;
}

void TestScanController::closeGuardsHoldWhileWalking()
{
    QFETCH(QString, road);
    Machine m;
    ProbeWindow &w = m.window;
    const auto tryToClose = [&w, &road] {
        if (road == u"close button")
            w.closeButton->click();
        else if (road == u"close event")
            w.close();
        else if (road == u"reject")
            w.reject();
        else
            w.done(QDialog::Accepted);
    };
    bool stayedOpen = true;
    w.duringWalk = [&](int) {
        tryToClose();
        stayedOpen = stayedOpen && w.isVisible();
    };
    m.scan();
    QVERIFY(stayedOpen);
    QVERIFY(w.isVisible());
    QCOMPARE(w.closings, 0);
    // The walk went on to its end.
    QCOMPARE(w.lines(), rootLines(m, 'C'));

    // Once the walk has ended, the same road closes the window.
    w.duringWalk = {};
    tryToClose();
    QVERIFY(!w.isVisible());
    QCOMPARE(w.closings, 1);
}

void TestScanController::busyWhileWalking()
{
    Machine m;
    ProbeWindow &w = m.window;
    QVERIFY(w.abortButton->isHidden());
    QVERIFY(w.printButton->isHidden());
    bool busy = false;
    w.duringWalk = [&](int) {
        busy = w.scanController().isScanning() && w.abortButton->isVisible() && w.printButton->isHidden()
            && !w.scanButton->isEnabled() && !w.closeButton->isEnabled() && !w.drives->isEnabled()
            && w.resultList->cursor().shape() == Qt::WaitCursor && w.busyIndicator->isVisible();
    };
    m.scan();
    QVERIFY(busy);
    QVERIFY(w.busyIndicator->isHidden());
    QVERIFY(!w.scanController().isScanning());
    QVERIFY(w.abortButton->isHidden());
    QVERIFY(w.printButton->isVisible());
    QVERIFY(w.scanButton->isEnabled() && w.closeButton->isEnabled() && w.drives->isEnabled());
    QVERIFY(!w.resultList->testAttribute(Qt::WA_SetCursor));
    QCOMPARE(w.status->text(), u"Listed : 2"_s);
    QVERIFY(m.messages.asked().empty());

    // Showing the window again hides the list commands until the next scan lists.
    w.reject();
    w.show();
    QVERIFY(w.printButton->isHidden());
    QVERIFY(w.abortButton->isHidden());
}

void TestScanController::longScanShowsTheEntriesExamined()
{
    // A scan of more than a second tells how many entries it has read so far; a short
    // one shows only the moving bar.
    Machine m;
    ProbeWindow &w = m.window;
    QString early, late;
    bool waited = false;
    w.duringWalk = [&](int) {
        if (std::exchange(waited, true))
            return;
        early = w.busyIndicator->countText();
        QTest::qWait(1300);
        late = w.busyIndicator->countText();
    };
    m.scan();
    QVERIFY(early.isEmpty());
    QVERIFY2(late.endsWith(u" entries examined"_s), qPrintable(late));
    QVERIFY(late.section(u' ', 0, 0).toInt() >= 2); // at least the root's own listing
    QVERIFY(w.busyIndicator->isHidden());
}

void TestScanController::driveLoop_data()
{
    QTest::addColumn<bool>("dReady");
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<bool>("hideD"); // D's box ticked but not shown
    QTest::addColumn<bool>("dEntered"); // D's root can be made current
    QTest::addColumn<QString>("walked");
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("every ticked drive, in box order")
        << true << QList {1, 2, 3} << false << true << u"CDE"_s << QStringList {};
    QTest::newRow("an unticked drive is passed over")
        << true << QList {1, 3} << false << true << u"CE"_s << QStringList {};
    QTest::newRow("a hidden box is passed over, ticked or not")
        << true << QList {1, 2, 3} << true << true << u"CE"_s << QStringList {};
    QTest::newRow("a drive that is not ready: no message, no line")
        << false << QList {1, 2, 3} << false << true << u"CE"_s << QStringList {};
    QTest::newRow("a root that cannot be made current: the error, and the loop goes on")
        << true << QList {1, 2, 3} << false << false << u"CE"_s << QStringList {u"Can't open drive D:"_s};
}

void TestScanController::driveLoop()
{
    QFETCH(bool, dReady);
    QFETCH(QList<int>, ticked);
    QFETCH(bool, hideD);
    QFETCH(bool, dEntered);
    QFETCH(QString, walked);
    QFETCH(QStringList, messages);
    Machine m(dReady);
    ProbeWindow &w = m.window;
    m.tick({});
    for (int box : ticked)
        w.drives->box(box)->setChecked(true);
    if (hideD)
        w.drives->box(2)->hide();
    if (!dEntered) {
        w.scanController().setRootChange(
            [&m](QChar drive) { return drive != u'D' && m.files.changeDir(QString(drive) + u":\\"_s); });
    }
    m.scan();
    QCOMPARE(w.walked, walked);
    QStringList expected;
    for (QChar drive : walked)
        expected << rootLines(m, char(drive.unicode()));
    QCOMPARE(w.lines(), expected);
    QCOMPARE(m.messages.texts(), messages);
    for (const zv::Message &asked : m.messages.asked()) {
        QCOMPARE(asked.kind, MsgKind::Error);
        QCOMPARE(asked.owner, &w);
    }
    QCOMPARE(w.lastEnd, ScanEnd::Finished);
    // The current directory stays at the root of the last drive walked.
    QCOMPARE(m.files.currentDir(), QString(walked.back()) + u":\\"_s);
}

void TestScanController::captionThatNamesNoDrive_data()
{
    QTest::addColumn<QString>("caption");
    QTest::newRow("a digit") << u"1:"_s;
    QTest::newRow("an empty caption") << QString();
}

void TestScanController::captionThatNamesNoDrive()
{
    // The error ends the scan inside the window instead of unwinding through the
    // button's signal; the lines of the drives before it stay.
    QFETCH(QString, caption);
    Machine m;
    ProbeWindow &w = m.window;
    m.tick({1, 2, 3});
    w.drives->box(2)->setText(caption);
    m.scan();
    QCOMPARE(m.messages.texts(), QStringList {u"Not a valid drive ID"_s});
    QCOMPARE(m.messages.asked().front().kind, MsgKind::Error);
    QCOMPARE(w.walked, u"C"_s);
    QCOMPARE(w.lines(), rootLines(m, 'C'));
    QCOMPARE(w.lastEnd, ScanEnd::BadDrive);
    QVERIFY(!w.scanController().isScanning());
    QVERIFY(w.printButton->isVisible());
    QCOMPARE(w.status->text(), u"Listed : 2"_s);

    // With nothing listed before it, "No files found." follows the error.
    m.messages.clear();
    m.tick({2});
    m.scan();
    QCOMPARE(m.messages.texts(), (QStringList {u"Not a valid drive ID"_s, u"No files found."_s}));
    QVERIFY(w.printButton->isHidden());
}

void TestScanController::walkFailureEndsTheScan()
{
    // A walk that throws (a date field that does not read, say) ends the scan with its
    // error; the lines found so far stay and no "No files found." follows.
    Machine m;
    ProbeWindow &w = m.window;
    m.tick({1, 3});
    w.duringWalk = [](int found) {
        if (found == 1)
            throw zv::EConvertError("'2/30/96' is not a valid date");
    };
    m.scan();
    QCOMPARE(m.messages.texts(), QStringList {u"'2/30/96' is not a valid date"_s});
    QCOMPARE(w.walked, u"C"_s);
    QCOMPARE(w.lines().size(), 1);
    QVERIFY(rootLines(m, 'C').contains(w.lines().front()));
    QCOMPARE(w.lastEnd, ScanEnd::Failed);
    QVERIFY(!w.scanController().isScanning());
    QVERIFY(w.scanButton->isEnabled() && w.closeButton->isEnabled());
    QVERIFY(w.abortButton->isHidden());
    QCOMPARE(w.status->text(), u"Listed : 1"_s);

    m.messages.clear();
    w.scanController().setSteps({
        .prepare = [&w] { w.resultList->clear(); },
        .walkDrive = [](QChar) { throw zv::EConvertError("'2/30/96' is not a valid date"); },
    });
    m.scan();
    QCOMPARE(m.messages.texts(), QStringList {u"'2/30/96' is not a valid date"_s});
    QVERIFY(w.printButton->isHidden());

    // Memory that runs out is told in words of the program's own.
    m.messages.clear();
    w.scanController().setSteps({
        .prepare = [&w] { w.resultList->clear(); },
        .walkDrive = [](QChar) { throw std::bad_alloc(); },
    });
    m.scan();
    QCOMPARE(m.messages.texts(), QStringList {u"Out of memory."_s});
    QCOMPARE(m.messages.asked().front().kind, MsgKind::Error);
    QCOMPARE(w.lastEnd, ScanEnd::Failed);

    // A failure told as a value ends the scan the same way, after the drive it came on.
    m.messages.clear();
    QString walked;
    w.scanController().setSteps({
        .prepare = [&w] { w.resultList->clear(); },
        .walkDrive = [&walked](QChar drive) { walked += drive; },
        .walkFailure = [] { return u"'2/30/96' is not a valid date"_s; },
    });
    m.scan();
    QCOMPARE(walked, u"C"_s);
    QCOMPARE(m.messages.texts(), QStringList {u"'2/30/96' is not a valid date"_s});
    QVERIFY(w.printButton->isHidden());
}

void TestScanController::abortAddsTheLineAndStops_data()
{
    QTest::addColumn<bool>("escape"); // Escape, pressed twice, or else the Abort button
    QTest::newRow("the Abort button") << false;
    QTest::newRow("Escape, twice") << true;
}

void TestScanController::abortAddsTheLineAndStops()
{
    QFETCH(bool, escape);
    Machine m;
    ProbeWindow &w = m.window;
    m.tick({1, 2, 3});
    w.duringWalk = [&w, escape](int found) {
        if (found != 1 || !w.abortButton->isVisible())
            return;
        if (!escape) {
            w.abortButton->click();
            return;
        }
        // To whatever has the focus in the window, which passes it on.
        for (int press = 0; press < 2; ++press)
            QTest::keyClick(w.focusWidget() ? w.focusWidget() : static_cast<QWidget *>(&w), Qt::Key_Escape);
    };
    m.scan();
    QVERIFY(w.isVisible());
    QCOMPARE(w.closings, 0);
    // Stopped before the entry after the first file; the later drives' walks return at once.
    const QStringList lines = w.lines();
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QString::fromLatin1(zv::abortLineText));
    QVERIFY(rootLines(m, 'C').contains(lines[1]));
    QCOMPARE(w.walked, u"CDE"_s);
    QVERIFY(w.scanController().abortFlagSet());
    QVERIFY(w.abortButton->isHidden());
    QVERIFY(w.printButton->isVisible());
    QCOMPARE(w.status->text(), u"Listed : 1"_s); // the abort line is no result
    QVERIFY(m.messages.asked().empty());

    // The next scan clears the flag and walks everything again.
    w.duringWalk = {};
    m.scan();
    QVERIFY(!w.scanController().abortFlagSet());
    QCOMPARE(w.lines().size(), 6);
    // With no walk running, Escape closes the window.
    QTest::keyClick(w.focusWidget() ? w.focusWidget() : static_cast<QWidget *>(&w), Qt::Key_Escape);
    QVERIFY(!w.isVisible());
    QCOMPARE(w.closings, 1);
}

void TestScanController::abortLineOfTheWindowsOwn()
{
    // A window whose walk fills a list of its own adds the abort line there.
    Machine m;
    ProbeWindow &w = m.window;
    zv::LineList collection;
    w.scanController().setSteps({
        .prepare = [&] { w.resultList->clear(); },
        .walkDrive = [&w](QChar drive) { w.walkRoot(drive); },
        .addAbortLine = [&collection] { collection.addText(zv::abortLineText); },
        .listed = [&collection] { return collection.count() > 0; },
    });
    w.duringWalk = [&w](int) { w.abortButton->click(); };
    m.scan();
    QCOMPARE(w.lines().size(), 1);
    QCOMPARE(collection.count(), std::size_t(1));
    QVERIFY(zv::isAbortLine(collection, 0));
    QVERIFY(w.printButton->isVisible());
}

void TestScanController::noFilesFound()
{
    Machine m(false);
    ProbeWindow &w = m.window;
    m.tick({2});
    m.scan();
    QCOMPARE(m.messages.texts(), QStringList {u"No files found."_s});
    QCOMPARE(m.messages.asked().front().kind, MsgKind::Information);
    QCOMPARE(m.messages.asked().front().owner, &w);
    QCOMPARE(w.status->text(), u"Listed : 0"_s);
    QVERIFY(w.printButton->isHidden());
    QVERIFY(w.scanButton->isEnabled());
    QCOMPARE(w.lastEnd, ScanEnd::Finished);
}

void TestScanController::statusLineFollowsTheWalk()
{
    Machine m;
    ProbeWindow &w = m.window;
    m.tick({1, 3});
    // What the walk tells shows once events have run, not before; an empty place
    // empties the line at once.
    QStringList seen;
    QString emptied = u"not emptied"_s;
    w.duringWalk = [&](int found) {
        seen << w.status->text();
        if (found == 4) {
            w.scanController().showDirectory(zv::DirPlace());
            emptied = w.status->text();
        }
    };
    m.scan();
    QCOMPARE(seen, (QStringList {QString(), u"C:\\"_s, u"C:\\"_s, u"E:\\"_s}));
    QCOMPARE(emptied, QString());
    QCOMPARE(w.status->text(), u"Listed : 4"_s);
}

void TestScanController::clipboardHoldsEveryLine()
{
    Machine m;
    ProbeWindow &w = m.window;
    m.scan();
    w.resultList->lines().addText(u"a\tb"_s);
    w.resultList->lines().addText(zv::abortLineText);
    w.resultList->lineModel()->flush();
    w.resultList->selectionModel()->select(w.resultList->lineModel()->index(0), QItemSelectionModel::Select);
    w.scanController().copyToClipboard();
    // Every line in list order, not only the selected one, each ended by CR LF.
    QCOMPARE(m.clipboard.text(), u" LIST INCOMPLETE ... ABORTED BY USER\r\na\tb\r\nC:one\r\nC:two\r\n"_s);
}

void TestScanController::printFailuresAreReported_data()
{
    using Step = zv::RecordingPrinterChannel::Step;
    QTest::addColumn<Step>("step");
    QTest::addColumn<int>("writeNumber");
    QTest::addColumn<bool>("noPrinter");
    QTest::addColumn<QString>("message");
    QTest::newRow("no printer at all") << Step::None << 1 << true << u"Error printing report ... quitting"_s;
    QTest::newRow("attaching") << Step::Attach << 1 << false << u"Error printing report ... quitting"_s;
    QTest::newRow("a list line") << Step::WriteLine << 5 << false << u"Error printing report ... quitting"_s;
    QTest::newRow("an empty line, which the error report tells")
        << Step::WriteLine << 3 << false << u"A line could not be written to the printer."_s;
    QTest::newRow("closing the job") << Step::Close << 1 << false << u"The print job could not be finished."_s;
}

void TestScanController::printFailuresAreReported()
{
    using Step = zv::RecordingPrinterChannel::Step;
    QFETCH(Step, step);
    QFETCH(int, writeNumber);
    QFETCH(bool, noPrinter);
    QFETCH(QString, message);
    Machine m;
    ProbeWindow &w = m.window;
    m.scan();
    m.printed.failAt(step, writeNumber);
    if (noPrinter)
        m.services.printer = [] { return std::unique_ptr<zv::PrinterChannel>(); };
    // Nothing unwinds through the button's signal: the window reports it.
    connect(w.printButton, &QPushButton::clicked, &w, [&w] { w.scanController().print(u"title"_s); });
    w.printButton->click();
    QCOMPARE(m.messages.texts(), QStringList {message});
    QCOMPARE(m.messages.asked().front().kind, MsgKind::Error);
    QCOMPARE(m.messages.asked().front().owner, &w);
    QVERIFY(!m.printed.isOpen());

    // A working printer gets the title, the date line, two empty lines and every line.
    m.messages.clear();
    m.printed.failAt(Step::None);
    m.services.printer = [&m] { return m.printed.newChannel(); };
    w.printButton->click();
    QVERIFY(m.messages.asked().empty());
    const QStringList job = m.printed.jobs().back();
    QCOMPARE(job.value(0), u"title"_s);
    QCOMPARE(job.mid(2), (QStringList {QString(), QString()} + w.lines()));
}

void TestScanController::copyAndPrintTakeTheListAsShown()
{
    // The lines go to the clipboard and the printer in the order the list shows them,
    // made as the display settings show them.
    Machine m;
    ProbeWindow &w = m.window;
    w.resultList->setColumns({{u"Name"_s, QString(), 0, zv::FieldKind::Path}});
    w.resultList->setDisplaySettings(m.settings);
    m.scan();
    zv::LineList &lines = w.resultList->lines();
    QVERIFY(lines.add("C:three", lines.addDirectory("/host/Dir"), "Three", zv::FileIdentity {1, 2, 3, 4, 5}));
    w.resultList->lineModel()->flush();
    w.resultList->sortByColumn(0);
    w.resultList->sortByColumn(0); // Z-A
    connect(w.printButton, &QPushButton::clicked, &w, [&w] { w.scanController().print(u"title"_s); });
    w.scanController().copyToClipboard();
    QCOMPARE(m.clipboard.text(), u"C:two\r\nC:three\r\nC:one\r\n"_s);
    w.printButton->click();
    QCOMPARE(m.printed.jobs().back().mid(4), (QStringList {u"C:two"_s, u"C:three"_s, u"C:one"_s}));

    m.settings.showHostPaths = true;
    w.scanController().copyToClipboard();
    QCOMPARE(m.clipboard.text(), u"C:two\r\n/host/Dir/Three\r\nC:one\r\n"_s);
    w.printButton->click();
    QCOMPARE(m.printed.jobs().back().mid(4), (QStringList {u"C:two"_s, u"/host/Dir/Three"_s, u"C:one"_s}));
}

void TestScanController::sortingWaitsForTheScan()
{
    // A click on the header while a walk adds lines sorts nothing; once the scan is over
    // it sorts, and the next scan lists in the tool's own order.
    Machine m;
    ProbeWindow &w = m.window;
    w.resultList->setColumns({{u"Name"_s, QString(), 0}});
    int sortedDuringWalk = 0;
    w.duringWalk = [&](int) {
        w.resultList->sortByColumn(0);
        sortedDuringWalk += w.resultList->sortColumn() >= 0;
    };
    m.scan();
    QCOMPARE(sortedDuringWalk, 0);
    w.duringWalk = {};
    w.resultList->sortByColumn(0);
    w.resultList->sortByColumn(0);
    QCOMPARE(w.lines(), (QStringList {u"C:two"_s, u"C:one"_s}));
    QVERIFY(w.resultList->header()->isSortIndicatorShown());
    m.scan();
    QCOMPARE(w.resultList->sortColumn(), -1);
    QVERIFY(!w.resultList->header()->isSortIndicatorShown());
    QCOMPARE(w.lines(), (QStringList {u"C:one"_s, u"C:two"_s}));
}

void TestScanController::longSortHoldsTheWindow()
{
    // While a long list sorts on another thread the window cannot close and its commands
    // wait; afterwards each is as it was, a button disabled before staying so.
    Machine m;
    ProbeWindow &w = m.window;
    w.resultList->setColumns({{u"Name"_s, QString(), 0}});
    m.scan();
    for (std::size_t i = 0; i < zv::TabListBox::offThreadLines; ++i)
        w.resultList->lines().addText(u"D:%1"_s.arg(i, 6, 10, QChar(u'0')));
    w.resultList->lineModel()->flush();
    w.scanButton->setEnabled(false);
    bool held = false, stayedOpen = false;
    QTimer::singleShot(0, &w, [&] {
        held = w.scanController().isScanning() && !w.closeButton->isEnabled() && !w.drives->isEnabled()
            && !w.printButton->isEnabled() && !w.resultList->isEnabled()
            && w.resultList->cursor().shape() == Qt::WaitCursor;
        w.reject();
        stayedOpen = w.isVisible();
    });
    w.resultList->sortByColumn(0);
    w.resultList->sortByColumn(0);
    QVERIFY(held);
    QVERIFY(stayedOpen);
    QCOMPARE(w.lines().first(), u"D:%1"_s.arg(zv::TabListBox::offThreadLines - 1, 6, 10, QChar(u'0')));
    QVERIFY(!w.scanController().isScanning());
    QVERIFY(w.closeButton->isEnabled() && w.drives->isEnabled() && w.printButton->isEnabled());
    QVERIFY(w.resultList->isEnabled());
    QVERIFY(!w.scanButton->isEnabled());
    QVERIFY(!w.resultList->testAttribute(Qt::WA_SetCursor));
    QCOMPARE(w.closings, 0);
}

QTEST_MAIN(TestScanController)
#include "test_scancontroller.moc"
