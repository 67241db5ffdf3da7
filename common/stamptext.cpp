/*
 * Turns a packed stamp into bytes in two stages. The constructor reads the regional settings once,
 * cutting the date pattern into pieces and turning the separators and the am and pm texts into
 * bytes; date() and time() then format numbers and copy those bytes. Neither checks the space at
 * `out`, so the caller sets aside dateRoom() or timeRoom() bytes first.
 */
#include "common/stamptext.h"

#include "common/linetext.h"
#include "platform/dostypes.h"

#include <QString>
#include <algorithm>
#include <cstring>

namespace zv
{

namespace
{

char *put(char *out, const std::string &text)
{
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

} // namespace

StampWriter::StampWriter(const RegionalSettings &rs, Texts texts)
    : m_clock24(rs.clock24)
    , m_hourLeadingZero(rs.hourLeadingZero)
{
    const auto own = [texts](const QString &text) {
        std::string out;
        if (texts == Texts::AsLineText)
            appendLineText(out, QByteArrayView(text.toUtf8()));
        else
            out = text.toStdString();
        return out;
    };
    // A year of yyy or more has four digits.
    forEachPatternRun(rs.shortDatePattern, [&](QChar c, qsizetype run) {
        // The 5th is "5" for a run of one and "05" for two or more.
        const std::uint8_t two = run >= 2 ? 2 : 1;
        if (c == QLatin1Char('d')) {
            m_datePattern.push_back({DatePiece::Day, two, {}});
        } else if (c == QLatin1Char('m')) {
            m_datePattern.push_back({DatePiece::Month, two, {}});
        } else if (c == QLatin1Char('y')) {
            m_datePattern.push_back({DatePiece::Year, std::uint8_t(run >= 3 ? 4 : 2), {}});
        } else {
            // A run keeps its length: "//" becomes two separators.
            m_datePattern.push_back(
                {DatePiece::Text, 0, own(QString(run, c == QLatin1Char('/') ? rs.dateSeparator : c))});
        }
    });
    m_timeSeparator = own(QString(rs.timeSeparator));
    m_amText = own(rs.amText);
    m_pmText = own(rs.pmText);
    // putNumber writes at most four digits, so dd/mm/yyyy with one-byte separators counts 14 bytes
    // and takes 10.
    for (const DatePiece &piece : m_datePattern)
        m_dateRoom += piece.kind == DatePiece::Text ? piece.text.size() : 4;
    // Hour, two separators, minutes and seconds, a blank and the longer text: with ":", "AM" and
    // "PM" that is 2 + 2 + 4 + 1 + 2 = 11.
    m_timeRoom = 2 + 2 * m_timeSeparator.size() + 4 + 1 + std::max(m_amText.size(), m_pmText.size());
}

char *StampWriter::date(char *out, std::uint32_t stamp) const
{
    const unsigned year = stampYear(stamp), month = stampMonth(stamp), day = stampDay(stamp);
    for (const DatePiece &piece : m_datePattern) {
        switch (piece.kind) {
        case DatePiece::Day:
            out = putNumber(out, day, piece.digits);
            break;
        case DatePiece::Month:
            out = putNumber(out, month, piece.digits);
            break;
        case DatePiece::Year:
            out = putNumber(out, piece.digits == 4 ? year : year % 100, piece.digits);
            break;
        case DatePiece::Text:
            out = put(out, piece.text);
            break;
        }
    }
    return out;
}

char *StampWriter::time(char *out, std::uint32_t stamp) const
{
    const unsigned hours = stampHours(stamp);
    unsigned shown = hours;
    // Hours 0 and 12 both show as 12, and 13 as 1.
    if (!m_clock24)
        shown = hours % 12 == 0 ? 12 : hours % 12;
    out = putNumber(out, shown, m_hourLeadingZero ? 2 : 1);
    out = put(out, m_timeSeparator);
    out = putNumber(out, stampMinutes(stamp), 2);
    out = put(out, m_timeSeparator);
    out = putNumber(out, stampSeconds(stamp), 2);
    if (!m_clock24) {
        *out++ = ' ';
        // `hours` decides, since `shown` is 12 at midnight and at noon alike.
        out = put(out, hours < 12 ? m_amText : m_pmText);
    }
    return out;
}

} // namespace zv
