#pragma once
// Prints a result list: the title, a "Printed : " line with today's date and time,
// two empty lines, then every line of the list (tabs kept), as the display shows it
// where one is given, else unchanged.

#include "common/linelist.h"
#include "platform/messageservice.h"
#include "platform/printerchannel.h"
#include "platform/regionalsettings.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace zv
{

class LineDisplay;

// A failure while attaching, opening, or writing the title, the date line or a list
// line shows "Error printing report ... quitting" once, with the printer's reason as
// the box's informative text, and ends the print. A failure
// while writing the two empty lines or closing the job is thrown on as PrinterError
// for the application's error report. The channel is closed in every case, so a later
// print starts a new job. The wait cursor shows over `busyOver`
// (or the application) while the list lines go out.
void printLines(const LineList &lines,
    const QString &title,
    PrinterChannel &channel,
    MessageService &messages,
    QWidget *busyOver = nullptr,
    const QDateTime &now = QDateTime::currentDateTime(),
    const RegionalSettings &rs = RegionalSettings::active(),
    const LineDisplay *display = nullptr);

// What a window's Print button does: takes a channel from `newChannel` ("Error printing
// report ... quitting" when there is none) and prints the list. A failure printLines
// throws on, or one in making the channel or converting a text, is reported here
// through `messages`, with the text the application's error report would show, so no
// exception unwinds through the toolkit's event handling.
void printReport(const LineList &lines,
    const QString &title,
    const std::function<std::unique_ptr<PrinterChannel>()> &newChannel,
    MessageService &messages,
    QWidget *busyOver = nullptr,
    const LineDisplay *display = nullptr);

} // namespace zv
