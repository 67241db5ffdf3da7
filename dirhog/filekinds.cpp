/*
 * Sorts files into broad kinds by name alone, without opening them, through Qt's MIME database.
 * FileKinds::kindOf reduces a name to its suffix where it can and answers from a cache; otherwise
 * lookUp asks the database and fileKindOfMime turns the type into a kind, trying the type's own
 * name before its ancestors. Names without a dot are first held against the database's dotless
 * patterns, so that one matching none of them costs no lookup. The MIME table and those patterns
 * are built once per process, while the two caches belong to each FileKinds object.
 */
#include "dirhog/filekinds.h"

#include <QCoreApplication>
#include <QHash>
#include <QMimeType>
#include <QStringList>
#include <algorithm>
#include <array>
#include <optional>

namespace zv
{

namespace
{

// Types whose kind their top level does not tell, or tells wrong (text/plain is a
// document, not source; scripts inherit from executables but are source).
const QHash<QString, FileKind> &mimeTable()
{
    static const QHash<QString, FileKind> table = [] {
        QHash<QString, FileKind> t;
        // Inserting replaces, so a name put in two lists would take the kind of the later one.
        // Names are matched exactly, which is why a format's several names each need an entry.
        const auto add = [&t](FileKind kind, std::initializer_list<const char *> names) {
            for (const char *name : names)
                t.insert(QLatin1String(name), kind);
        };
        add(FileKind::Archives,
            {"application/zip", "application/x-tar", "application/gzip", "application/x-gzip", "application/zstd",
                "application/x-zstd-compressed-tar", "application/x-xz", "application/x-xz-compressed-tar",
                "application/x-7z-compressed", "application/vnd.debian.binary-package", "application/x-deb",
                "application/x-rpm", "application/x-source-rpm", "application/x-bzip", "application/x-bzip2",
                "application/x-bzip-compressed-tar", "application/x-bzip2-compressed-tar",
                "application/x-compressed-tar", "application/x-lzma", "application/x-lzma-compressed-tar",
                "application/x-lzip", "application/x-lz4", "application/vnd.rar", "application/x-rar",
                "application/x-cpio", "application/vnd.ms-cab-compressed", "application/x-iso9660-image",
                "application/x-cd-image", "application/vnd.squashfs", "application/java-archive",
                "application/x-java-archive", "application/x-compress", "application/x-arj", "application/x-lha"});
        add(FileKind::Executables,
            {"application/x-executable", "application/x-pie-executable", "application/x-sharedlib",
                "application/x-object", "application/x-archive", "application/x-msdownload",
                "application/vnd.microsoft.portable-executable", "application/x-ms-dos-executable",
                "application/x-dosexec", "application/x-java", "application/x-mach-binary", "application/vnd.appimage",
                "application/wasm", "application/x-python-bytecode", "application/x-msi"});
        add(FileKind::Documents,
            {"text/plain", "text/markdown", "text/csv", "text/rtf", "application/rtf", "application/pdf",
                "application/postscript", "application/msword", "application/vnd.ms-excel",
                "application/vnd.ms-powerpoint", "application/epub+zip", "application/x-mobipocket-ebook",
                "application/x-troff-man", "text/troff", "application/x-dvi", "application/oxps",
                "application/vnd.ms-xpsdocument", "application/x-abiword", "application/x-mswrite"});
        // These names lack the text/ prefix that would make them code in kindOfMimeName, so they
        // have to be listed.
        add(FileKind::Code,
            {"application/x-shellscript", "application/x-perl", "application/x-ruby", "application/x-php",
                "application/javascript", "text/javascript", "application/json", "application/xml",
                "application/x-yaml", "application/yaml", "application/toml", "application/sql", "application/x-awk",
                "application/x-m4", "application/x-desktop"});
        return t;
    }();
    return table;
}

// The table comes first so that its exact entries win over the prefixes below: text/plain is found
// there as a document before the text/ rule could call it code.
std::optional<FileKind> kindOfMimeName(const QString &name)
{
    const auto found = mimeTable().constFind(name);
    if (found != mimeTable().constEnd())
        return *found;
    // Prefixes catch whole families, such as the spreadsheet, template and slideshow variants that
    // follow "application/vnd.openxmlformats-officedocument.".
    for (const char *office : {"application/vnd.oasis.opendocument.", "application/vnd.openxmlformats-officedocument.",
             "application/vnd.ms-word", "application/vnd.ms-excel", "application/vnd.ms-powerpoint"}) {
        if (name.startsWith(QLatin1String(office)))
            return FileKind::Documents;
    }
    if (name.startsWith(u"image/"))
        return FileKind::Images;
    if (name.startsWith(u"video/"))
        return FileKind::Video;
    if (name.startsWith(u"audio/"))
        return FileKind::Audio;
    if (name.startsWith(u"text/"))
        return FileKind::Code; // text/plain and the other documents are in the table
    // No value means undecided, which lets fileKindOfMime go on to the ancestors; returning Other
    // here would end its search at once.
    return std::nullopt;
}

// The name with ASCII letters lower-cased, into `out`; false when it does not fit.
template <std::size_t N>
bool lowerInto(QByteArrayView text, std::array<char, N> &out)
{
    // A text of exactly N characters still fits. Nothing ends the copy with a zero, so the caller
    // must take the length from the original text.
    if (std::size_t(text.size()) > N)
        return false;
    std::transform(
        text.begin(), text.end(), out.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; });
    return true;
}

// Whether the name holds ".so." in any case, as versioned shared libraries do.
bool hasSoVersion(QByteArrayView name)
{
    // The bound keeps i + 3 inside the name and skips names under four characters. In
    // "libz.so.1.3" the match is at i = 4; "libz.so" has no dot after "so" and fails.
    for (qsizetype i = 0; i + 3 < name.size(); ++i) {
        if (name[i] == '.' && (name[i + 1] | 0x20) == 's' && (name[i + 2] | 0x20) == 'o' && name[i + 3] == '.')
            return true;
    }
    return false;
}

bool allDigits(QByteArrayView text)
{
    // True for an empty text as well, so kindOf checks for an empty suffix first.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

QString fileKindName(FileKind kind)
{
    switch (kind) {
    case FileKind::Images:
        return QCoreApplication::translate("zv::FileKinds", "Images");
    case FileKind::Video:
        return QCoreApplication::translate("zv::FileKinds", "Video");
    case FileKind::Audio:
        return QCoreApplication::translate("zv::FileKinds", "Audio");
    case FileKind::Archives:
        return QCoreApplication::translate("zv::FileKinds", "Archives");
    case FileKind::Documents:
        return QCoreApplication::translate("zv::FileKinds", "Documents");
    case FileKind::Code:
        return QCoreApplication::translate("zv::FileKinds", "Code");
    case FileKind::Executables:
        return QCoreApplication::translate("zv::FileKinds", "Executables and libraries");
    // Other leaves the switch, so it shares the last return with any value not listed.
    case FileKind::Other:
        break;
    }
    return QCoreApplication::translate("zv::FileKinds", "Other");
}

FileKind fileKindOfMime(const QMimeType &mime)
{
    if (!mime.isValid())
        return FileKind::Other;
    // The type's own name outranks its ancestors: image/svg+xml is an image here, though it
    // descends from application/xml, which is code.
    if (const auto kind = kindOfMimeName(mime.name()))
        return *kind;
    // The script test below looks at the whole list and must precede the loop, which stops at the
    // first ancestor with a kind and could settle on a document or an executable.
    const QStringList ancestors = mime.allAncestors();
    // A script is text that runs: source code, though it inherits from the executables.
    if (ancestors.contains(u"text/plain") && ancestors.contains(u"application/x-executable"))
        return FileKind::Code;
    for (const QString &ancestor : ancestors) {
        if (const auto kind = kindOfMimeName(ancestor))
            return *kind;
    }
    return FileKind::Other;
}

FileKind FileKinds::lookUp(QByteArrayView name) const
{
    // Several types may claim a name; the first one the database gives decides.
    const QList<QMimeType> types = m_database.mimeTypesForFileName(QString::fromUtf8(name));
    return types.isEmpty() ? FileKind::Other : fileKindOfMime(types.front());
}

namespace
{

// A pattern reduced to the fixed text before its first wildcard and after its last. For "readme*"
// that is "readme" and nothing; for "*~" it is nothing and "~". A literal pattern has its whole
// text in prefix.
struct DotlessPattern {
    std::string prefix;
    std::string suffix;
    bool literal = false;
};

// The database's patterns without a dot, read once (and thread-safely) for the process.
const std::vector<DotlessPattern> &dotlessPatterns()
{
    static const std::vector<DotlessPattern> patterns = [] {
        std::vector<DotlessPattern> dotless;
        for (const QMimeType &type : QMimeDatabase().allMimeTypes()) {
            for (const QString &pattern : type.globPatterns()) {
                if (pattern.contains(QLatin1Char('.')))
                    continue;
                const QByteArray lower = pattern.toLower().toUtf8();
                // These starting values stand for "no wildcard": end stays -1, and left(start)
                // then keeps the whole pattern. For "a[0-9]b*c", start is 1 and end is 7, leaving
                // "a" and "c".
                qsizetype start = lower.size();
                qsizetype end = -1;
                for (qsizetype i = 0; i < lower.size(); ++i) {
                    if (lower[i] == '*' || lower[i] == '?' || lower[i] == '[' || lower[i] == ']') {
                        start = std::min(start, i);
                        end = i;
                    }
                }
                DotlessPattern kept;
                kept.literal = end < 0;
                kept.prefix = lower.left(start).toStdString();
                kept.suffix = kept.literal ? std::string() : lower.sliced(end + 1).toStdString();
                dotless.push_back(std::move(kept));
            }
        }
        return dotless;
    }();
    return patterns;
}

} // namespace

void FileKinds::loadPatterns()
{
    // The call is made only to build the static list, so that a later kindOf need not wait for it.
    dotlessPatterns();
}

// Expects a lower-cased name, as the patterns are stored that way. True means only "perhaps",
// since whatever stood between a pattern's wildcards was dropped; kindOf then asks the database.
bool FileKinds::mayMatchWithoutDot(std::string_view lowerName)
{
    const std::vector<DotlessPattern> &dotless = dotlessPatterns();
    return std::any_of(dotless.begin(), dotless.end(), [lowerName](const DotlessPattern &p) {
        if (p.literal)
            return lowerName == p.prefix;
        // The length test keeps prefix and suffix from sharing characters: "ab*bc" must not accept
        // "abc".
        return lowerName.size() >= p.prefix.size() + p.suffix.size() && lowerName.starts_with(p.prefix)
            && lowerName.ends_with(p.suffix);
    });
}

// Both caches are filled here without a lock, so threads must not call this on one object at the
// same time.
FileKind FileKinds::kindOf(QByteArrayView name)
{
    const qsizetype dot = name.lastIndexOf('.');
    // A name that begins with its only dot (".bashrc") has no suffix.
    const QByteArrayView suffix = dot > 0 ? name.sliced(dot + 1) : QByteArrayView();
    std::array<char, 16> lower;
    // The digit test comes before the cache because the key is the last suffix alone:
    // "libz.so.1.3" and "notes.3" would otherwise share the entry "3". Suffixes over 16
    // characters, and names like ".bashrc" or "name.", go on to the lookup by full name.
    if (!suffix.isEmpty() && lowerInto(suffix, lower)) {
        // Versioned shared libraries ("libz.so.1.3") end in a number, not in their suffix.
        if (allDigits(suffix) && hasSoVersion(name))
            return FileKind::Executables;
        const std::string_view key(lower.data(), std::size_t(suffix.size()));
        const auto found = m_bySuffix.find(key);
        if (found != m_bySuffix.end())
            return found->second;
        // The stem is replaced by "x" so that the answer depends on the suffix alone and holds for
        // every name that shares it: "a.tar.gz" and "b.GZ" both use "gz".
        const QByteArray probe = "x." + QByteArray(key.data(), qsizetype(key.size()));
        const FileKind kind = lookUp(probe);
        m_bySuffix.emplace(std::string(key), kind);
        return kind;
    }
    if (dot < 0) {
        std::array<char, 64> lowerName;
        if (lowerInto(name, lowerName)
            && !mayMatchWithoutDot(std::string_view(lowerName.data(), std::size_t(name.size()))))
            return FileKind::Other;
    }
    // The full name keeps its case here. Dotless names over 64 characters arrive without the
    // pattern test.
    const std::string_view key(name.data(), std::size_t(name.size()));
    const auto found = m_byName.find(key);
    if (found != m_byName.end())
        return found->second;
    const FileKind kind = lookUp(name);
    // Full names can be endless in variety, so the cache is emptied when it reaches its limit and
    // fills again from there.
    if (m_byName.size() >= nameCacheLimit)
        m_byName.clear();
    // The key only views the caller's bytes, so the cache has to store its own copy.
    m_byName.emplace(std::string(key), kind);
    return kind;
}

} // namespace zv
