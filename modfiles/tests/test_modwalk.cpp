/*
 * Checks a walk that searches a drive's tree for files dated within a range and lists each as a
 * tab-separated line of name, stamp, day name and directory. A walk test builds a small tree on
 * disk, puts a Walk over it, adjusts settings if needed, then calls run() and compares the sorted
 * lines with the expected ones. run() hands over the range as a callback, not as a value. The walk
 * and the test share one list and one abort flag, and the progress callbacks leave a record to
 * check afterwards. The day-name test at the end needs no tree.
 */
#include "modfiles/modwalk.h"

#include "modfiles/daterange.h"
#include "platform/eventpump.h"
#include "platform/fileservices.h"
#include "platform/messageservice.h"
#include "platform/tests/treefixture.h"

#include <QDateTime>
#include <QTest>
#include <unistd.h>

using namespace Qt::StringLiterals;
using zv::test::TreeFixture;

namespace
{

// QDateTime takes the date and time as local time, so the seconds returned depend on the time zone
// of the machine. The default of noon keeps a stamp well away from either midnight, where a small
// shift would change its date.
qint64 at(QDate date, QTime time = QTime(12, 0))
{
    return QDateTime(date, time).toSecsSinceEpoch();
}

// Keeps the order the list has at the time of the call, so a caller that compares against a sorted
// expectation must sort the list first.
QStringList texts(const zv::LineList &lines)
{
    QStringList out;
    for (std::size_t i = 0; i < lines.count(); ++i)
        out << lines.text(i);
    return out;
}

// One walk from the root of drive C: of a tree over two date texts, as the window
// runs it: m/d/yy and the 12-hour clock.
struct Walk {
    // Members are initialised in the order they are declared, whatever the order here. `walk` is
    // given files, messages, pump, lbFiles and abortScan, so it has to stay declared after them.
    explicit Walk(const TreeFixture &tree, std::size_t capacity = 1000)
        : files(tree.drives())
        , walk(files, messages, pump, lbFiles, abortScan)
    {
        walk.setRegional(rs);
        lbFiles.setCapacity(capacity);
        // Both callbacks hold `this`, as does the range callback in run(), so a Walk must stay
        // where it was built and not be copied or moved.
        walk.setProgress({[this](const QString &dir) { shown << dir; }, [this] { ++scanPanelCleared; }});
    }

    QStringList run(const QString &start, const QString &end)
    {
        // The two texts are captured by value and parsed when the callback is called. The counter
        // and the error text are stored in the Walk because the callback itself can return nothing
        // but the range.
        walk.setRange([=, this] {
            ++rangeReads;
            const zv::RangeRead read = zv::DateRangeInput(rs, QDate(1996, 6, 1)).readRange(start, end);
            rangeError = read.error;
            return read.range;
        });
        // The failure comes back as if it were a listed line, so a comparison with the expected
        // lines fails and prints the reason.
        if (!files.changeDir(u"C:\\"_s))
            return {u"cannot open C:"_s};
        walk.walk();
        lbFiles.sort(); // as the window sorts its list
        return texts(lbFiles);
    }

    zv::RegionalSettings rs = zv::RegionalSettings::missing();
    zv::FileServices files;
    zv::ScriptedMessageService messages;
    zv::EventPump pump;
    zv::LineList lbFiles {zv::LineList::Order::Sorted};
    bool abortScan = false;
    zv::ModWalk walk;
    QStringList shown;
    int scanPanelCleared = 0;
    int rangeReads = 0;
    QString rangeError;
};

} // namespace

// Qt Test runs a slot once for each row that the slot of the same name ending in _data adds, and
// fetches the columns by name. A column name in QFETCH must therefore match the one in addColumn,
// type included.
class TestModWalk : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rangeBounds_data();
    void rangeBounds();
    void lineLayout_data();
    void lineLayout();
    void everyKindOfFileIsListed();
    void hiddenDirectoriesWhenIncluded_data();
    void hiddenDirectoriesWhenIncluded();
    void sortsByNameThenDateText();
    void stampBefore1980CountsAsFirstOf1980_data();
    void stampBefore1980CountsAsFirstOf1980();
    void abortStopsAtTheNextTest();
    void resourceLimitKeepsWhatWasListed();
    void unreadableRangeFailsAtTheFirstEntry();
    void unenterableDirectoryIsPassedOver();
    void controlCharactersCannotSplitALine();
    void dayNames_data();
    void dayNames();
};

