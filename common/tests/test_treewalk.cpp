// The tree walk every tool runs, on real temporary trees, with a visitor that writes
// down each step and the directory current at it: the order of the steps, that the walk
// comes back to where it started however a level ends (refused, aborted, stopped, a step
// that throws), which sub-directories each listing mask enters, and where events run.

#include "common/treewalk.h"

#include "platform/fileservices.h"
#include "platform/tests/treefixture.h"

#include <QTest>
#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;
using zv::test::TreeFixture;

namespace
{

enum class Action { None, Refuse, Abort, StopListing, Throw };

// Writes down every step as its name and the current directory; one step in one
// directory can refuse the directory, set the abort flag, stop the listing or throw.
struct Recorder : zv::TreeVisitor<> {
    zv::FileServices &fs;
    bool &abort;
    Action action = Action::None;
    QString step; // where the action happens
    QString at;

    QStringList steps;
    QStringList misplaced; // steps whose level is not the current directory
    QByteArrayList entries; // the names handed to entry()
    int yields = 0;

    Recorder(zv::FileServices &files, bool &abortFlag)
        : fs(files)
        , abort(abortFlag)
    {
    }

    // Notes the step; true when the action happens here.
    bool note(const QString &name, const Level *level = nullptr)
    {
        const QString here = fs.currentDir();
        steps << name + u' ' + here;
        if (level && level->place.text() != here)
            misplaced << steps.last();
        const bool fires = name.startsWith(step) && here == at;
        if (fires && action == Action::Abort)
            abort = true;
        if (fires && action == Action::Throw)
            throw std::runtime_error("a step failed");
        return fires;
    }

    bool enter(Level &level, Level *parent)
    {
        if (parent && parent->place.child(parent->entry.name()).text() != level.place.text())
            misplaced << u"parent of "_s + level.place.text();
        return !(note(u"enter "_s + QString::number(level.depth), &level) && action == Action::Refuse);
    }
    bool keepListing(Level &level)
    {
        // Written down only where it stops the listing: it runs before every entry.
        const bool stops = action == Action::StopListing && fs.currentDir() == at;
        if (stops)
            note(u"stop"_s, &level);
        return !stops;
    }
    void entry(Level &level) { entries << level.entry.name(); }
    void back(Level &, Level *child) { note(child ? u"back"_s : u"back unwalked"_s); }
    void files(Level &level, Level *) { note(u"files"_s, &level); }
    void leave(Level &level, Level *) { note(u"leave"_s, &level); }
    bool isAborted() { return abort; }
    void aborted() { note(u"aborted"_s); }
    void yield() { ++yields; }
};

} // namespace

Q_DECLARE_METATYPE(Action)

class TestTreeWalk : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void stepsAndTheWayBack_data();
    void stepsAndTheWayBack();
    void listingMaskDecidesWhatIsEntered_data();
    void listingMaskDecidesWhatIsEntered();
    void eventsRunAfterEachListedEntryButTheFirst_data();
    void eventsRunAfterEachListedEntryButTheFirst();
};

void TestTreeWalk::stepsAndTheWayBack_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("at");
    QTest::addColumn<QStringList>("steps");

    const QString top = u"C:\\TOP"_s, a = u"C:\\TOP\\A"_s, b = u"C:\\TOP\\A\\B"_s;
    QTest::newRow("every step, sub-directories before files, back in the parent")
        << Action::None << QString() << QString()
        << QStringList {u"enter 0 "_s + top, u"enter 1 "_s + a, u"enter 2 "_s + b, u"files "_s + b, u"leave "_s + b,
               u"back "_s + a, u"files "_s + a, u"leave "_s + a, u"back "_s + top, u"files "_s + top,
               u"leave "_s + top};
    QTest::newRow("a refused directory is left again unlisted")
        << Action::Refuse << u"enter"_s << b
        << QStringList {u"enter 0 "_s + top, u"enter 1 "_s + a, u"enter 2 "_s + b, u"back unwalked "_s + a,
               u"files "_s + a, u"leave "_s + a, u"back "_s + top, u"files "_s + top, u"leave "_s + top};
    QTest::newRow("abort in a file pass: the levels above skip theirs")
        << Action::Abort << u"files"_s << b
        << QStringList {u"enter 0 "_s + top, u"enter 1 "_s + a, u"enter 2 "_s + b, u"files "_s + b, u"leave "_s + b,
               u"back "_s + a, u"aborted "_s + a, u"leave "_s + a, u"back "_s + top, u"aborted "_s + top,
               u"leave "_s + top};
    QTest::newRow("abort on entering: a sub-directory is entered and left at once")
        << Action::Abort << u"enter"_s << top
        << QStringList {u"enter 0 "_s + top, u"aborted "_s + a, u"back unwalked "_s + top, u"aborted "_s + top,
               u"leave "_s + top};
    QTest::newRow("a stopped listing still gets its file pass")
        << Action::StopListing << u"stop"_s << a
        << QStringList {u"enter 0 "_s + top, u"enter 1 "_s + a, u"stop "_s + a, u"files "_s + a, u"leave "_s + a,
               u"back "_s + top, u"files "_s + top, u"leave "_s + top};
    QTest::newRow("a step that throws ends the walk")
        << Action::Throw << u"files"_s << b
        << QStringList {u"enter 0 "_s + top, u"enter 1 "_s + a, u"enter 2 "_s + b, u"files "_s + b};
}

