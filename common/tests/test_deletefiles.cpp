// Deleting the files of chosen result lines, or moving them to the trash, on real
// temporary trees with a home trash of the test's own: the one question, what moves or
// stays, the messages and reasons, and the totals the closing notice sums up.

#include "common/deletefiles.h"
#include "common/tests/trashhome.h"
#include "platform/fileservices.h"
#include "platform/messageservice.h"
#include "platform/tests/treefixture.h"

#include <QFileInfo>
#include <QTest>
#include <cerrno>

using namespace Qt::StringLiterals;
using zv::DeleteMode;
using zv::DeletionTotals;
using zv::FileIdentity;
using zv::FileServices;
using zv::LineDeletion;
using zv::LineList;
using zv::MsgAnswer;
using zv::MsgKind;
using zv::ScriptedMessageService;
using zv::TrashResult;
using zv::test::TrashHome;
using zv::test::TreeFixture;

// The data tables use these enums as column types, alone or inside a QList, and QTest carries
// column values through Qt's meta-type system.
Q_DECLARE_METATYPE(zv::MsgAnswer)
Q_DECLARE_METATYPE(zv::TrashResult::Outcome)

namespace
{

// Drive C: over the tree's "drive", with three lines: DIR/A.TXT (1000 bytes), the abort
// line, DIR/B.TXT (2500 bytes).
struct Fixture {
    Fixture()
    {
        QVERIFY(tree.makeFile("drive/DIR/A.TXT", 1000));
        QVERIFY(tree.makeFile("drive/DIR/B.TXT", 2500));
        files = std::make_unique<FileServices>(tree.drives('C', "drive"));
        // One directory entry serves both file lines; each line refers to it by this index.
        const std::uint32_t dir = lines.addDirectory(tree.path("drive/DIR"));
        // The order of these three calls fixes the row numbers the tests expect: A.TXT is row 0,
        // the abort text row 1, B.TXT row 2. Adding a line before or between them shifts every
        // expected list of rows.
        lines.add("A.TXT", dir, "A.TXT", listed("drive/DIR/A.TXT"));
        lines.addText(" LIST INCOMPLETE ... ABORTED BY USER");
        lines.add("B.TXT", dir, "B.TXT", listed("drive/DIR/B.TXT"));
    }

    // The identity a file has while the fixture is built. The deletion compares the file with it
    // later, so a test that wants a changed file must change it after the Fixture exists. A file
    // that cannot be found gives a default identity.
    FileIdentity listed(const QByteArray &relative)
    {
        FileServices fs(tree.drives('C', "drive"));
        const std::optional<FileIdentity> identity = fs.identityOfHost(tree.path(relative));
        return identity ? *identity : FileIdentity {};
    }

    // Hands over all three rows, the abort line included, to show that a line without a file is
    // passed over. Returns the rows whose files went. Without `confirm` no question comes up, so
    // no answer need be queued.
    std::vector<std::size_t> run(DeleteMode mode, bool confirm = false)
    {
        return zv::deleteLineFiles(
            lines, {0, 1, 2}, LineDeletion {mode, u"Really?"_s, confirm}, *files, messages, totals);
    }

    // Members are built in this order and destroyed in reverse, so the test's own trash is in
    // place before the tree and the file services, and outlasts them.
    TrashHome trash;
    TreeFixture tree;
    // A pointer, because the services are created in the constructor's body, once the tree holds
    // its files.
    std::unique_ptr<FileServices> files;
    LineList lines;
    ScriptedMessageService messages;
    DeletionTotals totals;
};

} // namespace

// Each test that touches files builds a new Fixture for every data row, so trees, trash, messages
// and totals never carry over. The reason and summary tests need none, as they call functions that
// only turn values into text.
class TestDeleteFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void filesMoveToTheTrash_data();
    void filesMoveToTheTrash();
    void changedFileStaysWithItsReason_data();
    void changedFileStaysWithItsReason();
    void deleteModeDeletesForGood();
    void filesTheCallerKeepsStay();
    void trashFailureReasons_data();
    void trashFailureReasons();
    void closingSummary_data();
    void closingSummary();
};

