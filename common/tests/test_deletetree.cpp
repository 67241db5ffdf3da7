// The guarded tree deletion on real temporary trees, with scripted answers to its
// questions: the order and texts of the attribute questions, the counters, and the
// trees that must not be harmed (links out of the tree, a directory swapped for a link
// while the deletion runs, a directory that is no longer the one that was listed).

#include "common/deletetree.h"
#include "platform/fileservices.h"
#include "platform/messageservice.h"
#include "platform/readahead.h"
#include "platform/tests/treefixture.h"

#include <QTest>
#include <fcntl.h>
#include <linux/fs.h>
#include <optional>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using zv::DeleteCounters;
using zv::DosPath;
using zv::FileServices;
using zv::MsgAnswer;
using zv::RemoveResult;
using zv::ScriptedMessageService;
using zv::test::TreeFixture;

Q_DECLARE_METATYPE(RemoveResult)
Q_DECLARE_METATYPE(zv::MsgAnswer)

using zv::test::runningAsRoot;

namespace
{

DosPath place(const QByteArray &relative)
{
    DosPath path;
    for (const QByteArray &name : relative.split('/'))
        if (!name.isEmpty())
            path.names.append(name);
    return path;
}

bool ownerCanWrite(const TreeFixture &tree, const QByteArray &relative)
{
    struct stat st;
    return ::lstat(tree.path(relative).constData(), &st) == 0 && (st.st_mode & S_IWUSR);
}

mode_t modeOf(const TreeFixture &tree, const QByteArray &relative)
{
    struct stat st;
    return ::lstat(tree.path(relative).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

qint64 sizeOf(const TreeFixture &tree, const QByteArray &relative)
{
    struct stat st;
    return ::lstat(tree.path(relative).constData(), &st) == 0 ? qint64(st.st_size) : -1;
}

// A directory made immutable for one test (root only): no name can be added to it or
// removed from it, while its files' modes can still change.
class ImmutableDir
{
public:
    explicit ImmutableDir(const QByteArray &path)
        : m_fd(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        m_set = m_fd >= 0 && changeFlag(true);
    }
    ~ImmutableDir()
    {
        if (m_set)
            changeFlag(false);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ImmutableDir(const ImmutableDir &) = delete;
    ImmutableDir &operator=(const ImmutableDir &) = delete;

    bool isSet() const { return m_set; }

private:
    bool changeFlag(bool on)
    {
        int flags = 0;
        if (::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) != 0)
            return false;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        return ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0;
    }

    int m_fd;
    bool m_set = false;
};

} // namespace

class TestDeleteTree : public QObject
{
    Q_OBJECT

    // One run of attributesChangedWhileAsked, with the listings the read-ahead gave.
    void changeWhileAsked(std::size_t &taken);

private Q_SLOTS:
    void attributeQuestions_data();
    void attributeQuestions();
    void yesToAll_data();
    void yesToAll();
    void wholeTree_data();
    void wholeTree();
    void nothingToDelete_data();
    void nothingToDelete();
    void linkOutOfTheTreeIsDeletedAsLink();
    void directorySwappedForLinkIsNotFollowed();
    void directoryNoLongerTheListedOne();
    void directoryMadeAnewUnderTheSameInode();
    void chainDeeperThanTheHandleBudget();
    void levelReplacedWhileAsked_data();
    void levelReplacedWhileAsked();
    void fileChangedWhileAsked_data();
    void fileChangedWhileAsked();
    void attributesChangedWhileAsked_data();
    void attributesChangedWhileAsked();
    void answersLeaveEveryNameAsItWas_data();
    void answersLeaveEveryNameAsItWas();
    void fileChangedSinceItWasListed_data();
    void fileChangedSinceItWasListed();
    void savingsCountFreedBytes_data();
    void savingsCountFreedBytes();
    void undeletable_data();
    void undeletable();
};

void TestDeleteTree::attributeQuestions_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("fifo");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QList<MsgAnswer>>("answers");
    QTest::addColumn<QStringList>("asked"); // the attribute texts, in the order asked
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<bool>("readOnlyAfter");

    const QString ro = u" is read-only, "_s, hidden = u" is hidden, "_s, sys = u" is a system file, "_s;
    const MsgAnswer yes = MsgAnswer::Yes, no = MsgAnswer::No, cancel = MsgAnswer::Cancel, all = MsgAnswer::YesToAll;
    QTest::newRow("plain file: no question, deleted")
        << "NOTES.TXT"_ba << false << false << QList<MsgAnswer> {} << QStringList {} << true << false;
    QTest::newRow("read-only, Yes: deleted")
        << "NOTES.TXT"_ba << false << true << QList {yes} << QStringList {ro} << true << false;
    QTest::newRow("read-only, No: kept, stops")
        << "NOTES.TXT"_ba << false << true << QList {no} << QStringList {ro} << false << true;
    QTest::newRow("read-only, Cancel: kept, stops")
        << "NOTES.TXT"_ba << false << true << QList {cancel} << QStringList {ro} << false << true;
    QTest::newRow("read-only and hidden, Yes Yes: deleted")
        << ".NOTES"_ba << false << true << QList {yes, yes} << QStringList {ro, hidden} << true << false;
    // No answer changes the file's mode: the Yes to read-only does not make it writable.
    QTest::newRow("read-only and hidden, Yes No: stays read-only, kept")
        << ".NOTES"_ba << false << true << QList {yes, no} << QStringList {ro, hidden} << false << true;
    QTest::newRow("read-only and hidden, No Yes: stays read-only, kept")
        << ".NOTES"_ba << false << true << QList {no, yes} << QStringList {ro, hidden} << false << true;
    QTest::newRow("hidden, Yes: deleted")
        << ".NOTES"_ba << false << false << QList {yes} << QStringList {hidden} << true << false;
    QTest::newRow("FIFO is a system file, Yes: deleted")
        << "PIPE"_ba << true << false << QList {yes} << QStringList {sys} << true << false;
    QTest::newRow("hidden FIFO, No Yes: kept")
        << ".PIPE"_ba << true << false << QList {no, yes} << QStringList {hidden, sys} << false << false;
    // Yes to All answers the file's further questions too.
    QTest::newRow("read-only and hidden, Yes to All: not asked about hidden, deleted")
        << ".NOTES"_ba << false << true << QList {all} << QStringList {ro} << true << false;
    QTest::newRow("read-only and hidden, Yes Yes to All: deleted")
        << ".NOTES"_ba << false << true << QList {yes, all} << QStringList {ro, hidden} << true << false;
    QTest::newRow("read-only and hidden, No Yes to All: kept, stops")
        << ".NOTES"_ba << false << true << QList {no, all} << QStringList {ro, hidden} << false << true;
}

void TestDeleteTree::attributeQuestions()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, fifo);
    QFETCH(bool, readOnly);
    QFETCH(QList<MsgAnswer>, answers);
    QFETCH(QStringList, asked);
    QFETCH(bool, deleted);
    QFETCH(bool, readOnlyAfter);

    TreeFixture tree;
    const QByteArray file = "TEMP/OLD/" + name;
    const qint64 size = fifo ? 0 : 4321;
    QVERIFY2(fifo ? tree.makeFifo(file) : tree.makeFile(file, size), "fixture file");
    if (readOnly)
        QVERIFY(tree.setMode(file, 0444));
    FileServices files(tree.drives());
    ScriptedMessageService messages;
    for (MsgAnswer answer : answers)
        messages.queue(answer);

    DeleteCounters counters;
    const RemoveResult result = zv::deleteTree(place("TEMP/OLD"), files, messages, counters);

    QStringList expected;
    for (const QString &bit : asked)
        expected << u"C:\\TEMP\\OLD\\"_s + QString::fromUtf8(name) + bit
                + u"delete this file and continue deleting other files? "_s;
    QCOMPARE(messages.texts(), expected);
    for (const auto &question : messages.asked()) {
        QCOMPARE(question.kind, zv::MsgKind::Confirmation);
        QCOMPARE(question.buttons, zv::MsgButtons::YesNoCancelYesToAll);
        QCOMPARE(question.informative, u"No or Cancel: keep this file and stop deleting."_s);
    }
    QCOMPARE(messages.pendingAnswers(), std::size_t(0));
    QCOMPARE(result, deleted ? RemoveResult::Removed : RemoveResult::Declined);
    QCOMPARE(counters.cancelled, !deleted);
    QCOMPARE(counters.files, std::int64_t(deleted ? 1 : 0));
    QCOMPARE(counters.filesByYesToAll, std::int64_t(0)); // the file had its own question
    QCOMPARE(counters.bytes, std::int64_t(deleted ? size : 0));
    QCOMPARE(tree.exists(file), !deleted);
    QCOMPARE(tree.exists("TEMP/OLD"), !deleted); // a kept file keeps its directories
    QVERIFY(tree.exists("TEMP"));
    if (!deleted)
        QCOMPARE(!ownerCanWrite(tree, file), readOnlyAfter);
}

