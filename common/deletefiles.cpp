/*
 * Turns the chosen rows of a line list into deletions or moves to the trash, and builds the texts
 * shown before and after. deleteLineFiles drives the work: it may put a question built from
 * deletionDetails, then hands each row to deleteLineFile or trashLineFile. Both take the path and
 * identity kept in the list, let the file services check them, and add to the caller's
 * DeletionTotals only on success. Those totals later feed closingSummary, which deletionSummary
 * wraps with its own wording. The list itself is only read here, so removing lines is left to the
 * caller.
 */
#include "common/deletefiles.h"

#include "platform/fileservices.h"
#include "platform/messageservice.h"

#include <algorithm>
#include <cerrno>

namespace zv
{

namespace
{

constexpr std::size_t namedFiles = 10;

} // namespace

QString dosText(const FileServices &files, const QByteArray &hostPath)
{
    const std::optional<DosPath> dos = files.dosPathOfHost(hostPath);
    return dos ? dos->text() : displayName(hostPath);
}

DeleteOutcome deleteLineFile(
    const LineList &lines, std::size_t index, FileServices &files, MessageService &messages, DeletionTotals &totals)
{
    // The range test comes first, so hasEntry() is never asked about an index past the end. A row
    // without a file returns quietly, with no message and no change to the totals.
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

DeleteOutcome trashLineFile(
    const LineList &lines, std::size_t index, FileServices &files, MessageService &messages, DeletionTotals &totals)
{
    if (index >= lines.count() || !lines.hasEntry(index))
        return DeleteOutcome::NoFile;
    const QByteArray hostPath = lines.hostPath(index);
    // Read before the move because the same identity serves twice: as the check handed to the file
    // services and as the size added to the totals.
    const FileIdentity listed = lines.identity(index);
    const TrashResult result = files.moveToTrashChecked(hostPath, listed);
    if (result.moved()) {
        // The identity matched, so the file moved with the size it was listed with.
        ++totals.trashedCount;
        totals.trashedBytes += listed.size;
        return DeleteOutcome::Deleted;
    }
    messages.ask(MsgKind::Error, MsgButtons::Ok,
        QStringLiteral("Couldn't move file to the trash - ") + dosText(files, hostPath), trashFailureReason(result));
    return DeleteOutcome::Failed;
}

QString trashFailureReason(const TrashResult &result, bool directory)
{
    switch (result.outcome) {
    case TrashResult::Outcome::NoTrash:
        return QStringLiteral("The trash could not be used on that file system.");
    case TrashResult::Outcome::Changed:
        return directory ? QStringLiteral("The directory changed since it was listed.")
                         : QStringLiteral("The file changed since it was listed.");
    case TrashResult::Outcome::Failed:
        // Only a directory gets the mount point text. A file that fails with EBUSY leaves the
        // switch and gets the system's own error text, like other failures.
        if (directory && result.error == EBUSY)
            return QStringLiteral(
                "A mount point or another drive lies in the directory; it would go to the trash too.");
        break;
    case TrashResult::Outcome::Moved:
        break;
    }
    return qt_error_string(result.error);
}

std::vector<std::size_t> deleteLineFiles(const LineList &lines,
    const std::vector<std::size_t> &rows,
    const LineDeletion &how,
    FileServices &files,
    MessageService &messages,
    DeletionTotals &totals)
{
    // Without confirm the details are never built, so the note is not shown either. A No returns
    // before mayGo, went or the totals are touched.
    if (how.confirm) {
        QString details = deletionDetails(lines, rows, files);
        if (!how.note.isEmpty())
            details += QStringLiteral("\n\n") + how.note;
        if (!messages.confirm(how.question, details))
            return {};
    }
    // From the last line up, as the files were always visited; the lines stay until the
    // caller removes the ones returned.
    std::vector<std::size_t> gone;
    for (auto i = rows.rbegin(); i != rows.rend(); ++i) {
        // A row turned down here stays without a message and is not among the rows returned.
        if (how.mayGo && !how.mayGo(*i))
            continue;
        const DeleteOutcome outcome = how.mode == DeleteMode::MoveToTrash
            ? trashLineFile(lines, *i, files, messages, totals)
            : deleteLineFile(lines, *i, files, messages, totals);
        // Failed and NoFile rows are left out, so their lines survive, and one failure does not
        // stop the remaining rows.
        if (outcome == DeleteOutcome::Deleted) {
            gone.push_back(*i);
            if (how.went)
                how.went(*i);
        }
    }
    // The rows were gathered in descending order. With rows 2, 5 and 7 where 5 fails, gone holds
    // 7, 2 and is turned into 2, 7.
    std::reverse(gone.begin(), gone.end());
    return gone;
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
        // Adds the sizes as listed, so the figure can be higher than the bytes later counted as
        // freed.
        bytes += lines.identity(row).size;
        if (shown.size() < qsizetype(namedFiles))
            shown << dosText(files, lines.hostPath(row));
    }
    // With 12 files the text has ten paths, then "and 2 more", then the total for all 12.
    if (count > namedFiles)
        shown << QStringLiteral("and %1 more").arg(count - namedFiles);
    shown << (count == 1 ? QStringLiteral("1 file, %1 bytes").arg(bytes)
                         : QStringLiteral("%1 files, %2 bytes").arg(count).arg(bytes));
    return shown.join(QLatin1Char('\n'));
}

QString closingSummary(const QString &deletedLine, const DeletionTotals &totals)
{
    QStringList lines;
    // The caller may build deletedLine even when nothing was deleted; it is dropped here, so a
    // window that only trashed files shows just the trash line.
    if (totals.deletedCount > 0)
        lines << deletedLine;
    if (totals.trashedCount > 0)
        lines << QStringLiteral("%1 files moved to the trash; their %2 bytes are freed when the trash is emptied")
                     .arg(totals.trashedCount)
                     .arg(totals.trashedBytes);
    return lines.join(QLatin1Char('\n'));
}

QString deleteQuestion(std::size_t count, DeleteMode mode)
{
    const QString warning
        = QStringLiteral("WARNING: The file(s) that you selected to delete may belong to working applications.  "
                         "Zorvane cannot determine if these files are necessary for operating your system.  "
                         "If in doubt, do NOT delete these file(s).   ");
    const QString really = mode == DeleteMode::MoveToTrash ? QStringLiteral("Really move %1 files to the trash?")
                                                           : QStringLiteral("Really delete %1 files?");
    return warning + really.arg(count);
}

QString deletionSummary(const DeletionTotals &totals)
{
    return closingSummary(
        QStringLiteral("%1 files deleted  for a savings of %2 bytes").arg(totals.deletedCount).arg(totals.savedBytes),
        totals);
}

} // namespace zv
