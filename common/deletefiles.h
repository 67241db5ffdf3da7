#pragma once
// Deleting the files behind the selected lines of a result list, and what a deletion
// question tells about them. The finder and the modified-files window share both.

#include "common/linelist.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zv
{

class FileServices;
class MessageService;

// Files deleted since the window was shown, and the bytes that freed.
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
// grow by one file and the bytes freed (none for a file that has another name); on
// failure the user gets "Couldn't delete file - " and the file's path.
DeleteOutcome deleteLineFile(
    const LineList &lines, std::size_t index, FileServices &files, MessageService &messages, DeletionTotals &totals);

// The informative text of a question about deleting the files of `rows`: their DOS paths,
// at most ten (then "and N more"), and how many files and bytes they are. Lines that
// stand for no file are left out.
QString deletionDetails(const LineList &lines, const std::vector<std::size_t> &rows, const FileServices &files);

} // namespace zv