void TestDeleteFiles::filesMoveToTheTrash_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QList<MsgAnswer>>("answers");
    QTest::addColumn<bool>("moved");
    QTest::newRow("asked, Yes") << true << QList<MsgAnswer> {MsgAnswer::Yes} << true;
    QTest::newRow("asked, No") << true << QList<MsgAnswer> {MsgAnswer::No} << false;
    QTest::newRow("not asked") << false << QList<MsgAnswer> {} << true;
}

void TestDeleteFiles::filesMoveToTheTrash()
{
    QFETCH(bool, confirm);
    QFETCH(QList<MsgAnswer>, answers);
    QFETCH(bool, moved);
    Fixture f;
    QVERIFY(f.trash.isValid());
    // Answers must be queued before the run, since the question is answered from the queue while
    // the deletion waits.
    for (MsgAnswer a : answers)
        f.messages.queue(a);

    const std::vector<std::size_t> gone = f.run(DeleteMode::MoveToTrash, confirm);

    if (confirm) {
        QCOMPARE(f.messages.texts().front(), u"Really?"_s);
        QCOMPARE(f.messages.asked().front().kind, MsgKind::Confirmation);
        // Paths appear as DOS paths, in line order. The sum is 1000 + 2500 = 3500 bytes for 2
        // files; the abort line adds neither a path nor a count.
        QCOMPARE(f.messages.asked().front().informative, u"C:\\DIR\\A.TXT\nC:\\DIR\\B.TXT\n2 files, 3500 bytes"_s);
    }
    // The confirmation is the only message allowed: a move that succeeds, or a No, says nothing
    // more.
    QCOMPARE(f.messages.asked().size(), std::size_t(confirm ? 1 : 0));
    // Rows come back in ascending order although the lines are visited from the last to the first.
    // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
    QCOMPARE(gone, (moved ? std::vector<std::size_t> {0, 2} : std::vector<std::size_t> {}));
    QCOMPARE(f.lines.count(), std::size_t(3)); // the caller removes the lines
    QCOMPARE(f.tree.exists("drive/DIR/A.TXT"), !moved);
    QCOMPARE(f.tree.exists("drive/DIR/B.TXT"), !moved);
    QCOMPARE(f.trash.trashed(), moved ? (QByteArrayList {"A.TXT", "B.TXT"}) : QByteArrayList {});
    QCOMPARE(f.trash.infoFiles(), moved ? (QByteArrayList {"A.TXT.trashinfo", "B.TXT.trashinfo"}) : QByteArrayList {});
    if (moved) {
        // The info file records the host path, not the DOS one. Only the start is compared, so
        // whatever follows the path is left open.
        QVERIFY(f.trash.infoText("A.TXT").startsWith("[Trash Info]\nPath=" + f.tree.path("drive/DIR/A.TXT") + '\n'));
        QCOMPARE(QFileInfo(QFile::decodeName(f.trash.files() + "/B.TXT")).size(), 2500);
    }
    QCOMPARE(f.totals.trashedCount, moved ? 2 : 0);
    QCOMPARE(f.totals.trashedBytes, moved ? 3500 : 0);
    QCOMPARE(f.totals.deletedCount, 0);
    QCOMPARE(f.totals.savedBytes, 0); // nothing is freed until the trash is emptied
}

void TestDeleteFiles::changedFileStaysWithItsReason_data()
{
    QTest::addColumn<QByteArray>("change");
    QTest::addColumn<QString>("reason");
    // The new file has the old name and the old 2500 bytes, so neither of these can give the
    // change away.
    QTest::newRow("another file by now") << "replaced"_ba << u"The file changed since it was listed."_s;
    QTest::newRow("file grew") << "grown"_ba << u"The file changed since it was listed."_s;
    QTest::newRow("file gone") << "vanished"_ba << u"No such file or directory"_s;
}

