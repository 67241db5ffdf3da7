#include "common/deletefiles.h"

#include "platform/fileservices.h"
#include "platform/messageservice.h"

namespace zv
{

namespace
{

constexpr std::size_t namedFiles = 10;

QString dosText(const FileServices &files, const QByteArray &hostPath)
{
    const std::optional<DosPath> dos = files.dosPathOfHost(hostPath);
    return dos ? dos->text() : displayName(hostPath);
}

} // namespace

DeleteOutcome deleteLineFile(
    const LineList &lines, std::size_t index, FileServices &files, MessageService &messages, DeletionTotals &totals)
{
    if (index >= lines.count() || !lines.hasEntry(index))
        return DeleteOutcome::NoFile;
    const QByteArray hostPath = lines.hostPath(index);
    // The identity was read when the file was listed; deleting succeeds only while the
    // file is still that one.
    std::int64_t freed = 0;
    if (files.deleteFileChecked(hostPath, lines.identity(index), &freed)) {
        ++totals.deletedCount;
        totals.savedBytes += freed;
        return DeleteOutcome::Deleted;
    }
    messages.error(QStringLiteral("Couldn't delete file - ") + dosText(files, hostPath));
    return DeleteOutcome::Failed;
}

QString deletionDetails(const LineList &lines, const std::vector<std::size_t> &rows, const FileServices &files)
{
    QStringList shown;
    std::size_t count = 0;
    std::int64_t bytes = 0;
    for (const std::size_t row : rows) {
        if (row >= lines.count() || !lines.hasEntry(row))
            continue;
        ++count;
        bytes += lines.identity(row).size;
        if (shown.size() < qsizetype(namedFiles))
            shown << dosText(files, lines.hostPath(row));
    }
    if (count > namedFiles)
        shown << QStringLiteral("and %1 more").arg(count - namedFiles);
    shown << (count == 1 ? QStringLiteral("1 file, %1 bytes").arg(bytes)
                         : QStringLiteral("%1 files, %2 bytes").arg(count).arg(bytes));
    return shown.join(QLatin1Char('\n'));
}

} // namespace zv
