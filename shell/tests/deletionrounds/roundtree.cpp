// The random tree a seed makes for its deletion round, step by step: the fixed places,
// directories, files, second names, read-only bits, links and FIFOs. Every step draws
// from the tree's own stream of chance in a fixed order, so that a seed always makes the
// same tree.

#include "shell/tests/deletionrounds/roundtree.h"

#include "shell/tests/deletionrounds/disksnapshot.h"
#include "shell/tests/deletionrounds/roundrandom.h"

#include <QByteArrayList>
#include <QDateTime>
#include <QDir>
#include <QTime>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zv::test::rounds
{

const QDate today(1996, 3, 7);

bool writeFile(const QByteArray &path, const QByteArray &data, mode_t mode, qint64 mtimeNs)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = ::write(fd, data.constData(), std::size_t(data.size())) == ssize_t(data.size());
    const struct timespec times[2] = {{time_t(mtimeNs / 1000000000), long(mtimeNs % 1000000000)},
        {time_t(mtimeNs / 1000000000), long(mtimeNs % 1000000000)}};
    ok = ::fchmod(fd, mode) == 0 && ::futimens(fd, times) == 0 && ok;
    return ::close(fd) == 0 && ok;
}

namespace
{

qint64 stampNs(QTime time)
{
    return QDateTime(today, time).toSecsSinceEpoch() * 1000000000;
}

// A small random tree: directories (some hidden) nested up to four deep; files whose
// names, contents and stamps repeat, some read-only, some dot-files; second names inside
// the drive and outside it; links to inside and outside; FIFOs.
class TreeMaker
{
public:
    TreeMaker(Random &rng, const Layout &at)
        : m_rng(rng)
        , m_at(at)
        , m_stamps {stampNs(QTime(9, 30)), stampNs(QTime(12, 0)), stampNs(QTime(18, 45, 10))}
    {
    }

    bool make()
    {
        if (!makeFixedPlaces())
            return false;
        makeDirectories();
        makeFiles();
        makeSecondNames();
        makeReadOnly();
        makeLinksAndFifos();
        return true;
    }

private:
    // The drive, the outside directory with the files the changes link and mount, and
    // the home.
    bool makeFixedPlaces()
    {
        for (const QByteArray &dir :
            {m_at.drive, m_at.outside, m_at.outside + "/src", m_at.home, m_at.home + "/.local", m_at.dataHome}) {
            if (::mkdir(dir.constData(), 0755) != 0)
                return false;
        }
        return writeFile(m_at.outside + "/keep.txt", "kept outside\n", 0644, m_stamps[0])
            && writeFile(m_at.outside + "/bind.dat", "mounted over a file\n", 0644, m_stamps[1])
            && writeFile(m_at.outside + "/src/one.txt", "one\n", 0644, m_stamps[1])
            && writeFile(m_at.outside + "/src/two.txt", "two\n", 0444, m_stamps[2]);
    }

    // Directories, some hidden, nested up to four deep.
    void makeDirectories()
    {
        static const QByteArrayList dirNames {"docs", "work", "old", "Photos", "bin", "sub", "deep", "tmp"};
        static const QByteArrayList dotDirNames {".cache", ".config", ".git"};
        m_dirs = {m_at.drive};
        const int dirCount = 3 + m_rng.below(7);
        for (int i = 0; i < dirCount; ++i) {
            const QByteArray parent = m_rng.pick(m_dirs);
            if (parent.count('/') - m_at.drive.count('/') >= 4)
                continue;
            const QByteArray path
                = parent + '/' + (m_rng.chance(0.25) ? m_rng.pick(dotDirNames) : m_rng.pick(dirNames));
            if (::mkdir(path.constData(), 0755) == 0)
                m_dirs.push_back(path);
        }
    }