void TestDeleteTree::yesToAll_data()
{
    // TOP holds four files to ask about, one question each, and a plain one; the order
    // they are reached in is the directory's.
    QTest::addColumn<QList<MsgAnswer>>("answers");
    QTest::addColumn<bool>("replaceAsked"); // the first question's file is replaced while it is open
    QTest::addColumn<int>("kept"); // the files to ask about that stay
    QTest::addColumn<int>("byYesToAll");
    QTest::addColumn<RemoveResult>("result");

    const MsgAnswer yes = MsgAnswer::Yes, no = MsgAnswer::No, cancel = MsgAnswer::Cancel, all = MsgAnswer::YesToAll;
    QTest::newRow("Yes to All at the first question: the rest go unasked")
        << QList {all} << false << 0 << 3 << RemoveResult::Removed;
    QTest::newRow("Yes, then Yes to All") << QList {yes, all} << false << 0 << 2 << RemoveResult::Removed;
    QTest::newRow("Yes to each: every file asked about")
        << QList {yes, yes, yes, yes} << false << 0 << 0 << RemoveResult::Removed;
    QTest::newRow("Yes, then No: kept, stops") << QList {yes, no} << false << 3 << 0 << RemoveResult::Declined;
    QTest::newRow("Yes, then Cancel: kept, stops") << QList {yes, cancel} << false << 3 << 0 << RemoveResult::Declined;
    // The file the Yes to All was given for is checked as after any Yes.
    QTest::newRow("Yes to All for a file replaced meanwhile: it stays, the rest go")
        << QList {all} << true << 1 << 3 << RemoveResult::Failed;
}

