// Printing a result list: the lines that reach the printer, the failures and the one
// message, the wait cursor, and printing with no printer on the machine.

#include "common/printlist.h"
#include "platform/qtprinterchannel.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using namespace zv;

// Lets these types be columns of a test data table. The macro has to stand outside every namespace
// and before the first use of the type as a column.
Q_DECLARE_METATYPE(zv::RegionalSettings)
Q_DECLARE_METATYPE(zv::RecordingPrinterChannel::Step)

namespace
{

const QString printError = QStringLiteral("Error printing report ... quitting");
// A fixed afternoon time makes the date line predictable: 14:07:37 on 5 March 1994 prints as
// "3/5/94  2:07:37 pm" with the missing settings.
const QDateTime march1994(QDate(1994, 3, 5), QTime(14, 7, 37));

using Step = RecordingPrinterChannel::Step;

// A failing QVERIFY leaves only this helper. The calling test is marked as failed but goes on with
// a shorter list.
void fill(LineList &list, const QStringList &lines)
{
    for (const QString &line : lines)
        QVERIFY(list.addText(line));
}

// Every line that reached the printer, over all jobs.
QStringList printed(const RecordingPrinterChannel &channel)
{
    // The borders between jobs are lost here, so a test that cares about them asks jobs() itself.
    QStringList all;
    for (const QStringList &job : channel.jobs())
        all += job;
    return all;
}

// Notes the pointer shown while each line is written.
class CursorWatchingChannel : public RecordingPrinterChannel
{
public:
    // Without a widget the channel watches the application's override cursor, with one only that
    // widget's own cursor. It should be the same widget that printLines() is given.
    explicit CursorWatchingChannel(const QWidget *widget = nullptr)
        : m_widget(widget)
    {
    }

    void writeLine(const QString &line) override
    {
        // The arrow stands for "no cursor set", so it is also what gets noted before the wait
        // cursor appears.
        Qt::CursorShape shape = Qt::ArrowCursor;
        if (m_widget && m_widget->testAttribute(Qt::WA_SetCursor))
            shape = m_widget->cursor().shape();
        else if (!m_widget && QApplication::overrideCursor())
            shape = QApplication::overrideCursor()->shape();
        // Noted before the base class writes, because that call may throw: a failed write still
        // leaves its shape in the list.
        shapes.push_back(shape);
        RecordingPrinterChannel::writeLine(line);
    }

    std::vector<Qt::CursorShape> shapes;

private:
    // Not owned; the widget has to outlive the channel.
    const QWidget *m_widget;
};

} // namespace

class TestPrintList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void threeLinesPrintSevenLines();
    void dateLine_data();
    void dateLine();
    void emptyListPrintsHeadingOnly();

    void handledFailure_data();
    void handledFailure();
    void failureGoesOn_data();
    void failureGoesOn();
    void printAfterFailureStartsNewJob();

    void busyPointerOverListLines();
    void busyPointerOverWidget();

    void noPrinterAvailable();

private:
    // A member, so that the folder exists for as long as the tests run and is removed with the
    // test object.
    QTemporaryDir m_noServer;
};

void TestPrintList::initTestCase()
{
    // The print server this test process would ask for printers is one that is not
    // there, so the machine has no printer whatever it has installed.
    QVERIFY(m_noServer.isValid());
    // Nothing creates a socket of this name in the new, empty folder, so a connection to the
    // server fails. The environment is set here because initTestCase() runs before all the tests.
    qputenv("CUPS_SERVER", m_noServer.filePath(QStringLiteral("no-server.sock")).toLocal8Bit());
    // These two variables can name a default printer.
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    // A user's own CUPS settings, which can also choose a default printer, are looked up under the
    // home directory.
    qputenv("HOME", m_noServer.path().toLocal8Bit());
}