void TestModWalk::rangeBounds_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QStringList>("listed");

    // FIRST.TXT is stamped 00:00:00 on the 5th and LAST.TXT 23:59:58 on the 7th, so both lie on
    // the very edge and must be in. BEFORE.TXT, at 23:59:58 on the 4th, and AFTER.TXT, at midnight
    // on the 8th, must be out.
    QTest::newRow("both bounds included, any time of day")
        << u"3/5/96"_s << u"3/7/96"_s << QStringList {u"FIRST.TXT"_s, u"LAST.TXT"_s, u"MIDDLE.TXT"_s};
    QTest::newRow("the same date in both fields") << u"3/5/96"_s << u"3/5/96"_s << QStringList {u"FIRST.TXT"_s};
    QTest::newRow("a day with no file") << u"3/9/96"_s << u"3/9/96"_s << QStringList {};
    QTest::newRow("start after end lists nothing") << u"3/7/96"_s << u"3/5/96"_s << QStringList {};
    QTest::newRow("a wide range") << u"1/1/80"_s << u"12/31/99"_s
                                  << QStringList {u"AFTER.TXT"_s, u"BEFORE.TXT"_s, u"FIRST.TXT"_s, u"LAST.TXT"_s,
                                         u"MIDDLE.TXT"_s};
}

void TestModWalk::rangeBounds()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QStringList, listed);

    TreeFixture tree;
    // The seconds end in 58 because DOS times count in steps of two, which makes 23:59:58 the last
    // time of a day that such a stamp can hold.
    QVERIFY(tree.makeFile("BEFORE.TXT", 1, at(QDate(1996, 3, 4), QTime(23, 59, 58))));
    QVERIFY(tree.makeFile("FIRST.TXT", 1, at(QDate(1996, 3, 5), QTime(0, 0, 0))));
    QVERIFY(tree.makeFile("D/MIDDLE.TXT", 1, at(QDate(1996, 3, 6), QTime(12, 0, 0))));
    QVERIFY(tree.makeFile("D/E/LAST.TXT", 1, at(QDate(1996, 3, 7), QTime(23, 59, 58))));
    QVERIFY(tree.makeFile("AFTER.TXT", 1, at(QDate(1996, 3, 8), QTime(0, 0, 0))));
    // Directories get no line, whatever their date.
    QVERIFY(tree.setMtime("D", at(QDate(1996, 3, 6))));

    Walk w(tree);
    QStringList names;
    // The name is the first tab field. It is padded with spaces in the line, hence the trim.
    for (const QString &line : w.run(start, end))
        names << line.section(u'\t', 0, 0).trimmed();
    QCOMPARE(names, listed);
    // Holds for each row, so a range that is reversed or matches no file ends quietly, without a
    // message.
    QVERIFY(w.messages.asked().empty());
}

void TestModWalk::lineLayout_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("clock24");
    QTest::addColumn<QString>("line");

    // The name is filled with spaces to 14 characters: REPORT.DOC has 10 and gets 4 more. A longer
    // name, such as the 26 characters of the last-but-one row, is neither cut nor filled.
    QTest::newRow("a file two levels down")
        << "WORK/LETTERS/REPORT.DOC"_ba << true << u"REPORT.DOC    \t3/7/96 14:05:08\tThu\tC:\\WORK\\LETTERS"_s;
    QTest::newRow("a root keeps its backslash")
        << "REPORT.DOC"_ba << true << u"REPORT.DOC    \t3/7/96 14:05:08\tThu\tC:\\"_s;
    QTest::newRow("12-hour clock") << "DOS/REPORT.DOC"_ba << false
                                   << u"REPORT.DOC    \t3/7/96 2:05:08 pm\tThu\tC:\\DOS"_s;
    QTest::newRow("letter case kept, long name unfilled")
        << "Dos/a very long file name.text"_ba << false
        << u"a very long file name.text\t3/7/96 2:05:08 pm\tThu\tC:\\Dos"_s;
    // Far below the root, the line still names the whole way down.
    QTest::newRow("500 levels deep") << QByteArray("Dir/").repeated(500) + "REPORT.DOC" << true
                                     << u"REPORT.DOC    \t3/7/96 14:05:08\tThu\tC:\\"_s
            + QStringList(500, u"Dir"_s).join(u'\\');
}