void TestDeleteTree::yesToAll()
{
    QFETCH(QList<MsgAnswer>, answers);
    QFETCH(bool, replaceAsked);
    QFETCH(int, kept);
    QFETCH(int, byYesToAll);
    QFETCH(RemoveResult, result);
    TreeFixture tree;
    const QByteArrayList asking {"TOP/r1", "TOP/r2", "TOP/SUB/r3", "TOP/SUB/.h"};
    for (const QByteArray &file : asking)
        QVERIFY(tree.makeFile(file, 100, -1, file.endsWith(".h") ? 0644 : 0444));
    QVERIFY(tree.makeFile("TOP/SUB/plain", 100));
    QVERIFY(tree.makeFile("NEXT/r4", 100, -1, 0444));
    QVERIFY(tree.makeFile("NEXT/.h2", 100));
    FileServices files(tree.drives());
    ScriptedMessageService messages;
    for (const MsgAnswer answer : answers)
        messages.queue(answer);
    QByteArray replaced;
    messages.setWhileAsked([&](const zv::Message &message) {
        if (!replaceAsked || !replaced.isEmpty())
            return;
        replaced = message.text.section(u' ', 0, 0).mid(3).replace(u'\\', u'/').toUtf8();
        QVERIFY(tree.remove(replaced));
        QVERIFY(tree.makeFile(replaced, 200, -1, 0444));
    });

    DeleteCounters counters;
    QCOMPARE(zv::deleteTree(place("TOP"), files, messages, counters), result);
    QCOMPARE(messages.asked().size(), std::size_t(answers.size()));
    QCOMPARE(messages.pendingAnswers(), std::size_t(0));
    int stayed = 0, gone = 0;
    for (const QByteArray &file : asking)
        (tree.exists(file) ? stayed : gone) += 1;
    gone += tree.exists("TOP/SUB/plain") ? 0 : 1;
    QCOMPARE(stayed, kept);
    QCOMPARE(counters.files, std::int64_t(gone));
    QCOMPARE(counters.bytes, std::int64_t(100 * gone));
    QCOMPARE(counters.filesByYesToAll, std::int64_t(byYesToAll));
    QCOMPARE(tree.exists("TOP"), result != RemoveResult::Removed);
    if (replaceAsked)
        QCOMPARE(sizeOf(tree, replaced), qint64(200));

    // The next deletion asks again.
    messages.clear();
    messages.setWhileAsked({});
    messages.queue({MsgAnswer::Yes, MsgAnswer::Yes});
    QCOMPARE(zv::deleteTree(place("NEXT"), files, messages, counters), RemoveResult::Removed);
    QCOMPARE(messages.asked().size(), std::size_t(2));
    QCOMPARE(counters.files, std::int64_t(2));
    QCOMPARE(counters.filesByYesToAll, std::int64_t(0));
    QVERIFY(!counters.yesToAll);
}

void TestDeleteTree::wholeTree_data()
{
    QTest::addColumn<QByteArrayList>("dirs");
    QTest::addColumn<QByteArrayList>("filesOf1000");

    QTest::newRow("two empty sub-directories, no files") << QByteArrayList {"TOP/A", "TOP/B"} << QByteArrayList {};
    QTest::newRow("three files of 1000 bytes") << QByteArrayList {} << QByteArrayList {"TOP/a", "TOP/b", "TOP/c"};
    QTest::newRow("files at every depth")
        << QByteArrayList {"TOP/EMPTY"} << QByteArrayList {"TOP/a", "TOP/SUB/b", "TOP/SUB/DEEP/c", "TOP/SUB/DEEP/d"};
}

void TestDeleteTree::wholeTree()
{
    QFETCH(QByteArrayList, dirs);
    QFETCH(QByteArrayList, filesOf1000);

    TreeFixture tree;
    QVERIFY(tree.makeDir("TEMP/TOP"));
    QVERIFY(tree.makeFile("TEMP/KEEP", 10));
    for (const QByteArray &dir : dirs)
        QVERIFY(tree.makeDir("TEMP/" + dir));
    for (const QByteArray &file : filesOf1000)
        QVERIFY(tree.makeFile("TEMP/" + file, 1000));
    FileServices files(tree.drives());
    ScriptedMessageService messages;

    // Typed in another letter case for the drive, as a DOS path may be.
    DeleteCounters counters;
    QCOMPARE(zv::deleteTree(u"c:\\TEMP\\TOP"_s, files, messages, counters), RemoveResult::Removed);
    QCOMPARE(counters.files, std::int64_t(filesOf1000.size()));
    QCOMPARE(counters.bytes, std::int64_t(1000 * filesOf1000.size()));
    QVERIFY(messages.asked().empty());
    QCOMPARE(tree.names("TEMP"), QByteArrayList {"KEEP"});
    QCOMPARE(files.currentDir(), u"C:\\TEMP"_s); // the parent stays current
}

void TestDeleteTree::nothingToDelete_data()
{
    QTest::addColumn<QByteArray>("where");
    QTest::addColumn<RemoveResult>("result");

    QTest::newRow("a directory that does not exist is already gone") << "TEMP/GONE"_ba << RemoveResult::Removed;
    QTest::newRow("a drive's root is never deleted") << ""_ba << RemoveResult::Failed;
    QTest::newRow("a file is no directory") << "TEMP/KEEP"_ba << RemoveResult::Failed;
}

