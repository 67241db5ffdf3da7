// The finder window when memory runs out on a helper thread of the work that lists
// what a walk collected. This executable replaces the global operator new: once armed,
// the first allocation that the program's code makes on a helper thread throws
// std::bad_alloc, and only that one.

#include "common/abortline.h"
#include "common/tablistbox.h"
#include "common/tests/toolwindowtest.h"
#include "finder/finderwindow.h"
#include "finder/tests/finderfixture.h"
#include "platform/processsetup.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

using namespace Qt::StringLiterals;
using finder_test::namesAndPlaces;
using finder_test::texts;
using finder_test::Tree;
using zv::MsgKind;
using zv::test::child;

namespace
{

// Which allocations an armed operator new fails: those of single objects only (the
// text block's chunks, made ahead on threads of their own during the walk, are
// arrays), or arrays too.
enum class Armed { off, objects, objectsAndArrays };

std::atomic<Armed> armed = Armed::off;
std::thread::id guiThread;
// The first thread other than the GUI thread on which the program's code allocates once
// armed: the thread the fill runs on, which starts the helpers. Its own allocations go
// through.
std::atomic<std::thread::id> fillThread;
std::atomic<int> thrown = 0;

void arm(Armed how)
{
    guiThread = std::this_thread::get_id();
    fillThread = std::thread::id();
    thrown = 0;
    armed.store(how, std::memory_order_release);
}

void disarm()
{
    armed.store(Armed::off, std::memory_order_release);
}

// The code of the executable, into which the program's libraries are linked; Qt's
// threads (those that paint, say) allocate from Qt's own.
extern "C" const char __executable_start[], etext[];

bool programCode(const void *address)
{
    const auto *at = static_cast<const char *>(address);
    return at >= __executable_start && at < etext;
}

void *allocate(std::size_t size, bool array, const void *caller)
{
    const Armed how = armed.load(std::memory_order_acquire);
    if (how != Armed::off && (!array || how == Armed::objectsAndArrays) && programCode(caller)) [[unlikely]] {
        const std::thread::id self = std::this_thread::get_id();
        std::thread::id first;
        if (self != guiThread && !fillThread.compare_exchange_strong(first, self) && first != self) {
            Armed expected = how;
            if (armed.compare_exchange_strong(expected, Armed::off)) {
                ++thrown;
                throw std::bad_alloc();
            }
        }
    }
    if (void *p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

} // namespace

// The replacements go with malloc and free; the aligned forms stay the library's, which
// pair among themselves.
void *operator new(std::size_t size)
{
    return allocate(size, false, __builtin_return_address(0));
}

void *operator new[](std::size_t size)
{
    return allocate(size, true, __builtin_return_address(0));
}

void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    return std::malloc(size == 0 ? 1 : size);
}

void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    return std::malloc(size == 0 ? 1 : size);
}

void operator delete(void *p) noexcept
{
    std::free(p);
}

void operator delete[](void *p) noexcept
{
    std::free(p);
}

void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void *p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete(void *p, const std::nothrow_t &) noexcept
{
    std::free(p);
}

void operator delete[](void *p, const std::nothrow_t &) noexcept
{
    std::free(p);
}

namespace
{

// Lines from this many on are grouped on several threads (common/parallel.h).
constexpr int parallelLines = 200000;

// A finder window over a temporary tree, its walk on the GUI thread alone: no thread
// reads directories ahead.
struct Machine : zv::test::ToolMachine {
    explicit Machine(const Tree &tree)
        : ToolMachine(tree.drives())
        , form(services, &launcher)
        , resultList(child<zv::TabListBox>(form, "resultList"))
    {
        files.setWalkThreads(1);
        form.setDupMode(true);
        form.show();
        child<QSpinBox>(form, "thresholdBox")->setValue(0);
    }

    QStringList lines() const { return texts(resultList->lines()); }

    QWidget launcher;
    zv::FinderWindow form;
    zv::TabListBox *resultList;
};

} // namespace

