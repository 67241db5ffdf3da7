// Places as chains of shared levels: their texts, names and host paths read exactly as
// those of the DosPath they stand for, whatever bytes the names hold, and a chain far
// deeper than any stack goes away quietly.

#include "platform/dirplace.h"

#include <QTest>

using namespace Qt::StringLiterals;
using zv::DirPlace;
using zv::DosPath;

class TestDirPlace : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsAsItsPath_data();
    void readsAsItsPath();
    void deepChainGoesQuietly();
};

void TestDirPlace::readsAsItsPath_data()
{
    QTest::addColumn<QByteArrayList>("names");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("host");

    QTest::newRow("a root") << QByteArrayList {} << u"D:\\"_s << "/srv/d"_ba;
    QTest::newRow("plain names") << QByteArrayList {"Dir", "Sub"} << u"D:\\Dir\\Sub"_s << "/srv/d/Dir/Sub"_ba;
    QTest::newRow("UTF-8 between ASCII") << QByteArrayList {"a", "\xc3\xa9t\xc3\xa9", "b"}
                                         << u"D:\\a\\\u00e9t\u00e9\\b"_s << "/srv/d/a/\xc3\xa9t\xc3\xa9/b"_ba;
    QTest::newRow("invalid UTF-8 replaced in the text, kept in the host path")
        << QByteArrayList {"bad\xff", "cut\xc3"} << u"D:\\bad\ufffd\\cut\ufffd"_s << "/srv/d/bad\xff/cut\xc3"_ba;
    QTest::newRow("a backslash and a tab stay inside their name")
        << QByteArrayList {"a\\b", "t\tu"} << u"D:\\a\\b\\t\tu"_s << "/srv/d/a\\b/t\tu"_ba;
}

void TestDirPlace::readsAsItsPath()
{
    QFETCH(QByteArrayList, names);
    QFETCH(QString, text);
    QFETCH(QByteArray, host);

    // Built level by level, as the file services enter directories.
    DirPlace place('D');
    for (const QByteArray &name : names)
        place = place.child(name);
    const DosPath path {'D', names};
    QCOMPARE(place.text(), text);
    QCOMPARE(place.text(), path.text());
    QCOMPARE(place.path(), path);
    QCOMPARE(place.hostPath("/srv/d"), host);
    if (!names.isEmpty())
        QCOMPARE(place.hostPath("/"), "/" + names.join('/')); // a root that ends in a slash gets no second one
    QCOMPARE(place.depth(), std::size_t(names.size()));
    QVERIFY(place.is(path));
    QCOMPARE(QString(place), text); // handed where a text is taken
    QCOMPARE(DirPlace::of(path).text(), text);

    // One level up is the path without its last name; a root stays a root.
    DosPath up = path;
    if (!up.names.isEmpty())
        up.names.removeLast();
    QCOMPARE(place.parent().path(), up);
    QVERIFY(place.parent().is(up));
    QVERIFY(!place.child("x").is(path));
    QVERIFY(!place.is(DosPath {'E', names}));
}

void TestDirPlace::deepChainGoesQuietly()
{
    // Dropping a chain frees its levels one after another: freed by recursion, this
    // depth would run out of stack.
    constexpr std::size_t depth = 300000;
    DirPlace place('C');
    for (std::size_t i = 0; i < depth; ++i)
        place = place.child(i % 2 ? "b"_ba : "a"_ba);
    DirPlace half = place;
    for (std::size_t i = 0; i < depth / 2; ++i)
        half = half.parent();
    QCOMPARE(half.depth(), depth / 2);
    place = DirPlace(); // the deeper half goes, the levels `half` holds stay
    QCOMPARE(half.depth(), depth / 2);
    QCOMPARE(half.text().size(), qsizetype(3 + depth - 1)); // "C:\" and "a\b\a..."
    QVERIFY(half.text().startsWith(u"C:\\a\\b\\a"_s));
    half = DirPlace();
    QVERIFY(half.isNull());
    QVERIFY(half.text().isEmpty());
}

QTEST_GUILESS_MAIN(TestDirPlace)
#include "test_dirplace.moc"
