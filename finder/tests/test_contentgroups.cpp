// Files of identical contents, on real trees walked as the finder walks them: planted
// groups are found, the biggest first; files that differ in a single byte, or only in
// their contents, stay apart; the names of one file are one file; links and FIFOs are
// never read; a file changed after the walk is left out; an abort inside a huge file
// returns early with nothing half-checked; and the check before a deletion tells a file
// that is still the same from one that is not.

#include "finder/contentgroups.h"

#include "common/searchpath.h"
#include "finder/finderwalk.h"
#include "finder/tests/finderfixture.h"
#include "platform/eventpump.h"
#include "platform/filecontent.h"
#include "platform/messageservice.h"

#include <QTest>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;
using finder_test::Tree;
using zv::ContentCandidate;
using zv::ContentGroup;

namespace
{

// Plants a tree from lines of the form
//   "name=TEXT*N"   TEXT written N times (N = 1 without "*N"), "+TAIL" appended if given
//   "name~SIZE"     SIZE bytes of a hole (all zeros), "~SIZE!" with its last byte '!'
//   "name@other"    another name of the file `other` (a hard link)
//   "name->target"  a symbolic link
//   "name|"         a FIFO
void plant(Tree &tree, const QByteArrayList &lines)
{
    for (const QByteArray &line : lines) {
        if (line.endsWith('|')) {
            QVERIFY2(tree.makeFifo(line.chopped(1)), line.constData());
        } else if (const qsizetype arrow = line.indexOf("->"); arrow > 0) {
            QVERIFY2(tree.makeLink(line.left(arrow), line.mid(arrow + 2)), line.constData());
        } else if (const qsizetype at = line.indexOf('@'); at > 0) {
            QVERIFY2(tree.makeHardLink(line.left(at), line.mid(at + 1)), line.constData());
        } else if (const qsizetype tilde = line.indexOf('~'); tilde > 0) {
            QByteArray size = line.mid(tilde + 1);
            const bool marked = !size.isEmpty() && !std::isdigit(static_cast<unsigned char>(size.back()));
            const char mark = marked ? size.back() : 0;
            if (marked)
                size.chop(1);
            const QByteArray name = line.left(tilde);
            QVERIFY2(tree.makeFile(name, size.toLongLong()), line.constData());
            if (marked) {
                const int fd = ::open(tree.path(name).constData(), O_WRONLY | O_CLOEXEC);
                QVERIFY2(fd >= 0 && ::pwrite(fd, &mark, 1, size.toLongLong() - 1) == 1, line.constData());
                ::close(fd);
            }
        } else {
            const qsizetype eq = line.indexOf('=');
            QVERIFY2(eq > 0, line.constData());
            QByteArray text = line.mid(eq + 1);
            QByteArray tail;
            if (const qsizetype plus = text.indexOf('+'); plus >= 0) {
                tail = text.mid(plus + 1);
                text.truncate(plus);
            }
            int times = 1;
            if (const qsizetype star = text.indexOf('*'); star >= 0) {
                times = text.mid(star + 1).toInt();
                text.truncate(star);
            }
            QVERIFY2(tree.writeFile(line.left(eq), text.repeated(times) + tail), line.constData());
        }
    }
}

// The finder's walk over drive C: (every file above 0 KB, hidden directories too),
// with its lines as the candidates, in the collection's order.
class Listing
{
public:
    explicit Listing(const Tree &tree)
        : files(tree.drives())
        , m_root(tree.root() + '/')
    {
        zv::ScriptedMessageService messages;
        zv::EventPump pump;
        const zv::SearchPathList searchPath;
        bool abortScan = false;
        zv::FinderWalk walk(files, messages, pump, searchPath, lines, abortScan);
        zv::WalkSettings settings;
        settings.regional = zv::RegionalSettings::missing();
        settings.includeHidden = true;
        walk.setSettings(settings);
        if (files.changeDir(u"C:\\"_s))
            walk.walk(0);
        lines.sort();
    }

    // Every line, as one set or as the sets named (each a list of relative names).
    std::vector<ContentCandidate> candidates() const
    {
        std::vector<ContentCandidate> out;
        for (std::size_t i = 0; i < lines.count(); ++i) {
            if (lines.hasEntry(i))
                out.push_back({i, lines.identity(i)});
        }
        return out;
    }
    std::vector<std::vector<ContentCandidate>> sets(const QList<QByteArrayList> &names) const
    {
        std::vector<std::vector<ContentCandidate>> out;
        for (const QByteArrayList &set : names) {
            out.emplace_back();
            for (const ContentCandidate &c : candidates()) {
                if (set.contains(name(c.line)))
                    out.back().push_back(c);
            }
        }
        return out;
    }

