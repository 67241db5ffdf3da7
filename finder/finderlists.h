#pragma once
// Turns the sorted collection of the walk into the visible result list: the duplicate
// groups, or every file hog biggest (or newest) first. Both work on the text of the
// lines alone and copy each line's entry along with its text.

#include "common/abortline.h"
#include "common/linelist.h"

#include <QByteArrayView>
#include <cstddef>
#include <functional>

namespace zv
{

// The line up to and including its last tab (name, size and stamp of a duplicate-mode
// line); empty for a line without a tab.
QByteArrayView exactKey(QByteArrayView line);

// Appends to `lbFiles` every run of two or more neighbouring lines of `lbList` with the
// same key (the exact key, or the name before the first tab), in collection order.
// `showCount` gets the running number of listed lines after each line appended.
void findDuplicates(
    const LineList &lbList, LineList &lbFiles, bool exactMatch, const std::function<void(std::size_t)> &showCount = {});

// Appends every line of `lbList` to `lbFiles`, the biggest size first; equal sizes in
// descending text order (stamp, then location). By age, every line starts with its age
// key and a tab: the newest first, then the biggest size, and the key is left out.
void reSort(const LineList &lbList, LineList &lbFiles, bool byAge);

} // namespace zv
