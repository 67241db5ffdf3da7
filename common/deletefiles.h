#pragma once
// Deleting the files behind the selected lines of a result list, or moving them to the
// desktop's trash, and what a deletion question tells about them. The finder and the
// modified-files window share both.

#include "common/linelist.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace zv
{

class FileServices;
class MessageService;
struct TrashResult;

// Files deleted or moved to the trash since the window was shown, and what they free.
struct DeletionTotals {
    std::int64_t deletedCount = 0;
    std::int64_t savedBytes = 0; // freed by deletions; a file in the trash frees nothing yet
    std::int64_t trashedCount = 0;
    std::int64_t trashedBytes = 0; // freed once the trash is emptied

    bool any() const { return deletedCount > 0 || trashedCount > 0; }
};

// What becomes of the files of the chosen lines.
enum class DeleteMode {
    Delete, // removed for good
    MoveToTrash // moved to the desktop's trash
};

enum class DeleteOutcome {
    NoFile, // the abort line: nothing to delete
    Deleted, // the file is gone from its place; the caller removes the line
    Failed // the file is still there (or no longer the one listed); the user was told
};

// Deletes the file a line stands for, by the real path and identity kept with the line,
// never by its text: a name may hold a tab, a backslash or the search-path marker, and
// names that differ only in letter case are different files. On success the totals
// grow by one file and the bytes freed (none for a file that has another name); on
// failure the user gets "Couldn't delete file - " and the file's path.
DeleteOutcome deleteLineFile(
    const LineList &lines, std::size_t index, FileServices &files, MessageService &messages, DeletionTotals &totals);

// Moves the file a line stands for to the trash, by its real path and only while it is
// still the file listed. On success the trashed count and bytes grow (the savings do
// not); on failure the user gets "Couldn't move file to the trash - " and the file's
// path, with the reason under it.
DeleteOutcome trashLineFile(
    const LineList &lines, std::size_t index, FileServices &files, MessageService &messages, DeletionTotals &totals);

// How an entry is named to the user: its DOS path, or its host name where it has none.
QString dosText(const FileServices &files, const QByteArray &hostPath);

// Why an entry could not be moved to the trash, for the box that says so.
QString trashFailureReason(const TrashResult &result, bool directory = false);

// One Delete command on the selected lines.
struct LineDeletion {
    DeleteMode mode = DeleteMode::Delete;
    QString question; // asked once, before any file is touched
    bool confirm = true; // whether to ask it ("Confirm deletions?" ticked)
    QString note {}; // said under the files the question names, when set
    // Asked right before each file goes, when set: false keeps the file.
    std::function<bool(std::size_t row)> mayGo {};
    // Told of each file that went, when set.
    std::function<void(std::size_t row)> went {};
};

// Asks the question when told to, then deletes or trashes the files of `rows`
// (ascending) from the last up, telling the user of each that stays. Returns the rows
// (ascending) whose files are gone, for the window to remove; none after a No.
std::vector<std::size_t> deleteLineFiles(const LineList &lines,
    const std::vector<std::size_t> &rows,
    const LineDeletion &how,
    FileServices &files,
    MessageService &messages,
    DeletionTotals &totals);

// The informative text of a question about deleting the files of `rows`: their DOS paths,
// at most ten (then "and N more"), and how many files and bytes they are. Lines that
// stand for no file are left out.
QString deletionDetails(const LineList &lines, const std::vector<std::size_t> &rows, const FileServices &files);

// The question asked once before deleting the files of `count` selected lines, or moving
// them to the trash.
QString deleteQuestion(std::size_t count, DeleteMode mode = DeleteMode::Delete);
// The notice shown when a window closes after deletions or moves to the trash.
QString deletionSummary(const DeletionTotals &totals);

// The closing notice of a window: `deletedLine` (the window's own summary of the files
// deleted) when files were deleted, then the line about the files moved to the trash
// when some were; empty when neither.
QString closingSummary(const QString &deletedLine, const DeletionTotals &totals);

} // namespace zv
