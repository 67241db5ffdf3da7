#pragma once
// The directory-hog tool's delete command: the two questions, the tree deletion and its
// summary, and which lines name nothing once a tree is gone; or, moving to the trash,
// one question, one move of the whole tree and its summary.

#include "common/linelist.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <vector>

namespace zv
{

class FileServices;
class MessageService;

// Deletes the directory of result line `row` (not the abort line) after asking first
// whether to delete it and, when it is not empty, whether to delete its whole tree;
// then reports what was deleted. Returns the lines (ascending) that no longer stand for
// a directory: its own when it went (a drive's root goes from the list only), and
// those of the directories inside it that are gone. Nothing is deleted without a Yes.
// `started`, when given, tells whether the tree deletion ran (both questions answered
// Yes), so that the caller knows whether anything inside may have gone.
std::vector<std::size_t> deleteListedDirectory(
    const LineList &lines, std::size_t row, FileServices &files, MessageService &messages, bool *started = nullptr);

// Moves the directory of result line `row` (not the abort line) to the trash, whole, by
// one rename, after one question; then says so. A drive's root is never moved: the user
// is told, and nothing is asked. Returns the lines (ascending) that no longer stand for
// a directory: its own and those of every directory inside it, once it moved.
std::vector<std::size_t> trashListedDirectory(
    const LineList &lines, std::size_t row, FileServices &files, MessageService &messages);

// The informative text under the questions about deleting the directory of line `row`:
// its DOS path (real letter case) and the totals its line shows.
QString directoryDetails(const LineList &lines, std::size_t row, const FileServices &files);

// The lines (ascending) of directories inside `hostDir` that are gone, or are another
// directory by now: after a tree deletion they no longer name anything. When the whole
// tree went, that is every line inside it, and nothing is looked up on the disk. The
// directory itself is not among them; its own line is the caller's.
std::vector<std::size_t> linesOfDeletedDirectories(
    const LineList &lines, const QByteArray &hostDir, bool wholeTreeGone, FileServices &files);

} // namespace zv
