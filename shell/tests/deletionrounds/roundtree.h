#pragma once
// The tree of a deletion round: where it lies (its drive C, a directory outside the drive,
// and a home whose trash is the round's own) and what a seed makes there, a small random
// tree with duplicates by name and by contents, hard links inside and to outside the
// drive, symbolic links to both, read-only files, dot-files, FIFOs, nested and dot
// directories.

#include "platform/tests/treefixture.h"

#include <QByteArray>
#include <QDate>
#include <QElapsedTimer>
#include <QString>

#include <sys/types.h>

namespace zv::test::rounds
{

// Every file is stamped on this day, the modified-files window's today, so that each
// tool lists it.
extern const QDate today;

// Where a round's tree lies: its drive C, the directory outside the drive, and the home
// that holds its trash.
struct Layout {
    explicit Layout(const QByteArray &root)
        : root(root)
        , drive(root + "/c")
        , outside(root + "/outside")
        , home(root + "/home")
        , dataHome(home + "/.local/share")
        , trash(dataHome + "/Trash")
        , trashFiles(trash + "/files")
        , trashInfo(trash + "/info")
    {
    }
    // A path below the root as a round's report shows it: relative to the root.
    QString shown(const QByteArray &path) const { return QString::fromUtf8(path.mid(root.size() + 1)); }

    QByteArray root, drive, outside, home, dataHome, trash, trashFiles, trashInfo;
};

// Writes a new file (never over an existing name) with its mode and modification time.
bool writeFile(const QByteArray &path, const QByteArray &data, mode_t mode, qint64 mtimeNs);

// A seed's tree, made ahead of its round so that it has settled by then. The tree
// depends on the seed alone, through a stream of chance of its own.
struct PreparedTree {
    explicit PreparedTree(quint64 seed);
    zv::test::TreeFixture fixture;
    bool made = false;
    int error = 0; // errno where the tree could not be made
    QElapsedTimer age;
};

} // namespace zv::test::rounds
