/*
 * Checks that short date texts are read to the right date or refused, that texts made by
 * shortDateText() can be read back, and that one- and two-digit years are placed in the right
 * century. Each test makes its calls on plain functions once per data row, with settings built
 * from a pattern and, where it matters, a separator. The tests share nothing but a fixed current
 * date, which supplies a missing year and places short years.
 */
#include "modfiles/datetext.h"

#include "common/entrytexts.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace
{

// Fields other than these two keep their defaults, so a row's outcome rests on its pattern and
// separator.
zv::RegionalSettings settings(const QString &pattern, QChar separator)
{
    zv::RegionalSettings rs;
    rs.shortDatePattern = pattern;
    rs.dateSeparator = separator;
    return rs;
}

// Dates typed without a year get 2025 from here, and two-digit years fall between 1945 and 2044.
const QDate today(2025, 6, 15);

} // namespace

class TestDateText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void reads_data();
    void reads();
    void refuses_data();
    void refuses();
    void readsWhatTheWriterWrites_data();
    void readsWhatTheWriterWrites();
    void shortYearWindow_data();
    void shortYearWindow();
};

void TestDateText::reads_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected");

    const QChar slash = u'/';
    // 96 is read as 1996, because 2096 would lie beyond 2044, the last year of the window.
    QTest::newRow("m/d/yy") << u"m/d/yy"_s << slash << u"3/7/96"_s << QDate(1996, 3, 7);
    QTest::newRow("blanks around numbers and separators")
        << u"m/d/yy"_s << slash << u"  3 / 7 /96 "_s << QDate(1996, 3, 7);
    QTest::newRow("two numbers: month and day of this year") << u"m/d/yy"_s << slash << u"3/7"_s << QDate(2025, 3, 7);
    // The pattern decides the order even when the year is left out: 7/3 is 7 March here, while the
    // month-first row above reads 3/7 as the same day.
    QTest::newRow("two numbers, day first format") << u"dd/mm/yyyy"_s << slash << u"7/3"_s << QDate(2025, 3, 7);
    QTest::newRow("two numbers, year first format: month and day")
        << u"yyyy/mm/dd"_s << slash << u"3/7"_s << QDate(2025, 3, 7);
    // The slashes in the pattern only mark where a separator goes; the text has to use the one
    // from the settings, here a dot.
    QTest::newRow("day first") << u"dd/mm/yyyy"_s << QChar(u'.') << u"07.03.1996"_s << QDate(1996, 3, 7);
    QTest::newRow("year first") << u"yyyy/mm/dd"_s << QChar(u'-') << u"1996-03-07"_s << QDate(1996, 3, 7);
    QTest::newRow("no field letters: month first") << u"/"_s << slash << u"3/7/1996"_s << QDate(1996, 3, 7);
    // Only one- and two-digit years go through the window. Longer ones are taken as written,
    // whatever the number of year letters in the pattern.
    QTest::newRow("four-digit year in a two-digit format")
        << u"m/d/yy"_s << slash << u"3/7/1896"_s << QDate(1896, 3, 7);
    QTest::newRow("three-digit year as written") << u"m/d/yy"_s << slash << u"3/7/996"_s << QDate(996, 3, 7);
    QTest::newRow("29 February of a leap year") << u"m/d/yy"_s << slash << u"2/29/96"_s << QDate(1996, 2, 29);
    // Four digits keep this year 1; a bare 1 would be placed in the window and become 2001.
    QTest::newRow("year 1") << u"m/d/yyyy"_s << slash << u"1/1/0001"_s << QDate(1, 1, 1);
    QTest::newRow("year 9999") << u"m/d/yyyy"_s << slash << u"12/31/9999"_s << QDate(9999, 12, 31);
    QTest::newRow("two-digit year 00") << u"m/d/yy"_s << slash << u"1/1/00"_s << QDate(2000, 1, 1);
}

void TestDateText::reads()
{
    QFETCH(QString, pattern);
    QFETCH(QChar, separator);
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    const std::optional<QDate> date = zv::readShortDate(text, settings(pattern, separator), today);
    // Must come before the dereference below, since a refused text gives an empty optional.
    QVERIFY(date);
    QCOMPARE(*date, expected);
}