void TestDeleteFiles::changedFileStaysWithItsReason()
{
    QFETCH(QByteArray, change);
    QFETCH(QString, reason);
    Fixture f;
    if (change == "replaced") {
        QVERIFY(f.tree.remove("drive/DIR/B.TXT"));
        QVERIFY(f.tree.makeFile("drive/DIR/B.TXT", 2500));
    } else if (change == "grown") {
        // 2600 bytes against the 2500 listed.
        QVERIFY(f.tree.makeFile("drive/DIR/B.TXT", 2600));
    } else {
        QVERIFY(f.tree.remove("drive/DIR/B.TXT"));
    }

    const std::vector<std::size_t> gone = f.run(DeleteMode::MoveToTrash);

    // B.TXT is the last line, so the first visited; A.TXT still moves.
    QCOMPARE(gone, std::vector<std::size_t> {0});
    // Comparing the whole list also proves that A.TXT caused no message.
    QCOMPARE(f.messages.texts(), QStringList {u"Couldn't move file to the trash - C:\\DIR\\B.TXT"_s});
    QCOMPARE(f.messages.asked().front().kind, MsgKind::Error);
    QCOMPARE(f.messages.asked().front().informative, reason);
    QCOMPARE(f.tree.exists("drive/DIR/B.TXT"), change != "vanished");
    QCOMPARE(f.trash.trashed(), QByteArrayList {"A.TXT"});
    QCOMPARE(f.trash.infoFiles(), QByteArrayList {"A.TXT.trashinfo"}); // none left for B.TXT
    QCOMPARE(f.totals.trashedCount, 1);
    QCOMPARE(f.totals.trashedBytes, 1000);
}

void TestDeleteFiles::deleteModeDeletesForGood()
{
    Fixture f;
    // Deleting for good checks the identity as moving to the trash does, so B.TXT must survive
    // here too.
    QVERIFY(f.tree.makeFile("drive/DIR/B.TXT", 2600)); // no longer the one listed

    const std::vector<std::size_t> gone = f.run(DeleteMode::Delete);

    QCOMPARE(gone, std::vector<std::size_t> {0});
    QVERIFY(!f.tree.exists("drive/DIR/A.TXT"));
    QVERIFY(f.tree.exists("drive/DIR/B.TXT"));
    QCOMPARE(f.messages.texts(), QStringList {u"Couldn't delete file - C:\\DIR\\B.TXT"_s});
    // In this mode the error gives no reason, unlike a failed move to the trash.
    QCOMPARE(f.messages.asked().front().informative, QString());
    QVERIFY(!QFile::exists(QFile::decodeName(f.trash.dataHome() + "/Trash"))); // the trash was never used
    QCOMPARE(f.totals.deletedCount, 1);
    // Deleted bytes count as saved at once, so A.TXT's 1000 go here and not into the trashed
    // totals.
    QCOMPARE(f.totals.savedBytes, 1000);
    QCOMPARE(f.totals.trashedCount, 0);
    QCOMPARE(f.totals.trashedBytes, 0);
}

void TestDeleteFiles::filesTheCallerKeepsStay()
{
    Fixture f;
    f.messages.queue(MsgAnswer::Yes);
    std::vector<std::size_t> told;
    LineDeletion how {DeleteMode::Delete, u"Really?"_s, true};
    how.note = u"The first copy is kept."_s;
    // Receives the row number. B.TXT is held back although the question below still lists it and
    // counts its 2500 bytes.
    how.mayGo = [](std::size_t row) { return row != 2; };
    // Called for row 0 only, the file that really went.
    how.went = [&told](std::size_t row) { told.push_back(row); };

    // Called directly because run() builds its own LineDeletion, without a note or callbacks.
    const std::vector<std::size_t> gone = zv::deleteLineFiles(f.lines, {0, 1, 2}, how, *f.files, f.messages, f.totals);

    QCOMPARE(gone, std::vector<std::size_t> {0});
    QCOMPARE(told, std::vector<std::size_t> {0});
    QVERIFY(!f.tree.exists("drive/DIR/A.TXT"));
    QVERIFY(f.tree.exists("drive/DIR/B.TXT"));
    QCOMPARE(f.messages.asked().front().informative,
        u"C:\\DIR\\A.TXT\nC:\\DIR\\B.TXT\n2 files, 3500 bytes\n\nThe first copy is kept."_s);
    QCOMPARE(f.totals.deletedCount, 1);
}

