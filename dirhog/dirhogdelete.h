#pragma once
// What the directory-hog tool's delete command needs besides its questions: what the
// questions say about the directory, and which lines name nothing once a tree is gone.

#include "common/linelist.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <vector>

namespace zv
{

class FileServices;

// The informative text under the questions about deleting the directory of line `row`:
// its DOS path (real letter case) and the totals its line shows.
QString directoryDetails(const LineList &lines, std::size_t row, const FileServices &files);

// The lines (ascending) of directories inside `hostDir` that are gone, or are another
// directory by now: after a tree deletion they no longer name anything. The directory
// itself is not among them; its own line is the caller's.
std::vector<std::size_t> linesOfDeletedDirectories(
    const LineList &lines, const QByteArray &hostDir, FileServices &files);

} // namespace zv
