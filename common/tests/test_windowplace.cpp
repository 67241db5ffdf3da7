// Where a tool window is kept between runs, and how a place is brought onto a screen.

#include "common/windowplace.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using zv::WindowPlace;

// QTest::addColumn and QFETCH carry the list of screens through QMetaType, so the type is made
// known to it here.
Q_DECLARE_METATYPE(QList<QRect>)

class TestWindowPlace : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs a slot with its `_data` twin by name and runs it once per row, so the two must
    // be renamed together.
    void onScreens_data();
    void onScreens();
    void keptAndRead();
    void unreadablePlaces_data();
    void unreadablePlaces();
};

// Frames and screens are plain rectangles and a row expects only the corner, since the size is not
// part of the result.
void TestWindowPlace::onScreens_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QPoint>("corner");
    const QRect laptop(0, 0, 1366, 768);
    const QRect right(1366, 0, 1920, 1080);
    QTest::newRow("wholly on the screen: stays") << QRect(100, 50, 600, 400) << QList {laptop} << QPoint(100, 50);
    QTest::newRow("on the second screen: stays")
        << QRect(2000, 300, 600, 400) << QList {laptop, right} << QPoint(2000, 300);
    // The frame overlaps no screen that is left, so the first one takes it: x becomes 1366 - 600 =
    // 766, while y = 300 already fits.
    QTest::newRow("the second screen went away: onto the first, at its right edge")
        << QRect(2000, 300, 600, 400) << QList {laptop} << QPoint(766, 300);
    QTest::newRow("above and left: into the corner") << QRect(-900, -50, 600, 400) << QList {laptop} << QPoint(0, 0);
    QTest::newRow("half off the bottom: up to the edge")
        << QRect(300, 600, 600, 400) << QList {laptop} << QPoint(300, 368);
    // 166 of the 600 pixels of width lie on the left screen and 434 on the right one, so x moves
    // up to 1366.
    QTest::newRow("across two screens: onto the one it overlaps most")
        << QRect(1200, 100, 600, 400) << QList {laptop, right} << QPoint(1366, 100);
    // Aligning the right and bottom edges would give 1366 - 2000 = -634 and 768 - 900 = -132; the
    // top left limit wins, giving 0, 0.
    QTest::newRow("bigger than the screen: its top left corner inside")
        << QRect(-20, 30, 2000, 900) << QList {laptop} << QPoint(0, 0);
    QTest::newRow("a screen with a panel at its top")
        << QRect(10, 0, 600, 400) << QList {QRect(0, 28, 1366, 740)} << QPoint(10, 28);
}

void TestWindowPlace::onScreens()
{
    QFETCH(QRect, frame);
    QFETCH(QList<QRect>, screens);
    QFETCH(QPoint, corner);
    QCOMPARE(zv::placeOnScreens(frame, screens), corner);
}

void TestWindowPlace::keptAndRead()
{
    QTemporaryDir dir;
    QSettings store(dir.filePath(QStringLiteral("zorvane.conf")), QSettings::IniFormat);
    QVERIFY(!zv::loadWindowPlace(store, QStringLiteral("finderWindow"), QStringLiteral("hogColumns")));
    const WindowPlace hogs {QPoint(-40, 12), QSize(700, 480), {90, 140}};
    // Saved second under the same window name, so its position and size replace those of `hogs`,
    // but its three widths go under another key.
    const WindowPlace duplicates {QPoint(5, 6), QSize(650, 400), {120, 60, 100}};
    QVERIFY(zv::saveWindowPlace(store, QStringLiteral("finderWindow"), QStringLiteral("hogColumns"), hogs));
    QVERIFY(zv::saveWindowPlace(store, QStringLiteral("finderWindow"), QStringLiteral("duplicateColumns"), duplicates));
    // Read back from the file, as the next run does.
    QSettings again(store.fileName(), QSettings::IniFormat);
    const auto readHogs = zv::loadWindowPlace(again, QStringLiteral("finderWindow"), QStringLiteral("hogColumns"));
    // Ends the test here when nothing was read, before the optional is dereferenced below.
    QVERIFY(readHogs);
    // The window's place is one; each set of columns keeps its own widths.
    QCOMPARE(*readHogs, (WindowPlace {duplicates.position, duplicates.size, hogs.columnWidths}));
    QCOMPARE(zv::loadWindowPlace(again, QStringLiteral("finderWindow"), QStringLiteral("duplicateColumns")),
        std::optional(duplicates));
    QVERIFY(!zv::loadWindowPlace(again, QStringLiteral("dirHogWindow"), QStringLiteral("columns")));
    // Nothing of the program's own settings is touched.
    QCOMPARE(again.childKeys(), QStringList());
}

void TestWindowPlace::unreadablePlaces_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("placed");
    QTest::addColumn<QList<int>>("columns");
    QTest::newRow("no size") << "position=@Point(10 20)\n" << false << QList<int>();
    // QSize(0, 300) counts as valid in Qt but also as empty, so a check for validity alone would
    // let this row through.
    QTest::newRow("an empty size") << "position=@Point(10 20)\nsize=@Size(0 300)\n" << false << QList<int>();
    QTest::newRow("a size that is no size") << "position=@Point(10 20)\nsize=big\n" << false << QList<int>();
    // Reading stops at `wide`, so the 70 after it is dropped too, yet the place itself still
    // counts.
    QTest::newRow("columns up to the first that is no width")
        << "position=@Point(10 20)\nsize=@Size(600 300)\ncolumns=80, 90, wide, 70\n"
        << true << QList<int> {80, 90};
    QTest::newRow("no column of no width") << "position=@Point(10 20)\nsize=@Size(600 300)\ncolumns=0, 90\n"
                                           << true << QList<int>();
}

void TestWindowPlace::unreadablePlaces()
{
    QFETCH(QString, group);
    QFETCH(bool, placed);
    QFETCH(QList<int>, columns);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zorvane.conf"));
    {
        // The inner block closes the file, which flushes it to disk before QSettings opens the
        // same path.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[dirHogWindow]\n" + group.toUtf8());
    }
    QSettings store(path, QSettings::IniFormat);
    const auto place = zv::loadWindowPlace(store, QStringLiteral("dirHogWindow"), QStringLiteral("columns"));
    QCOMPARE(bool(place), placed);
    // Rows without a place end at the comparison above; every row writes the same position, so it
    // can be a constant here.
    if (place) {
        QCOMPARE(place->position, QPoint(10, 20));
        QCOMPARE(place->columnWidths, columns);
    }
}

// No GUI application is needed, because the screens are handed in as rectangles and no window is
// opened.
QTEST_GUILESS_MAIN(TestWindowPlace)
#include "test_windowplace.moc"
