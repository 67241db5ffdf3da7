#pragma once
// Turns the sorted collection of the walk into the visible result list: the duplicate
// groups, or every file hog biggest (or newest) first. Both work on the text of the
// lines alone and copy each line's entry along with its text; the collection must be
// sorted first.

#include "common/abortline.h"
#include "common/linelist.h"

#include <QByteArrayView>
#include <QString>
#include <atomic>
#include <cstddef>
#include <functional>

namespace zv
{

// The line up to and including its last tab (name, size and stamp of a duplicate-mode
// line); empty for a line without a tab. The size is the field as the line shows it:
// with disk usage counted, Exact compares allocated sizes, not the bytes held.
LineText exactKey(const LineText &line);
// The line up to its first tab (the name of a duplicate-mode line); the whole line
// without a tab.
LineText nameKey(const LineText &line);

// Appends to `results` every run of two or more neighbouring lines of `collection` with the
// same key (the exact key, or the name before the first tab), in collection order.
// `showCount` gets the running number of listed lines after each line appended. When
// `stop` turns true it returns soon, with the groups appended so far.
void findDuplicates(const LineList &collection,
    LineList &results,
    bool exactMatch,
    const std::function<void(std::size_t)> &showCount = {},
    const std::atomic<bool> *stop = nullptr);

// The running count shown while the duplicate groups are built: "Duplicates : " and the
// lines listed so far. The text is told each time the count has passed another multiple
// of 4096 (told counts one by one, at 4097, 8193 ...), and once more for the last count.
class DuplicateCount
{
public:
    explicit DuplicateCount(std::function<void(const QString &text)> show);
    // With the number listed so far (the abort line left out): after each line listed,
    // or now and then while the groups are built elsewhere.
    void listed(std::size_t count);
    // The last count, when any line was listed.
    void finish();

private:
    std::function<void(const QString &)> m_show;
    std::size_t m_listed = 0;
    std::size_t m_toldBlocks = 0; // the multiples of 4096 the count had passed when last told
};

// Appends every line of `collection` to `results`, the biggest size first; equal sizes in
// descending text order (stamp, then location). By age, every line starts with its age
// key and a tab: the newest first, then the biggest size, and the key is left out.
// When `stop` turns true it returns soon, with the lines appended so far.
void reSort(const LineList &collection, LineList &results, bool byAge, const std::atomic<bool> *stop = nullptr);

} // namespace zv
