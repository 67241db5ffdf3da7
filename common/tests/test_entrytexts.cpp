// Entry kinds, the texts of packed DOS stamps, and the regional settings they follow.

#include "common/entrytexts.h"

#include "common/linetext.h"
#include "common/stamptext.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

using namespace zv;

// QTest data columns carry values as QVariant, which needs the type known to Qt's meta-type
// system. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(zv::RegionalSettings)

namespace
{

// The seconds are even because a packed stamp counts them in steps of two: 36 is stored as 18 and
// read back unchanged.
const std::uint32_t march1994 = packDosStamp(1994, 3, 5, 14, 7, 36);

// A 24-hour locale with a leading zero on the hours, "dd.mm.yy".
RegionalSettings clock24Settings()
{
    // The time separator is left at its default, which the expected "14:07:36" shows to be a
    // colon.
    RegionalSettings rs;
    // The slash in a pattern only marks where the separator goes; dateSeparator supplies the
    // character, so this pattern gives "05.03.94".
    rs.shortDatePattern = QStringLiteral("dd/mm/yy");
    rs.dateSeparator = QLatin1Char('.');
    rs.clock24 = true;
    rs.hourLeadingZero = true;
    rs.decimalSeparator = QLatin1Char(',');
    return rs;
}

// Sets the eight fields that fromLocale() compares. The separators are plain Latin-1 characters,
// while the am and pm texts are QString because some locales, such as ja_JP, write them in other
// scripts.
RegionalSettings settings(const char *pattern,
    char dateSeparator,
    char timeSeparator,
    bool clock24,
    bool hourLeadingZero,
    const QString &am,
    const QString &pm,
    char decimal)
{
    RegionalSettings rs;
    rs.shortDatePattern = QLatin1String(pattern);
    rs.dateSeparator = QLatin1Char(dateSeparator);
    rs.timeSeparator = QLatin1Char(timeSeparator);
    rs.clock24 = clock24;
    rs.hourLeadingZero = hourLeadingZero;
    rs.amText = am;
    rs.pmText = pm;
    rs.decimalSeparator = QLatin1Char(decimal);
    return rs;
}

} // namespace

// Each test with a _data partner runs once for each row of it. The only state shared between the
// tests is the active regional settings, which activeSettings() changes and puts back.
class TestEntryTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void kindOfEntry_data();
    void kindOfEntry();
    void entryKindOfListedEntries();
    void stampTexts_data();
    void stampTexts();
    void stampWriterMakesLineText();
    void packedFields();
    void fromLocale_data();
    void fromLocale();
    void activeSettings();
};

// The name is looked at before the attributes: "." and ".." are dots whatever their bits say.
// After that the directory bit decides, and what lacks it is a file.
void TestEntryTexts::kindOfEntry_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("attr");
    QTest::addColumn<int>("kind");

    QTest::newRow("dot with the directory bit") << QByteArray(".") << int(faDirectory) << int(ekDots);
    // With no directory bit at all, only the name can make this entry dots.
    QTest::newRow("dot dot without attributes") << QByteArray("..") << 0 << int(ekDots);
    QTest::newRow("sub-directory, hidden") << QByteArray("SUB") << int(faDirectory | faHidden) << int(ekDirectory);
    // Only the two exact names count, so a test for a leading dot would be wrong here.
    QTest::newRow("three dots is a name") << QByteArray("...") << int(faDirectory) << int(ekDirectory);
    QTest::newRow("read-only file") << QByteArray("README.TXT") << int(faReadOnly) << int(ekFile);
    // A label has neither the directory bit nor a special name, so it falls through to the file
    // kind.
    QTest::newRow("volume label") << QByteArray("DISK1") << int(faVolumeID | faArchive) << int(ekFile);
}

void TestEntryTexts::kindOfEntry()
{
    QFETCH(QByteArray, name);
    QFETCH(int, attr);
    QFETCH(int, kind);
    // The enum travels through the columns as int, which needs no meta-type of its own; the
    // attributes are narrowed to the one byte that entryKind() takes.
    QCOMPARE(int(entryKind(name, std::uint8_t(attr))), kind);
}

