/*
 * Checks how the texts of a start and an end date are read, preset for a calendar, corrected after
 * a pick and checked when a field is left. Each _data slot fills a table, and the slot of the same
 * name runs once per row, fetching the columns by name and type. Every check goes through a fresh
 * object from input(), so no row depends on another. The date format and today are fixed there, so
 * the results do not change with the day.
 */
#include "modfiles/daterange.h"

#include <QTest>

using namespace Qt::StringLiterals;
using zv::DateField;

// QTest::addColumn and QFETCH take a type only if the meta-type system knows it, so both enums
// used as columns are declared here, outside any namespace.
Q_DECLARE_METATYPE(zv::DateField)
Q_DECLARE_METATYPE(Qt::FocusReason)

namespace
{

// m/d/yy, on 7 March 1996.
zv::DateRangeInput input()
{
    // The fixed date acts as today: it supplies the year of 12/24 and the text that an empty field
    // gets for the calendar.
    return zv::DateRangeInput(zv::RegionalSettings::missing(), QDate(1996, 3, 7));
}

} // namespace

class TestDateRange : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void reads_data();
    void reads();
    void readsTheRange_data();
    void readsTheRange();
    void calendarPreset_data();
    void calendarPreset();
    void afterPick_data();
    void afterPick();
    void fieldExit_data();
    void fieldExit();
};

void TestDateRange::reads_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("error");
    QTest::newRow("a date") << u"3/9/96"_s << QDate(1996, 3, 9) << QString();
    QTest::newRow("two numbers: this year") << u"12/24"_s << QDate(1996, 12, 24) << QString();
    QTest::newRow("no such day") << u"2/30/96"_s << QDate() << u"'2/30/96' is not a valid date"_s;
    QTest::newRow("an empty text") << QString() << QDate() << u"'' is not a valid date"_s;
}

void TestDateRange::reads()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QFETCH(QString, error);
    const zv::DateRead read = input().read(text);
    // value_or turns a missing date into a null QDate, so QDate() in a row means that nothing was
    // read.
    QCOMPARE(read.date.value_or(QDate()), date);
    QCOMPARE(read.error, error);
}

void TestDateRange::readsTheRange_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QDate>("startDate");
    QTest::addColumn<QDate>("endDate");
    QTest::addColumn<QString>("error");
    QTest::newRow("both read") << u"3/1/96"_s << u"3/7/96"_s << QDate(1996, 3, 1) << QDate(1996, 3, 7) << QString();
    // Reading does not compare the two dates; 8 March to 6 March comes back as typed.
    QTest::newRow("a start after the end reads too")
        << u"3/8/96"_s << u"3/6/96"_s << QDate(1996, 3, 8) << QDate(1996, 3, 6) << QString();
    QTest::newRow("the start does not read")
        << u"13/1/96"_s << u"3/7/96"_s << QDate() << QDate() << u"'13/1/96' is not a valid date"_s;
    QTest::newRow("the end does not read")
        << u"3/7/96"_s << u"2/30/96"_s << QDate() << QDate() << u"'2/30/96' is not a valid date"_s;
    // With both texts bad the start's error is the one reported; afterPick reports the end's in
    // the same case.
    QTest::newRow("neither reads: the start's error")
        << u"x"_s << u"y"_s << QDate() << QDate() << u"'x' is not a valid date"_s;
}

void TestDateRange::readsTheRange()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QDate, startDate);
    QFETCH(QDate, endDate);
    QFETCH(QString, error);
    const zv::RangeRead read = input().readRange(start, end);
    // A range and an error exclude each other: one bad text leaves no range at all, even if the
    // other text reads.
    QCOMPARE(read.range.has_value(), error.isEmpty());
    QCOMPARE(read.range.value_or(zv::DateRange {}).start, startDate);
    QCOMPARE(read.range.value_or(zv::DateRange {}).end, endDate);
    QCOMPARE(read.error, error);
}

void TestDateRange::calendarPreset_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fieldText");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("error");
    QTest::newRow("the field's date") << u"3/9/96"_s << u"3/9/96"_s << QDate(1996, 3, 9) << QString();
    // An empty text is no error here, unlike in read and fieldExit: fieldText and the preset date
    // both become today, 7 March 1996.
    QTest::newRow("an empty field gets today") << QString() << u"3/7/96"_s << QDate(1996, 3, 7) << QString();
    QTest::newRow("a text that does not read keeps the calendar shut")
        << u"3/7/96x"_s << u"3/7/96x"_s << QDate() << u"'3/7/96x' is not a valid date"_s;
}

void TestDateRange::calendarPreset()
{
    QFETCH(QString, text);
    QFETCH(QString, fieldText);
    QFETCH(QDate, date);
    QFETCH(QString, error);
    const zv::CalendarPreset preset = input().calendarPreset(text);
    QCOMPARE(preset.fieldText, fieldText);
    QCOMPARE(preset.date.value_or(QDate()), date);
    QCOMPARE(preset.error, error);
}

