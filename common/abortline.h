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
    return index < lines.count() && !lines.hasEntry(index) && lines.utf8(index) == QByteArrayView(abortLineText);
}

} // namespace zv