void TestDeleteTree::nothingToDelete()
{
    QFETCH(QByteArray, where);
    QFETCH(RemoveResult, result);

    TreeFixture tree;
    QVERIFY(tree.makeFile("TEMP/KEEP", 10));
    QVERIFY(tree.makeFile("ROOTFILE", 10));
    FileServices files(tree.drives());
    ScriptedMessageService messages;

    DeleteCounters counters;
    counters.files = 7; // cleared by the deletion
    QCOMPARE(zv::deleteTree(place(where), files, messages, counters), result);
    QCOMPARE(counters.files, std::int64_t(0));
    QCOMPARE(counters.bytes, std::int64_t(0));
    QCOMPARE(tree.names(), (QByteArrayList {"ROOTFILE", "TEMP"}));
    QCOMPARE(tree.names("TEMP"), QByteArrayList {"KEEP"});
}

void TestDeleteTree::linkOutOfTheTreeIsDeletedAsLink()
{
    TreeFixture tree;
    QVERIFY(tree.makeFile("OUTSIDE/keep.txt", 500));
    QVERIFY(tree.makeFile("TOP/f", 100));
    const QByteArray target = tree.path("OUTSIDE");
    QVERIFY(tree.makeLink("TOP/link", target));
    FileServices files(tree.drives());
    ScriptedMessageService messages;

    DeleteCounters counters;
    QCOMPARE(zv::deleteTree(place("TOP"), files, messages, counters), RemoveResult::Removed);
    QVERIFY(!tree.exists("TOP"));
    QCOMPARE(tree.names("OUTSIDE"), QByteArrayList {"keep.txt"});
    QCOMPARE(counters.files, std::int64_t(2)); // the link is a file of its own
    QCOMPARE(counters.bytes, std::int64_t(100 + target.size()));
}

void TestDeleteTree::directorySwappedForLinkIsNotFollowed()
{
    // While the user is asked about A/ro, A is moved out of the tree and a link to
    // OUTSIDE takes its name. A deletion that went by path would go on in OUTSIDE; one
    // that went on through its handle would empty A where it now stands. This used to
    // delete MOVED/other and MOVED/ro.
    TreeFixture tree;
    QVERIFY(tree.makeFile("TOP/A/ro", 10, -1, 0444));
    QVERIFY(tree.makeFile("TOP/A/other", 10));
    QVERIFY(tree.makeFile("TOP/B/b", 10));
    QVERIFY(tree.makeFile("OUTSIDE/other", 10));
    QVERIFY(tree.makeFile("OUTSIDE/ro", 10));
    FileServices files(tree.drives());
    ScriptedMessageService messages;
    messages.queue(MsgAnswer::Yes);
    messages.setWhileAsked([&](const zv::Message &) {
        QVERIFY(tree.rename("TOP/A", "MOVED"));
        QVERIFY(tree.makeLink("TOP/A", tree.path("OUTSIDE")));
    });

    DeleteCounters counters;
    QCOMPARE(zv::deleteTree(place("TOP"), files, messages, counters), RemoveResult::Failed);
    QCOMPARE(tree.names("OUTSIDE"), (QByteArrayList {"other", "ro"}));
    QCOMPARE(tree.names("MOVED"), (QByteArrayList {"other", "ro"})); // left alone once moved
    QVERIFY(!ownerCanWrite(tree, "MOVED/ro"));
    // The rest of the tree still goes; the link is not removed as a directory.
    QCOMPARE(tree.names("TOP"), QByteArrayList {"A"});
    QCOMPARE(counters.files, std::int64_t(1));
    QVERIFY(!tree.exists("TOP/B"));
}

void TestDeleteTree::directoryNoLongerTheListedOne()
{
    TreeFixture tree;
    QVERIFY(tree.makeFile("TOP/old", 10));
    FileServices files(tree.drives());
    zv::DirEntry entry;
    QVERIFY(files.findFirst("TOP", zv::maskAnyEntry, entry));
    const zv::FileIdentity listed = entry.identity();
    files.findClose(entry);

    // Replaced by another directory of the same name after it was listed.
    QVERIFY(tree.rename("TOP", "FORMER"));
    QVERIFY(tree.makeFile("TOP/new", 10));
    ScriptedMessageService messages;
    DeleteCounters counters;
    QCOMPARE(zv::deleteTree(place("TOP"), files, messages, counters, listed), RemoveResult::Failed);
    QCOMPARE(tree.names("TOP"), QByteArrayList {"new"});
    QCOMPARE(counters.files, std::int64_t(0));

    // The listed directory itself, where it now stands, still goes.
    QCOMPARE(zv::deleteTree(place("FORMER"), files, messages, counters, listed), RemoveResult::Removed);
    QVERIFY(!tree.exists("FORMER"));
}

void TestDeleteTree::directoryMadeAnewUnderTheSameInode()
{
    // ext4 hands a deleted directory's inode number to the next directory made; device
    // and inode alone then take the new directory, and its unseen contents, for the
    // listed one.
    TreeFixture tree;
    QVERIFY(tree.makeDir("TOP"));
    const ino_t before = tree.inode("TOP");
    FileServices files(tree.drives());
    zv::DirEntry entry;
    QVERIFY(files.findFirst("TOP", zv::maskAnyEntry, entry));
    const zv::FileIdentity listed = entry.identity();
    files.findClose(entry);
    if (listed.btimeNs == 0)
        QSKIP("this file system keeps no birth time");

    QVERIFY(tree.remove("TOP"));
    QVERIFY(tree.makeFile("TOP/unseen", 10));
    if (tree.inode("TOP") != before)
        QSKIP("this file system did not reuse the inode number");

    ScriptedMessageService messages;
    DeleteCounters counters;
    QCOMPARE(zv::deleteTree(place("TOP"), files, messages, counters, listed), RemoveResult::Failed);
    QCOMPARE(tree.names("TOP"), QByteArrayList {"unseen"});
    QVERIFY(!zv::removeEmptyDirectory(place("TOP"), files, listed));
    QVERIFY(tree.exists("TOP"));
}

