#pragma once
// The two walks of the directory-hog tool. Both put one result line per directory into
// a sorted collection: the all-directories walk a line for every directory with its own
// files, the main-directories walk a line for each directory directly under the root
// with the totals of its whole subtree. A line's fields, split by tabs:
//
//   size in K (right-aligned to six) " K", percent of the drive, files, sub-directories,
//   the directory's DOS path in lower case
//
// Each line also keeps the directory's real host path and identity, for deletion.
//
// In the collection every line is preceded by a sort key of keyWidth characters, so
// that the collection orders by the numeric byte total first and then by the line's
// text; copyReversed() drops the keys and puts the biggest directory first.

#include "common/abortline.h"
#include "common/linelist.h"
#include "dirhog/firstnames.h"
#include "platform/dirplace.h"
#include "platform/dostypes.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <cstdint>
#include <functional>

namespace zv
{

class DirEntry;
class EventPump;
class FileServices;
class MessageService;

// A number of kilobytes, right-aligned with blanks to six characters; longer numbers
// stand whole.
QString size_text(std::int64_t kilobytes);

// The byte total as a percentage of the capacity with two decimals, rounded half away
// from zero, or "???" unless the total is below the capacity (a capacity of -1, the
// drive reporting none, and of 0 included).
QString percent_text(std::int64_t capacity, std::int64_t bytes, QChar decimalSeparator = QLatin1Char('.'));

// The length of the sort key in front of each line of the collection.
inline constexpr std::size_t keyWidth = 16;

// Adds the abort line to the collection, keyed so that it comes first once copied.
bool addAbortLine(LineList &sorted);

// Appends the collection's lines to `visible` from the last to the first, without their
// keys: the biggest byte total first, lines of equal totals in the reverse of their text
// order. The collection must be sorted, and `visible` must share its text block
// (LineList::shareStoreWith).
void copyReversed(const LineList &sorted, LineList &visible);

class DirHogWalk
{
public:
    // `abortScan` is the window's abort flag: the walks test it and the resource-limit
    // stop sets it. `collection` is the sorted list the lines go to.
    DirHogWalk(FileServices &files, MessageService &messages, EventPump &pump, LineList &collection, bool &abortScan);

    // The capacity in bytes of the drive being walked, -1 when it reports none.
    void setDiskCapacity(std::int64_t capacity) { m_capacity = capacity; }
    // The decimal separator of the percent field; "." when the locale gives none.
    void setDecimalSeparator(QChar separator);
    // Whether directories whose names begin with a dot are entered; off unless set.
    void setIncludeHidden(bool include) { m_includeHidden = include; }
    // Whether the totals and percent count the disk space the files' blocks take instead
    // of their bytes; off unless set. Either way a file with several names (hard links)
    // adds its bytes or blocks once in a walk, at the first of its names the walk passes;
    // every name still counts as a file.
    void setDiskUsage(bool diskUsage) { m_diskUsage = diskUsage; }
    // Told what the status line shows: the place of the directory being read, or a null
    // place (empty text) when the walk finds the abort flag set. A place costs nothing to
    // hand over at any depth; its text is built only by a receiver that asks for it (a
    // callback taking a QString gets the text).
    void setProgress(std::function<void(const DirPlace &)> showScan) { m_showScan = std::move(showScan); }

    // The all-directories walk of the current directory's subtree; returns with the
    // same current directory. Both walks are the tree walk of common/treewalk.h: system
    // sub-directories are not entered, nor hidden ones unless setIncludeHidden() says so.
    void walkAllDirectories();
    // The main-directories walk; the current directory is a drive's root, and is again
    // on return.
    void walkMainDirectories();

    // The warning shown when the collection takes no more lines.
    static QString resourceLimitMessage();

private:
    struct Totals {
        std::int64_t dirs = 0;
        std::int64_t files = 0;
        std::int64_t bytes = 0;
    };

    // The file pass of both walks: one pass over every entry of the current directory,
    // adding its files and their bytes (and, when asked, its sub-directories, hidden and
    // system ones included) to `totals`; events run after every entry but the first, and
    // Abort ends the pass. False when the directory listed nothing.
    bool countEntries(Totals &totals, bool countDirs);
    // A line whose text ends with `path`, for the current directory.
    void addLine(const QString &path, const Totals &totals, const FileIdentity &self);
    // A line whose text ends with the text registered for directory `dirId`.
    void addLine(std::uint32_t dirId, const Totals &totals, const FileIdentity &self);
    // Puts a line's fields before its path into m_line.
    void startLine(const Totals &totals);
    // Stops the walk, warning, when the collection took no more lines.
    void take(bool added);
    void show(const DirPlace &dir);

    FileServices &m_files;
    MessageService &m_messages;
    EventPump &m_pump;
    LineList &m_list;
    bool &m_abort;
    std::int64_t m_capacity = -1;
    bool m_includeHidden = false;
    bool m_diskUsage = false;
    QByteArray m_separator = QByteArrayLiteral(".");
    std::function<void(const DirPlace &)> m_showScan;
    QByteArray m_line; // the line being built, reused for every directory
    QByteArray m_piece, m_shownPiece; // a directory's host name and shown name, likewise

    // The files of several names that the walk has counted; emptied as a walk starts.
    FirstNames m_linked;
};

} // namespace zv