void TestPrintList::threeLinesPrintSevenLines()
{
    LineList list;
    fill(list, {QStringLiteral("C:\\"), QStringLiteral("  12,345\tC:\\DOS\\"), QStringLiteral("\t\tend\t")});
    RecordingPrinterChannel channel;
    ScriptedMessageService messages;

    printLines(list, QStringLiteral("Directory sizes for C:"), channel, messages, nullptr, march1994,
        RegionalSettings::missing());

    QCOMPARE(channel.jobs().size(), std::size_t(1));
    // Four heading lines (title, date, two empty ones) and three list lines make seven. Tabs and
    // leading blanks reach the channel unchanged.
    const QStringList expected
        = {QStringLiteral("Directory sizes for C:"), QStringLiteral("Printed : 3/5/94  2:07:37 pm"), QString(),
            QString(), QStringLiteral("C:\\"), QStringLiteral("  12,345\tC:\\DOS\\"), QStringLiteral("\t\tend\t")};
    QCOMPARE(channel.jobs().front(), expected);
    QCOMPARE(channel.closes(), 1);
    QVERIFY(!channel.isOpen());
    QVERIFY(messages.asked().empty());
    // The list is only read.
    QCOMPARE(list.count(), std::size_t(3));
    QCOMPARE(list.text(1), QStringLiteral("  12,345\tC:\\DOS\\"));
}

void TestPrintList::dateLine_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<RegionalSettings>("rs");
    QTest::addColumn<QString>("expected");

    RegionalSettings european;
    // The slashes in the pattern only mark places: the separator set below replaces them, so 9
    // January 2026 becomes 09.01.2026.
    european.shortDatePattern = QStringLiteral("dd/mm/yyyy");
    european.dateSeparator = QLatin1Char('.');
    european.clock24 = true;
    european.hourLeadingZero = true;

    QTest::newRow("missing settings, afternoon")
        << march1994 << RegionalSettings::missing() << QStringLiteral("Printed : 3/5/94  2:07:37 pm");
    // Hour 0 prints as 12 am on the 12-hour clock, and the year 2031 is cut to 31.
    QTest::newRow("missing settings, midnight")
        << QDateTime(QDate(2031, 12, 24), QTime(0, 0, 1)) << RegionalSettings::missing()
        << QStringLiteral("Printed : 12/24/31  12:00:01 am");
    QTest::newRow("24-hour clock, four-digit year") << QDateTime(QDate(2026, 1, 9), QTime(7, 5, 59)) << european
                                                    << QStringLiteral("Printed : 09.01.2026  07:05:59");
    // A year before 1980 has to come out unchanged.
    QTest::newRow("year before packed stamps begin") << QDateTime(QDate(1979, 11, 30), QTime(23, 59, 58)) << european
                                                     << QStringLiteral("Printed : 30.11.1979  23:59:58");
}

void TestPrintList::dateLine()
{
    QFETCH(QDateTime, now);
    QFETCH(RegionalSettings, rs);
    QFETCH(QString, expected);

    LineList list;
    RecordingPrinterChannel channel;
    ScriptedMessageService messages;
    printLines(list, QStringLiteral("title"), channel, messages, nullptr, now, rs);

    QCOMPARE(channel.jobs().size(), std::size_t(1));
    // value(1) gives an empty string if the job has fewer than two lines, so a missing date line
    // fails the comparison, where at(1) would stop the program.
    QCOMPARE(channel.jobs().front().value(1), expected);
}

// An empty list is no error: a job is still opened, gets its four heading lines and is closed,
// without a message.
void TestPrintList::emptyListPrintsHeadingOnly()
{
    LineList list;
    RecordingPrinterChannel channel;
    ScriptedMessageService messages;
    printLines(
        list, QStringLiteral("Nothing found"), channel, messages, nullptr, march1994, RegionalSettings::missing());

    QCOMPARE(channel.jobs().size(), std::size_t(1));
    QCOMPARE(channel.jobs().front(),
        QStringList(
            {QStringLiteral("Nothing found"), QStringLiteral("Printed : 3/5/94  2:07:37 pm"), QString(), QString()}));
    QCOMPARE(channel.closes(), 1);
    QVERIFY(messages.asked().empty());
}

