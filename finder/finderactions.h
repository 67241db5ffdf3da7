#pragma once
// What the finder does with its result list: deleting the file of a line, the texts of
// the deletion question and summary, the title of a printout and the clipboard text.

#include "common/linelist.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

namespace zv
{

class FileServices;
class MessageService;

// Files deleted since the window was shown, and the sum of their sizes.
struct DeletionTotals {
    std::int64_t deletedCount = 0;
    std::int64_t savedBytes = 0;
};

enum class DeleteOutcome {
    NoFile, // the abort line: nothing to delete
    Deleted, // the file is gone; the caller removes the line
    Failed // the file is still there (or no longer the one listed); the user was told
};

// Deletes the file a line stands for, by the real path and identity kept with the line,
// never by its text: a name may hold a tab, a backslash or the search-path marker, and
// names that differ only in letter case are different files. On success the totals
// grow by one file and its size; on failure the user gets "Couldn't delete file - "
// and the file's path.
DeleteOutcome deleteLineFile(
    const LineList &lines, std::size_t index, FileServices &files, MessageService &messages, DeletionTotals &totals);

// The question asked once before deleting `count` selected lines.
QString deleteQuestion(std::size_t count);
// The notice shown when the window closes after deletions.
QString deletionSummary(const DeletionTotals &totals);

// "Duplicates larger than 200KB matching *.* on drive(s) C: D: ".
QString printTitle(bool dupMode, const QString &threshold, const QString &pattern, const QStringList &checkedDrives);

// Every line, first to last, each followed by CR LF.
QString clipboardText(const LineList &lines);

} // namespace zv