void TestModWalk::lineLayout()
{
    QFETCH(QByteArray, path);
    QFETCH(bool, clock24);
    QFETCH(QString, line);

    TreeFixture tree;
    QVERIFY(tree.makeFile(path, 1, at(QDate(1996, 3, 7), QTime(14, 5, 8))));
    Walk w(tree);
    w.rs.clock24 = clock24;
    w.rs.hourLeadingZero = clock24;
    // The constructor handed over the settings before the clock was changed, so they are handed
    // over again. For 14:05:08 the 24-hour rows expect 14:05:08 and the others 2:05:08 pm, with no
    // zero before the 2.
    w.walk.setRegional(w.rs);
    QCOMPARE(w.run(u"3/7/96"_s, u"3/7/96"_s), QStringList {line});
    // The list keeps the real host path beside the text, so a line can be traced to its file
    // without parsing what is displayed.
    QCOMPARE(w.lbFiles.hostPath(0), tree.path(path));
}

void TestModWalk::everyKindOfFileIsListed()
{
    TreeFixture tree;
    const qint64 stamp = at(QDate(1996, 3, 7), QTime(8, 0, 0));
    QVERIFY(tree.makeFile(".hidden", 1, stamp));
    QVERIFY(tree.makeFile("readonly.txt", 1, stamp, 0444));
    QVERIFY(tree.makeFifo("system.fifo"));
    // makeFifo() takes no stamp, so the date that brings the pipe into the range is set
    // separately.
    QVERIFY(tree.setMtime("system.fifo", stamp));
    QVERIFY(tree.makeLink("link", "readonly.txt"));
    QVERIFY(tree.setMtime("link", stamp));
    // Nothing below a hidden directory is listed.
    QVERIFY(tree.makeFile(".cache/inside.txt", 1, stamp));
    QVERIFY(tree.makeFile("sub/plain.txt", 1, stamp));
    // Comes after the file is made, since creating an entry in a directory renews that directory's
    // own time. With this date inside the range, a line for `sub` would show up as an error.
    QVERIFY(tree.setMtime("sub", stamp));

    Walk w(tree);
    QStringList names;
    for (const QString &line : w.run(u"3/7/96"_s, u"3/7/96"_s))
        names << line.section(u'\t', 0, 0).trimmed() + u' ' + line.section(u'\t', 3);
    QCOMPARE(names,
        (QStringList {
            u".hidden C:\\"_s, u"link C:\\"_s, u"plain.txt C:\\sub"_s, u"readonly.txt C:\\"_s, u"system.fifo C:\\"_s}));
    // Depth first: a directory's files are read after those of its sub-directories.
    QCOMPARE(w.shown, (QStringList {u"C:\\"_s, u"C:\\sub"_s, u"C:\\sub"_s, u"C:\\"_s}));
}

void TestModWalk::hiddenDirectoriesWhenIncluded_data()
{
    QTest::addColumn<bool>("includeHidden");
    QTest::addColumn<QStringList>("names");

    // The hidden file in the root is expected in both rows: the setting decides whether hidden
    // directories are entered, not whether hidden files are listed.
    QTest::newRow("left out") << false << QStringList {u".hidden C:\\"_s, u"plain.txt C:\\sub"_s};
    QTest::newRow("included") << true
                              << QStringList {u".hidden C:\\"_s, u".inside C:\\.cache\\.git"_s,
                                     u"inside.txt C:\\.cache"_s, u"plain.txt C:\\sub"_s};
}

void TestModWalk::hiddenDirectoriesWhenIncluded()
{
    QFETCH(bool, includeHidden);
    QFETCH(QStringList, names);
    TreeFixture tree;
    const qint64 stamp = at(QDate(1996, 3, 7), QTime(8, 0, 0));
    QVERIFY(tree.makeFile(".hidden", 1, stamp));
    QVERIFY(tree.makeFile(".cache/inside.txt", 1, stamp));
    QVERIFY(tree.makeFile(".cache/.git/.inside", 1, stamp));
    QVERIFY(tree.makeFile("sub/plain.txt", 1, stamp));
    QVERIFY(tree.makeFifo(".cache/pipe")); // a system entry is never entered or dated

    Walk w(tree);
    w.walk.setIncludeHidden(includeHidden);
    QStringList found;
    for (const QString &line : w.run(u"3/7/96"_s, u"3/7/96"_s))
        found << line.section(u'\t', 0, 0).trimmed() + u' ' + line.section(u'\t', 3);
    QCOMPARE(found, names);
}

