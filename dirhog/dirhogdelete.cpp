#include "dirhog/dirhogdelete.h"

#include "platform/fileservices.h"

namespace zv
{

QString directoryDetails(const LineList &lines, std::size_t row, const FileServices &files)
{
    const QByteArray hostPath = lines.hostPath(row);
    const std::optional<DosPath> dos = files.dosPathOfHost(hostPath);
    const QString path = dos ? dos->text() : displayName(hostPath);
    // Size, percent, files and sub-directories, as the line shows them.
    const QStringList fields = lines.text(row).split(QLatin1Char('\t'));
    if (fields.size() < 5)
        return path;
    return path
        + QStringLiteral("\nListed with %1 (%2%) in %3 files and %4 sub-directories")
              .arg(fields.at(0).trimmed(), fields.at(1), fields.at(2), fields.at(3));
}

std::vector<std::size_t> linesOfDeletedDirectories(
    const LineList &lines, const QByteArray &hostDir, FileServices &files)
{
    QByteArray inside = hostDir;
    if (!inside.endsWith('/'))
        inside += '/';
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < lines.count(); ++i) {
        if (!lines.hasEntry(i))
            continue;
        const QByteArray path = lines.hostPath(i);
        if (!path.startsWith(inside))
            continue;
        const std::optional<FileIdentity> now = files.identityOfHost(path);
        if (!now || !isSameDirectory(lines.identity(i), *now))
            rows.push_back(i);
    }
    return rows;
}

} // namespace zv
