/*
 * Stands in for a printer by keeping the lines of each job in memory and throwing PrinterError at
 * one chosen step. Calls made through a channel from newChannel() land in the same recorder, so
 * its counters and jobs cover all such prints.
 */
#include "platform/printerchannel.h"

namespace zv
{

void RecordingPrinterChannel::attach()
{
    if (m_failStep == Step::Attach)
        throw PrinterError("There is no default printer to print on.");
}

void RecordingPrinterChannel::open()
{
    // A failed open leaves no entry in the job list.
    if (m_failStep == Step::Open)
        throw PrinterError("The print job could not be started.");
    m_open = true;
    m_writes = 0;
    m_jobs.emplace_back();
}

void RecordingPrinterChannel::writeLine(const QString &line)
{
    if (!m_open)
        throw PrinterError("The printer channel is not open.");
    // The failing write is counted but not recorded: with failure set at write 3, the job holds
    // two lines and a fourth write succeeds.
    ++m_writes;
    if (m_failStep == Step::WriteLine && m_writes == m_failWrite)
        throw PrinterError("A line could not be written to the printer.");
    m_jobs.back().append(line);
}

void RecordingPrinterChannel::close()
{
    // Closing always ends the job, so that a later print can start a new one.
    const bool wasOpen = m_open;
    m_open = false;
    // Calls with no job open count too.
    ++m_closes;
    if (wasOpen && m_failStep == Step::Close)
        throw PrinterError("The print job could not be finished.");
}

namespace
{

// Holds only a reference, so the recorder must outlive it.
class ForwardingChannel : public PrinterChannel
{
public:
    explicit ForwardingChannel(PrinterChannel &to)
        : m_to(to)
    {
    }
    void attach() override { m_to.attach(); }
    void open() override { m_to.open(); }
    void writeLine(const QString &line) override { m_to.writeLine(line); }
    void close() override { m_to.close(); }
    bool isOpen() const override { return m_to.isOpen(); }

private:
    PrinterChannel &m_to;
};

} // namespace

std::unique_ptr<PrinterChannel> RecordingPrinterChannel::newChannel()
{
    return std::make_unique<ForwardingChannel>(*this);
}

} // namespace zv