void TestDeleteTree::fileChangedWhileAsked_data()
{
    // What happens to TOP/ro while its question is open, answered Yes.
    QTest::addColumn<QByteArray>("change");
    QTest::addColumn<MsgAnswer>("answer");
    QTest::newRow("replaced by a new file of the same name") << "replace"_ba << MsgAnswer::Yes;
    QTest::newRow("written to") << "grow"_ba << MsgAnswer::Yes;
    QTest::newRow("its directory moved out of the tree") << "move"_ba << MsgAnswer::Yes;
    // The user's No stops the deletion, whatever happened meanwhile.
    QTest::newRow("replaced, answered No") << "replace"_ba << MsgAnswer::No;
    QTest::newRow("its directory moved, answered No") << "move"_ba << MsgAnswer::No;
}

// This used to delete the new file: the question was about the old one.
void TestDeleteTree::fileChangedWhileAsked()
{
    QFETCH(QByteArray, change);
    QFETCH(MsgAnswer, answer);
    TreeFixture tree;
    QVERIFY(tree.makeFile("TOP/SUB/ro", 10, -1, 0444));
    FileServices files(tree.drives());
    ScriptedMessageService messages;
    messages.queue(answer);
    messages.setWhileAsked([&](const zv::Message &) {
        if (change == "replace") {
            QVERIFY(tree.remove("TOP/SUB/ro"));
            QVERIFY(tree.makeFile("TOP/SUB/ro", 20, -1, 0444));
        } else if (change == "grow") {
            QVERIFY(tree.setMode("TOP/SUB/ro", 0644));
            QVERIFY(tree.makeFile("TOP/SUB/ro", 30, -1, 0444));
        } else {
            QVERIFY(tree.rename("TOP/SUB", "AWAY"));
        }
    });

    DeleteCounters counters;
    const bool no = answer == MsgAnswer::No;
    QCOMPARE(
        zv::deleteTree(place("TOP"), files, messages, counters), no ? RemoveResult::Declined : RemoveResult::Failed);
    QCOMPARE(messages.pendingAnswers(), std::size_t(0));
    const QByteArray where = change == "move" ? "AWAY/ro" : "TOP/SUB/ro";
    QVERIFY(tree.exists(where));
    QVERIFY(!ownerCanWrite(tree, where)); // not even its read-only bit was touched
    QCOMPARE(counters.files, std::int64_t(0));
    QCOMPARE(counters.bytes, std::int64_t(0));
    QCOMPARE(counters.cancelled, no);
}

void TestDeleteTree::attributesChangedWhileAsked_data()
{
    // Files of TOP/SUB and their modes; while the first question is open, `changed` ("asked":
    // the file that question is about, "other": the other file) gets the mode `mode`.
    // Every question is answered Yes.
    QTest::addColumn<unsigned>("threads");
    QTest::addColumn<QByteArrayList>("names");
    QTest::addColumn<int>("startMode");
    QTest::addColumn<QByteArray>("changed");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("asked"); // "asked hidden", "other read-only", ...
    QTest::addColumn<QByteArrayList>("kept"); // "asked", "other"

    // The questions once came from the listing (read ahead by other threads, or
    // earlier), so these went without their question.
    for (const unsigned threads : {1u, 4u}) {
        QTest::addRow("made read-only while its own hidden question is open, %u walk threads", threads)
            << threads << QByteArrayList {".a"} << 0644 << "asked"_ba << 0444 << QStringList {u"asked hidden"_s}
            << QByteArrayList {"asked"};
        QTest::addRow("made read-only while another file's question is open, %u walk threads", threads)
            << threads << QByteArrayList {".a", ".b"} << 0644 << "other"_ba << 0444
            << QStringList {u"asked hidden"_s, u"other read-only"_s, u"other hidden"_s} << QByteArrayList {};
        QTest::addRow("made writable while its read-only question is open, %u walk threads", threads)
            << threads << QByteArrayList {"ro"} << 0444 << "asked"_ba << 0644 << QStringList {u"asked read-only"_s}
            << QByteArrayList {"asked"};
    }
}

void TestDeleteTree::attributesChangedWhileAsked()
{
    QFETCH(unsigned, threads);
    // With walk threads the listing is to come from the read-ahead; on a loaded machine
    // the walk may get to it before the workers do, and then it is tried again.
    for (int attempt = 1;; ++attempt) {
        std::size_t taken = 0;
        changeWhileAsked(taken);
        if (QTest::currentTestFailed() || threads == 1 || taken > 0)
            return;
        if (attempt == 5)
            QFAIL("the read-ahead took no listing in five tries");
    }
}

