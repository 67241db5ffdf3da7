#pragma once
// A small tree for the finder's tests: files of chosen sizes (sparse, so big ones cost
// no disk) and stamps in a temporary directory that is drive C: of the file services.

#include "common/entrytexts.h"
#include "common/linelist.h"
#include "platform/fileservices.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace finder_test
{

class Tree
{
public:
    Tree() { QVERIFY2(m_dir.isValid(), "no temporary directory"); }
    // Qt cannot name a file whose name is not valid UTF-8, so the tree goes by POSIX.
    ~Tree() { removeBelow(root()); }

    QByteArray root() const { return QFile::encodeName(m_dir.path()); }
    QByteArray path(const QByteArray &relative) const { return root() + '/' + relative; }
    std::vector<zv::Drive> drives() const { return {zv::Drive {'C', root()}}; }

    void dir(const QByteArray &relative) const
    {
        QVERIFY2(QDir().mkpath(QFile::decodeName(path(relative))), relative.constData());
    }

    // A file of `size` bytes (the parent directories made as needed) modified at
    // `stamp` local time, whole even seconds.
    void file(const QByteArray &relative, qint64 size, const QDateTime &stamp = defaultStamp()) const
    {
        const qsizetype slash = relative.lastIndexOf('/');
        if (slash > 0)
            dir(relative.left(slash));
        const QByteArray full = path(relative);
        const int fd = ::open(full.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY2(fd >= 0, full.constData());
        const bool sized = ::ftruncate(fd, size) == 0;
        ::close(fd);
        QVERIFY2(sized, full.constData());
        setStamp(relative, stamp);
    }

    void setStamp(const QByteArray &relative, const QDateTime &stamp) const
    {
        const timespec times[2] = {{stamp.toSecsSinceEpoch(), 0}, {stamp.toSecsSinceEpoch(), 0}};
        QVERIFY(::utimensat(AT_FDCWD, path(relative).constData(), times, AT_SYMLINK_NOFOLLOW) == 0);
    }

    void readOnly(const QByteArray &relative) const { QVERIFY(::chmod(path(relative).constData(), 0444) == 0); }
    void fifo(const QByteArray &relative) const { QVERIFY(::mkfifo(path(relative).constData(), 0644) == 0); }
    bool exists(const QByteArray &relative) const
    {
        struct stat st;
        return ::lstat(path(relative).constData(), &st) == 0;
    }

    static QDateTime defaultStamp() { return QDateTime(QDate(1996, 3, 15), QTime(10, 42, 6)); }

private:
    static void removeBelow(const QByteArray &dir)
    {
        DIR *d = ::opendir(dir.constData());
        if (!d)
            return;
        while (const dirent *e = ::readdir(d)) {
            const QByteArray name(e->d_name);
            if (name == "." || name == "..")
                continue;
            const QByteArray full = dir + '/' + name;
            struct stat st;
            if (::lstat(full.constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
                ::chmod(full.constData(), 0755);
                removeBelow(full);
                ::rmdir(full.constData());
            } else {
                ::unlink(full.constData());
            }
        }
        ::closedir(d);
    }

    QTemporaryDir m_dir;
};

// The stamp field of a line for a local time, with the settings the tests use.
inline QString stampText(const QDateTime &t)
{
    const std::uint32_t stamp = zv::PackDosStamp(
        t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(), t.time().second());
    const zv::RegionalSettings rs = zv::RegionalSettings::missing();
    return zv::FileDateText(stamp, rs) + QLatin1Char(' ') + zv::FileTimeText(stamp, rs);
}

inline QStringList texts(const zv::LineList &lines)
{
    QStringList out;
    for (std::size_t i = 0; i < lines.count(); ++i)
        out << lines.text(i);
    return out;
}

} // namespace finder_test
