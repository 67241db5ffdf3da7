#pragma once
// Trees for the directory-hog tests, made of sparse files of exact sizes.

#include "platform/tests/treefixture.h"

#include <QByteArray>

namespace zv::test
{

// `count` files in `dir` whose sizes add up to `total` bytes (the last one takes the
// remainder).
inline bool makeFiles(TreeFixture &tree, const QByteArray &dir, int count, qint64 total)
{
    if (!tree.makeDir(dir))
        return false;
    const qint64 each = total / count;
    for (int i = 0; i < count; ++i) {
        const QByteArray name = (dir.isEmpty() ? QByteArray() : dir + '/') + "F" + QByteArray::number(i) + ".DAT";
        if (!tree.makeFile(name, i == count - 1 ? total - each * (count - 1) : each))
            return false;
    }
    return true;
}

// A small made-up drive C with a nested tree: five files of 300000 bytes in all in the
// root; DOS with 80 files of 2500000 bytes; UTIL empty; WINDOWS with 120 files of
// 25000000 bytes and its sub-directory SYSTEM with 200 files of 12000000 bytes.
inline bool makeSmallDisk(TreeFixture &tree)
{
    return makeFiles(tree, "", 5, 300000) && makeFiles(tree, "DOS", 80, 2500000) && tree.makeDir("UTIL")
        && makeFiles(tree, "WINDOWS", 120, 25000000) && makeFiles(tree, "WINDOWS/SYSTEM", 200, 12000000);
}

// The capacity of that drive, in bytes.
inline constexpr qint64 smallDiskCapacity = 104857600;

// A 3 GiB hole in SPARSE and 64 KiB of written data in DATA: by size the first is the
// bigger directory, by disk usage the second.
inline bool makeSparseAndData(TreeFixture &tree)
{
    return tree.makeFile("SPARSE/F.DAT", qint64(3) << 30) && tree.makeDataFile("DATA/F.DAT", 65536);
}

// Whether the file system gave those files the blocks the tests count: none for the
// hole, one for each block written.
inline bool allocatedAsCounted(const TreeFixture &tree)
{
    return tree.allocated("SPARSE/F.DAT") == 0 && tree.allocated("DATA/F.DAT") == 65536;
}

} // namespace zv::test
