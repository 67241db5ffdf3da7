#include "common/printlist.h"

#include "common/entrytexts.h"
#include "common/linedisplay.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>

namespace zv
{

namespace
{

const QString printError = QStringLiteral("Error printing report ... quitting");

// Shows the wait cursor over a widget, or over the whole application, until it goes out
// of scope, however the scope is left.
class BusyCursor
{
public:
    explicit BusyCursor(QWidget *widget)
        : m_widget(widget)
    {
        if (m_widget) {
            m_hadCursor = m_widget->testAttribute(Qt::WA_SetCursor);
            m_previous = m_widget->cursor();
            m_widget->setCursor(Qt::WaitCursor);
        } else {
            QApplication::setOverrideCursor(Qt::WaitCursor);
        }
    }
    ~BusyCursor()
    {
        if (!m_widget)
            QApplication::restoreOverrideCursor();
        else if (m_hadCursor)
            m_widget->setCursor(m_previous);
        else
            m_widget->unsetCursor();
    }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    QWidget *m_widget;
    bool m_hadCursor = false;
    QCursor m_previous;
};

// The print error, with what the print system answered as the reason.
void reportFailure(MessageService &messages, const PrinterError &failure)
{
    messages.ask(MsgKind::Error, MsgButtons::Ok, printError, QString::fromUtf8(failure.what()));
}

// Ends the job after a failure that has already been reported or is about to go on;
// a second failure while closing adds nothing the user needs to see.
void closeQuietly(PrinterChannel &channel)
{
    try {
        channel.close();
    } catch (const PrinterError &) {
    }
}

} // namespace

void printLines(const LineList &lines,
    const QString &title,
    PrinterChannel &channel,
    MessageService &messages,
    QWidget *busyOver,
    const QDateTime &now,
    const RegionalSettings &rs,
    const LineDisplay *display)
{
    try {
        channel.attach();
        channel.open();
    } catch (const PrinterError &failure) {
        if (channel.isOpen())
            closeQuietly(channel);
        reportFailure(messages, failure);
        return;
    }

    try {
        channel.writeLine(title);
        channel.writeLine(QStringLiteral("Printed : ") + shortDateText(now.date(), rs) + QStringLiteral("  ")
            + longTimeText(now.time(), rs));
    } catch (const PrinterError &failure) {
        reportFailure(messages, failure);
        closeQuietly(channel);
        return;
    }

    // The two empty lines have no message of their own: their failure goes on to the
    // caller, after the job is ended so that a later print can start one.
    try {
        channel.writeLine(QString());
        channel.writeLine(QString());
    } catch (const PrinterError &) {
        closeQuietly(channel);
        throw;
    }

    {
        const BusyCursor busy(busyOver);
        const std::size_t count = lines.count();
        try {
            for (std::size_t i = 0; i < count; ++i)
                channel.writeLine(display ? display->text(lines, i) : lines.text(i));
        } catch (const PrinterError &failure) {
            reportFailure(messages, failure);
        }
    }

    channel.close();
}

void printReport(const LineList &lines,
    const QString &title,
    const std::function<std::unique_ptr<PrinterChannel>()> &newChannel,
    MessageService &messages,
    QWidget *busyOver,
    const LineDisplay *display)
{
    try {
        const std::unique_ptr<PrinterChannel> channel = newChannel ? newChannel() : nullptr;
        if (!channel) {
            messages.error(printError);
            return;
        }
        printLines(lines, title, *channel, messages, busyOver, QDateTime::currentDateTime(), RegionalSettings::active(),
            display);
    } catch (const std::exception &e) {
        // A printer failure printLines throws on, or a line or date that could not be
        // converted: the error report's text, told here.
        messages.error(QString::fromUtf8(e.what()));
    }
}

} // namespace zv
