#pragma once
// The finder's tests' view of the shared tree fixture: files of chosen sizes (sparse,
// so big ones cost no disk) and stamps, each step checked; and the line texts they expect.

#include "common/entrytexts.h"
#include "common/linelist.h"
#include "platform/fileservices.h"
#include "platform/tests/treefixture.h"

#include <QDateTime>
#include <QTest>

namespace finder_test
{

// The shared tree fixture with the checks of a test step: each step fails the test
// with the path when it cannot be made.
class Tree : public zv::test::TreeFixture
{
public:
    Tree() { QVERIFY2(isValid(), "no temporary directory"); }
    // A tree in `parentDir`, on another file system than the temporary directory's.
    explicit Tree(const QString &parentDir)
        : TreeFixture(parentDir)
    {
        QVERIFY2(isValid(), "no directory for the tree");
    }

    void dir(const QByteArray &relative) const { QVERIFY2(mutableTree().makeDir(relative), relative.constData()); }

    // A file of `size` bytes (the parent directories made as needed) modified at
    // `stamp` local time, whole even seconds.
    void file(const QByteArray &relative, qint64 size, const QDateTime &stamp = defaultStamp()) const
    {
        QVERIFY2(mutableTree().makeFile(relative, size, stamp.toSecsSinceEpoch()), relative.constData());
    }

    void setStamp(const QByteArray &relative, const QDateTime &stamp) const
    {
        QVERIFY2(mutableTree().setMtime(relative, stamp.toSecsSinceEpoch()), relative.constData());
    }

    void readOnly(const QByteArray &relative) const
    {
        QVERIFY2(mutableTree().setMode(relative, 0444), relative.constData());
    }
    void fifo(const QByteArray &relative) const { QVERIFY2(mutableTree().makeFifo(relative), relative.constData()); }

    static QDateTime defaultStamp() { return QDateTime(QDate(1996, 3, 15), QTime(10, 42, 6)); }

private:
    // The steps change the files on disk, not the fixture object.
    zv::test::TreeFixture &mutableTree() const { return const_cast<Tree &>(*this); }
};

// The stamp field of a line for a local time, with the settings the tests use.
inline QString stampText(const QDateTime &t)
{
    const std::uint32_t stamp = zv::packDosStamp(
        t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(), t.time().second());
    const zv::RegionalSettings rs = zv::RegionalSettings::missing();
    return zv::fileDateText(stamp, rs) + QLatin1Char(' ') + zv::fileTimeText(stamp, rs);
}

inline QStringList texts(const zv::LineList &lines)
{
    QStringList out;
    for (std::size_t i = 0; i < lines.count(); ++i)
        out << lines.text(i);
    return out;
}

// A line as its name and its last field: enough to tell which file it stands for.
inline QStringList namesAndPlaces(const QStringList &lines)
{
    QStringList out;
    for (const QString &line : lines)
        out << line.section(u'\t', 0, 0).trimmed() + u' ' + line.section(u'\t', -1);
    return out;
}

} // namespace finder_test
