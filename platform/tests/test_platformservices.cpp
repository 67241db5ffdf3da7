// The small stand-ins: scripted messages, the recording printer channel, the event pump
// and the clipboard.

#include "platform/clipboardservice.h"
#include "platform/eventpump.h"
#include "platform/messageservice.h"
#include "platform/printerchannel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using zv::MsgAnswer;
using zv::MsgButtons;
using zv::MsgKind;
using Step = zv::RecordingPrinterChannel::Step;

Q_DECLARE_METATYPE(zv::MsgAnswer)

class TestPlatformServices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a slot ending in _data with the slot named without it: the first fills a
    // table, the second then runs once for each row.
    void captions_data();
    void captions();
    void scriptedAnswersInOrder();
    void boxWithYesToAll_data();
    void boxWithYesToAll();
    void printerFailsAtTheChosenStep_data();
    void printerFailsAtTheChosenStep();
    void eventPumpSkipsWhenItRanJustNow();
    void clipboardRoundTrip();
};

void TestPlatformServices::captions_data()
{
    QTest::addColumn<MsgKind>("kind");
    QTest::addColumn<QString>("caption");
    QTest::newRow("warning") << MsgKind::Warning << u"Warning"_s;
    QTest::newRow("error") << MsgKind::Error << u"Error"_s;
    QTest::newRow("information") << MsgKind::Information << u"Information"_s;
    QTest::newRow("confirmation") << MsgKind::Confirmation << u"Confirm"_s;
    QTest::newRow("a plain notice has the application title") << MsgKind::Notice << u"Zorvane"_s;
}

void TestPlatformServices::captions()
{
    QFETCH(MsgKind, kind);
    QFETCH(QString, caption);
    QCOMPARE(zv::messageCaption(kind), caption);
}

// Questions take the queued answers from the front: confirm() uses up Yes, error() uses up none,
// and ask() gets Cancel, which leaves 0 pending.
void TestPlatformServices::scriptedAnswersInOrder()
{
    zv::ScriptedMessageService messages;
    messages.queue({MsgAnswer::Yes, MsgAnswer::Cancel});
    QVERIFY(messages.confirm(u"Delete?"_s));
    // A box with OK alone takes no scripted answer meant for a question.
    messages.error(u"It failed"_s);
    QCOMPARE(messages.ask(MsgKind::Confirmation, MsgButtons::YesNoCancel, u"And this one?"_s), MsgAnswer::Cancel);
    QCOMPARE(messages.pendingAnswers(), std::size_t(0));
    QCOMPARE(messages.texts(), (QStringList {u"Delete?"_s, u"It failed"_s, u"And this one?"_s}));
    // The log keeps call order and includes boxes that take no answer, so index 1 is the error()
    // call between the two questions.
    QCOMPARE(messages.asked().at(1).kind, MsgKind::Error);
    QCOMPARE(messages.asked().at(1).buttons, MsgButtons::Ok);
}

void TestPlatformServices::boxWithYesToAll_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<MsgAnswer>("answer");
    QTest::newRow("A, the mnemonic of Yes to All") << int(Qt::Key_A) << MsgAnswer::YesToAll;
    QTest::newRow("Y") << int(Qt::Key_Y) << MsgAnswer::Yes;
    QTest::newRow("N") << int(Qt::Key_N) << MsgAnswer::No;
    QTest::newRow("Enter: No, the default") << int(Qt::Key_Return) << MsgAnswer::No;
    QTest::newRow("Escape: Cancel") << int(Qt::Key_Escape) << MsgAnswer::Cancel;
}