void TestPrintList::handledFailure_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<int>("writeNumber");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("reason");

    const QString title = QStringLiteral("title");
    const QString dateLine = QStringLiteral("Printed : 3/5/94  2:07:37 pm");
    const QString lineLost = QStringLiteral("A line could not be written to the printer.");
    QTest::newRow("attaching") << Step::Attach << 1 << QStringList()
                               << QStringLiteral("There is no default printer to print on.");
    QTest::newRow("opening") << Step::Open << 1 << QStringList()
                             << QStringLiteral("The print job could not be started.");
    QTest::newRow("the title") << Step::WriteLine << 1 << QStringList() << lineLost;
    QTest::newRow("the date line") << Step::WriteLine << 2 << QStringList({title}) << lineLost;
    QTest::newRow("the first list line") << Step::WriteLine << 5 << QStringList({title, dateLine, QString(), QString()})
                                         << lineLost;
    // Four heading lines plus three list lines make the last one write 7, with six lines already
    // printed.
    QTest::newRow("the last list line") << Step::WriteLine << 7
                                        << QStringList({title, dateLine, QString(), QString(), QStringLiteral("one"),
                                               QStringLiteral("two")})
                                        << lineLost;
}

void TestPrintList::handledFailure()
{
    QFETCH(Step, step);
    QFETCH(int, writeNumber);
    QFETCH(QStringList, expected);
    QFETCH(QString, reason);

    LineList list;
    fill(list, {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    RecordingPrinterChannel channel;
    channel.failAt(step, writeNumber);
    ScriptedMessageService messages;

    printLines(list, QStringLiteral("title"), channel, messages, nullptr, march1994, RegionalSettings::missing());

    QCOMPARE(printed(channel), expected);
    QVERIFY(!channel.isOpen());
    // A job that was started is ended.
    QCOMPARE(channel.closes(), int(channel.jobs().size()));
    // However far the printing got, the user sees one message: the text is the same each time, and
    // only the informative part tells the cause.
    QCOMPARE(messages.asked().size(), std::size_t(1));
    QCOMPARE(messages.asked().front().kind, MsgKind::Error);
    QCOMPARE(messages.asked().front().buttons, MsgButtons::Ok);
    QCOMPARE(messages.asked().front().text, printError);
    QCOMPARE(messages.asked().front().informative, reason);
}

// Failures that printLines() passes on to its caller. linesPrinted counts what was written before:
// two lines when write 3 fails, three when write 4 fails, and all five (four heading lines and
// "one") when only closing fails.
void TestPrintList::failureGoesOn_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<int>("writeNumber");
    QTest::addColumn<int>("linesPrinted");

    QTest::newRow("the first empty line") << Step::WriteLine << 3 << 2;
    QTest::newRow("the second empty line") << Step::WriteLine << 4 << 3;
    QTest::newRow("closing") << Step::Close << 1 << 5;
}

void TestPrintList::failureGoesOn()
{
    QFETCH(Step, step);
    QFETCH(int, writeNumber);
    QFETCH(int, linesPrinted);

    LineList list;
    fill(list, {QStringLiteral("one")});
    RecordingPrinterChannel channel;
    channel.failAt(step, writeNumber);
    ScriptedMessageService messages;

    // The exception takes the place of the message: a caller of printLines() has to catch
    // PrinterError, or the user is told nothing by it.
    QVERIFY_THROWS_EXCEPTION(PrinterError,
        printLines(list, QStringLiteral("title"), channel, messages, nullptr, march1994, RegionalSettings::missing()));

    QCOMPARE(printed(channel).size(), linesPrinted);
    QVERIFY(!channel.isOpen());
    // At least one, not exactly one: the count is left open because closing is itself a step that
    // fails here.
    QVERIFY(channel.closes() >= 1);
    QVERIFY(messages.asked().empty());
    // The wait cursor must not outlast the call when it ends by an exception either.
    QVERIFY(!QApplication::overrideCursor());

    // A window's Print button reports the same failure itself: nothing unwinds
    // through the event loop.
    RecordingPrinterChannel again;
    again.failAt(step, writeNumber);
    // printReport() takes a function that makes the channel. The test keeps the recording object,
    // so it can still ask about its state afterwards.
    const auto onlyChannel = [&again] { return again.newChannel(); };
    zv::printReport(list, QStringLiteral("title"), onlyChannel, messages);
    QCOMPARE(messages.asked().size(), std::size_t(1));
    QCOMPARE(messages.asked().front().kind, zv::MsgKind::Error);
    QVERIFY(!again.isOpen());
}

void TestPrintList::printAfterFailureStartsNewJob()
{
    LineList list;
    fill(list, {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    RecordingPrinterChannel channel;
    ScriptedMessageService messages;

    // Write 6 is the second list line, so the first job breaks off after five lines.
    channel.failAt(Step::WriteLine, 6);
    printLines(list, QStringLiteral("title"), channel, messages, nullptr, march1994, RegionalSettings::missing());
    // Disarms the failure, so that the second run can go through on the same channel.
    channel.failAt(Step::None);
    printLines(list, QStringLiteral("title"), channel, messages, nullptr, march1994, RegionalSettings::missing());

    QCOMPARE(channel.jobs().size(), std::size_t(2));
    // A full job of seven lines: the second run begins again with the heading and does not
    // continue after the lines of the first.
    QCOMPARE(channel.jobs().back().size(), 7);
    QCOMPARE(channel.jobs().back().mid(4),
        QStringList({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}));
    QCOMPARE(channel.closes(), 2);
    // One message for two runs; the successful one adds none.
    QCOMPARE(messages.texts(), QStringList({printError}));
}

void TestPrintList::busyPointerOverListLines()
{
    LineList list;
    fill(list, {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    ScriptedMessageService messages;

    CursorWatchingChannel channel;
    printLines(list, QStringLiteral("title"), channel, messages, nullptr, march1994, RegionalSettings::missing());
    // One shape for each write: the four heading lines go out under the normal pointer, and only
    // the three list lines under the wait cursor.
    const std::vector<Qt::CursorShape> expected = {Qt::ArrowCursor, Qt::ArrowCursor, Qt::ArrowCursor, Qt::ArrowCursor,
        Qt::WaitCursor, Qt::WaitCursor, Qt::WaitCursor};
    QCOMPARE(channel.shapes, expected);
    QVERIFY(!QApplication::overrideCursor());

    // A failing list line ends the loop; the pointer comes back all the same.
    CursorWatchingChannel failing;
    failing.failAt(Step::WriteLine, 6);
    printLines(list, QStringLiteral("title"), failing, messages, nullptr, march1994, RegionalSettings::missing());
    // Six shapes for six attempted writes: the failed one is noted too, and the third list line is
    // not tried.
    QCOMPARE(failing.shapes.size(), std::size_t(6));
    QCOMPARE(failing.shapes.back(), Qt::WaitCursor);
    QVERIFY(!QApplication::overrideCursor());
}

void TestPrintList::busyPointerOverWidget()
{
    QWidget window;
    // A cursor other than the arrow, so that restoring the window's own cursor can be told from
    // merely clearing it.
    window.setCursor(Qt::PointingHandCursor);
    LineList list;
    fill(list, {QStringLiteral("one")});
    ScriptedMessageService messages;

    CursorWatchingChannel channel(&window);
    // The window goes to both the channel and printLines(), so the channel watches the very widget
    // whose cursor is changed.
    printLines(list, QStringLiteral("title"), channel, messages, &window, march1994, RegionalSettings::missing());

    // The last write is the list line, the first one the title, so the window shows its own cursor
    // until the list begins.
    QCOMPARE(channel.shapes.back(), Qt::WaitCursor);
    QCOMPARE(channel.shapes.front(), Qt::PointingHandCursor);
    QCOMPARE(window.cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(!QApplication::overrideCursor());
}

void TestPrintList::noPrinterAvailable()
{
    // No channel at all: the Print button's own road.
    {
        LineList list;
        ScriptedMessageService messages;
        // The function returns a null pointer in place of a channel. That has to end in the usual
        // error message and not in a crash.
        zv::printReport(
            list, QStringLiteral("title"), [] { return std::unique_ptr<PrinterChannel>(); }, messages);
        QCOMPARE(messages.texts(), QStringList({printError}));
    }

    LineList list;
    fill(list, {QStringLiteral("one")});
    QtPrinterChannel channel;
    ScriptedMessageService messages;

    // The real channel, with the time and the settings left to their defaults. The outcome depends
    // on the environment set in initTestCase(): with a default printer within reach this would
    // start a real print job.
    printLines(list, QStringLiteral("title"), channel, messages);

    QCOMPARE(messages.texts(), QStringList({printError}));
    QVERIFY(!channel.isOpen());
}

// The tests need a full QApplication, since they use a widget and the application's override
// cursor.
QTEST_MAIN(TestPrintList)
#include "test_printlist.moc"