void TestModWalk::sortsByNameThenDateText()
{
    TreeFixture tree;
    QVERIFY(tree.makeFile("A/REPORT.DOC", 1, at(QDate(1995, 3, 7), QTime(9, 0, 0))));
    QVERIFY(tree.makeFile("B/REPORT.DOC", 1, at(QDate(1996, 2, 1), QTime(9, 0, 0))));
    QVERIFY(tree.makeFile("B/LETTER.DOC", 1, at(QDate(1996, 2, 1), QTime(9, 0, 0))));

    Walk w(tree);
    // The dates are ordered as text, not as time: "2/1/96" comes before "3/7/95" because 2 sorts
    // before 3, although it is the later date.
    QCOMPARE(w.run(u"1/1/95"_s, u"12/31/96"_s),
        (QStringList {u"LETTER.DOC    \t2/1/96 9:00:00 am\tThu\tC:\\B"_s,
            u"REPORT.DOC    \t2/1/96 9:00:00 am\tThu\tC:\\B"_s, u"REPORT.DOC    \t3/7/95 9:00:00 am\tTue\tC:\\A"_s}));
}

void TestModWalk::stampBefore1980CountsAsFirstOf1980_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QStringList>("listed");
    // The file is stamped at noon on 15 June 1975. Its line shows 1 January 1980, with the day
    // name of that date, and still 12:00:00 pm.
    QTest::newRow("range holds 1 January 1980")
        << u"12/31/79"_s << u"1/1/80"_s << QStringList {u"OLD.TXT       \t1/1/80 12:00:00 pm\tTue\tC:\\"_s};
    // The range test uses the replaced date as well, so searching for the real one finds nothing.
    QTest::newRow("range of the real date") << u"6/1/75"_s << u"6/30/75"_s << QStringList {};
}

void TestModWalk::stampBefore1980CountsAsFirstOf1980()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QStringList, listed);
    TreeFixture tree;
    QVERIFY(tree.makeFile("OLD.TXT", 1, at(QDate(1975, 6, 15))));
    Walk w(tree);
    QCOMPARE(w.run(start, end), listed);
}

void TestModWalk::abortStopsAtTheNextTest()
{
    TreeFixture tree;
    for (const char *path : {"A/1.TXT", "A/2.TXT", "A/3.TXT", "B/4.TXT", "5.TXT"})
        QVERIFY(tree.makeFile(path, 1, at(QDate(1996, 3, 7))));
    Walk w(tree);
    // The Abort click arrives while the first listed line is the only one.
    w.walk.setYield([&w] {
        if (w.lbFiles.count() > 0)
            w.abortScan = true;
    });
    // Five files match, but the flag is raised once one line is in the list, and no second line
    // may follow.
    QCOMPARE(w.run(u"3/7/96"_s, u"3/7/96"_s).size(), 1);
    QVERIFY(w.scanPanelCleared > 0);
    // Sub-directories are read before the root's own files, so the walk was below the root when it
    // stopped and had to return there.
    QVERIFY(w.files.currentDir() == u"C:\\"_s);
}

void TestModWalk::resourceLimitKeepsWhatWasListed()
{
    TreeFixture tree;
    for (const char *path : {"1.TXT", "2.TXT", "3.TXT", "4.TXT", "5.TXT"})
        QVERIFY(tree.makeFile(path, 1, at(QDate(1996, 3, 7))));
    // Room for two lines with five matching files, so the list is full before the walk is done.
    Walk w(tree, 2);
    QCOMPARE(w.run(u"3/7/96"_s, u"3/7/96"_s).size(), 2);
    // Here the walk itself raises the shared flag; no yield callback is set in this test.
    QVERIFY(w.abortScan);
    QCOMPARE(w.messages.texts(),
        QStringList {
            u"Resource limit reached ... cannot process any more files.\rTry increasing the file threshold."_s});
    QCOMPARE(w.messages.asked().front().kind, zv::MsgKind::Warning);
}