    // Files: copies of earlier files (same name, and often the same contents and stamp,
    // in another directory) and new ones, whose contents often repeat.
    void makeFiles()
    {
        static const QByteArrayList fileNames {
            "report.doc", "notes.txt", "a.dat", "Photo.jpg", "readme", "data.bin", ".profile", ".hist", "setup.ini"};
        std::vector<QByteArray> blobs;
        const int blobCount = 3 + m_rng.below(3);
        for (int i = 0; i < blobCount; ++i)
            blobs.push_back(m_rng.bytes(i == 0 ? 0
                    : m_rng.chance(0.5)        ? 1 + m_rng.below(600)
                                               : 1000 + m_rng.below(2000)));
        const int fileCount = 8 + m_rng.below(10);
        for (int i = 0; i < fileCount; ++i) {
            QByteArray name, data;
            qint64 stamp = m_rng.pick(m_stamps);
            if (!m_files.empty() && m_rng.chance(0.4)) {
                const QByteArray &original = m_rng.pick(m_files);
                name = baseName(original);
                Entry e;
                statEntry(original, e);
                if (m_rng.chance(0.7)) {
                    data = readBytes(original);
                    stamp = e.mtimeNs;
                } else {
                    data = m_rng.chance(0.5) ? m_rng.pick(blobs) : m_rng.bytes(m_rng.below(1500));
                }
            } else {
                name = m_rng.pick(fileNames);
                data = m_rng.chance(0.7) ? m_rng.pick(blobs) : m_rng.bytes(m_rng.below(2500));
            }
            const QByteArray path = m_rng.pick(m_dirs) + '/' + name;
            if (writeFile(path, data, 0644, stamp))
                m_files.push_back(path);
        }
    }

    // Second names: inside the drive, and of inside files in the outside directory.
    void makeSecondNames()
    {
        const int insideLinks = 1 + m_rng.below(2);
        for (int i = 0; i < insideLinks; ++i) {
            const QByteArray &file = m_rng.pick(m_files);
            QByteArray path = m_rng.pick(m_dirs) + '/' + baseName(file);
            if (::link(file.constData(), path.constData()) != 0) {
                path += ".ln";
                ::link(file.constData(), path.constData());
            }
        }
        const int outsideLinks = 1 + m_rng.below(2);
        for (int i = 0; i < outsideLinks; ++i) {
            const QByteArray &file = m_rng.pick(m_files);
            if (::link(file.constData(), (m_at.outside + "/linked-" + QByteArray::number(i)).constData()) == 0)
                m_outsideLinked.push_back(file);
        }
    }

    // Read-only files; a file with a name outside the drive is often among them.
    void makeReadOnly()
    {
        for (const QByteArray &file : m_files) {
            if (m_rng.chance(0.25))
                ::chmod(file.constData(), 0444);
        }
        if (!m_outsideLinked.empty() && m_rng.chance(0.6))
            ::chmod(m_rng.pick(m_outsideLinked).constData(), 0444);
    }

    // Symbolic links to inside (relative) and outside (absolute), and FIFOs.
    void makeLinksAndFifos()
    {
        static const QByteArrayList linkNames {"link", "shortcut", ".lnk"};
        const int linkCount = 1 + m_rng.below(3);
        for (int i = 0; i < linkCount; ++i) {
            QByteArray target;
            switch (m_rng.below(4)) {
            case 0:
                target = "../" + baseName(m_rng.pick(m_files));
                break;
            case 1:
                target = baseName(m_rng.pick(m_dirs));
                break;
            case 2:
                target = m_at.outside + "/keep.txt";
                break;
            default:
                target = m_at.outside + "/src";
            }
            ::symlink(target.constData(), (m_rng.pick(m_dirs) + '/' + m_rng.pick(linkNames)).constData());
        }
        static const QByteArrayList fifoNames {"pipe", ".fifo"};
        const int fifoCount = m_rng.below(3);
        for (int i = 0; i < fifoCount; ++i)
            ::mkfifo((m_rng.pick(m_dirs) + '/' + m_rng.pick(fifoNames)).constData(), 0644);
    }

    Random &m_rng;
    const Layout &m_at;
    const std::vector<qint64> m_stamps;
    std::vector<QByteArray> m_dirs; // the drive and the directories made in it
    std::vector<QByteArray> m_files; // the files made, first names
    std::vector<QByteArray> m_outsideLinked; // the files with a name outside the drive
};

} // namespace

// The tree's folder is named alike whatever the program running the round is called, so
// that a seed makes the same round (the same link targets and sizes) from any binary.
PreparedTree::PreparedTree(quint64 seed)
    : fixture(QDir::tempPath())
{
    Random rng(seed ^ 0x7472656573ULL);
    made = fixture.isValid() && TreeMaker(rng, Layout(fixture.root())).make();
    error = errno;
    age.start();
}

} // namespace zv::test::rounds
