#pragma once
// Which names of files with several names (hard links) a walk has met already, so that
// such a file's bytes are added once, at the first of its names the walk passes.

#include "platform/direntry.h"

#include <cstddef>
#include <cstdint>
#include <unordered_set>

namespace zv
{

class FirstNames
{
public:
    // Forgets every file met; a walk starts with this.
    void clear() { m_seen.clear(); }
    // Whether a file's bytes are still to be added: always for a file of one name, for
    // one of several names only the first time it is met.
    bool take(const DirEntry &entry)
    {
        if (entry.links() < 2)
            return true;
        const FileIdentity id = entry.identity();
        return m_seen.insert(File {id.device, id.inode}).second;
    }

private:
    struct File {
        std::uint64_t device;
        std::uint64_t inode;
        bool operator==(const File &) const = default;
    };
    struct FileHash {
        std::size_t operator()(const File &file) const noexcept
        {
            return std::size_t(file.inode ^ file.device * 0x9E3779B97F4A7C15ull);
        }
    };
    std::unordered_set<File, FileHash> m_seen;
};

} // namespace zv
