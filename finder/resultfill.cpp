/*
 * Turns the lines a walk collected into the listed results: duplicates grouped by name, exact
 * match or contents, or else the lines sorted anew. The long work fills separate lists while
 * events keep running and progress is read from atomic counters. Once it has ended, everything is
 * gathered and handed to the results together with a guard that matches them. A stop asked for
 * meanwhile cuts the work short, but the gathering still follows and adds the abort line.
 */
#include "finder/resultfill.h"

#include "common/abortline.h"
#include "common/offthread.h"
#include "finder/finderlists.h"
#include "platform/filecontent.h"
#include "platform/fileservices.h"

#include <optional>
#include <utility>
#include <vector>

namespace zv
{

// A search by contents wins over the other settings, and an exact match confirmed by contents is
// ByContents too, because fill then lists content groups and sets them in the guard. These cases
// have to agree with the ones in fill, or sameDuplicateGroup would compare lines by the wrong
// rule.
ListedGroups listedGroups(const FillSettings &settings)
{
    if (!settings.duplicates)
        return ListedGroups::None;
    if (settings.byContents || (settings.exactMatch && settings.confirmExactByContent))
        return ListedGroups::ByContents;
    return settings.exactMatch ? ListedGroups::Exact : ListedGroups::ByName;
}

bool sameDuplicateGroup(
    ListedGroups groups, const ContentGuard &guard, const LineList &lines, std::size_t before, std::size_t row)
{
    switch (groups) {
    case ListedGroups::ByName:
        return nameKey(lines.utf8(before)) == nameKey(lines.utf8(row));
    case ListedGroups::Exact:
        return exactKey(lines.utf8(before)) == exactKey(lines.utf8(row));
    case ListedGroups::ByContents: {
        const std::size_t group = guard.groupOf(lines, row);
        // Two lines outside the groups would both give noGroup and compare equal, so that value is
        // ruled out first.
        return group != ContentGuard::noGroup && group == guard.groupOf(lines, before);
    }
    default:
        return false;
    }
}

ResultFill::ResultFill(FileServices &files, std::function<void(const QString &text)> showStatus)
    : m_files(files)
    , m_showStatus(std::move(showStatus))
{
}

void ResultFill::fill(LineList &collection, LineList &results, ContentGuard &guard, const FillSettings &settings)
{
    // The sort, the grouping and the reading of contents go into lists of their own that
    // share the text block; neither the collection nor the results are touched on the
    // GUI thread until that work is over.
    LineList filled(LineList::Order::Insertion, collection);
    const bool duplicates = settings.duplicates, exactMatch = settings.exactMatch, byAge = settings.byAge;
    const bool byContents = duplicates && settings.byContents;
    const bool confirmExact = duplicates && exactMatch && !byContents && settings.confirmExactByContent;
    // Written by the work and read by the progress display, hence atomic; relaxed order is enough
    // for a number that is only shown.
    std::atomic<std::size_t> listed = 0;
    DuplicateCount count(m_showStatus);
    // The drive roots are opened only for a scan that reads contents.
    const std::optional<ContentReader> reader
        = byContents || confirmExact ? std::optional(m_files.contentReader()) : std::nullopt;
    ContentProgress progress;
    std::vector<ContentGroup> groups;
    const auto work = [&] {
        // After a stopped sort the steps below are skipped, and both filled and groups stay empty.
        if (!collection.sortUnless(&m_stop))
            return;
        if (byContents) {
            groups = findIdenticalContents(
                *reader, hostPathsOf(collection), contentCandidates(collection, false), m_stop, progress);
        } else if (duplicates) {
            findDuplicates(
                collection, filled, exactMatch,
                [&listed](std::size_t n) { listed.store(n, std::memory_order_relaxed); }, &m_stop);
            // Contents are compared only among the lines that the exact match put into filled, not
            // in the whole collection.
            if (confirmExact && !m_stop)
                groups = findIdenticalContents(
                    *reader, hostPathsOf(filled), contentCandidates(filled, true), m_stop, progress);
        } else {
            reSort(collection, filled, byAge, &m_stop);
        }
    };
    const auto showProgress = [&] {
        const std::int64_t toRead = progress.bytesToRead.load(std::memory_order_relaxed);
        // Until there are bytes to read, the duplicate finder shows the number of lines listed so
        // far.
        if ((byContents || confirmExact) && toRead > 0)
            m_showStatus(contentProgressText(progress.bytesRead.load(std::memory_order_relaxed), toRead));
        else if (duplicates)
            count.listed(listed.load(std::memory_order_relaxed));
    };
    // Cleared before the work starts, as a stop left from an earlier fill would end this one at
    // its sort.
    m_stop = false;
    m_abortLineWaits = false;
    m_filling = true;
    try {
        runWhileEventsRun(work, showProgress);
    } catch (...) {
        // Listed nothing: the abort line that waited goes with the rest.
        m_filling = false;
        m_abortLineWaits = false;
        throw;
    }
    m_filling = false;

    // Everything is gathered before the results take it, so a failure on the way leaves
    // them as they were.
    LineList gathered(LineList::Order::Insertion, collection);
    if (std::exchange(m_abortLineWaits, false))
        gathered.addText(abortLineText);
    ContentGuard listedGroups;
    if (byContents || confirmExact) {
        // The groups were found in this list, so listContentGroups and the guard both have to be
        // given the same one.
        const LineList &from = byContents ? collection : filled;
        listContentGroups(from, groups, gathered, confirmExact);
        listedGroups.setGroups(from, groups);
    } else {
        gathered.takeAll(filled);
    }
    results.takeAll(gathered);
    // Without a contents search the new guard is empty, and moving it in drops the groups of the
    // previous list.
    guard = std::move(listedGroups);
    if (duplicates) {
        count.listed(resultCount(results));
        count.finish();
    }
}

// Returns false when no fill is running, so nothing will add the line. Otherwise the work sees the
// stop flag, and fill adds the abort line after the work has ended, ahead of the lines found.
bool ResultFill::stopForAbortLine()
{
    if (!m_filling)
        return false;
    m_stop = true;
    m_abortLineWaits = true;
    return true;
}

} // namespace zv