// The real message box with four buttons, answered by a key once it is up.
void TestPlatformServices::boxWithYesToAll()
{
    QFETCH(int, key);
    QFETCH(MsgAnswer, answer);
    zv::QtMessageService shown;
    QStringList buttons;
    QString informative;
    QTimer answering;
    // ask() doesn't return until the box is answered, so the key has to come from a timer that
    // fires while the box is up. The lambda fills locals by reference; the timer is declared after
    // them and so is destroyed first.
    QObject::connect(&answering, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // A tick may come before the box is up: it does nothing and the next one tries again. Once
        // the buttons are noted, later ticks stop here, so the key is pressed only once.
        if (!box || !buttons.isEmpty())
            return;
        for (QAbstractButton *button : box->buttons())
            buttons << button->text();
        // The order of buttons() isn't what is tested. Sorted, the texts starting with '&' come
        // before those starting with a letter.
        buttons.sort();
        // Read before the key press, since that ends the box.
        informative = box->informativeText();
        QTest::keyClick(box, Qt::Key(key));
    });
    answering.start(5);
    QCOMPARE(shown.ask(MsgKind::Confirmation, MsgButtons::YesNoCancelYesToAll, u"Delete it?"_s, u"Or not."_s), answer);
    QCOMPARE(buttons, (QStringList {u"&No"_s, u"&Yes"_s, u"Cancel"_s, u"Yes to &All"_s}));
    QCOMPARE(informative, u"Or not."_s);

    // A script gives the same answers.
    zv::ScriptedMessageService scripted;
    scripted.queue(answer);
    QCOMPARE(scripted.ask(MsgKind::Confirmation, MsgButtons::YesNoCancelYesToAll, u"Delete it?"_s), answer);
}

void TestPlatformServices::printerFailsAtTheChosenStep_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<QStringList>("printed"); // what the first job holds
    QTest::newRow("attach") << Step::Attach << QStringList {};
    QTest::newRow("open") << Step::Open << QStringList {};
    // The second writeLine() fails, so of "one", "two", "three" only "one" reaches the job. A
    // failure at close comes after all three.
    QTest::newRow("the second line") << Step::WriteLine << QStringList {u"one"_s};
    QTest::newRow("close") << Step::Close << QStringList {u"one"_s, u"two"_s, u"three"_s};
}

void TestPlatformServices::printerFailsAtTheChosenStep()
{
    QFETCH(Step, step);
    QFETCH(QStringList, printed);
    zv::RecordingPrinterChannel printer;
    // The 2 matters for WriteLine, where it picks the second line. The other steps must fail in
    // this print too, though attach() and open() are reached only once.
    printer.failAt(step, 2);
    // Prints three lines the way a report does, closing the channel after a failure.
    const auto print = [&printer] {
        try {
            printer.attach();
            printer.open();
            for (const QString &line : {u"one"_s, u"two"_s, u"three"_s})
                printer.writeLine(line);
            printer.close();
            return true;
        } catch (const zv::PrinterError &) {
            // After a failed attach or open there may be nothing to close. An error thrown from
            // this handler would leave the lambda instead of giving false.
            if (printer.isOpen())
                printer.close();
            return false;
        }
    };
    QVERIFY(!print());
    QVERIFY(!printer.isOpen());
    // A print that fails early may leave no job at all, and front() must not be called on an empty
    // list.
    QCOMPARE(printer.jobs().empty() ? QStringList {} : printer.jobs().front(), printed);

    // Once the fault is gone, the next print is a job of its own.
    printer.failAt(Step::None);
    QVERIFY(print());
    // The failed print may have left its own job in front, so the new one is looked for at the
    // back.
    QCOMPARE(printer.jobs().back(), (QStringList {u"one"_s, u"two"_s, u"three"_s}));
}

void TestPlatformServices::eventPumpSkipsWhenItRanJustNow()
{
    zv::EventPump pump(3600 * 1000);
    int ran = 0;
    // A zero timer fires only when events are processed, so the counter shows whether a pump did
    // so.
    QTimer::singleShot(0, this, [&ran] { ++ran; });
    pump.pump(); // never ran before: runs
    QCOMPARE(ran, 1);
    QTimer::singleShot(0, this, [&ran] { ++ran; });
    pump.pump(); // ran within the interval: returns at once
    QCOMPARE(ran, 1);
    pump.force();
    // The timer skipped by the second pump() was still waiting; force() runs it despite the
    // interval.
    QCOMPARE(ran, 2);
}

void TestPlatformServices::clipboardRoundTrip()
{
    zv::QtClipboardService clipboard;
    // The tab, the CR LF pairs and the line end at the very end must all come back unchanged.
    const QString text = u"a\tb\r\nc\r\n"_s;
    clipboard.setText(text);
    QCOMPARE(clipboard.text(), text);
}

QTEST_MAIN(TestPlatformServices)
#include "test_platformservices.moc"
