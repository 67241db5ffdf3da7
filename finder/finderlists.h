#pragma once
// Turns the sorted collection of the walk into the visible result list: the duplicate
// groups, or every file hog biggest (or newest) first. Both work on the text of the
// lines alone and copy each line's entry along with its text.

#include "common/abortline.h"
#include "common/linelist.h"

#include <QByteArrayView>
#include <QString>
#include <cstddef>
#include <functional>

namespace zv
{

// The line up to and including its last tab (name, size and stamp of a duplicate-mode
// line); empty for a line without a tab. The size is the field as the line shows it:
// with disk usage counted, Exact compares allocated sizes, not the bytes held.
QByteArrayView exactKey(QByteArrayView line);

// Appends to `lbFiles` every run of two or more neighbouring lines of `lbList` with the
// same key (the exact key, or the name before the first tab), in collection order.
// `showCount` gets the running number of listed lines after each line appended.
void findDuplicates(
    const LineList &lbList, LineList &lbFiles, bool exactMatch, const std::function<void(std::size_t)> &showCount = {});

// The running count shown while the duplicate groups are built: "Duplicates : " and the
// lines listed so far. No events run meanwhile, so the text is told only every 4096
// lines (when the count is one past a multiple of 4096), and once more for the last count.
class DuplicateCount
{
public:
    explicit DuplicateCount(std::function<void(const QString &text)> show);
    // After each line listed, with the number listed so far (the abort line left out).
    void listed(std::size_t count);
    // The last count, when any line was listed.
    void finish();

private:
    std::function<void(const QString &)> m_show;
    std::size_t m_listed = 0;
};

// Appends every line of `lbList` to `lbFiles`, the biggest size first; equal sizes in
// descending text order (stamp, then location). By age, every line starts with its age
// key and a tab: the newest first, then the biggest size, and the key is left out.
void reSort(const LineList &lbList, LineList &lbFiles, bool byAge);

} // namespace zv
