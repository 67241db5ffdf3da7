#include "finder/finderlists.h"

#include "common/parallel.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zv
{

DuplicateCount::DuplicateCount(std::function<void(const QString &text)> show)
    : m_show(std::move(show))
{
}

void DuplicateCount::listed(std::size_t count)
{
    m_listed = count;
    if (count > 0 && (count - 1) / 4096 > m_toldBlocks) {
        m_toldBlocks = (count - 1) / 4096;
        m_show(QStringLiteral("Duplicates : %1").arg(count));
    }
}

void DuplicateCount::finish()
{
    if (m_listed > 0)
        m_show(QStringLiteral("Duplicates : %1").arg(m_listed));
}

LineText exactKey(const LineText &line)
{
    const qsizetype tab = line.lastIndexOf('\t');
    return tab < 0 ? LineText() : line.first(tab + 1);
}

LineText nameKey(const LineText &line)
{
    const qsizetype tab = line.indexOf('\t');
    return tab < 0 ? line : line.first(tab);
}

namespace
{

// Tells whether a stop flag turned true, looking at it once every 4096 calls.
class StopCheck
{
public:
    explicit StopCheck(const std::atomic<bool> *stop)
        : m_stop(stop)
    {
    }
    bool operator()() { return m_stop && (++m_steps & 4095) == 0 && m_stop->load(std::memory_order_relaxed); }

private:
    const std::atomic<bool> *m_stop;
    std::size_t m_steps = 0;
};

} // namespace

void findDuplicates(const LineList &collection,
    LineList &results,
    bool exactMatch,
    const std::function<void(std::size_t)> &showCount,
    const std::atomic<bool> *stop)
{
    const auto keyOf = [exactMatch](const LineText &line) { return exactMatch ? exactKey(line) : nameKey(line); };
    const std::size_t n = collection.count();
    const std::size_t before = results.count() - resultCount(results); // the abort line, if any
    // The lines lie in the text block in the order they were found, not in this one:
    // asking for a line's text a few lines ahead hides the wait for memory.
    constexpr std::size_t ahead = 16;
    const auto lineAt = [&collection, n](std::size_t k) {
        if (k + ahead < n)
            __builtin_prefetch(collection.utf8(k + ahead).head().data());
        return collection.utf8(k);
    };
    // A group is a run of lines with one key. The groups that start in [first, last),
    // each read to its end; false when stopped first.
    using Run = std::pair<std::size_t, std::size_t>; // first line and the one past the last
    const auto groupsIn = [&](std::size_t first, std::size_t last, std::vector<Run> &groups) {
        StopCheck stopped(stop);
        for (std::size_t i = first; i < last;) {
            if (stopped())
                return false;
            const LineText key = keyOf(collection.utf8(i));
            std::size_t j = i + 1;
            while (j < n && keyOf(lineAt(j)) == key)
                ++j;
            if (j - i > 1)
                groups.emplace_back(i, j);
            i = j;
        }
        return true;
    };

    // A big list is read on several threads, each from the start of a run on, into
    // groups of its own; the groups are then added in the list's order.
    const unsigned threads = threadsFor(n);
    std::vector<std::size_t> starts {0};
    for (unsigned t = 1; t < threads; ++t) {
        std::size_t s = std::max(n * t / threads, starts.back());
        while (s > 0 && s < n && keyOf(collection.utf8(s)) == keyOf(collection.utf8(s - 1)))
            ++s;
        starts.push_back(s);
    }
    starts.push_back(n);
    std::vector<std::vector<Run>> groups(threads);
    std::vector<char> finished(threads, 0);
    onThreads(threads, [&](unsigned t) { finished[t] = groupsIn(starts[t], starts[t + 1], groups[t]); });

    std::size_t total = 0;
    for (const auto &part : groups)
        for (const Run &run : part)
            total += run.second - run.first;
    results.reserve(results.count() + total);
    // Stopped: the groups before the first place a thread stopped, as one pass
    // stopping there would have left them. The count is told once a group has two
    // lines, and after each further line.
    for (unsigned t = 0; t < threads; ++t) {
        for (const auto &[first, last] : groups[t]) {
            for (std::size_t k = first; k < last; ++k) {
                results.addFrom(collection, k);
                if (showCount && k > first)
                    showCount(results.count() - before);
            }
        }
        if (!finished[t])
            return;
    }
}

namespace
{

// The size field of a hog line in kilobytes (blanks, then digits), from byte `from`.
std::int64_t sizeField(QByteArrayView line, qsizetype from)
{
    qsizetype i = from;
    while (i < line.size() && line[i] == ' ')
        ++i;
    std::int64_t value = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
        value = value * 10 + (line[i] - '0');
    return value;
}

// Below this the right-aligned size text orders the lines as the numbers do.
constexpr std::int64_t firstUnpaddedSize = 100000;

} // namespace

void reSort(const LineList &collection, LineList &results, bool byAge, const std::atomic<bool> *stop)
{
    StopCheck stopped(stop);
    // The descending text order is the numeric one as long as the size text is padded.
    // A size of six digits or more stands unpadded and so out of place: such lines are
    // few (files of 100 MB and more), and go first, biggest first, keeping the
    // descending text order among equal sizes. By age that holds within each minute;
    // the age key has a fixed width, so the text already orders the minutes.
    struct Line {
        std::int64_t kilobytes;
        std::size_t index;
        std::uint32_t skip; // the age key and its tab, left out of the copy
    };
    const auto biggestFirst = [](std::vector<Line> &lines) {
        std::stable_sort(
            lines.begin(), lines.end(), [](const Line &a, const Line &b) { return a.kilobytes > b.kilobytes; });
    };
    std::vector<Line> wide;
    const std::size_t n = collection.count();
    results.reserve(results.count() + n);

    if (!byAge) {
        // The size leads the line, before its directory's text: in the head.
        const auto kilobytesOf = [&collection](std::size_t i) { return sizeField(collection.utf8(i).head(), 0); };
        std::vector<bool> isWide(n);
        constexpr std::size_t ahead = 16;
        for (std::size_t i = n; i-- > 0;) {
            if (stopped())
                return;
            // The sizes lie with the texts, in the order the lines were found: asking a
            // few lines ahead hides the wait for memory.
            if (i >= ahead)
                __builtin_prefetch(collection.utf8(i - ahead).head().data());
            const std::int64_t kilobytes = kilobytesOf(i);
            if (kilobytes >= firstUnpaddedSize) {
                wide.push_back({kilobytes, i, 0});
                isWide[i] = true;
            }
        }
        biggestFirst(wide);
        for (const Line &line : wide)
            results.addFrom(collection, line.index);
        for (std::size_t i = n; i-- > 0;) {
            if (stopped())
                return;
            if (!isWide[i])
                results.addFrom(collection, i);
        }
        return;
    }

    // By age: the lines of one minute are gathered, then copied wide ones first.
    std::vector<Line> narrow;
    const auto flush = [&] {
        biggestFirst(wide);
        for (const std::vector<Line> *part : {&wide, &narrow}) {
            for (const Line &line : *part)
                results.addFrom(collection, line.index, line.skip);
        }
        wide.clear();
        narrow.clear();
    };
    QByteArrayView minute; // the age key of the lines gathered
    for (std::size_t i = n; i-- > 0;) {
        if (stopped())
            return;
        // The age key and the size lead the line, before its directory's text.
        const QByteArrayView text = collection.utf8(i).head();
        const qsizetype skip = text.indexOf('\t') + 1;
        const QByteArrayView age = text.first(skip);
        if (age != minute)
            flush();
        minute = age;
        const std::int64_t kilobytes = sizeField(text, skip);
        (kilobytes >= firstUnpaddedSize ? wide : narrow).push_back({kilobytes, i, std::uint32_t(skip)});
    }
    flush();
}

} // namespace zv