    QByteArray name(std::size_t line) const { return lines.hostPath(line).mid(m_root.size()); }
    zv::HostPathOf paths() const
    {
        return [this](std::size_t line) { return lines.hostPath(line); };
    }

    // A group as one text: its files in order, split by blanks, each file's names split by '='.
    QByteArray text(const ContentGroup &group) const
    {
        QByteArrayList members;
        std::size_t other = 0;
        for (std::size_t i = 0; i < group.lines.size(); ++i) {
            QByteArray member = name(group.lines[i]);
            for (std::uint32_t k = 1; k < group.links[i]; ++k)
                member += '=' + name(group.otherNames.at(other++));
            members << member;
        }
        return members.join(' ');
    }
    QByteArrayList texts(const std::vector<ContentGroup> &groups) const
    {
        QByteArrayList out;
        for (const ContentGroup &g : groups)
            out << text(g);
        return out;
    }

    zv::FileServices files;
    zv::LineList lines {zv::LineList::Order::Sorted};

private:
    QByteArray m_root;
};

// Runs the grouping on another thread and sets the abort flag once `readPast` bytes
// have been read; the groups it returned, and the progress it left.
struct AbortedRun {
    std::vector<ContentGroup> groups;
    std::int64_t read = 0;
    std::int64_t toRead = 0;
    bool abortSet = false;
};

AbortedRun abortAfter(const zv::ContentReader &reader,
    const zv::HostPathOf &paths,
    std::vector<std::vector<ContentCandidate>> sets,
    unsigned threads,
    std::int64_t readPast)
{
    AbortedRun run;
    std::atomic<bool> abort {false};
    std::atomic<bool> done {false};
    zv::ContentProgress progress;
    std::thread worker([&] {
        run.groups = zv::findIdenticalContents(reader, paths, std::move(sets), abort, progress, threads);
        done = true;
    });
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done && progress.bytesRead.load() <= readPast && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    run.abortSet = !done;
    abort = true;
    worker.join();
    run.read = progress.bytesRead;
    run.toRead = progress.bytesToRead;
    return run;
}

const QByteArray big = "9437184"; // bytes: past the size whose reads take turns on a device

} // namespace

class TestContentGroups : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void findsFilesOfIdenticalContents_data();
    void findsFilesOfIdenticalContents();
    void groupsOnlyWithinASet();
    void leavesOutFilesChangedAfterTheWalk_data();
    void leavesOutFilesChangedAfterTheWalk();
    void abortInsideAHugeFileReturnsEarly_data();
    void abortInsideAHugeFileReturnsEarly();
    void stillIdenticalBeforeADeletion_data();
    void stillIdenticalBeforeADeletion();
};

void TestContentGroups::findsFilesOfIdenticalContents_data()
{
    QTest::addColumn<unsigned>("threads");
    QTest::addColumn<QByteArrayList>("tree");
    QTest::addColumn<QByteArrayList>("groups");
    for (const unsigned threads : {1u, 8u}) {
        const auto row = [threads](const char *name, const QByteArrayList &tree, const QByteArrayList &groups) {
            const QByteArray title = name + QByteArray(threads == 1 ? " (one thread)" : " (eight threads)");
            QTest::newRow(title.constData()) << threads << tree << groups;
        };
        row("planted groups, the biggest first",
            {"one/a1=A*10000", "two/a2=A*10000", "b1=B*5000", "one/b2=B*5000", "two/deep/b3=B*5000", "c1=C*10000",
                "d1=D*3"},
            {"one/a1 two/a2", "b1 one/b2 two/deep/b3"});
        row("differing only in the last byte, before and after 4 KiB",
            {"x1=x*9999+1", "x2=x*9999+2", "y1=y*99+1", "y2=y*99+2"}, {});
        row("the same size, other contents", {"p1=p*5000", "p2=q*5000", "s1=abc", "s2=abd"}, {});
        row("differing only after the first 4 KiB",
            {"f1=f*4096+one", "f2=f*4096+two", "g1=g*4096+same", "g2=g*4096+same"}, {"g1 g2"});
        row("empty files are no duplicates", {"e1=", "e2="}, {});
        row("two names of one file are one file", {"h1=H*5000", "h2@h1"}, {});
        row("two names of one file and a copy: a group of two files", {"h1=H*5000", "h2@h1", "h3=H*5000"},
            {"h1=h2 h3"});
        row("links and a FIFO are never read", {"t1=T*700", "t2=T*700", "l1->t1", "l2->t2", "pipe|", "sub/pipe2|"},
            {"t1 t2"});
        // 3 x 200 bytes against 2 x 300: the first line decides, not the size.
        row("equal weights go by the first line", {"m1=M*200", "m2=M*200", "m3=M*200", "n1=N*300", "n2=N*300"},
            {"m1 m2 m3", "n1 n2"});
        row("big files, more of them than may read a device at once",
            {"z1~" + big, "z2~" + big, "z3~" + big, "z4~" + big, "z5~" + big, "z6~" + big, "z7~" + big + "!",
                "z8~" + big + "!"},
            {"z1 z2 z3 z4 z5 z6", "z7 z8"});
        row("a hidden directory is walked too", {".hid/k1=K*50", "k2=K*50"}, {".hid/k1 k2"});
        row("files of one first 4 KiB parting after the first slice",
            {"u1=u*300000+aa", "u2=u*300000+bb", "u3=u*300000+aa", "u4=u*300000+bb", "u5=u*300000+cc"},
            {"u1 u3", "u2 u4"});
        // Twenty files, more than are read together: two other parts, one in each reading.
        QByteArrayList many;
        QByteArrayList parts(3);
        for (int i = 1; i <= 20; ++i) {
            const QByteArray name = "v" + QByteArray::number(i).rightJustified(2, '0');
            const int part = i == 15 || i == 16 ? 1 : i >= 19 ? 2 : 0;
            many += name + QByteArrayList {"=V*5000", "=V*4999+W", "=V*4999+X"}[part];
            parts[part] += (parts[part].isEmpty() ? "" : " ") + name;
        }
        row("more files of one first 4 KiB than are read together", many, parts);
    }
}

