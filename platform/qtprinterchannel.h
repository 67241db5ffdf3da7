#pragma once
// The printer text channel on the system's default printer, through Qt's print support.

#include "platform/printerchannel.h"

#include <QPrinterInfo>
#include <memory>

class QPainter;
class QPrinter;

namespace zv
{

// Prints each line on the next row of the page in a fixed-pitch font, tabs at every
// eighth column; a line wider than the page goes on over as many rows as it needs, and
// a new page begins when the next row would not fit.
class QtPrinterChannel : public PrinterChannel
{
public:
    QtPrinterChannel();
    ~QtPrinterChannel() override; // ends a job still open, sending what it holds
    QtPrinterChannel(const QtPrinterChannel &) = delete;
    QtPrinterChannel &operator=(const QtPrinterChannel &) = delete;

    void attach() override;
    void open() override;
    void writeLine(const QString &line) override;
    void close() override;
    bool isOpen() const override;

    // Columns between tab stops when a line is drawn.
    static constexpr int tabWidth = 8;
    // The text drawn for a line: tabs become blanks up to the next stop.
    static QString expandTabs(const QString &line);

private:
    void drawRow(const QString &text);
    void discardJob();

    QPrinterInfo m_info;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<QPainter> m_painter;
    qreal m_pageHeight = 0;
    qreal m_lineHeight = 0;
    qreal m_ascent = 0;
    int m_columns = 1; // characters in a row across the page
    int m_rowsOnPage = 0;
};

} // namespace zv
