#pragma once
// The modified-files walk: visits the tree below the current directory and adds one
// result line for every file whose date lies between two dates, both included.
//
// A line is four fields split by tabs: the name filled with blanks to 14 characters,
// the date and time texts of the stamp, the day of the week, and the directory that
// holds the file ("C:\" for a root, else without a backslash at the end). In a sorted
// list the lines run by name, then by the date taken as text.

#include "common/abortline.h"
#include "common/linelist.h"
#include "common/stamptext.h"
#include "modfiles/daterange.h"
#include "platform/dirplace.h"
#include "platform/regionalsettings.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zv
{

class DirEntry;
class EventPump;
class FileServices;
class MessageService;

// "Sun" to "Sat", whatever the language settings; empty for no date.
QString dayOfWeekName(QDate date);

// The date a stamp shows: its own date, or 1 January 1980 when the stamp is no valid
// date and time (the fallback of the date texts).
QDate stampDate(std::uint32_t stamp);

// What the walk reports while it runs: the directory being read, and the emptied scan
// panel when it finds the abort flag set. The directory comes as its place, which costs
// nothing to hand over at any depth; its text is built only by a receiver that asks for
// it (a callback taking a QString gets the text).
struct ModWalkProgress {
    std::function<void(const DirPlace &dir)> showDirectory;
    std::function<void()> clearScanPanel;
};

class ModWalk
{
public:
    // The list takes this many lines at most unless told otherwise: every file of a
    // big disk at some hundred bytes each.
    static constexpr std::size_t defaultCapacity = 20'000'000;

    // `abortScan` is the window's abort flag: the walk tests it and the resource-limit
    // stop sets it. `results` receives the lines; a line it refuses is the resource
    // limit.
    ModWalk(FileServices &files, MessageService &messages, EventPump &pump, LineList &results, bool &abortScan);
    ~ModWalk();
    ModWalk(const ModWalk &) = delete;
    ModWalk &operator=(const ModWalk &) = delete;

    void setRegional(const RegionalSettings &rs);
    // Whether directories whose names begin with a dot are entered; off unless set.
    void setIncludeHidden(bool include) { m_includeHidden = include; }
    // Where the two dates come from. The range is read when the walk tests its first
    // entry and kept for the rest of the walk (the date fields cannot change while it
    // runs). A reader that gives no range ends the walk there, as the abort flag does:
    // no line is added, and every later directory call returns at once.
    void setRange(std::function<std::optional<DateRange>()> readRange);
    void setProgress(ModWalkProgress progress) { m_progress = std::move(progress); }
    // Runs after each entry read with find-next, in place of letting the pump run
    // pending events.
    void setYield(std::function<void()> yield) { m_yield = std::move(yield); }

    // Walks the current directory and everything below it, sub-directories first (the
    // tree walk of common/treewalk.h), and returns with the same current directory. A
    // sub-directory that cannot be entered is passed over; system ones are not entered,
    // nor hidden ones unless setIncludeHidden() says so.
    void walk();

    // The warning when the list takes no more lines.
    static QString resourceLimitMessage();

private:
    // The file pass of walk: lists the matching files held directly in the current
    // directory, `dir` being its place.
    void listFiles(const DirPlace &dir);
    // True when the stamp's date is neither before the starting date nor after the
    // ending date; the time of day plays no part.
    bool inDateRange(std::uint32_t stamp);
    const DateRange *range(); // null when the reader gave no range
    bool stopped() const { return m_abort || m_rangeFailed; }
    // What the date of a valid stamp says: whether it is in the range, and its day of
    // the week; looked up once per date of a walk.
    struct DateFacts {
        bool inRange = false;
        std::uint8_t day = 0; // 0 for Sunday to 6 for Saturday
    };
    DateFacts dateFacts(std::uint32_t stamp);
    void testEntry(const DirEntry &entry, const DirPlace &dir, std::uint32_t &dirId, QByteArray &dirShown);
    void showDirectory(const DirPlace &dir);
    void clearScanPanel();
    void yield();

    FileServices &m_files;
    MessageService &m_messages;
    EventPump &m_pump;
    LineList &m_list;
    bool &m_abort;
    RegionalSettings m_regional;
    bool m_includeHidden = false;
    std::function<std::optional<DateRange>()> m_readRange;
    std::optional<DateRange> m_range;
    bool m_rangeFailed = false;
    ModWalkProgress m_progress;
    std::function<void()> m_yield;

    std::string m_line; // room for the line being built, reused for every file
    StampWriter m_stamps;
    // Each date's facts, by the packed date: the known bit, the range bit and the day.
    std::unique_ptr<std::array<std::uint8_t, 65536>> m_dates;
};

} // namespace zv
