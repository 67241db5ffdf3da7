// Prints result lists on the default printer of a real print server whose queue writes
// PDF files, and reads the printed lines back from them. cups-e2e.sh starts the server,
// makes the queue the default and names the folder the files go to in ZV_E2E_PDF_DIR.

#include "common/printlist.h"
#include "platform/qtprinterchannel.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace zv;

namespace
{

// Answers every message with OK and keeps the texts.
class NoteMessages : public MessageService
{
public:
    using MessageService::ask;
    MsgAnswer ask(const Message &message) override
    {
        texts << message.text;
        return MsgAnswer::Ok;
    }
    QStringList texts;
};

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning().noquote() << program << arguments << "failed:" << process.readAllStandardError();
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The non-empty lines of pdftotext's output, each with its runs of blanks made one:
// the text extraction places words by their position on the page, so it gives the
// words of a line and their order, not the exact blanks between them.
QStringList textLines(const QString &text)
{
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString words = line.simplified();
        if (!words.isEmpty())
            lines << words;
    }
    return lines;
}

} // namespace

class TestPrintE2E : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void threeLineList();
    void listOverSeveralPages();

private:
    // Prints `lines` under `title` and reads back the lines and the pages of the PDF
    // the job became.
    void printAndRead(const QStringList &lines, const QString &title, QStringList *printed, int *pages);
    bool queueIdle() const;

    QDir m_out;
};

void TestPrintE2E::initTestCase()
{
    const QString out = qEnvironmentVariable("ZV_E2E_PDF_DIR");
    if (out.isEmpty())
        QSKIP("needs the print server that cups-e2e.sh starts");
    m_out.setPath(out);
    QVERIFY(m_out.exists());
    QVERIFY2(!QPrinterInfo::defaultPrinter().isNull(), "the print server has no default printer");
}

bool TestPrintE2E::queueIdle() const
{
    QProcess process;
    process.start(QStringLiteral("lpstat"), {QStringLiteral("-o")});
    return process.waitForFinished(30000) && process.exitCode() == 0
        && process.readAllStandardOutput().trimmed().isEmpty();
}

void TestPrintE2E::printAndRead(const QStringList &lines, const QString &title, QStringList *printed, int *pages)
{
    const QStringList before = m_out.entryList({QStringLiteral("*.pdf")}, QDir::Files);

    LineList list;
    for (const QString &line : lines)
        QVERIFY(list.addText(line));
    QtPrinterChannel channel;
    NoteMessages messages;
    printLines(list, title, channel, messages);
    QCOMPARE(messages.texts, QStringList());

    // The queue renders the job in the background; the file is complete once the queue
    // holds no job.
    QStringList added;
    const auto jobDone = [&] {
        added = m_out.entryList({QStringLiteral("*.pdf")}, QDir::Files);
        for (const QString &name : before)
            added.removeAll(name);
        return !added.isEmpty() && queueIdle();
    };
    QTRY_VERIFY_WITH_TIMEOUT(jobDone(), 120000);
    QCOMPARE(added.size(), 1);

    const QString pdf = m_out.filePath(added.front());
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
              .match(run(QStringLiteral("pdfinfo"), {pdf}));
    *pages = match.hasMatch() ? match.captured(1).toInt() : 0;
    *printed = textLines(run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
}

void TestPrintE2E::threeLineList()
{
    const QStringList list
        = {QStringLiteral("C:\\"), QStringLiteral("  12,345\tC:\\DOS\\"), QStringLiteral("last line")};
    QStringList lines;
    int pages = 0;
    printAndRead(list, QStringLiteral("Directory sizes"), &lines, &pages);
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(pages, 1);
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines.at(0), QStringLiteral("Directory sizes"));
    QVERIFY2(QRegularExpression(QStringLiteral("^Printed : \\d{1,2}/\\d{1,2}/\\d\\d +\\d{1,2}:\\d\\d:\\d\\d [ap]m$"))
                 .match(lines.at(1))
                 .hasMatch(),
        qPrintable(lines.at(1)));
    QCOMPARE(lines.at(2), QStringLiteral("C:\\"));
    // The tab is drawn as blanks to the next tab stop.
    QCOMPARE(lines.at(3), QStringLiteral("12,345 C:\\DOS\\"));
    QCOMPARE(lines.at(4), QStringLiteral("last line"));
}

void TestPrintE2E::listOverSeveralPages()
{
    // More lines than a page holds, and one line of 255 characters, wider than the page.
    QStringList list;
    for (int i = 1; i <= 150; ++i)
        list << QStringLiteral("line %1").arg(i, 3, 10, QLatin1Char('0'));
    QString wide;
    for (int i = 0; wide.size() < 255; ++i)
        wide += QString::number(i % 10);
    list.insert(75, wide);

    QStringList lines;
    int pages = 0;
    printAndRead(list, QStringLiteral("Long list"), &lines, &pages);
    if (QTest::currentTestFailed())
        return;

    QVERIFY2(pages >= 2, qPrintable(QString::number(pages)));
    QVERIFY(lines.size() > 2);
    QCOMPARE(lines.at(0), QStringLiteral("Long list"));
    QVERIFY(lines.at(1).startsWith(QStringLiteral("Printed : ")));
    // The wide line goes on over several rows; everything else is one row a line, in order.
    QCOMPARE(lines.mid(2).join(QString()), list.join(QString()));
    QVERIFY(lines.contains(QStringLiteral("line 150")));
}

QTEST_MAIN(TestPrintE2E)
#include "test_printe2e.moc"
