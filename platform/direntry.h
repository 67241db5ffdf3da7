#pragma once
// One directory entry as the file services' find-first/find-next report it.

#include "platform/dostypes.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

namespace zv
{

class FindState;

// One directory entry as find-first/find-next returns it. The walks keep one per
// directory level, since the find continues from it. Size, stamp and the read-only bit
// are read from the host when first asked for, so a pass that only looks for
// sub-directories costs no stat call per file.
class DirEntry
{
public:
    DirEntry();
    ~DirEntry();
    DirEntry(const DirEntry &);
    DirEntry &operator=(const DirEntry &);
    DirEntry(DirEntry &&) noexcept;
    DirEntry &operator=(DirEntry &&) noexcept;

    const QByteArray &name() const { return m_name; } // the host name bytes; "." and ".."
    QString displayName() const { return zv::displayName(m_name); }
    // The directory bit alone, known from the listing: unlike attr() it never needs a
    // stat call, so a pass that only looks for sub-directories should ask this.
    bool isDirectory() const { return m_listed & faDirectory; }
    std::uint8_t attr() const; // faReadOnly ... faArchive
    std::uint32_t time() const; // packed DOS date (high 16 bits) and time (low 16 bits), 0 outside 1980-2107
    std::int64_t size() const; // bytes (a link's own size; 0 for a directory, as DOS reports)
    // The disk space the entry takes: its allocated 512-byte blocks, from the same stat
    // as the size (a link's own; 0 for a directory, as the size). Less than the size for
    // a sparse file, more for a file whose last block is part full.
    std::int64_t allocatedSize() const;
    // The number of names the entry has in its file system (hard links), from the same
    // stat as the size; 1 when the entry is gone since the listing.
    std::uint32_t links() const;
    FileIdentity identity() const; // size is the host's own, also for a directory
    QByteArray hostPath() const; // the real path on the host
    DosPath dosPath() const; // the entry's place on its drive

private:
    friend class FileServices;
    void load() const;
    // `packedTime`, when known already, is the stamp packed from the identity's time.
    void setStatus(std::uint32_t mode,
        const FileIdentity &identity,
        std::int64_t allocated,
        std::uint32_t links,
        std::optional<std::uint32_t> packedTime = std::nullopt) const;

    std::shared_ptr<FindState> m_search; // the find's own state; the program never reads it
    QByteArray m_name;
    std::uint32_t m_record = ~std::uint32_t(0); // its record in the find's listing; none for the dot entries
    std::uint8_t m_listed = 0; // directory, hidden, system and archive bits, from the listing
    mutable bool m_loaded = false;
    mutable bool m_timePacked = false;
    mutable std::uint8_t m_attr = 0;
    mutable std::uint32_t m_time = 0;
    mutable FileIdentity m_identity;
    mutable std::int64_t m_allocated = 0;
    mutable std::uint32_t m_links = 1;
};

} // namespace zv
