#include "common/searchpath.h"

#include "platform/fileservices.h"

namespace zv
{

QString upperAscii(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return result;
}

QString lowerAscii(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() - 'A' + 'a');
    }
    return result;
}

bool SearchPathList::containsDirectory(const QString &path) const
{
    return m_lines.contains(upperAscii(path));
}

namespace
{

// One directory of the search path as the walks see directories: its DOS form on the
// drive table. A trailing slash stays a trailing backslash, so that, as for a PATH
// written with one, the line differs from the directory's own path. A relative piece,
// or one under no drive, is kept as written and never equals a DOS path.
QString dosFormOf(const QByteArray &hostDir, const FileServices &files)
{
    if (!hostDir.startsWith('/'))
        return displayName(hostDir);
    QByteArray trimmed = hostDir;
    bool trailingSlash = false;
    while (trimmed.size() > 1 && trimmed.endsWith('/')) {
        trimmed.chop(1);
        trailingSlash = true;
    }
    const std::optional<DosPath> dos = files.dosPathOfHost(trimmed);
    if (!dos)
        return displayName(hostDir);
    QString text = dos->text();
    if (trailingSlash && !dos->isRoot())
        text += QLatin1Char('\\');
    return text;
}

} // namespace

SearchPathList readSearchPath(const QByteArray &pathValue, const FileServices &files)
{
    QStringList lines;
    // Every piece of PATH, however long the value; empty pieces name no directory.
    for (const QByteArray &piece : pathValue.split(':')) {
        if (!piece.isEmpty())
            lines.append(upperAscii(dosFormOf(piece, files)));
    }
    // The system directory, then the Windows directory.
    lines.append(upperAscii(dosFormOf(QByteArrayLiteral("/usr/lib"), files)));
    lines.append(upperAscii(dosFormOf(QByteArrayLiteral("/etc"), files)));
    return SearchPathList(std::move(lines));
}

SearchPathList readSearchPath(const FileServices &files)
{
    return readSearchPath(qgetenv("PATH"), files);
}

} // namespace zv
