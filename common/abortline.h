#pragma once
// The line that Abort adds to a result list: it stands for no file or directory, so
// counts leave it out and deletion passes over it.

#include "common/linelist.h"

#include <QByteArrayView>
#include <cstddef>

namespace zv
{

inline constexpr char abortLineText[] = " LIST INCOMPLETE ... ABORTED BY USER";

// Whether line `index` is the abort line: a line without an entry, with exactly that text.
inline bool isAbortLine(const LineList &lines, std::size_t index)
{
    return index < lines.count() && !lines.hasEntry(index) && lines.utf8(index) == LineText(abortLineText);
}

// The row of the abort line, wherever it stands (first, in most lists), or the list's
// count when it holds none.
inline std::size_t abortLineRow(const LineList &lines)
{
    if (lines.textLineCount() == 0)
        return lines.count(); // a list of a million entries is not read through
    std::size_t row = 0;
    while (row < lines.count() && !isAbortLine(lines, row))
        ++row;
    return row;
}

// Whether the list holds the abort line.
inline bool holdsAbortLine(const LineList &lines)
{
    return abortLineRow(lines) < lines.count();
}

// The lines of a result list, the abort line left out.
inline std::size_t resultCount(const LineList &lines)
{
    return lines.count() - (holdsAbortLine(lines) ? 1 : 0);
}

} // namespace zv
