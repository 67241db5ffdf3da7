#pragma once
// The two dates of the modified-files window as the user gives them: texts in the short
// date format, typed into the starting and ending date fields or picked from the
// calendar. This reads them, fixes the pair up after a pick and decides whether the
// focus may leave a field; every failure comes back as its error text, nothing throws.

#include "platform/regionalsettings.h"

#include <QDate>
#include <QString>
#include <optional>

namespace zv
{

struct DateRange {
    QDate start;
    QDate end;
};

enum class DateField { Start, End };

// A field's text read as a date, or the reader's error ("'TEXT' is not a valid date").
struct DateRead {
    std::optional<QDate> date;
    QString error;
};

// Both fields read as a range, or the error of the first one that does not read.
struct RangeRead {
    std::optional<DateRange> range;
    QString error;
};

// The calendar for a field: the text the field holds before the calendar opens (today's
// date for an empty field) and the date the calendar opens on, or the error that keeps
// the calendar shut.
struct CalendarPreset {
    QString fieldText;
    std::optional<QDate> date;
    QString error;
};

// The two texts after a pick, or the error when one of them does not read (the texts are
// then the ones given).
struct RangeTexts {
    QString start;
    QString end;
    QString error;
};

// What leaving a date field does: an empty error lets the focus go; otherwise the field
// keeps the focus and the user gets the error. `takeClick` is set when a mouse click
// moved the focus: that click goes no further, so a click on Start does not scan.
struct FieldExit {
    QString error;
    bool takeClick = false;
};

class DateRangeInput
{
public:
    // `today` is the date an empty field and a two-number text stand for.
    DateRangeInput(const RegionalSettings &rs, QDate today);

    DateRead read(const QString &text) const;
    // The starting date is read first.
    RangeRead readRange(const QString &startText, const QString &endText) const;
    // Today's date as the fields show it.
    QString todayText() const;

    CalendarPreset calendarPreset(const QString &fieldText) const;
    // After the calendar for `edited` closed, with OK or Cancel: when the ending date lies
    // before the starting date, the field just edited wins and the other takes its text.
    // The ending date is read first.
    RangeTexts afterPick(DateField edited, const QString &startText, const QString &endText) const;

    // Only a move of the focus to another control of the window checks the field: not the
    // window losing the focus (to a message box, say), nor a popup taking it. An empty
    // field fails the check; the check never compares the two dates.
    FieldExit fieldExit(DateField field, const QString &text, Qt::FocusReason reason) const;

private:
    RegionalSettings m_regional;
    QDate m_today;
};

} // namespace zv
