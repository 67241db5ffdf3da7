#pragma once
// Which names of files with several names (hard links) a walk has met already, so that
// such a file's bytes are added once, at the first of its names the walk passes; each
// such file gets a number, in the order first met, for a caller that keeps its names.

#include "platform/direntry.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>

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
        return meet(entry.identity()).second;
    }
    // The number of a file of several names and whether it is met for the first time.
    std::pair<std::uint32_t, bool> meet(const FileIdentity &id)
    {
        const auto [it, added] = m_seen.try_emplace(File {id.device, id.inode}, std::uint32_t(m_seen.size()));
        return {it->second, added};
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
    std::unordered_map<File, std::uint32_t, FileHash> m_seen;
};

} // namespace zv
