/*
 * Turns typed text into a date by the user's short date format. readShortDate runs a Scanner once
 * from left to right, taking two or three numbers with separators between them, and only then lets
 * the pattern's first letter say which number is the day, month or year. Short years go through
 * expandShortYear, and the calendar check comes last.
 */
#include "modfiles/datetext.h"

namespace zv
{

namespace
{

enum class FieldOrder { MonthDayYear, DayMonthYear, YearMonthDay };

// Lower-casing makes the pattern's M count as m; the first letter found decides, so "dd/MM/yyyy"
// returns at its first character.
FieldOrder orderOf(const QString &pattern)
{
    for (QChar c : pattern) {
        switch (c.toLower().unicode()) {
        case u'd':
            return FieldOrder::DayMonthYear;
        case u'm':
            return FieldOrder::MonthDayYear;
        case u'y':
            return FieldOrder::YearMonthDay;
        default:
            break;
        }
    }
    return FieldOrder::MonthDayYear;
}

// A cursor over the text that knows the date separator.
class Scanner
{
public:
    Scanner(const QString &text, QChar separator)
        : m_text(text)
        , m_separator(separator)
    {
    }

    void blanks()
    {
        while (m_at < m_text.size() && m_text.at(m_at) == u' ')
            ++m_at;
    }

    // A number of one to four digits after optional blanks; its digit count in `digits`.
    bool number(int &value, int &digits)
    {
        blanks();
        value = 0;
        digits = 0;
        while (m_at < m_text.size() && m_text.at(m_at) >= u'0' && m_text.at(m_at) <= u'9') {
            // A fifth digit fails the whole read, so the value stays at 9999 or below and cannot
            // overflow.
            if (++digits > 4)
                return false;
            value = value * 10 + (m_text.at(m_at).unicode() - u'0');
            ++m_at;
        }
        m_numberEnd = m_at;
        return digits > 0;
    }

    // The date separator after optional blanks. A blank separator is the run of blanks
    // after a number.
    bool separator()
    {
        blanks();
        // The blanks are already skipped, by this call or an earlier one, so a blank separator
        // shows only as a distance from m_numberEnd. Blanks that end the text separate nothing.
        if (m_separator == u' ')
            return m_at > m_numberEnd && !atEnd();
        if (m_at < m_text.size() && m_text.at(m_at) == m_separator) {
            ++m_at;
            return true;
        }
        return false;
    }

    bool atEnd() const { return m_at >= m_text.size(); }

private:
    const QString &m_text;
    QChar m_separator;
    qsizetype m_at = 0;
    qsizetype m_numberEnd = 0; // where the last number ended
};

} // namespace

int expandShortYear(int year, int currentYear)
{
    // For 2027 the window starts at 1947: 47 gives 1947 and 46 gives 2046. The added 100 is needed
    // because % keeps the sign: (46 - 1947) % 100 is -1, which becomes 99.
    const int first = currentYear - 80;
    return first + ((year - first) % 100 + 100) % 100;
}

std::optional<QDate> readShortDate(const QString &text, const RegionalSettings &rs, QDate today)
{
    Scanner scan(text, rs.dateSeparator);
    int n[3] = {};
    int digits[3] = {};
    int count = 0;
    if (!scan.number(n[0], digits[0]) || !scan.separator() || !scan.number(n[1], digits[1]))
        return std::nullopt;
    count = 2;
    scan.blanks();
    if (!scan.atEnd()) {
        if (!scan.separator() || !scan.number(n[2], digits[2]))
            return std::nullopt;
        count = 3;
        scan.blanks();
        if (!scan.atEnd())
            return std::nullopt;
    }

    const FieldOrder order = orderOf(rs.shortDatePattern);
    int year, month, day, yearDigits = 4;
    if (count == 2) {
        year = today.year();
        if (order == FieldOrder::DayMonthYear) {
            day = n[0];
            month = n[1];
        } else {
            month = n[0];
            day = n[1];
        }
    } else {
        switch (order) {
        case FieldOrder::DayMonthYear:
            day = n[0], month = n[1], year = n[2], yearDigits = digits[2];
            break;
        case FieldOrder::YearMonthDay:
            year = n[0], month = n[1], day = n[2], yearDigits = digits[0];
            break;
        case FieldOrder::MonthDayYear:
        default:
            month = n[0], day = n[1], year = n[2], yearDigits = digits[2];
            break;
        }
        // The digits typed count, not the value: "05" is expanded, while "0005" stays the year 5.
        if (yearDigits <= 2)
            year = expandShortYear(year, today.year());
    }
    // Turns away 31 April, and 29 February typed without a year when today's year is no leap year.
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        return std::nullopt;
    return QDate(year, month, day);
}

QString invalidDateMessage(const QString &text)
{
    return QStringLiteral("'%1' is not a valid date").arg(text);
}

} // namespace zv
