#pragma once
// The bytes that deleting the files of chosen lines frees: a file's bytes count once
// every name of it among the lines is chosen, and never for a name whose file keeps
// another listed name; the extents a file shares with other files count nothing. Counted
// from the ranges of chosen rows, so that a million chosen lines cost one pass.

#include "common/linelist.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zv
{

// What deleting the listed names of the file of line `row` gives back by its names: its
// size, or nothing for a line that stands for one of several names of its file.
std::int64_t fileFreedBytes(const LineList &lines, std::size_t row);

// "Can free: 1.2 MB", in the units of unitSizeText.
QString canFreeText(std::int64_t bytes);

// The bytes of a file outside the extents it shares with other files, as the file
// services tell them (FileServices::unsharedBytesOfHost).
using UnsharedBytes = std::function<std::int64_t(const QByteArray &hostPath, const FileIdentity &identity)>;

class FreedSpace
{
public:
    // Without `unsharedBytes` a file frees its size. Each count asks it about at most
    // `queriesPerCount` files not asked before, so that choosing a million lines costs no
    // million questions at once.
    explicit FreedSpace(UnsharedBytes unsharedBytes = {}, std::size_t queriesPerCount = 2000);

    // The bytes freed by deleting the files of the rows in `ranges` (first and last row
    // of each, ascending and apart). The names of each file among `lines` are counted
    // again whenever lines came or went since the last call. A file's unshared bytes are
    // asked once for its device, inode, size and modification time, and kept.
    std::int64_t ofRows(const LineList &lines, const std::vector<std::pair<std::size_t, std::size_t>> &ranges);
    // Whether the last count met more files not asked about than it could ask, and
    // counted those at their size: counting again asks the next ones.
    bool pending() const { return m_pending; }
    // Drops what was asked, for a list of other files.
    void forget();

private:
    struct Asked {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t mtimeNs = 0;
        bool operator==(const Asked &) const = default;
    };
    struct AskedHash {
        std::size_t operator()(const Asked &a) const
        {
            std::size_t h = std::hash<std::uint64_t> {}(a.inode);
            for (const std::uint64_t part : {a.device, std::uint64_t(a.size), std::uint64_t(a.mtimeNs)})
                h ^= std::hash<std::uint64_t> {}(part) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
            return h;
        }
    };
    // What deleting the file of `row` frees: fileFreedBytes, less its shared extents.
    std::int64_t freedBytes(const LineList &lines, std::size_t row);

    struct Named {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::uint32_t names = 0; // listed names; only files with more than one are kept
        auto operator<=>(const Named &other) const
        {
            return std::pair(device, inode) <=> std::pair(other.device, other.inode);
        }
        bool operator==(const Named &other) const { return device == other.device && inode == other.inode; }
    };
    void countNames(const LineList &lines);

    UnsharedBytes m_unsharedBytes;
    std::size_t m_queriesPerCount;
    std::size_t m_queriesLeft = 0; // in the count running
    bool m_pending = false;
    std::unordered_map<Asked, std::int64_t, AskedHash> m_unshared; // the files asked about
    std::vector<Named> m_linked; // the files with more than one listed name, sorted
    const LineList *m_counted = nullptr; // the list counted, with its count and removals then
    std::size_t m_countedLines = 0;
    std::uint64_t m_countedRemovals = 0;
};

} // namespace zv
