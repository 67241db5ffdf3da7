#pragma once
// The finder's walk: visits the tree below the current directory and turns every file
// that matches the pattern and is bigger than the threshold into one result line of a
// sorted collection. The line layout is chosen so that the collection's text order is
// the order the grouping and ordering steps need afterwards.

#include "common/linelist.h"
#include "common/searchpath.h"
#include "common/stamptext.h"
#include "platform/dirplace.h"
#include "platform/regionalsettings.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zv
{

class DirEntry;
class LineWriter;
class EventPump;
class FileServices;
class MessageService;

// The three result-line layouts (fields split by tabs):
//   Duplicates: name (lower case, filled to 14), size, stamp, location of the directory
//   Hogs:       size, stamp, location of the file
//   HogsByAge:  age key (YYYYMMDDHHMM), then the Hogs fields
enum class LineLayout { Duplicates, Hogs, HogsByAge };

// A number of kilobytes right-aligned with blanks to five characters; longer numbers
// stand whole.
QString kbText(qint64 value);
void appendKbText(std::string &out, qint64 value);

// What the walk reports while it runs: the directory being read (for pnlSel) and the
// emptied scan panel when the walk finds the abort flag set (for pnlScan). The directory
// comes as its place, which costs nothing to hand over at any depth; its text is built
// only by a receiver that asks for it (a callback taking a QString gets the text).
struct WalkProgress {
    std::function<void(const DirPlace &dir)> showDirectory;
    std::function<void()> clearScanPanel;
};

struct WalkSettings {
    LineLayout layout = LineLayout::Duplicates;
    QByteArray wildCard = QByteArrayLiteral("*.*");
    RegionalSettings regional;
    // Whether directories whose names begin with a dot are entered.
    bool includeHidden = false;
    // Whether the size field and the threshold take the disk space a file's blocks take
    // instead of its bytes.
    bool diskUsage = false;
};

class FinderWalk
{
public:
    // The collection holds this many lines at most unless told otherwise: enough for
    // every file of a big disk at a few hundred bytes each.
    static constexpr std::size_t defaultCapacity = 20'000'000;

    // `abortScan` is the window's abort flag: the walk tests it and the capacity stop
    // sets it. `collection` receives the lines; its capacity is what the walk runs into.
    FinderWalk(FileServices &files,
        MessageService &messages,
        EventPump &pump,
        const SearchPathList &searchPath,
        LineList &collection,
        bool &abortScan);

    void setSettings(const WalkSettings &settings);
    void setProgress(WalkProgress progress) { m_progress = std::move(progress); }

    // Walks the current directory and everything below it (the tree walk of
    // common/treewalk.h; system sub-directories are not entered, nor hidden ones unless
    // the settings include them) and returns with the same current directory. Threshold
    // in kilobytes: a file qualifies when it has more than threshold x 1024 bytes (of
    // disk usage, when the settings count that).
    void walk(qint64 threshold);

    // The capacity handler's warning.
    static QString capacityMessage();

private:
    // The part of the lines that comes from their directory.
    struct Location {
        std::string text; // lower case, ending in a backslash
        bool onSearchPath = false;
        std::uint32_t dirId = 0;
    };

    // The file pass of walk: collects the qualifying files of the current directory,
    // `dir` being its place.
    void collectFiles(const DirPlace &dir, qint64 threshold);
    void showDirectory(const DirPlace &dir);
    void clearScanPanel();
    void buildLine(const DirEntry &entry, const Location &location);
    void writeStamp(LineWriter &w, std::uint32_t stamp) const;
    void writeAgeKey(LineWriter &w, std::uint32_t stamp) const;

    FileServices &m_files;
    MessageService &m_messages;
    EventPump &m_pump;
    const SearchPathList &m_searchPath;
    LineList &m_list;
    bool &m_abort;
    WalkSettings m_settings;
    WalkProgress m_progress;

    // Room for the line being built, reused for every file: its head (before the
    // directory's text, which the list keeps once per directory), then its tail.
    std::string m_line;
    std::size_t m_headLength = 0;
    std::size_t m_lineLength = 0;
    StampWriter m_stamps; // the stamp texts of the walk's regional settings
    std::size_t m_stampRoom = 0; // bytes of the longest stamp text
};

} // namespace zv