void TestEntryTexts::entryKindOfListedEntries()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // Resolves links in the path of the temporary directory, so that the drive's root is a real
    // path.
    const QString root = QDir(tmp.path()).canonicalPath();
    QVERIFY(QDir(root).mkpath(QStringLiteral("sub/inner")));
    QVERIFY(QDir(root).mkpath(QStringLiteral("sub/.cache")));
    QFile file(root + QStringLiteral("/sub/file.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The relative target is resolved from the directory that holds the link, so it means
    // sub/inner.
    QVERIFY(QFile::link(QStringLiteral("inner"), root + QStringLiteral("/sub/link")));

    FileServices fs({Drive {'C', QFile::encodeName(root)}});
    // The search pattern below has no directory part, so the current directory decides what is
    // listed. A sub-directory is used because "." and ".." are expected among the entries.
    QVERIFY(fs.changeDirName("sub"));
    // A map ordered by name makes the comparison independent of the order in which the host lists
    // the directory.
    QMap<QByteArray, int> kinds;
    DirEntry entry;
    for (bool found = fs.findFirst(QByteArray("*.*"), faAnyFile, entry); found; found = fs.findNext(entry))
        kinds.insert(entry.name(), entryKind(entry));
    // The search is closed once findNext() has reported the end, while the entry still belongs to
    // it.
    fs.findClose(entry);

    const QMap<QByteArray, int> expected = {
        {".", ekDots}, {"..", ekDots}, {"inner", ekDirectory}, {".cache", ekDirectory}, {"file.txt", ekFile},
        {"link", ekFile}, // a link to a directory is a file
    };
    QCOMPARE(kinds, expected);
}

// Columns: the packed stamp, the settings, whether the stamp is a real date and time, then the
// four texts. A stamp that is not valid gives the texts of 1 January 1980, 12 noon, in the format
// of the settings. The last two texts take no settings and so stay the same in each locale.
void TestEntryTexts::stampTexts_data()
{
    QTest::addColumn<quint32>("stamp");
    QTest::addColumn<RegionalSettings>("rs");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("hhmm");
    QTest::addColumn<QString>("yyyymmdd");

    // With settings missing, the texts have a 12-hour clock, no leading zeros, a lower-case "am"
    // or "pm", and slashes in a date with a two-digit year.
    const RegionalSettings missing = RegionalSettings::missing();
    const RegionalSettings c24 = clock24Settings();
    // Differs from the missing settings in each visible detail: separators, leading zeros, a
    // four-digit year and upper-case AM and PM.
    const RegionalSettings us = settings("mm/dd/yyyy", '-', '.', false, true, "AM", "PM", '.');

    QTest::newRow("5 March 1994 14:07:36, settings missing") << march1994 << missing << true << "2:07:36 pm"
                                                             << "3/5/94"
                                                             << "1407"
                                                             << "19940305";
    QTest::newRow("5 March 1994 14:07:36, 24-hour locale") << march1994 << c24 << true << "14:07:36"
                                                           << "05.03.94"
                                                           << "1407"
                                                           << "19940305";
    QTest::newRow("5 March 1994 14:07:36, 12-hour with leading zero") << march1994 << us << true << "02.07.36 PM"
                                                                      << "03-05-1994"
                                                                      << "1407"
                                                                      << "19940305";
    // Month 0 and day 0 do not exist, so the value is no date and the noon fallback is shown.
    QTest::newRow("value 0, settings missing") << quint32(0) << missing << false << "12:00:00 pm"
                                               << "1/1/80"
                                               << "1200"
                                               << "19800101";
    QTest::newRow("value 0, 24-hour locale") << quint32(0) << c24 << false << "12:00:00"
                                             << "01.01.80"
                                             << "1200"
                                             << "19800101";
    // 60 seconds are stored as 30, one above the largest valid field of 29, which stands for 58
    // seconds.
    QTest::newRow("seconds field 30 on a valid date")
        << packDosStamp(1994, 3, 5, 14, 7, 60) << missing << false << "12:00:00 pm"
        << "1/1/80"
        << "1200"
        << "19800101";
    // 31 is the most that the five bits of the seconds field can hold.
    QTest::newRow("seconds field 31 on a valid date")
        << packDosStamp(1994, 3, 5, 14, 7, 62) << missing << false << "12:00:00 pm"
        << "1/1/80"
        << "1200"
        << "19800101";
    QTest::newRow("23:59:58") << packDosStamp(2001, 12, 31, 23, 59, 58) << missing << true << "11:59:58 pm"
                              << "12/31/01"
                              << "2359"
                              << "20011231";
    // This date is also the one of the fallback; only the time, "12:00:00 am" and "0000", shows
    // that the stamp was read.
    QTest::newRow("midnight") << packDosStamp(1980, 1, 1, 0, 0, 0) << missing << true << "12:00:00 am"
                              << "1/1/80"
                              << "0000"
                              << "19800101";
    // The year field has seven bits, so 1980 + 127 = 2107 is its end. Such a stamp sets the top
    // bit of the 32, which is why stamps have to be unsigned.
    QTest::newRow("last day of 2107") << packDosStamp(2107, 12, 31, 0, 0, 58) << c24 << true << "00:00:58"
                                      << "31.12.07"
                                      << "0000"
                                      << "21071231";
    // The hour loses its leading zero in the settings' text but keeps it in the fixed four-digit
    // form, "0905".
    QTest::newRow("29 February of a leap year") << packDosStamp(1996, 2, 29, 9, 5, 2) << missing << true << "9:05:02 am"
                                                << "2/29/96"
                                                << "0905"
                                                << "19960229";
    // 2000 is a leap year because 400 divides it, and its two-digit year has to come out as "00".
    // The time is the same noon as in the fallback, so the date is what tells them apart.
    QTest::newRow("29 February of 2000") << packDosStamp(2000, 2, 29, 12, 0, 0) << missing << true << "12:00:00 pm"
                                         << "2/29/00"
                                         << "1200"
                                         << "20000229";
    QTest::newRow("29 February of 1995") << packDosStamp(1995, 2, 29, 9, 5, 2) << missing << false << "12:00:00 pm"
                                         << "1/1/80"
                                         << "1200"
                                         << "19800101";
    // 100 divides 2100 but 400 does not, so a test for division by 4 alone would accept this day.
    QTest::newRow("29 February of 2100") << packDosStamp(2100, 2, 29, 9, 5, 2) << missing << false << "12:00:00 pm"
                                         << "1/1/80"
                                         << "1200"
                                         << "19800101";
    // Day 31 is in range for the field, so the length of the month has to be checked as well.
    QTest::newRow("31 April") << packDosStamp(1994, 4, 31, 9, 5, 2) << missing << false << "12:00:00 pm"
                              << "1/1/80"
                              << "1200"
                              << "19800101";
    // Four bits can hold 13, so the month survives packing and has to be refused when it is read.
    QTest::newRow("month 13") << packDosStamp(1994, 13, 1, 9, 5, 2) << missing << false << "12:00:00 pm"
                              << "1/1/80"
                              << "1200"
                              << "19800101";
    // In the same way five bits can hold hour 24, and midnight is only valid as hour 0.
    QTest::newRow("hour 24") << packDosStamp(1994, 3, 5, 24, 0, 0) << missing << false << "12:00:00 pm"
                             << "1/1/80"
                             << "1200"
                             << "19800101";
    // Six bits reach 63, so minutes 60 to 63 can be stored although they are no time.
    QTest::newRow("minute 60") << packDosStamp(1994, 3, 5, 14, 60, 0) << missing << false << "12:00:00 pm"
                               << "1/1/80"
                               << "1200"
                               << "19800101";
}

void TestEntryTexts::stampTexts()
{
    QFETCH(quint32, stamp);
    QFETCH(RegionalSettings, rs);
    QFETCH(bool, valid);

    QCOMPARE(isValidDosStamp(stamp), valid);
    // QTEST compares with the named column of the current row, so the expected text needs no
    // QFETCH.
    QTEST(fileTimeText(stamp, rs), "time");
    QTEST(fileDateText(stamp, rs), "date");
    QTEST(fileTimeHHMM(stamp), "hhmm");
    QTEST(fileDateYYYYMMDD(stamp), "yyyymmdd");

    // The walks write the texts of a valid stamp straight into their lines.
    if (valid) {
        // The writer gets its settings once and then writes any number of stamps. It is tried only
        // with valid stamps.
        const zv::StampWriter writer(rs);
        // dateRoom() and timeRoom() say how many bytes the texts may need; the writer is given a
        // bare pointer and no size, so the buffer must hold that much beforehand.
        std::string text(writer.dateRoom() + writer.timeRoom(), '\0');
        // The writer returns the position after its last byte, so the difference is the length.
        // The time below is written over the date from the same start.
        QTEST(QString::fromUtf8(text.data(), writer.date(text.data(), stamp) - text.data()), "date");
        QTEST(QString::fromUtf8(text.data(), writer.time(text.data(), stamp) - text.data()), "time");
    }
}

void TestEntryTexts::stampWriterMakesLineText()
{
    // Settings of the user's own may hold a control character: in a line it is shown as
    // its picture, as appendLineText shows the whole text, or kept as it is.
    RegionalSettings odd = RegionalSettings::missing();
    // Makes the date "3", tab, "5", tab, "94", so the control character occurs twice.
    odd.dateSeparator = u'\t';
    odd.pmText = QStringLiteral("p\x01m");
    const quint32 stamp = packDosStamp(1994, 3, 5, 14, 7, 36);
    const auto written = [stamp](const zv::StampWriter &writer) {
        // The rooms are byte counts and must allow for pictures, which take three bytes in UTF-8
        // where the control character took one. The extra byte is for the blank between the texts.
        std::string text(writer.dateRoom() + 1 + writer.timeRoom(), '\0');
        char *end = writer.date(text.data(), stamp);
        *end++ = ' ';
        end = writer.time(end, stamp);
        // Cuts off the part of the room that was not used; the bytes after the end would otherwise
        // take part in the comparison.
        text.resize(std::size_t(end - text.data()));
        return text;
    };
    std::string asLine;
    // The yardstick is the finished text converted in one go, so the writer's piecewise conversion
    // has to give the same bytes.
    zv::appendLineText(asLine, (fileDateText(stamp, odd) + u' ' + fileTimeText(stamp, odd)).toUtf8());
    QCOMPARE(written(zv::StampWriter(odd, zv::StampWriter::Texts::AsLineText)), asLine);
    QCOMPARE(QString::fromStdString(written(zv::StampWriter(odd))),
        fileDateText(stamp, odd) + u' ' + fileTimeText(stamp, odd));
}

// Worked out for march1994: the year is stored as 1994 - 1980 = 14 and the seconds as 36 / 2 = 18.
// The halves are 0x1C65 and 0x70F2, together 0x1C6570F2.
void TestEntryTexts::packedFields()
{
    // Date in the high half (years since 1980, month, day), time in the low half
    // (hours, minutes, seconds / 2).
    QCOMPARE(march1994, (14u << 25 | 3u << 21 | 5u << 16) | (14u << 11 | 7u << 5 | 18u));
}

// The expected settings follow the locale data that Qt carries. Patterns are kept with slashes and
// lower-case letters, the locale's own separator apart from them: sv_SE becomes "yyyy/mm/dd" with
// '-'.
void TestEntryTexts::fromLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<RegionalSettings>("expected");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("date");

    const QString am = QStringLiteral("AM");
    const QString pm = QStringLiteral("PM");
    const RegionalSettings missing = RegionalSettings::missing();

    QTest::newRow("C locale counts as missing") << QLocale::c() << missing << "2:07:36 pm"
                                                << "3/5/94";
    QTest::newRow("POSIX counts as missing") << QLocale(QStringLiteral("POSIX")) << missing << "2:07:36 pm"
                                             << "3/5/94";
    QTest::newRow("en_US: M/d/yy, 12-hour clock")
        << QLocale(QStringLiteral("en_US")) << settings("m/d/yy", '/', ':', false, false, am, pm, '.') << "2:07:36 PM"
        << "3/5/94";
    QTest::newRow("de_DE: dd.MM.yy, 24-hour clock, decimal comma")
        << QLocale(QStringLiteral("de_DE")) << settings("dd/mm/yy", '.', ':', true, true, am, pm, ',') << "14:07:36"
        << "05.03.94";
    QTest::newRow("en_GB: dd/MM/yyyy, 24-hour clock")
        << QLocale(QStringLiteral("en_GB"))
        << settings("dd/mm/yyyy", '/', ':', true, true, QStringLiteral("am"), QStringLiteral("pm"), '.') << "14:07:36"
        << "05/03/1994";
    // The dot is the separator of both the time and the date here, and neither day, month nor hour
    // gets a leading zero.
    QTest::newRow("fi_FI: d.M.yyyy, H.mm.ss")
        << QLocale(QStringLiteral("fi_FI"))
        << settings("d/m/yyyy", '.', '.', true, false, QStringLiteral("ap."), QStringLiteral("ip."), ',') << "14.07.36"
        << "5.3.1994";
    QTest::newRow("sv_SE: yyyy-MM-dd") << QLocale(QStringLiteral(
        "sv_SE")) << settings("yyyy/mm/dd", '-', ':', true, true, QStringLiteral("fm"), QStringLiteral("em"), ',')
                                       << "14:07:36"
                                       << "1994-03-05";
    // The hour has no leading zero in this locale, but 14 has two digits, so only the field
    // comparison shows it.
    QTest::newRow("ja_JP: time with unit letters keeps ':'")
        << QLocale(QStringLiteral("ja_JP"))
        << settings("yyyy/mm/dd", '/', ':', true, false, QStringLiteral("午前"), QStringLiteral("午後"), '.')
        << "14:07:36"
        << "1994/03/05";
    // The settings are dropped as a whole and not only the date: the time also turns to the
    // 12-hour form.
    QTest::newRow("bg_BG: date with a literal suffix counts as missing")
        << QLocale(QStringLiteral("bg_BG")) << missing << "2:07:36 pm"
        << "3/5/94";
    // A separator field holds one character, so a pair such as a dot and a blank cannot be stored.
    QTest::newRow("ko_KR: two-character separators count as missing")
        << QLocale(QStringLiteral("ko_KR")) << missing << "2:07:36 pm"
        << "3/5/94";
}

