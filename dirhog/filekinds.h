#pragma once
// The kind of a file, told from its name alone by the MIME database's file-name patterns
// (no file is opened or looked at): images, video, audio, archives, documents, source
// code, executables and libraries, and all others.
//
// A treemap asks for the kind of every file it paints, so answers are kept: by the
// name's last suffix, lower-cased ("x.tar.gz" and "y.GZ" share the answer for "gz"), and
// for names without one ("Makefile") by the whole name, in a cache of bounded size.

#include <QByteArrayView>
#include <QMimeDatabase>
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QMimeType;

namespace zv
{

enum class FileKind : std::uint8_t { Images, Video, Audio, Archives, Documents, Code, Executables, Other };
inline constexpr int fileKindCount = 8;

// The kind's name as a legend shows it: "Images", ..., "Executables and libraries", "Other".
QString fileKindName(FileKind kind);

// The kind of a MIME type: by its top level (image/, video/, audio/, text/ sources), by
// the type itself or else by the nearest type it inherits from.
FileKind fileKindOfMime(const QMimeType &mime);

class FileKinds
{
public:
    // The kind of a file named `name` (a bare name, no directory).
    FileKind kindOf(QByteArrayView name);

    // Most whole names kept for names without a suffix; the cache starts over when full.
    static constexpr std::size_t nameCacheLimit = 4096;

    // Reads the MIME database's file-name patterns, once for the process, if not read
    // yet: the first look-up otherwise pays for it (tens of milliseconds). May run on any
    // thread.
    static void loadPatterns();

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view> {}(text); }
    };
    using Cache = std::unordered_map<std::string, FileKind, Hash, std::equal_to<>>;

    FileKind lookUp(QByteArrayView name) const;
    // Whether a name without a dot may match any of the database's patterns. Only
    // patterns without a dot can ("Makefile", "*~", "README*"): each is kept as the
    // lower-cased text before its first wildcard and after its last, which a name
    // must begin and end with. Most such names (object stores' hashes, say) match none,
    // and are Other without a look-up.
    static bool mayMatchWithoutDot(std::string_view lowerName);

    QMimeDatabase m_database;
    Cache m_bySuffix;
    Cache m_byName;
};

} // namespace zv