class TestFinderOutOfMemory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void helperThreadRunsOutOfMemory_data();
    void helperThreadRunsOutOfMemory();
};

void TestFinderOutOfMemory::initTestCase()
{
    zv::RegionalSettings::setActive(zv::RegionalSettings::missing());
}

void TestFinderOutOfMemory::helperThreadRunsOutOfMemory_data()
{
    QTest::addColumn<bool>("byContents");
    // Duplicates by name: a helper's share of the grouping of a big list, the user
    // having pressed Abort once the walk had collected enough lines for it.
    QTest::newRow("grouping a big list by name, after an abort") << false;
    // Duplicates by contents: a helper reading files.
    QTest::newRow("reading contents") << true;
}

void TestFinderOutOfMemory::helperThreadRunsOutOfMemory()
{
    QFETCH(bool, byContents);
    if (zv::usableProcessors() < 2)
        QSKIP("a single processor: the work runs on no helper thread");
    Tree tree;
    // Each name in two directories. The big list's files are hard links to a few, which
    // makes them quickly, each of those with fewer names than a file system allows.
    const int names = byContents ? 1 : parallelLines / 2 + 1;
    constexpr int namesPerFile = 25000;
    for (int k = 0; k < names; ++k) {
        const QByteArray name = "f" + QByteArray::number(k).rightJustified(6, '0');
        const QByteArray first = "a/f" + QByteArray::number(k - k % namesPerFile).rightJustified(6, '0');
        if (byContents) {
            QVERIFY(tree.writeFile("a/" + name, QByteArray(5000, 'x')));
            QVERIFY(tree.writeFile("b/" + name, QByteArray(5000, 'x')));
        } else {
            if (k % namesPerFile == 0)
                tree.file(first, 1);
            else
                QVERIFY(tree.makeHardLink("a/" + name, first));
            QVERIFY(tree.makeHardLink("b/" + name, first));
        }
    }
    Machine m(tree);
    QPushButton *button = child<QPushButton>(m.form, byContents ? "contentsButton" : "scanButton");
    QPushButton *abortButton = child<QPushButton>(m.form, "abortButton");
    QTimer press;
    if (!byContents) {
        QObject::connect(&press, &QTimer::timeout, &m.form, [&] {
            if (m.form.collection().count() >= std::size_t(parallelLines) && abortButton->isVisible())
                abortButton->click();
        });
        press.start(0);
    }
    arm(byContents ? Armed::objectsAndArrays : Armed::objects);
    button->click();
    disarm();
    press.stop();

    QCOMPARE(thrown.load(), 1);
    QCOMPARE(m.messages.texts(), QStringList {u"Out of memory."_s});
    QCOMPARE(m.messages.asked().front().kind, MsgKind::Error);
    // The walk had collected its lines and they were sorted: the helper failed after.
    QVERIFY(m.form.collection().count() >= std::size_t(byContents ? 2 : parallelLines));
    QVERIFY(m.form.collection().isSorted());
    // The result list holds what it held before: the abort line, or nothing.
    const QStringList before = byContents ? QStringList() : QStringList {QString::fromLatin1(zv::abortLineText)};
    QCOMPARE(m.lines(), before);
    QCOMPARE(m.resultList->model()->rowCount(), int(before.size()));
    QVERIFY(button->isEnabled());

    // The window goes on working: the next scan lists every name in both places.
    m.messages.clear();
    button->click();
    QVERIFY(m.messages.asked().empty());
    const QStringList listed = namesAndPlaces(m.lines());
    QCOMPARE(listed.size(), 2 * names);
    for (int k = 0; k < names; ++k) {
        const QString name = u"f%1"_s.arg(k, 6, 10, QChar(u'0'));
        QCOMPARE(listed[2 * k], name + u" c:\\a\\"_s);
        QCOMPARE(listed[2 * k + 1], name + u" c:\\b\\"_s);
    }
    QCOMPARE(m.resultList->model()->rowCount(), 2 * names);
}

QTEST_MAIN(TestFinderOutOfMemory)
#include "test_finderoutofmemory.moc"