void TestEntryTexts::fromLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(RegionalSettings, expected);

    const RegionalSettings rs = RegionalSettings::fromLocale(locale);
    // The fields are compared one by one so that a failure names the one that differs.
    QCOMPARE(rs.shortDatePattern, expected.shortDatePattern);
    QCOMPARE(rs.dateSeparator, expected.dateSeparator);
    QCOMPARE(rs.timeSeparator, expected.timeSeparator);
    QCOMPARE(rs.clock24, expected.clock24);
    QCOMPARE(rs.hourLeadingZero, expected.hourLeadingZero);
    QCOMPARE(rs.amText, expected.amText);
    QCOMPARE(rs.pmText, expected.pmText);
    QCOMPARE(rs.decimalSeparator, expected.decimalSeparator);
    // Formats one stamp with the result as well, which ties the fields to the texts a user sees.
    QTEST(fileTimeText(march1994, rs), "time");
    QTEST(fileDateText(march1994, rs), "date");
}

void TestEntryTexts::activeSettings()
{
    // Holds only while nothing in this process has called setActive(): the missing settings are
    // what it starts with.
    QCOMPARE(RegionalSettings::active(), RegionalSettings::missing());
    // Without a settings argument the texts follow the active settings, so the same call gives
    // another text after the change below.
    QCOMPARE(fileTimeText(march1994), QStringLiteral("2:07:36 pm"));

    RegionalSettings::setActive(clock24Settings());
    QCOMPARE(RegionalSettings::active(), clock24Settings());
    QCOMPARE(fileTimeText(march1994), QStringLiteral("14:07:36"));
    QCOMPARE(fileDateText(march1994), QStringLiteral("05.03.94"));
    // The settings belong to the whole process, so they are put back for whatever runs later.
    RegionalSettings::setActive(RegionalSettings::missing());
}

// Nothing here needs a window, so the tests run under a core application without a display.
QTEST_GUILESS_MAIN(TestEntryTexts)
#include "test_entrytexts.moc"