void TestDateRange::afterPick_data()
{
    QTest::addColumn<DateField>("edited");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("startAfter");
    QTest::addColumn<QString>("endAfter");
    QTest::addColumn<QString>("error");

    QTest::newRow("a start after the end moves the end")
        << DateField::Start << u"4/7/96"_s << u"3/7/96"_s << u"4/7/96"_s << u"4/7/96"_s << QString();
    QTest::newRow("an end before the start moves the start")
        << DateField::End << u"3/7/96"_s << u"2/7/96"_s << u"2/7/96"_s << u"2/7/96"_s << QString();
    QTest::newRow("a start before the end leaves the end")
        << DateField::Start << u"4/7/96"_s << u"12/31/96"_s << u"4/7/96"_s << u"12/31/96"_s << QString();
    QTest::newRow("an end after the start leaves the start")
        << DateField::End << u"3/7/96"_s << u"3/9/96"_s << u"3/7/96"_s << u"3/9/96"_s << QString();
    // Dates are compared, not texts: 3/7/96 and 03/07/1996 are the same day, so each field keeps
    // its own spelling.
    QTest::newRow("equal dates change nothing")
        << DateField::Start << u"3/7/96"_s << u"03/07/1996"_s << u"3/7/96"_s << u"03/07/1996"_s << QString();
    // 9 March is after 7 March, so the end must move; it gets the same text with its blanks, not a
    // newly formatted date.
    QTest::newRow("the other field takes the text as it is written")
        << DateField::Start << u" 3 / 9 / 96"_s << u"3/7/96"_s << u" 3 / 9 / 96"_s << u" 3 / 9 / 96"_s << QString();
    // Both texts have to read before either is changed, so a bad end also stops a picked start
    // from moving anything.
    QTest::newRow("an end that does not read: its error, no change")
        << DateField::Start << u"3/7/96"_s << u"2/30/96"_s << u"3/7/96"_s << u"2/30/96"_s
        << u"'2/30/96' is not a valid date"_s;
    QTest::newRow("a start that does not read: its error, no change")
        << DateField::End << u"13/1/96"_s << u"3/7/96"_s << u"13/1/96"_s << u"3/7/96"_s
        << u"'13/1/96' is not a valid date"_s;
    QTest::newRow("neither reads: the end's error")
        << DateField::End << u"x"_s << u"y"_s << u"x"_s << u"y"_s << u"'y' is not a valid date"_s;
}

void TestDateRange::afterPick()
{
    QFETCH(DateField, edited);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, startAfter);
    QFETCH(QString, endAfter);
    QFETCH(QString, error);
    const zv::RangeTexts texts = input().afterPick(edited, start, end);
    QCOMPARE(texts.start, startAfter);
    QCOMPARE(texts.end, endAfter);
    QCOMPARE(texts.error, error);
}

// fieldExit sees one field's text and the reason the focus leaves. Its messages name the field,
// not the text, and takeClick is expected in the mouse row alone.
void TestDateRange::fieldExit_data()
{
    QTest::addColumn<DateField>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Qt::FocusReason>("reason");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("takeClick");

    QTest::newRow("a date leaves") << DateField::Start << u"3/7/96"_s << Qt::TabFocusReason << QString() << false;
    QTest::newRow("Tab from a bad start")
        << DateField::Start << u"2/30/96"_s << Qt::TabFocusReason << u"Invalid start date"_s << false;
    QTest::newRow("Shift+Tab from a bad end")
        << DateField::End << u"13/1/96"_s << Qt::BacktabFocusReason << u"Invalid ending date"_s << false;
    QTest::newRow("an empty field fails")
        << DateField::End << QString() << Qt::ShortcutFocusReason << u"Invalid ending date"_s << false;
    QTest::newRow("a click elsewhere is taken")
        << DateField::Start << u"2/30/96"_s << Qt::MouseFocusReason << u"Invalid start date"_s << true;
    // Losing the window or opening a popup does not count as leaving the field: the bad text that
    // fails on Tab gives no error here.
    QTest::newRow("the window losing the focus checks nothing")
        << DateField::Start << u"2/30/96"_s << Qt::ActiveWindowFocusReason << QString() << false;
    QTest::newRow("a popup checks nothing")
        << DateField::End << u"2/30/96"_s << Qt::PopupFocusReason << QString() << false;
    // The other field's text is not passed in, so the order of the dates plays no part on leaving.
    QTest::newRow("a start after the end leaves")
        << DateField::Start << u"12/31/96"_s << Qt::TabFocusReason << QString() << false;
}

void TestDateRange::fieldExit()
{
    QFETCH(DateField, field);
    QFETCH(QString, text);
    QFETCH(Qt::FocusReason, reason);
    QFETCH(QString, error);
    QFETCH(bool, takeClick);
    const zv::FieldExit exit = input().fieldExit(field, text, reason);
    QCOMPARE(exit.error, error);
    QCOMPARE(exit.takeClick, takeClick);
}

// No GUI application is needed: Qt::FocusReason is a plain enum of QtCore and no widget is made.
QTEST_GUILESS_MAIN(TestDateRange)
#include "test_daterange.moc"