void TestDateText::refuses_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << u"m/d/yy"_s << QString();
    QTest::newRow("blanks only") << u"m/d/yy"_s << u"   "_s;
    QTest::newRow("one number") << u"m/d/yy"_s << u"3"_s;
    // Not the same as two numbers: the separator promises a third one, so the current year is not
    // filled in.
    QTest::newRow("trailing separator") << u"m/d/yy"_s << u"3/7/"_s;
    QTest::newRow("four numbers") << u"m/d/yy"_s << u"3/7/96/1"_s;
    QTest::newRow("30 February") << u"m/d/yy"_s << u"2/30/96"_s;
    QTest::newRow("29 February of a common year") << u"m/d/yy"_s << u"2/29/95"_s;
    QTest::newRow("month 13") << u"m/d/yy"_s << u"13/1/96"_s;
    QTest::newRow("day 0") << u"m/d/yy"_s << u"3/0/96"_s;
    // The calendar of QDate has no year 0. The two-digit 00 is accepted, as it becomes 2000 first.
    QTest::newRow("year 0 in four digits") << u"m/d/yyyy"_s << u"1/1/0000"_s;
    // The digits are counted, not the value: 01996 is refused although it equals 1996.
    QTest::newRow("five digits") << u"m/d/yy"_s << u"3/7/01996"_s;
    QTest::newRow("another separator") << u"m/d/yy"_s << u"3-7-96"_s;
    QTest::newRow("letters") << u"m/d/yy"_s << u"Mar 7 96"_s;
    QTest::newRow("text after the date") << u"m/d/yy"_s << u"3/7/96 12:00"_s;
    QTest::newRow("sign") << u"m/d/yy"_s << u"-3/7/96"_s;
    // This would be 13 March with the month first. The reader keeps to the pattern's order and
    // does not swap the numbers to rescue a date.
    QTest::newRow("day first: month 13") << u"dd/mm/yyyy"_s << u"3/13/1996"_s;
}

void TestDateText::refuses()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QVERIFY(!zv::readShortDate(text, settings(pattern, u'/'), today));
}

void TestDateText::readsWhatTheWriterWrites_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QDate>("readBack");

    // The last column is what the reader returns, which differs from the date written only where
    // two digits lose the century.
    QTest::newRow("m/d/yy, within the window") << u"m/d/yy"_s << QChar(u'/') << QDate(1996, 3, 7) << QDate(1996, 3, 7);
    QTest::newRow("m/d/yy, the window's last year")
        << u"m/d/yy"_s << QChar(u'/') << QDate(2044, 12, 31) << QDate(2044, 12, 31);
    // Two digits cannot tell centuries apart: the text still reads, inside the window.
    QTest::newRow("m/d/yy, a year outside the window")
        << u"m/d/yy"_s << QChar(u'/') << QDate(1894, 5, 1) << QDate(1994, 5, 1);
    QTest::newRow("dd/mm/yyyy") << u"dd/mm/yyyy"_s << QChar(u'.') << QDate(1996, 2, 29) << QDate(1996, 2, 29);
    // The year must be written with more than two digits, or it would be read back as 2001.
    QTest::newRow("yyyy/mm/dd, year 1") << u"yyyy/mm/dd"_s << QChar(u'-') << QDate(1, 1, 1) << QDate(1, 1, 1);
    QTest::newRow("d/m/yyyy, year 9999") << u"d/m/yyyy"_s << QChar(u'/') << QDate(9999, 12, 31) << QDate(9999, 12, 31);
    // The reader skips blanks around numbers, yet here a blank is also what divides them, so it
    // must still count as a separator.
    QTest::newRow("blank separator") << u"d/m/yyyy"_s << QChar(u' ') << QDate(2001, 10, 9) << QDate(2001, 10, 9);
}

void TestDateText::readsWhatTheWriterWrites()
{
    QFETCH(QString, pattern);
    QFETCH(QChar, separator);
    QFETCH(QDate, date);
    QFETCH(QDate, readBack);
    const zv::RegionalSettings rs = settings(pattern, separator);
    const QString text = zv::shortDateText(date, rs);
    const std::optional<QDate> read = zv::readShortDate(text, rs, today);
    // Shows the written text on failure, which the row's name alone does not tell.
    QVERIFY2(read, qPrintable(text));
    QCOMPARE(*read, readBack);
}

void TestDateText::shortYearWindow_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("currentYear");
    QTest::addColumn<int>("expected");
    // The window reaches from 80 years back to 19 ahead, a hundred years in all. In 2025, 45 gives
    // 1945 because 2045 would be 20 years ahead, while 44 still gives 2044.
    QTest::newRow("80 years back") << 45 << 2025 << 1945;
    QTest::newRow("19 years ahead") << 44 << 2025 << 2044;
    QTest::newRow("this year") << 25 << 2025 << 2025;
    QTest::newRow("one digit") << 7 << 2025 << 2007;
    QTest::newRow("94 in 1996") << 94 << 1996 << 1994;
    // The window moves with the current year: in 1996 it runs from 1916 to 2015, so 15 is its last
    // year and 16, in the next row, its first.
    QTest::newRow("15 in 1996") << 15 << 1996 << 2015;
    QTest::newRow("16 in 1996") << 16 << 1996 << 1916;
}

void TestDateText::shortYearWindow()
{
    QFETCH(int, year);
    QFETCH(int, currentYear);
    QFETCH(int, expected);
    QCOMPARE(zv::expandShortYear(year, currentYear), expected);
}

// Creates a QCoreApplication only, so these tests run without a display.
QTEST_GUILESS_MAIN(TestDateText)
#include "test_datetext.moc"