void TestDeleteTree::changeWhileAsked(std::size_t &taken)
{
    QFETCH(unsigned, threads);
    QFETCH(QByteArrayList, names);
    QFETCH(int, startMode);
    QFETCH(QByteArray, changed);
    QFETCH(int, mode);
    QFETCH(QStringList, asked);
    QFETCH(QByteArrayList, kept);
    TreeFixture tree;
    for (const QByteArray &name : names)
        QVERIFY(tree.makeFile("TOP/SUB/" + name, 100, -1, mode_t(startMode)));
    // Sub-directories are read ahead when they have siblings, and taken only once their
    // directory has not changed for a while.
    QVERIFY(tree.makeFile("TOP/SIBLING/plain", 100));
    if (threads > 1)
        QTest::qWait(200);
    FileServices files(tree.drives());
    files.setWalkThreads(threads);
    ScriptedMessageService messages;
    for (qsizetype i = 0; i < asked.size(); ++i)
        messages.queue(MsgAnswer::Yes);

    // The file of a question, from its text "C:\TOP\SUB\<name> is ...".
    const auto fileOf = [](const QString &text) { return text.mid(11, text.indexOf(u" is "_s) - 11).toUtf8(); };
    QByteArray first, other;
    messages.setWhileAsked([&](const zv::Message &message) {
        if (!first.isEmpty())
            return;
        first = fileOf(message.text);
        for (const QByteArray &name : names)
            if (name != first)
                other = name;
        QVERIFY(tree.setMode("TOP/SUB/" + (changed == "asked" ? first : other), mode_t(mode)));
    });

    DeleteCounters counters;
    const RemoveResult result = zv::deleteTree(place("TOP"), files, messages, counters);

    QStringList seen;
    for (const QString &text : messages.texts()) {
        const QString who = fileOf(text) == first ? u"asked"_s : u"other"_s;
        seen << who + (text.contains(u" is read-only, "_s) ? u" read-only"_s : u" hidden"_s);
    }
    QCOMPARE(seen, asked);
    taken = files.readAheadStats().taken; // whether the listing came from the read-ahead
    QCOMPARE(result, kept.isEmpty() ? RemoveResult::Removed : RemoveResult::Failed);
    QCOMPARE(counters.cancelled, false);
    QCOMPARE(counters.files, std::int64_t(names.size() + 1 - kept.size()));
    for (const QByteArray &who : kept) {
        const QByteArray file = "TOP/SUB/" + (who == "asked" ? first : other);
        QVERIFY2(tree.exists(file), file.constData());
        QCOMPARE(modeOf(tree, file), mode_t(who == changed ? mode : startMode)); // as the change left it
    }
}

void TestDeleteTree::answersLeaveEveryNameAsItWas_data()
{
    // DRIVE/TOP/SUB/ro is read-only and has a second name outside the drive, OUT/keep.
    QTest::addColumn<MsgAnswer>("answer");
    QTest::addColumn<bool>("refused"); // the system refuses the unlink
    QTest::addColumn<RemoveResult>("result");
    QTest::newRow("Yes: the name goes, the file stays read-only") << MsgAnswer::Yes << false << RemoveResult::Removed;
    QTest::newRow("No: kept as it was") << MsgAnswer::No << false << RemoveResult::Declined;
    QTest::newRow("Yes, the unlink refused: kept as it was") << MsgAnswer::Yes << true << RemoveResult::Failed;
}

// The Yes to "is read-only" used to make the file writable before its unlink: its other
// names, outside the drive too, lost their protection, and so did the file itself when
// the unlink then failed.
void TestDeleteTree::answersLeaveEveryNameAsItWas()
{
    QFETCH(MsgAnswer, answer);
    QFETCH(bool, refused);
    QFETCH(RemoveResult, result);
    TreeFixture tree;
    QVERIFY(tree.makeDataFile("DRIVE/TOP/SUB/ro", 1000));
    QVERIFY(tree.setMode("DRIVE/TOP/SUB/ro", 0444));
    QVERIFY(tree.makeHardLink("OUT/keep", "DRIVE/TOP/SUB/ro"));
    const ino_t inode = tree.inode("OUT/keep");

    // The system refuses to remove a name from a directory the user may not write to,
    // and root's from an immutable directory; neither stops a change of the file's mode.
    std::optional<ImmutableDir> immutable;
    if (refused) {
        if (runningAsRoot()) {
            immutable.emplace(tree.path("DRIVE/TOP/SUB"));
            if (!immutable->isSet())
                QSKIP("root removes any name unless the directory is immutable; this file system keeps no such flag");
        } else {
            QVERIFY(tree.setMode("DRIVE/TOP/SUB", 0555));
        }
    }
    FileServices files(tree.drives('C', "DRIVE"));
    ScriptedMessageService messages;
    messages.queue(answer);

    DeleteCounters counters;
    QCOMPARE(zv::deleteTree(place("TOP"), files, messages, counters), result);
    QCOMPARE(messages.texts(),
        QStringList {u"C:\\TOP\\SUB\\ro is read-only, delete this file and continue deleting other files? "_s});
    const bool gone = result == RemoveResult::Removed;
    QCOMPARE(tree.exists("DRIVE/TOP/SUB/ro"), !gone);
    QCOMPARE(counters.files, std::int64_t(gone ? 1 : 0));
    QCOMPARE(counters.bytes, std::int64_t(0)); // the outside name keeps the data
    QCOMPARE(modeOf(tree, "OUT/keep"), mode_t(0444));
    QCOMPARE(tree.inode("OUT/keep"), inode);
    QCOMPARE(sizeOf(tree, "OUT/keep"), qint64(1000));
    if (!gone)
        QCOMPARE(modeOf(tree, "DRIVE/TOP/SUB/ro"), mode_t(0444));
    if (refused && !runningAsRoot())
        QVERIFY(tree.setMode("DRIVE/TOP/SUB", 0755));
    immutable.reset();
}

