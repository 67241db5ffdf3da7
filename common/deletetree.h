#pragma once
// Guarded tree deletion: deletes a directory with everything below it, asking the user
// before it deletes a read-only, hidden or system file. It shows its own questions but
// touches no list; the caller reports the outcome from the counters and the result.
//
// The deletion works through the file services' directory handles: a link inside the
// tree is deleted as a link and never followed, a directory swapped for a link while
// the deletion runs is not entered, and a mount point inside the tree is neither
// entered nor removed.

#include "platform/dostypes.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace zv
{

class DirEntry;
class FileServices;
class MessageService;

// How a deletion ended. A directory is removed only when everything below it was.
enum class RemoveResult {
    Removed, // everything is gone
    Declined, // the user refused a file; the deletion stopped there
    Failed // something stayed: a file the system refused, a directory that could not
           // be entered or stayed non-empty, or a directory that is no longer the one
           // the caller named
};

// What one tree deletion did, and whether the user stopped it.
struct DeleteCounters {
    std::int64_t files = 0; // files deleted
    std::int64_t bytes = 0; // the bytes those files held
    // Set when the user refuses a file; while it is set no further file is deleted and
    // the walk stops at its next entry on every level.
    bool cancelled = false;
    // Set when the directory being emptied was moved or replaced while a question about
    // one of its files was open; the deletion leaves it alone from there on.
    bool movedAway = false;
    // Set when the user answers Yes to All: every further attribute question of this
    // deletion counts as answered Yes, about the file as it is when the deletion gets to it.
    bool yesToAll = false;
    // Of the files deleted, those that went without a question of their own because of it.
    std::int64_t filesByYesToAll = 0;
};

// Deletes the directory `dir` with everything in it, then the directory itself. Clears
// the counters first. Leaves the directory's drive current, with the directory's parent
// as its current directory.
//
// `expected`, when given, is the identity the caller listed the directory with; a
// directory that is another one by now (device, inode, birth time) is left alone
// (Failed). Every entry is checked against what was listed right before it is
// unlinked or removed, and again after each question about it: one that changed stays
// (Failed). The bytes counted are those freed: a file with another name frees none.
//
// A directory that does not exist deletes nothing and counts as Removed. A drive's root
// is never deleted: nothing happens and the result is Failed.
RemoveResult deleteTree(const DosPath &dir,
    FileServices &files,
    MessageService &messages,
    DeleteCounters &counters,
    const std::optional<FileIdentity> &expected = std::nullopt);

// The same for a typed DOS path such as "C:\TEMP\OLD" (drive, root and directory names).
RemoveResult deleteTree(
    const QString &dosPath, FileServices &files, MessageService &messages, DeleteCounters &counters);

// The step of deleteTree for one file `entry` of the current directory. Unless the
// deletion was cancelled, asks about each of the read-only, hidden and system bits the
// file has now (stated afresh, not taken from the listing) in that order, and when no
// question was refused deletes the file, while it is still the file that was listed
// with the attributes it was asked about. No answer changes the file's mode: a kept file
// stays exactly as it was. The file is counted, with the bytes freed, only when it was
// deleted. A refusal (No or Cancel) sets cancelled; a directory moved away while a
// question was open sets movedAway. A Yes to All sets yesToAll, which answers this
// file's further questions and those of every later file: such a file goes without
// being asked, with the attributes it has when it is reached.
RemoveResult askAndDeleteFile(
    const DirEntry &entry, FileServices &files, MessageService &messages, DeleteCounters &counters);

// Removes the directory `dir` when it is empty and, when `expected` is given, still the
// directory of that device and inode. Leaves the parent current when it got that far.
// False for a drive's root, which is never removed.
bool removeEmptyDirectory(
    const DosPath &dir, FileServices &files, const std::optional<FileIdentity> &expected = std::nullopt);

// The question asked before deleting the file at `dosPath` that has the attribute `bit`
// (faReadOnly, faHidden or faSysFile).
QString attributeQuestion(const QString &dosPath, std::uint8_t bit);

// The informative text under each attribute question: what No and Cancel do.
QString attributeQuestionNote();

} // namespace zv
