#pragma once
// The printer text channel: a print job that takes plain lines one after another.
// Every step can fail; a failure is thrown as PrinterError.

#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>
#include <vector>

namespace zv
{

class PrinterError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class PrinterChannel
{
public:
    virtual ~PrinterChannel() = default;
    virtual void attach() = 0; // bind to the default printer
    virtual void open() = 0; // start a job
    virtual void writeLine(const QString &line) = 0; // next line, new page when full
    virtual void close() = 0; // end the job and send it
    virtual bool isOpen() const = 0;
};

// Records the lines of every job and fails on demand at a chosen step, for the tests of
// code that prints (a real printer is what the machine cannot give them).
class RecordingPrinterChannel : public PrinterChannel
{
public:
    enum class Step { None, Attach, Open, WriteLine, Close };

    // Fail at `step`; for WriteLine, at the write with this 1-based number within a job.
    void failAt(Step step, int writeNumber = 1)
    {
        m_failStep = step;
        m_failWrite = writeNumber;
    }

    void attach() override;
    void open() override;
    void writeLine(const QString &line) override;
    void close() override;
    bool isOpen() const override { return m_open; }

    const std::vector<QStringList> &jobs() const { return m_jobs; } // one entry per job opened
    int closes() const { return m_closes; }

    // Makes a channel for one print that hands everything to this recorder, as a
    // window's printer factory does, so the recorder outlives the prints.
    std::unique_ptr<PrinterChannel> newChannel();

private:
    Step m_failStep = Step::None;
    int m_failWrite = 1;
    int m_writes = 0;
    bool m_open = false;
    int m_closes = 0;
    std::vector<QStringList> m_jobs;
};

} // namespace zv