void TestContentGroups::findsFilesOfIdenticalContents()
{
    QFETCH(unsigned, threads);
    QFETCH(QByteArrayList, tree);
    QFETCH(QByteArrayList, groups);
    Tree t;
    plant(t, tree);
    const Listing listing(t);
    std::atomic<bool> abort {false};
    zv::ContentProgress progress;
    const int descriptors = zv::test::openDescriptorCount();
    const auto found = zv::findIdenticalContents(
        listing.files.contentReader(), listing.paths(), {listing.candidates()}, abort, progress, threads);
    QCOMPARE(listing.texts(found), groups);
    QCOMPARE(zv::test::openDescriptorCount(), descriptors); // nothing it opened is left open
    // Every byte planned was read, and nothing else.
    QCOMPARE(progress.bytesRead.load(), progress.bytesToRead.load());
    QVERIFY(progress.bytesHashed.load() <= progress.bytesRead.load());
    // Each group's hash is that of every member's contents: what is checked before a
    // deletion.
    for (const ContentGroup &g : found) {
        QVERIFY(g.size > 0);
        QCOMPARE(g.links.size(), g.lines.size());
        for (const std::size_t line : g.lines) {
            QVERIFY(zv::stillIdentical(
                listing.files.contentReader(), listing.lines.hostPath(line), listing.lines.identity(line), g.hash));
        }
    }
}

void TestContentGroups::groupsOnlyWithinASet()
{
    // As Exact mode hands them over: one set for each group of lines that agree on
    // name, size and stamp; identical files of two sets are no group.
    Tree t;
    plant(t, {"a1=same*100", "a2=same*100", "b1=same*100", "b2=same*100", "c1=same*100"});
    const Listing listing(t);
    std::atomic<bool> abort {false};
    zv::ContentProgress progress;
    const auto found = zv::findIdenticalContents(listing.files.contentReader(), listing.paths(),
        listing.sets({{"a1", "a2"}, {"b1", "b2"}, {"c1"}}), abort, progress, 4);
    QCOMPARE(listing.texts(found), QByteArrayList({"a1 a2", "b1 b2"}));
}

void TestContentGroups::leavesOutFilesChangedAfterTheWalk_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("change");
    QTest::addColumn<QByteArrayList>("groups");
    for (const char *file : {"f1", "f2"}) {
        const auto row = [file](const char *name, const char *change, const QByteArrayList &groups) {
            QTest::newRow((name + QByteArray(" (") + file + ')').constData())
                << QByteArray(file) << QByteArray(change) << groups;
        };
        const QByteArrayList others = QByteArray(file) == "f1" ? QByteArrayList {"f2 f3"} : QByteArrayList {"f1 f3"};
        row("rewritten with the same bytes", "rewritten", others);
        row("grown", "grown", others);
        row("removed", "removed", others);
        row("replaced by a FIFO", "fifo", others);
        row("replaced by a link to a copy", "link", others);
    }
}

