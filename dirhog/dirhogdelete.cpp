#include "dirhog/dirhogdelete.h"

#include "common/deletefiles.h"
#include "common/deletetree.h"
#include "platform/fileservices.h"
#include "platform/messageservice.h"

#include <algorithm>

namespace zv
{

namespace
{

const QString warning
    = QStringLiteral("WARNING: The file(s) that you selected to delete may belong to working applications.  "
                     "Zorvane cannot determine if these files are necessary for operating your system.  "
                     "If in doubt, do NOT delete these file(s).  ");

QString directoryQuestion(const QString &path)
{
    return warning + QStringLiteral("Really delete the directory ") + path + QStringLiteral(" ?");
}

QString trashQuestion(const QString &path)
{
    return warning + QStringLiteral("Really move the directory ") + path + QStringLiteral(" to the trash ?");
}

QString trashSummary(const QString &path, std::int64_t bytes)
{
    return QStringLiteral("Moved the directory %1 to the trash; its %2 bytes are freed when the trash is emptied.")
        .arg(path)
        .arg(bytes);
}

const QString rootNotTrashed = QStringLiteral("A drive's root directory cannot be moved to the trash.");

const QString notEmptyQuestion
    = QStringLiteral("Directory is not empty ... do you REALLY wish to delete this\rdirectory and all files and "
                     "sub-directories below this directory?\r\rNOTE: you cannot recover deleted directories!");
const QString cancelledNote = QStringLiteral(" (Note: Deletion operation cancelled ... not all files deleted)");
const QString failedNote = QStringLiteral(" (Note: some files or directories could not be deleted)");

// The path of a result line as it shows it: its text after the fourth tab.
QString pathOfLine(QString text)
{
    for (int field = 0; field < 4; ++field) {
        const qsizetype tab = text.indexOf(QLatin1Char('\t'));
        if (tab >= 0)
            text = text.mid(tab + 1);
    }
    return text;
}

// The bytes a line's size field shows: its kilobytes, as the line was listed.
std::int64_t bytesOfLine(const QString &text)
{
    const QString size = text.section(QLatin1Char('\t'), 0, 0).trimmed();
    return size.section(QLatin1Char(' '), 0, 0).toLongLong() * 1024;
}

} // namespace

std::vector<std::size_t> deleteListedDirectory(
    const LineList &lines, std::size_t row, FileServices &files, MessageService &messages, bool *started)
{
    const QString details = directoryDetails(lines, row, files);
    if (started)
        *started = false;
    if (!messages.confirm(directoryQuestion(pathOfLine(lines.text(row))), details))
        return {};

    // The line's real place, not its lower-cased text, names the directory; and it is
    // deleted only while it is still the directory the walk listed.
    const QByteArray hostDir = lines.hostPath(row);
    const std::optional<DosPath> dir = files.dosPathOfHost(hostDir);
    const FileIdentity listed = lines.identity(row);
    const std::optional<FileIdentity> expected
        = listed == FileIdentity {} ? std::nullopt : std::optional<FileIdentity>(listed);
    if (dir && removeEmptyDirectory(*dir, files, expected))
        return {row};

    if (messages.ask(MsgKind::Warning, MsgButtons::YesNoCancel, notEmptyQuestion, details) != MsgAnswer::Yes)
        return {};
    if (started)
        *started = true;
    DeleteCounters counters;
    RemoveResult result = RemoveResult::Failed;
    if (dir && dir->isRoot())
        result = RemoveResult::Removed; // a drive's root is never deleted; its line goes
    else if (dir)
        result = deleteTree(*dir, files, messages, counters, expected);

    // The directory's line goes with it, and so do the lines of the directories inside
    // it that are gone now (all of them when the whole tree went).
    std::vector<std::size_t> gone;
    if (dir && !dir->isRoot())
        gone = linesOfDeletedDirectories(lines, hostDir, result == RemoveResult::Removed, files);
    if (result == RemoveResult::Removed)
        gone.insert(std::lower_bound(gone.begin(), gone.end(), row), row);

    QString note;
    if (result != RemoveResult::Removed)
        note = result == RemoveResult::Declined ? cancelledNote : failedNote;
    QString summary = QStringLiteral("Deleted ") + QString::number(counters.files)
        + QStringLiteral(" files for a savings of ") + QString::number(counters.bytes) + QStringLiteral(" bytes.")
        + note;
    if (counters.filesByYesToAll > 0)
        summary += QStringLiteral("\r%1 files deleted by Yes to All.").arg(counters.filesByYesToAll);
    messages.notice(summary);
    return gone;
}

std::vector<std::size_t> trashListedDirectory(
    const LineList &lines, std::size_t row, FileServices &files, MessageService &messages)
{
    const QByteArray hostDir = lines.hostPath(row);
    const std::optional<DosPath> dir = files.dosPathOfHost(hostDir);
    if (dir && dir->isRoot()) {
        messages.error(rootNotTrashed);
        return {};
    }
    const QString shown = pathOfLine(lines.text(row));
    if (!messages.confirm(trashQuestion(shown), directoryDetails(lines, row, files)))
        return {};

    // One rename takes the whole tree, only while the directory is still the one listed.
    const TrashResult result = files.moveToTrashChecked(hostDir, lines.identity(row));
    if (!result.moved()) {
        messages.ask(MsgKind::Error, MsgButtons::Ok,
            QStringLiteral("Couldn't move directory to the trash - ") + (dir ? dir->text() : displayName(hostDir)),
            trashFailureReason(result, true));
        return {};
    }
    std::vector<std::size_t> gone = linesOfDeletedDirectories(lines, hostDir, true, files);
    gone.insert(std::lower_bound(gone.begin(), gone.end(), row), row);
    // The sizes as listed of every line that went: the line's own total for a main
    // directory, which holds its whole tree; the tree's lines together when every
    // directory has a line with its own files.
    std::int64_t bytes = 0;
    for (const std::size_t i : gone)
        bytes += bytesOfLine(lines.text(i));
    messages.notice(trashSummary(shown, bytes));
    return gone;
}

QString directoryDetails(const LineList &lines, std::size_t row, const FileServices &files)
{
    const QString path = dosText(files, lines.hostPath(row));
    // Size, percent, files and sub-directories, as the line shows them.
    const QStringList fields = lines.text(row).split(QLatin1Char('\t'));
    if (fields.size() < 5)
        return path;
    return path
        + QStringLiteral("\nListed with %1 (%2%) in %3 files and %4 sub-directories")
              .arg(fields.at(0).trimmed(), fields.at(1), fields.at(2), fields.at(3));
}

std::vector<std::size_t> linesOfDeletedDirectories(
    const LineList &lines, const QByteArray &hostDir, bool wholeTreeGone, FileServices &files)
{
    QByteArray inside = hostDir;
    if (!inside.endsWith('/'))
        inside += '/';
    std::vector<std::size_t> rows = lines.rowsWithHostPathFrom(inside);
    if (wholeTreeGone)
        return rows;
    std::erase_if(rows, [&](std::size_t i) {
        const std::optional<FileIdentity> now = files.identityOfHost(lines.hostPath(i));
        return now && isSameDirectory(lines.identity(i), *now);
    });
    return rows;
}

} // namespace zv