void TestModWalk::unreadableRangeFailsAtTheFirstEntry()
{
    TreeFixture tree;
    QVERIFY(tree.makeFile("A/1.TXT", 1, at(QDate(1996, 3, 7))));
    QVERIFY(tree.makeFile("B/2.TXT", 1, at(QDate(1996, 3, 7))));
    QVERIFY(tree.makeFile("3.TXT", 1, at(QDate(1996, 3, 7))));
    Walk w(tree);
    // The walk ends without a line and without throwing; it is back at the root.
    QVERIFY(w.run(u"13/45/96"_s, u"3/7/96"_s).isEmpty());
    QCOMPARE(w.rangeError, u"'13/45/96' is not a valid date"_s);
    // Matching files lie in three directories, yet the range is asked for once: the first failure
    // ends the whole walk instead of being met again in each directory.
    QCOMPARE(w.rangeReads, 1);
    QVERIFY(w.scanPanelCleared > 0);
    QCOMPARE(w.files.currentDir(), u"C:\\"_s);
    QVERIFY(w.messages.asked().empty());
}

void TestModWalk::unenterableDirectoryIsPassedOver()
{
    if (zv::test::runningAsRoot())
        QSKIP("root enters every directory; this runs again as an unprivileged user");
    TreeFixture tree;
    QVERIFY(tree.makeFile("A/1.TXT", 1, at(QDate(1996, 3, 7))));
    QVERIFY(tree.makeFile("B/2.TXT", 1, at(QDate(1996, 3, 7))));
    QVERIFY(tree.makeFile("C/3.TXT", 1, at(QDate(1996, 3, 7))));
    // The mode is taken away last, because B/2.TXT could not be created in a directory without
    // permissions.
    QVERIFY(tree.setMode("B", 0));
    Walk w(tree);
    QStringList names;
    for (const QString &line : w.run(u"3/7/96"_s, u"3/7/96"_s))
        names << line.section(u'\t', 0, 0).trimmed();
    // C is still searched after B has failed, and the check below expects no message about it.
    QCOMPARE(names, (QStringList {u"1.TXT"_s, u"3.TXT"_s}));
    QVERIFY(w.messages.asked().empty());
}

void TestModWalk::controlCharactersCannotSplitALine()
{
    TreeFixture tree;
    // A tab is legal in a host name but separates the fields of a line. Both the directory and the
    // file carry one here, and the file also has a backslash, which is an ordinary character on
    // the host.
    QVERIFY(tree.makeFile("tab\tdir/a\tb\\c", 1, at(QDate(1996, 3, 7), QTime(14, 5, 8))));
    Walk w(tree);
    const QStringList lines = w.run(u"3/7/96"_s, u"3/7/96"_s);
    // Each tab is shown as the single symbol U+2409, which counts as one character for the
    // filling: 5 characters and 9 spaces make 14. The host path checked next keeps the real tabs.
    QCOMPARE(lines, QStringList {u"a\u2409b\\c         \t3/7/96 2:05:08 pm\tThu\tC:\\tab\u2409dir"_s});
    QCOMPARE(w.lbFiles.hostPath(0), tree.path("tab\tdir/a\tb\\c"));
}

void TestModWalk::dayNames_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("name");
    QTest::newRow("Sunday") << QDate(1996, 3, 3) << u"Sun"_s;
    QTest::newRow("Monday") << QDate(1996, 3, 4) << u"Mon"_s;
    QTest::newRow("Tuesday, 1 January 1980") << QDate(1980, 1, 1) << u"Tue"_s;
    QTest::newRow("Wednesday") << QDate(1996, 3, 6) << u"Wed"_s;
    QTest::newRow("Thursday") << QDate(1996, 3, 7) << u"Thu"_s;
    QTest::newRow("Friday") << QDate(1996, 3, 8) << u"Fri"_s;
    QTest::newRow("Saturday") << QDate(1996, 3, 9) << u"Sat"_s;
    // A default QDate is invalid and has no day of the week, so the name is empty.
    QTest::newRow("no date") << QDate() << QString();
}

void TestModWalk::dayNames()
{
    QFETCH(QDate, date);
    QFETCH(QString, name);
    QCOMPARE(zv::dayOfWeekName(date), name);
}

// Starts the tests with a QCoreApplication, so no display is needed. The .moc include has to
// follow, as the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestModWalk)
#include "test_modwalk.moc"
