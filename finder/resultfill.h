#pragma once
// Lists what a finder scan collected once its walk is over: sorts the collection, then
// groups the duplicates (by name, exactly, or by their contents) or orders the file
// hogs, and appends the outcome to the result list. The work runs off the GUI thread
// while events run, so the window repaints and Abort answers meanwhile; Abort stops it
// soon, and the abort line waits until it has.

#include "common/linelist.h"
#include "finder/contentlists.h"

#include <QString>
#include <atomic>
#include <functional>

namespace zv
{

class FileServices;

// What a scan lists, as its button and the settings chose it.
struct FillSettings {
    bool duplicates = false; // the duplicate finder; else the file hogs
    bool exactMatch = false; // duplicates by name, size and stamp; else by name
    bool byContents = false; // duplicates by their contents, whatever their names
    bool confirmExactByContent = false; // exact duplicates are also compared byte for byte
    bool byAge = false; // file hogs newest first; else biggest first
};

// How the lines a fill listed form groups, which every order of the list keeps whole:
// runs of one name, runs of one name, size and stamp, or the files of identical
// contents; none for the file hogs.
enum class ListedGroups { None, ByName, Exact, ByContents };
ListedGroups listedGroups(const FillSettings &settings);
// Whether line `row` of `lines` belongs to the group of line `before`, the line before it
// as the fill listed them; `guard` holds the groups of identical files.
bool sameDuplicateGroup(
    ListedGroups groups, const ContentGuard &guard, const LineList &lines, std::size_t before, std::size_t row);

class ResultFill
{
public:
    // `showStatus` gets the running count of duplicates listed, or the share of the
    // contents read, and at the end the last count.
    ResultFill(FileServices &files, std::function<void(const QString &text)> showStatus);

    // Sorts `collection` and appends to `results`, which shares its text block, the
    // lines the settings list; `guard` then holds the groups of identical files listed.
    // Also after an abort: what was collected is listed all the same. What the work
    // throws leaves `results` and `guard` as they were; the collection may be sorted.
    void fill(LineList &collection, LineList &results, ContentGuard &guard, const FillSettings &settings);

    // Abort while fill() runs: the work stops soon, and the abort line is appended ahead
    // of what it listed. False when no fill runs: the caller adds the line itself.
    bool stopForAbortLine();

private:
    FileServices &m_files;
    std::function<void(const QString &)> m_showStatus;
    bool m_filling = false;
    std::atomic<bool> m_stop = false;
    bool m_abortLineWaits = false;
};

} // namespace zv
