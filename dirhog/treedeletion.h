#pragma once
// Deleting what a row of the directory tree stands for, and bringing the tree up to
// date afterwards without a new scan.
//
// A directory goes through the directory-hog tool's tree deletion, with its two
// questions and every check it makes, or by one move to the trash; a file through the
// file deletion of the lists, with its question and its checks. Each is handed the
// entry as the scan listed it (its host path and identity), so nothing that changed
// since is deleted. Afterwards the tree holds what a fresh scan would find: a deleted
// node leaves it, with its totals taken from every ancestor; a directory whose deletion
// stopped part way is read again; the directory that held the entry gets its new stamp.

#include "common/linelist.h"
#include "dirhog/dirtree.h"
#include "dirhog/dirtreenode.h"

#include <cstdint>
#include <vector>

namespace zv
{

class FileServices;
class MessageService;
struct DeletionTotals;

// What a deletion changed in a tree, for the views that show it.
struct TreeChange {
    std::vector<DirTreeNode> removed; // nodes that left the tree
    std::int32_t rewalked = -1; // a directory whose subtree was read again
    bool any() const { return !removed.empty() || rewalked >= 0; }
};

// The line of the directory-hog lists for directory `dir` of `tree` (its subtree's
// totals, its share of `capacity`, its DOS path in lower case) with its host path and
// identity, added to `lines`: what the tree deletion asks about and checks.
void addDirectoryLine(
    LineList &lines, const DirTree &tree, std::int32_t dir, std::int64_t capacity, const FileServices &files);
// The line for file row `file`: its name, with its host path and identity.
void addFileLine(LineList &lines, const DirTree &tree, std::uint32_t file);

// Deletes directory `dir` (or moves it to the trash, with `toTrash`), asking first.
// A drive's root is never deleted: the user is told so.
TreeChange removeTreeDirectory(DirTree &tree,
    std::int32_t dir,
    std::int64_t capacity,
    bool toTrash,
    FileServices &files,
    MessageService &messages);

// Deletes file row `file` (or moves it to the trash), asking once; `totals` count it.
TreeChange removeTreeFile(DirTree &tree,
    std::uint32_t file,
    bool toTrash,
    FileServices &files,
    MessageService &messages,
    DeletionTotals &totals);

} // namespace zv
