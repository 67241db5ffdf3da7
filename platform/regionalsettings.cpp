#include "platform/regionalsettings.h"

#include <optional>
#include <vector>

namespace zv
{

namespace
{

// One field of a Qt date or time format: a run of the same pattern letter, or one
// other character. Quoted literals ('text') are returned as a single non-field item.
struct FormatItem {
    QChar letter; // the pattern letter, or the literal character
    qsizetype count = 0; // length of the run; 0 for a literal
    bool quoted = false;
};

std::vector<FormatItem> splitFormat(const QString &format)
{
    std::vector<FormatItem> items;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            const qsizetype end = format.indexOf(QLatin1Char('\''), i + 1);
            items.push_back({c, 0, true});
            i = end < 0 ? format.size() : end + 1;
        } else if (c.isLetter()) {
            qsizetype j = i + 1;
            while (j < format.size() && format.at(j) == c)
                ++j;
            items.push_back({c, j - i, false});
            i = j;
        } else {
            items.push_back({c, 0, false});
            ++i;
        }
    }
    return items;
}

struct DatePattern {
    QString pattern;
    QChar separator;
};

// Reads a Qt short date format that is exactly three numeric fields, day (d, dd),
// month (M, MM) and year (yy, yyyy) in any order, between two equal separators.
std::optional<DatePattern> readDateFormat(const QString &format)
{
    const std::vector<FormatItem> items = splitFormat(format);
    if (items.size() != 5)
        return std::nullopt;
    const QChar separator = items[1].letter;
    if (items[1].count != 0 || items[1].quoted || items[3].count != 0 || items[3].quoted || items[3].letter != separator
        || separator.isLetterOrNumber())
        return std::nullopt;

    QString pattern;
    bool seen[3] = {};
    for (int f = 0; f < 3; ++f) {
        const FormatItem &item = items[f * 2];
        int field;
        QString text;
        if (item.letter == QLatin1Char('d') && item.count <= 2) {
            field = 0;
            text = QString(item.count, QLatin1Char('d'));
        } else if (item.letter == QLatin1Char('M') && item.count <= 2) {
            field = 1;
            text = QString(item.count, QLatin1Char('m'));
        } else if (item.letter == QLatin1Char('y') && (item.count == 2 || item.count == 4)) {
            field = 2;
            text = QString(item.count, QLatin1Char('y'));
        } else {
            return std::nullopt;
        }
        if (seen[field])
            return std::nullopt;
        seen[field] = true;
        if (f > 0)
            pattern += QLatin1Char('/');
        pattern += text;
    }
    return DatePattern {pattern, separator};
}

// Takes the clock, the hours' leading zero and the separator from a Qt long time format
// such as "h:mm:ss AP" or "HH.mm.ss t". The separator is kept only when the format reads
// as hours, separator, minutes, separator, seconds; otherwise ':' stands in for it.
void readTimeFormat(const QString &format, RegionalSettings &rs)
{
    const std::vector<FormatItem> items = splitFormat(format);
    qsizetype hourAt = -1;
    rs.clock24 = true;
    for (qsizetype i = 0; i < qsizetype(items.size()); ++i) {
        const FormatItem &item = items[i];
        if (item.count == 0)
            continue;
        if ((item.letter == QLatin1Char('h') || item.letter == QLatin1Char('H')) && hourAt < 0)
            hourAt = i;
        // A, a, AP, ap (and mixed case): the morning or afternoon text, so a 12-hour clock.
        if (item.letter == QLatin1Char('A') || item.letter == QLatin1Char('a'))
            rs.clock24 = false;
    }
    rs.timeSeparator = QLatin1Char(':');
    if (hourAt < 0)
        return;
    rs.hourLeadingZero = items[hourAt].count >= 2;
    if (hourAt + 4 >= qsizetype(items.size()))
        return;
    const FormatItem &sep1 = items[hourAt + 1];
    const FormatItem &minutes = items[hourAt + 2];
    const FormatItem &sep2 = items[hourAt + 3];
    const FormatItem &seconds = items[hourAt + 4];
    if (sep1.count == 0 && !sep1.quoted && !sep1.letter.isLetterOrNumber() && minutes.letter == QLatin1Char('m')
        && sep2.count == 0 && !sep2.quoted && sep2.letter == sep1.letter && seconds.letter == QLatin1Char('s'))
        rs.timeSeparator = sep1.letter;
}

RegionalSettings &activeSettings()
{
    static RegionalSettings settings;
    return settings;
}

} // namespace

RegionalSettings RegionalSettings::fromLocale(const QLocale &locale)
{
    if (locale.language() == QLocale::C)
        return missing();
    const std::optional<DatePattern> date = readDateFormat(locale.dateFormat(QLocale::ShortFormat));
    if (!date)
        return missing();

    RegionalSettings rs;
    rs.shortDatePattern = date->pattern;
    rs.dateSeparator = date->separator;
    readTimeFormat(locale.timeFormat(QLocale::LongFormat), rs);
    rs.amText = locale.amText();
    rs.pmText = locale.pmText();
    const QString decimal = locale.decimalPoint();
    rs.decimalSeparator = decimal.size() == 1 ? decimal.at(0) : QLatin1Char('.');
    return rs;
}

const RegionalSettings &RegionalSettings::active()
{
    return activeSettings();
}

void RegionalSettings::setActive(const RegionalSettings &settings)
{
    activeSettings() = settings;
}

} // namespace zv
