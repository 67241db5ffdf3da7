#pragma once
// Reading a date back from the text of a date field, in the user's short date format.
// The writer is shortDateText; every text it writes reads back as a date.

#include "platform/regionalsettings.h"

#include <QDate>
#include <QString>
#include <optional>

namespace zv
{

// Reads two or three numbers of up to four digits each, separated by the date
// separator, with blanks allowed around numbers and separators. The numbers come in
// the order of the short date format: the first of the letters d, m and y in the
// pattern decides between day-month-year, month-day-year and year-month-day
// (month-day-year when there is none). With two numbers the year is today's, and the
// two are day and month when the format puts the day first, else month and day. A
// year of one or two digits lies from 80 years before to 19 years after today's
// year; one of three or four digits is taken as written. Only real dates in the years
// 1 to 9999 are read; anything else gives no date.
std::optional<QDate> readShortDate(const QString &text, const RegionalSettings &rs, QDate today);

// "'TEXT' is not a valid date".
QString invalidDateMessage(const QString &text);

// A year written with one or two digits, placed in the hundred years from 80 years
// before to 19 years after the current year.
int expandShortYear(int year, int currentYear);

} // namespace zv
