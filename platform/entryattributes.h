#pragma once
// The DOS attributes of a host entry, from its mode, its listing record's type and its
// name, and what makes a name one entry of a directory.

#include "platform/dirrecords.h"
#include "platform/dostypes.h"

#include <QByteArray>
#include <cstdint>
#include <dirent.h>
#include <sys/stat.h>

namespace zv
{

// The kind bits of an entry of this mode.
inline std::uint8_t kindOfMode(std::uint32_t mode)
{
    if (S_ISDIR(mode))
        return faDirectory;
    if (S_ISREG(mode))
        return faArchive;
    if (S_ISLNK(mode))
        return 0; // a link is a plain file entry of its own
    return faSysFile; // FIFO, socket, device node
}

// The kind bits of a listing record of this type (DT_DIR, DT_REG, ...).
inline std::uint8_t kindOfType(unsigned char type)
{
    switch (type) {
    case DT_DIR:
        return faDirectory;
    case DT_REG:
        return faArchive;
    case DT_LNK:
        return 0;
    default:
        return faSysFile;
    }
}

// Read-only as DOS sees it: the owner may not write. A link has no such bit of its own.
inline bool isReadOnly(std::uint32_t mode)
{
    return !S_ISLNK(mode) && !(mode & S_IWUSR);
}

// "." or "..".
inline bool isDots(const QByteArray &name)
{
    return !name.isEmpty() && isDotName(name.constData(), std::size_t(name.size()));
}

// The attributes of an entry of this name and mode.
inline std::uint8_t attributesOf(const QByteArray &name, std::uint32_t mode)
{
    std::uint8_t attr = kindOfMode(mode);
    if (name.startsWith('.') && !isDots(name))
        attr |= faHidden;
    if (isReadOnly(mode))
        attr |= faReadOnly;
    return attr;
}

// A single name of a directory: no separator, no NUL (which would cut it short).
inline bool isValidName(const QByteArray &name)
{
    return !name.isEmpty() && !name.contains('/') && !name.contains('\0');
}

} // namespace zv
