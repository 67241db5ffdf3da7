/*
 * Lays plain text lines out as rows on printer pages. attach() must find a default printer before
 * open() can start a job and measure the font; writeLine() then cuts each line to the measured
 * width and drawRow() places the pieces, turning pages. An active painter is what marks a job as
 * open.
 */
#include "platform/qtprinterchannel.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <algorithm>

namespace zv
{

QtPrinterChannel::QtPrinterChannel() = default;

QtPrinterChannel::~QtPrinterChannel()
{
    // Ends the painter directly because close() can throw, which a destructor must not do.
    if (isOpen())
        m_painter->end();
}

QString QtPrinterChannel::expandTabs(const QString &line)
{
    if (!line.contains(QLatin1Char('\t')))
        return line;
    QString text;
    text.reserve(line.size() + tabWidth * 4);
    for (QChar c : line) {
        if (c == QLatin1Char('\t')) {
            // With "ab" before the tab, 8 - 2 gives 6 blanks; at a stop already, a tab still gives
            // a full 8.
            const qsizetype blanks = tabWidth - text.size() % tabWidth;
            text.append(QString(blanks, QLatin1Char(' ')));
        } else {
            text.append(c);
        }
    }
    return text;
}

void QtPrinterChannel::attach()
{
    // Without a default printer m_info stays null, and open() refuses on that.
    m_info = QPrinterInfo::defaultPrinter();
    if (!m_info.isNull())
        return;
    const QStringList installed = QPrinterInfo::availablePrinterNames();
    if (installed.isEmpty())
        throw PrinterError("No printer is set up. Add one in the printer settings of the desktop.");
    throw PrinterError(("No default printer is set up (installed: " + installed.join(QStringLiteral(", "))
        + "). Choose one as the default in the printer settings of the desktop.")
                           .toStdString());
}

void QtPrinterChannel::open()
{
    if (isOpen())
        throw PrinterError("A print job is already open.");
    if (m_info.isNull())
        throw PrinterError("No printer was chosen for the job.");

    m_printer = std::make_unique<QPrinter>(m_info, QPrinter::HighResolution);
    m_printer->setDocName(QStringLiteral("Zorvane report"));
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(m_printer.get())) {
        // Leaves no half-started job behind, so open() can be tried again.
        discardJob();
        throw PrinterError("The print system did not start a job on " + m_info.printerName().toStdString() + ".");
    }

    // Fixed pitch keeps the tab-separated columns of a list line under one another.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPointSize(10);
    m_painter->setFont(font);

    // Measured against the printer, so that the sizes are in the same device pixels as the page
    // area below.
    const QFontMetricsF metrics(m_painter->font(), m_printer.get());
    m_lineHeight = metrics.lineSpacing();
    m_ascent = metrics.ascent();
    // The painter's origin is the top left corner of the printable area.
    const QRect area = m_printer->pageLayout().paintRectPixels(m_printer->resolution());
    m_pageHeight = area.height();
    // An area 4850 wide with an M of 60 gives 80 columns. At least 1 is needed, or the loop in
    // writeLine() would never advance.
    m_columns = std::max(1, int(area.width() / metrics.horizontalAdvance(QLatin1Char('M'))));
    m_rowsOnPage = 0;
}

void QtPrinterChannel::writeLine(const QString &line)
{
    if (!isOpen())
        throw PrinterError("No print job is open.");

    const QString text = expandTabs(line);
    // An empty line draws nothing but still uses up a row.
    if (text.isEmpty()) {
        drawRow(text);
    } else {
        for (qsizetype from = 0; from < text.size();) {
            // At 80 columns, 200 characters become rows of 80, 80 and 40.
            qsizetype length = std::min<qsizetype>(m_columns, text.size() - from);
            // Never split a character that takes two code units.
            if (from + length < text.size() && length > 1 && text.at(from + length - 1).isHighSurrogate())
                --length;
            drawRow(text.mid(from, length));
            from += length;
        }
    }
    if (m_printer->printerState() == QPrinter::Error || m_printer->printerState() == QPrinter::Aborted)
        throw PrinterError("The print system stopped the job.");
}

void QtPrinterChannel::drawRow(const QString &text)
{
    // With a height of 1000 and rows of 300, the fourth row would need 1200 and starts a new page.
    // The first row is exempt, so a row taller than the page is still drawn.
    if (m_rowsOnPage > 0 && (m_rowsOnPage + 1) * m_lineHeight > m_pageHeight) {
        if (!m_printer->newPage())
            throw PrinterError("The print system did not begin a new page.");
        m_rowsOnPage = 0;
    }
    // drawText() takes the baseline, hence the ascent added to the row's top.
    if (!text.isEmpty())
        m_painter->drawText(QPointF(0, m_rowsOnPage * m_lineHeight + m_ascent), text);
    ++m_rowsOnPage;
}

void QtPrinterChannel::close()
{
    if (!isOpen())
        return;
    // Both results are read before discardJob() destroys their objects, and the throw comes last,
    // so the channel is closed even on failure.
    const bool ended = m_painter->end();
    const bool failed = m_printer->printerState() == QPrinter::Error;
    discardJob();
    if (!ended || failed)
        throw PrinterError("The print system did not take the finished job.");
}

bool QtPrinterChannel::isOpen() const
{
    return m_painter && m_painter->isActive();
}

void QtPrinterChannel::discardJob()
{
    // The painter goes first, since it must not outlive the printer it paints on.
    m_painter.reset();
    m_printer.reset();
}

} // namespace zv