void TestDeleteTree::fileChangedSinceItWasListed_data()
{
    // TOP/f is listed as a plain file, then changed before the deletion reaches it.
    QTest::addColumn<QByteArray>("change");
    QTest::addColumn<QList<MsgAnswer>>("answers");
    QTest::addColumn<bool>("yesToAll"); // given earlier in the deletion
    QTest::addColumn<RemoveResult>("result");
    QTest::newRow("unchanged: no question") << ""_ba << QList<MsgAnswer> {} << false << RemoveResult::Removed;
    QTest::newRow("made read-only, Yes") << "chmod"_ba << QList {MsgAnswer::Yes} << false << RemoveResult::Removed;
    QTest::newRow("made read-only, No") << "chmod"_ba << QList {MsgAnswer::No} << false << RemoveResult::Declined;
    QTest::newRow("replaced: kept, no question")
        << "replace"_ba << QList<MsgAnswer> {} << false << RemoveResult::Failed;
    // After a Yes to All the file goes as it is when the deletion reaches it, and only
    // while it is the file listed.
    QTest::newRow("made read-only, after a Yes to All: no question")
        << "chmod"_ba << QList<MsgAnswer> {} << true << RemoveResult::Removed;
    QTest::newRow("replaced, after a Yes to All: kept")
        << "replace"_ba << QList<MsgAnswer> {} << true << RemoveResult::Failed;
    QTest::newRow("unchanged, after a Yes to All: nothing it answered")
        << ""_ba << QList<MsgAnswer> {} << true << RemoveResult::Removed;
}

// A file listed without attributes to ask about is asked about once it has some.
void TestDeleteTree::fileChangedSinceItWasListed()
{
    QFETCH(QByteArray, change);
    QFETCH(QList<MsgAnswer>, answers);
    QFETCH(bool, yesToAll);
    QFETCH(RemoveResult, result);
    TreeFixture tree;
    QVERIFY(tree.makeFile("TOP/f", 100));
    FileServices files(tree.drives());
    QVERIFY(files.changeDir(u"C:\\TOP"_s));
    zv::DirEntry entry;
    QVERIFY(files.findFirst("f", zv::maskAnyEntry, entry));
    QCOMPARE(entry.attr(), zv::faArchive); // listed, and stated, now
    if (change == "chmod") {
        QVERIFY(tree.setMode("TOP/f", 0444));
    } else if (change == "replace") {
        QVERIFY(tree.remove("TOP/f"));
        QVERIFY(tree.makeFile("TOP/f", 200));
    }
    ScriptedMessageService messages;
    for (const MsgAnswer answer : answers)
        messages.queue(answer);

    DeleteCounters counters;
    counters.yesToAll = yesToAll;
    QCOMPARE(zv::askAndDeleteFile(entry, files, messages, counters), result);
    QCOMPARE(messages.texts(),
        change == "chmod" && !yesToAll
            ? QStringList {u"C:\\TOP\\f is read-only, delete this file and continue deleting other files? "_s}
            : QStringList {});
    QCOMPARE(tree.exists("TOP/f"), result != RemoveResult::Removed);
    QCOMPARE(counters.files, std::int64_t(result == RemoveResult::Removed ? 1 : 0));
    QCOMPARE(counters.filesByYesToAll, std::int64_t(yesToAll && change == "chmod" ? 1 : 0));
}

void TestDeleteTree::savingsCountFreedBytes_data()
{
    // Files of 1000 bytes in TOP, and further names of them.
    QTest::addColumn<QByteArrayList>("links"); // "NEW=OLD": NEW is another name of OLD
    QTest::addColumn<std::int64_t>("files");
    QTest::addColumn<std::int64_t>("bytes");
    QTest::newRow("plain files") << QByteArrayList {} << std::int64_t(2) << std::int64_t(2000);
    QTest::newRow("a file with a name outside the tree frees nothing")
        << QByteArrayList {"KEEP=TOP/a"} << std::int64_t(2) << std::int64_t(1000);
    QTest::newRow("two names inside the tree free the data once")
        << QByteArrayList {"TOP/SUB/a2=TOP/a"} << std::int64_t(3) << std::int64_t(2000);
}

void TestDeleteTree::savingsCountFreedBytes()
{
    QFETCH(QByteArrayList, links);
    QFETCH(std::int64_t, files);
    QFETCH(std::int64_t, bytes);
    TreeFixture tree;
    QVERIFY(tree.makeFile("TOP/a", 1000));
    QVERIFY(tree.makeFile("TOP/SUB/b", 1000));
    for (const QByteArray &link : links)
        QVERIFY(tree.makeHardLink(link.split('=').at(0), link.split('=').at(1)));
    FileServices services(tree.drives());
    ScriptedMessageService messages;

    DeleteCounters counters;
    QCOMPARE(zv::deleteTree(place("TOP"), services, messages, counters), RemoveResult::Removed);
    QCOMPARE(counters.files, files);
    QCOMPARE(counters.bytes, bytes);
}

void TestDeleteTree::undeletable_data()
{
    QTest::addColumn<QByteArray>("dir");
    QTest::addColumn<int>("mode");

    QTest::newRow("a file in a write-protected directory") << "TOP/LOCKED"_ba << 0555;
    QTest::newRow("a sub-directory that cannot be entered") << "TOP/SHUT"_ba << 0;
}

