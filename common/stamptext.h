#pragma once
// The short date and the long time of a valid packed stamp, written straight into a
// line being built, as fileDateText and fileTimeText write them: a walk writes them for
// every file it lists, and making two strings for each would cost more than the rest
// of the line. The regional settings are taken apart once.

#include "platform/regionalsettings.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zv
{

// Writes a number below 10000 with at least `digits` digits at `out`; returns the end.
template <typename Char>
Char *putNumber(Char *out, unsigned value, unsigned digits)
{
    if (value < 100 && digits <= 2) { // most fields of a stamp
        if (value >= 10 || digits == 2)
            *out++ = Char(char('0' + value / 10));
        *out++ = Char(char('0' + value % 10));
        return out;
    }
    char text[4];
    unsigned n = 0;
    do {
        text[n++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0 && n < 4);
    for (unsigned i = n; i < digits; ++i)
        *out++ = Char('0');
    while (n > 0)
        *out++ = Char(text[--n]);
    return out;
}

// Calls `visit(c, run)` for each run of one character in a short date pattern, in order:
// runs of d, m and y are the day, month and year, any other character stands for
// itself ('/' for the date separator).
template <typename Visit>
void forEachPatternRun(const QString &pattern, Visit visit)
{
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern.at(i + run) == c)
            ++run;
        i += run;
        visit(c, run);
    }
}

class StampWriter
{
public:
    // How the settings' own texts (separators, am and pm) go into the line: as they
    // are, or made line text as appendLineText makes it (a control character shown as
    // its picture), as for a line whose whole stamp text is made line text.
    enum class Texts { AsGiven, AsLineText };

    explicit StampWriter(const RegionalSettings &rs = RegionalSettings::missing(), Texts texts = Texts::AsGiven);

    // The most bytes date() and time() write, each.
    std::size_t dateRoom() const { return m_dateRoom; }
    std::size_t timeRoom() const { return m_timeRoom; }

    // Write at `out` and return the end; for a valid stamp only (isValidDosStamp).
    char *date(char *out, std::uint32_t stamp) const;
    char *time(char *out, std::uint32_t stamp) const;

private:
    struct DatePiece {
        enum Kind : std::uint8_t { Day, Month, Year, Text } kind;
        std::uint8_t digits; // at least this many
        std::string text;
    };
    std::vector<DatePiece> m_datePattern;
    std::string m_timeSeparator, m_amText, m_pmText;
    bool m_clock24 = false;
    bool m_hourLeadingZero = false;
    std::size_t m_dateRoom = 0;
    std::size_t m_timeRoom = 0;
};

} // namespace zv