void TestDeleteFiles::trashFailureReasons_data()
{
    QTest::addColumn<TrashResult::Outcome>("outcome");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("directory");
    QTest::addColumn<QString>("reason");
    // For NoTrash and Changed the outcome picks the sentence, not the system's text for the error
    // number; `directory` changes the wording of Changed.
    QTest::newRow("no trash on the file system")
        << TrashResult::Outcome::NoTrash << EXDEV << false << u"The trash could not be used on that file system."_s;
    QTest::newRow("a file changed") << TrashResult::Outcome::Changed << ESTALE << false
                                    << u"The file changed since it was listed."_s;
    QTest::newRow("a directory changed") << TrashResult::Outcome::Changed << ESTALE << true
                                         << u"The directory changed since it was listed."_s;
    QTest::newRow("the system refused") << TrashResult::Outcome::Failed << EACCES << false << u"Permission denied"_s;
    // The same EBUSY reads differently by `directory`: a directory gets the mount point
    // explanation, a file the system's plain text.
    QTest::newRow("a mount point in a directory")
        << TrashResult::Outcome::Failed << EBUSY << true
        << u"A mount point or another drive lies in the directory; it would go to the trash too."_s;
    QTest::newRow("a file in use") << TrashResult::Outcome::Failed << EBUSY << false << u"Device or resource busy"_s;
}

// The result is filled in by hand, so no file system has to produce these errors.
void TestDeleteFiles::trashFailureReasons()
{
    QFETCH(TrashResult::Outcome, outcome);
    QFETCH(int, error);
    QFETCH(bool, directory);
    QFETCH(QString, reason);
    TrashResult result;
    result.outcome = outcome;
    result.error = error;
    QCOMPARE(zv::trashFailureReason(result, directory), reason);
}

void TestDeleteFiles::closingSummary_data()
{
    QTest::addColumn<int>("deleted");
    QTest::addColumn<int>("trashed");
    QTest::addColumn<QString>("summary");
    QTest::newRow("nothing") << 0 << 0 << QString();
    QTest::newRow("deleted only") << 2 << 0 << u"DELETED LINE"_s;
    // With nothing deleted the caller's line is left out, even though it is passed in.
    QTest::newRow("trashed only")
        << 0 << 3 << u"3 files moved to the trash; their 4096 bytes are freed when the trash is emptied"_s;
    QTest::newRow("both") << 2 << 1
                          << u"DELETED LINE\n1 files moved to the trash; their 4096 bytes are freed when the trash is "
                             u"emptied"_s;
}

void TestDeleteFiles::closingSummary()
{
    QFETCH(int, deleted);
    QFETCH(int, trashed);
    QFETCH(QString, summary);
    DeletionTotals totals;
    totals.deletedCount = deleted;
    // Two deleted files give 200 here, a number that must not turn up in the summary: the deleted
    // line is taken as the caller wrote it.
    totals.savedBytes = deleted * 100;
    totals.trashedCount = trashed;
    totals.trashedBytes = trashed ? 4096 : 0;
    QCOMPARE(zv::closingSummary(u"DELETED LINE"_s, totals), summary);
    // True as soon as either count is above zero, which matches the rows whose summary is not
    // empty.
    QCOMPARE(totals.any(), deleted + trashed > 0);
}

// No GUI application is needed, since the scripted message service answers in place of dialogs.
QTEST_GUILESS_MAIN(TestDeleteFiles)
#include "test_deletefiles.moc"