void TestDeleteTree::undeletable()
{
    if (runningAsRoot())
        QSKIP("root deletes whatever the permission bits say; run as an unprivileged user");
    QFETCH(QByteArray, dir);
    QFETCH(int, mode);

    TreeFixture tree;
    QVERIFY(tree.makeFile(dir + "/stuck", 300));
    QVERIFY(tree.makeFile("TOP/free", 200));
    QVERIFY(tree.makeFile("TOP/SUB/free", 200));
    QVERIFY(tree.setMode(dir, mode_t(mode)));
    FileServices files(tree.drives());
    ScriptedMessageService messages;

    DeleteCounters counters;
    QCOMPARE(zv::deleteTree(place("TOP"), files, messages, counters), RemoveResult::Failed);
    QCOMPARE(counters.files, std::int64_t(2)); // only the files that went
    QCOMPARE(counters.bytes, std::int64_t(400));
    QCOMPARE(tree.names("TOP"), QByteArrayList {dir.mid(4)});
    QVERIFY(tree.setMode(dir, 0755));
    QCOMPARE(tree.names(dir), QByteArrayList {"stuck"});
}

void TestDeleteTree::chainDeeperThanTheHandleBudget()
{
    // Sixty levels with eight directories open at most: the deletion empties the bottom
    // and removes every level on its way back up.
    constexpr int depth = 60, budget = 8;
    TreeFixture tree;
    QVERIFY(tree.makeFile("TEMP/KEEP", 10));
    QByteArray chain = "TEMP/TOP";
    for (int level = 1; level <= depth; ++level, chain += "/d")
        QVERIFY(tree.makeFile(chain + "/f" + QByteArray::number(level), 100));
    QVERIFY(tree.makeFile(chain + "/.bottom", 1));
    FileServices files(tree.drives());
    files.setHandleBudget(budget);
    const int before = zv::test::openDescriptorCount();
    ScriptedMessageService messages;
    messages.queue(MsgAnswer::Yes);
    int openWhileAsked = 0;
    messages.setWhileAsked([&](const zv::Message &) { openWhileAsked = zv::test::openDescriptorCount(); });

    DeleteCounters counters;
    QCOMPARE(zv::deleteTree(place("TEMP/TOP"), files, messages, counters), RemoveResult::Removed);
    QCOMPARE(messages.texts(),
        QStringList {u"C:\\TEMP\\TOP"_s + u"\\d"_s.repeated(depth)
            + u"\\.bottom is hidden, delete this file and continue deleting other files? "_s});
    QVERIFY2(openWhileAsked <= before + budget, QByteArray::number(openWhileAsked - before).constData());
    QCOMPARE(counters.files, std::int64_t(depth + 1));
    QCOMPARE(counters.bytes, std::int64_t(100 * depth + 1));
    QCOMPARE(tree.names("TEMP"), QByteArrayList {"KEEP"});
    QCOMPARE(files.currentDir(), u"C:\\TEMP"_s);
}

void TestDeleteTree::levelReplacedWhileAsked_data()
{
    QTest::addColumn<bool>("madeAnew");
    QTest::newRow("moved out of the drive") << false;
    QTest::newRow("moved out, another made under its name") << true;
}

void TestDeleteTree::levelReplacedWhileAsked()
{
    // Thirty levels down with eight directories open, a question at the bottom; while it
    // is open, level 2 (its descriptor given back long ago) is moved out of the drive and
    // maybe another directory with the same names inside takes its place. The deletion
    // keeps everything it can no longer check: nothing more goes in the moved levels, and
    // nothing at all in the new directory.
    QFETCH(bool, madeAnew);
    constexpr int depth = 30, budget = 8;
    TreeFixture tree;
    QVERIFY(tree.makeDir("OUTSIDE"));
    QByteArray chain = "DRIVE/TOP";
    for (int level = 1; level <= depth; ++level, chain += "/d")
        QVERIFY(tree.makeFile(chain + "/f", 100));
    QVERIFY(tree.makeFile(chain + "/.bottom", 1));
    const QByteArray at = "DRIVE/TOP/d/d";
    FileServices files(tree.drives('C', "DRIVE"));
    files.setHandleBudget(budget);
    ScriptedMessageService messages;
    messages.queue(MsgAnswer::Yes);
    QByteArrayList movedFiles; // what the moved levels still hold when the question is open
    messages.setWhileAsked([&](const zv::Message &) {
        QVERIFY(tree.rename(at, "OUTSIDE/MOVED"));
        for (QByteArray level = "OUTSIDE/MOVED"; tree.exists(level); level += "/d") {
            for (const QByteArray &name : tree.names(level))
                if (name != "d")
                    movedFiles.append(level + '/' + name);
        }
        if (madeAnew) {
            QVERIFY(tree.makeFile(at + "/f", 5));
            QVERIFY(tree.makeFile(at + "/d/f", 5));
        }
    });

    DeleteCounters counters;
    QCOMPARE(zv::deleteTree(place("TOP"), files, messages, counters), RemoveResult::Failed);
    QCOMPARE(messages.asked().size(), std::size_t(1));
    QVERIFY(movedFiles.contains("OUTSIDE/MOVED" + QByteArray("/d").repeated(depth - 2) + "/.bottom"));
    for (const QByteArray &file : movedFiles)
        QVERIFY2(tree.exists(file), file.constData());
    if (madeAnew) {
        QCOMPARE(tree.names(at), (QByteArrayList {"d", "f"}));
        QCOMPARE(tree.names(at + "/d"), QByteArrayList {"f"});
    }
    // Above the moved level the tree stays: its directories were never emptied.
    QVERIFY(tree.exists("DRIVE/TOP/d"));
}

QTEST_GUILESS_MAIN(TestDeleteTree)
#include "test_deletetree.moc"