void TestTreeWalk::stepsAndTheWayBack()
{
    QFETCH(Action, action);
    QFETCH(QString, step);
    QFETCH(QString, at);
    QFETCH(QStringList, steps);

    // A chain, so that the order of the steps does not hang on the order of a listing;
    // the hidden directory is never listed.
    TreeFixture tree;
    for (const char *file : {"TOP/f", "TOP/A/f", "TOP/A/B/f", "TOP/.hid/f", "other"})
        QVERIFY2(tree.makeFile(file, 10), file);
    zv::FileServices files(tree.drives());
    QVERIFY(files.changeDir(u"C:\\TOP"_s));
    bool abort = false;
    Recorder recorder(files, abort);
    recorder.action = action;
    recorder.step = step;
    recorder.at = at;

    QString thrown;
    try {
        zv::walkTree(files, {.listingMask = zv::maskDirectories}, recorder);
    } catch (const std::runtime_error &e) {
        thrown = QString::fromUtf8(e.what());
    }
    QCOMPARE(recorder.steps, steps);
    QCOMPARE(recorder.misplaced, QStringList {});
    QCOMPARE(thrown, action == Action::Throw ? u"a step failed"_s : QString());
    QCOMPARE(files.currentDir(), u"C:\\TOP"_s);
}

void TestTreeWalk::listingMaskDecidesWhatIsEntered_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<QStringList>("entered");
    QTest::addColumn<QByteArrayList>("entries");

    QTest::newRow("directories mask: no hidden or system entry")
        << int(zv::maskDirectories) << QStringList {u"C:\\"_s, u"C:\\vis"_s} << QByteArrayList {".", "..", "f", "y"};
    QTest::newRow("any-entry mask: everything")
        << int(zv::maskAnyEntry) << QStringList {u"C:\\"_s, u"C:\\.hid"_s, u"C:\\vis"_s}
        << QByteArrayList {".", ".", "..", "..", ".g", "f", "pipe", "x", "y"};
}

void TestTreeWalk::listingMaskDecidesWhatIsEntered()
{
    QFETCH(int, mask);
    QFETCH(QStringList, entered);
    QFETCH(QByteArrayList, entries);

    TreeFixture tree;
    for (const char *file : {".hid/x", "vis/y", "f", ".g"})
        QVERIFY2(tree.makeFile(file, 10), file);
    QVERIFY(tree.makeFifo("pipe"));
    zv::FileServices files(tree.drives());
    QVERIFY(files.changeDir(u"C:\\"_s));
    bool abort = false;
    Recorder recorder(files, abort);
    zv::walkTree(files, {.listingMask = std::uint8_t(mask)}, recorder);

    QStringList walked;
    for (const QString &step : std::as_const(recorder.steps)) {
        if (step.startsWith(u"enter"_s))
            walked << step.section(u' ', 2);
    }
    walked.sort();
    QCOMPARE(walked, entered);
    std::sort(recorder.entries.begin(), recorder.entries.end());
    QCOMPARE(recorder.entries, entries);
}

void TestTreeWalk::eventsRunAfterEachListedEntryButTheFirst_data()
{
    QTest::addColumn<bool>("yieldWhileListing");
    QTest::addColumn<int>("yields");
    // The root lists three files and a directory, the directory its two dot entries.
    QTest::newRow("asked for") << true << 3 + 1;
    QTest::newRow("not asked for") << false << 0;
}

void TestTreeWalk::eventsRunAfterEachListedEntryButTheFirst()
{
    QFETCH(bool, yieldWhileListing);
    QFETCH(int, yields);

    TreeFixture tree;
    for (const char *file : {"a", "b", "c"})
        QVERIFY2(tree.makeFile(file, 10), file);
    QVERIFY(tree.makeDir("d"));
    zv::FileServices files(tree.drives());
    QVERIFY(files.changeDir(u"C:\\"_s));
    bool abort = false;
    Recorder recorder(files, abort);
    zv::walkTree(files, {.listingMask = zv::maskDirectories, .yieldWhileListing = yieldWhileListing}, recorder);
    QCOMPARE(recorder.yields, yields);
}

QTEST_GUILESS_MAIN(TestTreeWalk)
#include "test_treewalk.moc"