void TestContentGroups::leavesOutFilesChangedAfterTheWalk()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, change);
    QFETCH(QByteArrayList, groups);
    Tree t;
    const QByteArray contents = QByteArray("F").repeated(10000);
    plant(t, {"f1=F*10000", "f2=F*10000", "f3=F*10000", "copy/f=F*10000"});
    const Listing listing(t);
    auto candidates = listing.candidates();
    std::erase_if(candidates, [&](const ContentCandidate &c) { return listing.name(c.line) == "copy/f"; });
    // A stamp set now differs from the one the walk read.
    QTest::qWait(20);
    if (change == "rewritten") {
        QVERIFY(t.writeFile(file, contents));
    } else if (change == "grown") {
        QVERIFY(t.writeFile(file, contents + 'F'));
    } else {
        QVERIFY(t.remove(file));
        if (change == "fifo")
            QVERIFY(t.makeFifo(file));
        else if (change == "link")
            QVERIFY(t.makeLink(file, "copy/f"));
    }
    std::atomic<bool> abort {false};
    zv::ContentProgress progress;
    const auto found
        = zv::findIdenticalContents(listing.files.contentReader(), listing.paths(), {candidates}, abort, progress, 4);
    QCOMPARE(listing.texts(found), groups);
    QCOMPARE(progress.bytesRead.load(), progress.bytesToRead.load());
}

void TestContentGroups::abortInsideAHugeFileReturnsEarly_data()
{
    QTest::addColumn<unsigned>("threads");
    QTest::newRow("one thread") << 1u;
    QTest::newRow("four threads") << 4u;
}

void TestContentGroups::abortInsideAHugeFileReturnsEarly()
{
    QFETCH(unsigned, threads);
    Tree t;
    // Holes read as zeros: three identical files of 1 GiB that take no disk space.
    const QByteArray gib = QByteArray::number(qint64(1) << 30);
    plant(t, {"huge1~" + gib, "huge2~" + gib, "huge3~" + gib});
    const Listing listing(t);
    // Set once the whole contents are being read, past the first 4 KiB of each file.
    const AbortedRun run
        = abortAfter(listing.files.contentReader(), listing.paths(), {listing.candidates()}, threads, 3 * 4096 + 1);
    QVERIFY2(run.abortSet, "the grouping ended before the abort was set");
    QVERIFY(run.groups.empty());
    QVERIFY2(run.read < run.toRead, qPrintable(u"read %1 of %2"_s.arg(run.read).arg(run.toRead)));
}

void TestContentGroups::stillIdenticalBeforeADeletion_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("change");
    QTest::addColumn<bool>("identical");
    const auto row = [](const char *name, const char *file, const char *change, bool identical) {
        QTest::newRow(name) << QByteArray(file) << QByteArray(change) << identical;
    };
    row("unchanged", "a2", "none", true);
    row("unchanged, a small file hashed in one piece", "s2", "none", true);
    row("vanished", "a2", "removed", false);
    row("rewritten with the same bytes", "a2", "rewritten", false);
    row("replaced by a link to a copy", "a2", "link", false);
    row("another file of the same size", "other", "none", false);
}

void TestContentGroups::stillIdenticalBeforeADeletion()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, change);
    QFETCH(bool, identical);
    Tree t;
    plant(t, {"a1=A*300000", "a2=A*300000", "other=B*300000", "s1=small", "s2=small", "copy=A*300000"});
    const Listing listing(t);
    const zv::ContentReader reader = listing.files.contentReader();
    std::atomic<bool> abort {false};
    zv::ContentProgress progress;
    const auto found = zv::findIdenticalContents(
        reader, listing.paths(), listing.sets({{"a1", "a2", "s1", "s2", "other"}}), abort, progress, 2);
    QCOMPARE(listing.texts(found), QByteArrayList({"a1 a2", "s1 s2"}));
    const ContentGroup &group = file == "s2" ? found[1] : found[0];
    std::size_t line = 0;
    for (std::size_t i = 0; i < listing.lines.count(); ++i) {
        if (listing.name(i) == file)
            line = i;
    }
    QTest::qWait(20);
    if (change == "removed") {
        QVERIFY(t.remove(file));
    } else if (change == "rewritten") {
        QVERIFY(t.writeFile(file, QByteArray("A").repeated(300000)));
    } else if (change == "link") {
        QVERIFY(t.remove(file));
        QVERIFY(t.makeLink(file, "copy"));
    }
    QCOMPARE(
        zv::stillIdentical(reader, listing.lines.hostPath(line), listing.lines.identity(line), group.hash), identical);
}

QTEST_GUILESS_MAIN(TestContentGroups)
#include "test_contentgroups.moc"
