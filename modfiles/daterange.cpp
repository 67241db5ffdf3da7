/*
 * Turns the texts of two date fields into dates by sending each one through read, which resolves
 * it against the settings and the day handed to the constructor. The range, calendar, pick and
 * focus checks all build on that one reading, so a text is accepted or refused alike in each of
 * them. No call changes the object, so the calls may come in any order.
 */
#include "modfiles/daterange.h"

#include "common/entrytexts.h"
#include "modfiles/datetext.h"

namespace zv
{

DateRangeInput::DateRangeInput(const RegionalSettings &rs, QDate today)
    : m_regional(rs)
    , m_today(today)
{
}

DateRead DateRangeInput::read(const QString &text) const
{
    const std::optional<QDate> date = readShortDate(text, m_regional, m_today);
    if (!date)
        return {std::nullopt, invalidDateMessage(text)};
    return {date, QString()};
}

RangeRead DateRangeInput::readRange(const QString &startText, const QString &endText) const
{
    const DateRead start = read(startText);
    if (!start.date)
        return {std::nullopt, start.error};
    const DateRead end = read(endText);
    if (!end.date)
        return {std::nullopt, end.error};
    // The two dates are not compared here: a start after the end still comes back as a range.
    return {DateRange {*start.date, *end.date}, QString()};
}

QString DateRangeInput::todayText() const
{
    return shortDateText(m_today, m_regional);
}

CalendarPreset DateRangeInput::calendarPreset(const QString &fieldText) const
{
    // An empty text would not read as a date, so today's text takes its place before the reading.
    const QString text = fieldText.isEmpty() ? todayText() : fieldText;
    const DateRead preset = read(text);
    return {text, preset.date, preset.error};
}

RangeTexts DateRangeInput::afterPick(DateField edited, const QString &startText, const QString &endText) const
{
    RangeTexts texts {startText, endText, QString()};
    const DateRead end = read(endText);
    // The starting text is read only once the ending one has read, so with two bad texts the error
    // is the ending date's.
    const DateRead start = end.date ? read(startText) : DateRead {};
    if (!end.date || !start.date) {
        texts.error = end.date ? start.error : end.error;
        return texts;
    }
    // Equal dates count as in order. With 5/10 and 5/3, month first, an edited start leaves 5/10
    // in both fields, an edited end 5/3.
    if (*end.date < *start.date) {
        if (edited == DateField::Start)
            texts.end = startText;
        else
            texts.start = endText;
    }
    return texts;
}

FieldExit DateRangeInput::fieldExit(DateField field, const QString &text, Qt::FocusReason reason) const
{
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return {};
    if (read(text).date)
        return {};
    const QString message
        = field == DateField::Start ? QStringLiteral("Invalid start date") : QStringLiteral("Invalid ending date");
    return {message, reason == Qt::MouseFocusReason};
}

} // namespace zv
