#pragma once
// A home trash of the test's own: XDG_DATA_HOME points into a temporary directory while
// the object lives, so entries of the temporary trees (on the same file system) go to
// <XDG_DATA_HOME>/Trash and the user's own trash is never touched.

#include <QByteArray>
#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

namespace zv::test
{

class TrashHome
{
public:
    TrashHome()
        : m_wasSet(qEnvironmentVariableIsSet("XDG_DATA_HOME"))
        , m_old(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_DATA_HOME", dataHome());
    }
    ~TrashHome()
    {
        if (m_wasSet)
            qputenv("XDG_DATA_HOME", m_old);
        else
            qunsetenv("XDG_DATA_HOME");
    }
    TrashHome(const TrashHome &) = delete;
    TrashHome &operator=(const TrashHome &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QByteArray dataHome() const { return QFile::encodeName(m_dir.path()); }
    // The trash's folders of moved entries and of their info files.
    QByteArray files() const { return dataHome() + "/Trash/files"; }
    QByteArray info() const { return dataHome() + "/Trash/info"; }

    // The names of the entries in the trash, sorted.
    QByteArrayList trashed() const { return namesIn(files()); }
    // The names of the info files, sorted.
    QByteArrayList infoFiles() const { return namesIn(info()); }
    // The text of the info file of a trashed entry.
    QByteArray infoText(const QByteArray &name) const
    {
        QFile file(QFile::decodeName(info() + '/' + name + ".trashinfo"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no info file)");
    }

private:
    static QByteArrayList namesIn(const QByteArray &dir)
    {
        QByteArrayList names;
        const QStringList entries = QDir(QFile::decodeName(dir))
                                        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &entry : entries)
            names << QFile::encodeName(entry);
        return names;
    }

    QTemporaryDir m_dir;
    bool m_wasSet;
    QByteArray m_old;
};

} // namespace zv::test
