#include "common/entrytexts.h"

#include "common/stamptext.h"

#include <algorithm>

namespace zv
{

namespace
{

// The parts of a packed DOS date and time.
struct Instant {
    int year, month, day, hours, minutes, seconds;
};

constexpr Instant noon1980 = {1980, 1, 1, 12, 0, 0};

constexpr Instant decode(std::uint32_t stamp)
{
    return {int(stampYear(stamp)), int(stampMonth(stamp)), int(stampDay(stamp)), int(stampHours(stamp)),
        int(stampMinutes(stamp)), int(stampSeconds(stamp))};
}

constexpr int daysInMonth(int year, int month)
{
    constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return month == 2 && leap ? 29 : days[month - 1];
}

constexpr bool isValid(const Instant &t)
{
    return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= daysInMonth(t.year, t.month) && t.hours <= 23
        && t.minutes <= 59 && t.seconds <= 59;
}

// The entry's instant, or noon of 1 January 1980 when the value is no real date and time.
// Each routine reads only the date or only the time part of it.
Instant instantOf(std::uint32_t stamp)
{
    const Instant t = decode(stamp);
    return isValid(t) ? t : noon1980;
}

QChar *putText(QChar *out, const QString &text)
{
    for (QChar c : text)
        *out++ = c;
    return out;
}

} // namespace

std::uint8_t entryKind(const DirEntry &entry)
{
    // The directory bit comes from the listing; attr() would cost a stat per file.
    return entryKind(entry.name(), entry.isDirectory() ? faDirectory : 0);
}

std::uint8_t entryKind(const QByteArray &name, std::uint8_t attr)
{
    if (name == "." || name == "..")
        return ekDots;
    return (attr & faDirectory) ? ekDirectory : ekFile;
}

bool isValidDosStamp(std::uint32_t stamp)
{
    return isValid(decode(stamp));
}

static QString timeText(const Instant &t, const RegionalSettings &rs)
{
    int hours = t.hours;
    if (!rs.clock24)
        hours = hours % 12 == 0 ? 12 : hours % 12;
    const QString &marker = t.hours < 12 ? rs.amText : rs.pmText;

    QString text(8 + (rs.clock24 ? 0 : 1 + marker.size()), Qt::Uninitialized);
    QChar *const begin = text.data();
    QChar *out = putNumber(begin, hours, rs.hourLeadingZero ? 2 : 1);
    *out++ = rs.timeSeparator;
    out = putNumber(out, t.minutes, 2);
    *out++ = rs.timeSeparator;
    out = putNumber(out, t.seconds, 2);
    if (!rs.clock24) {
        *out++ = QLatin1Char(' ');
        out = putText(out, marker);
    }
    text.truncate(out - begin);
    return text;
}

QString fileTimeText(std::uint32_t stamp, const RegionalSettings &rs)
{
    return timeText(instantOf(stamp), rs);
}

static QString dateText(const Instant &t, const RegionalSettings &rs)
{
    const QString &pattern = rs.shortDatePattern;

    // Each run of the pattern writes at most twice its length ("d" may give "12").
    QString text(pattern.size() * 2, Qt::Uninitialized);
    QChar *const begin = text.data();
    QChar *out = begin;
    forEachPatternRun(pattern, [&](QChar c, qsizetype run) {
        if (c == QLatin1Char('d')) {
            out = putNumber(out, t.day, run >= 2 ? 2 : 1);
        } else if (c == QLatin1Char('m')) {
            out = putNumber(out, t.month, run >= 2 ? 2 : 1);
        } else if (c == QLatin1Char('y')) {
            out = run >= 3 ? putNumber(out, t.year, 4) : putNumber(out, t.year % 100, 2);
        } else {
            const QChar shown = c == QLatin1Char('/') ? rs.dateSeparator : c;
            for (qsizetype k = 0; k < run; ++k)
                *out++ = shown;
        }
    });
    text.truncate(out - begin);
    return text;
}

QString fileDateText(std::uint32_t stamp, const RegionalSettings &rs)
{
    return dateText(instantOf(stamp), rs);
}

QString fileTimeHHMM(std::uint32_t stamp)
{
    const Instant t = instantOf(stamp);
    QString text(4, Qt::Uninitialized);
    putNumber(putNumber(text.data(), t.hours, 2), t.minutes, 2);
    return text;
}

QString fileDateYYYYMMDD(std::uint32_t stamp)
{
    const Instant t = instantOf(stamp);
    QString text(8, Qt::Uninitialized);
    putNumber(putNumber(putNumber(text.data(), t.year, 4), t.month, 2), t.day, 2);
    return text;
}

QString shortDateText(QDate date, const RegionalSettings &rs)
{
    // The year is held to four digits, the most the format shows.
    return dateText({std::clamp(date.year(), 0, 9999), date.month(), date.day(), 0, 0, 0}, rs);
}

QString longTimeText(QTime time, const RegionalSettings &rs)
{
    return timeText({1980, 1, 1, time.hour(), time.minute(), time.second()}, rs);
}

QString sizeColumnCaption(bool diskUsage)
{
    return diskUsage ? QStringLiteral("Disk usage") : QStringLiteral("Size");
}

QString sizedPrintTitle(const QString &title, bool diskUsage)
{
    if (!diskUsage)
        return title;
    // A title that ends in a blank (the finder's, after its drive list) takes no second one.
    return title
        + (title.endsWith(QLatin1Char(' ')) ? QStringLiteral("(disk usage)") : QStringLiteral(" (disk usage)"));
}

} // namespace zv
