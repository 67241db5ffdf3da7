#include "finder/finderwalk.h"

#include "common/entrytexts.h"
#include "common/linetext.h"
#include "common/linewriter.h"
#include "common/searchpath.h"
#include "common/treewalk.h"
#include "platform/eventpump.h"
#include "platform/fileservices.h"
#include "platform/messageservice.h"

namespace zv
{

constexpr std::size_t nameWidth = 14;

namespace
{

// A number of kilobytes: at most 20 characters, and the blanks that make five.
void writeKilobytes(LineWriter &w, qint64 value)
{
    char digits[24];
    int n = 0;
    const bool negative = value < 0;
    // Counted on the negative side, which also holds the smallest 64-bit number.
    qint64 v = negative ? value : -value;
    do {
        digits[n++] = char('0' - v % 10);
        v /= 10;
    } while (v != 0);
    if (negative)
        digits[n++] = '-';
    if (n < 5)
        w.blanks(std::size_t(5 - n));
    while (n > 0)
        w.put(digits[--n]);
}

} // namespace

void appendKbText(std::string &out, qint64 value)
{
    appendWith(out, 24, [value](LineWriter &w) {
        writeKilobytes(w, value);
        return 0;
    });
}

QString kbText(qint64 value)
{
    std::string text;
    appendKbText(text, value);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

FinderWalk::FinderWalk(FileServices &files,
    MessageService &messages,
    EventPump &pump,
    const SearchPathList &searchPath,
    LineList &collection,
    bool &abortScan)
    : m_files(files)
    , m_messages(messages)
    , m_pump(pump)
    , m_searchPath(searchPath)
    , m_list(collection)
    , m_abort(abortScan)
{
}

void FinderWalk::setSettings(const WalkSettings &settings)
{
    m_settings = settings;
    // The texts depend on the regional settings, which may differ from the last walk's.
    m_stamps = StampWriter(m_settings.regional);
    // The longest stamp text these settings write, the fallback texts included.
    m_stampRoom = m_stamps.dateRoom() + 1 + m_stamps.timeRoom();
}

QString FinderWalk::capacityMessage()
{
    return QStringLiteral("Due to Windows resource limitations ... cannot process any more files.\r\r"
                          "Try increasing the file size limits or file match and re-scan.");
}

void FinderWalk::showDirectory(const DirPlace &dir)
{
    if (m_progress.showDirectory)
        m_progress.showDirectory(dir);
}

void FinderWalk::clearScanPanel()
{
    if (m_progress.clearScanPanel)
        m_progress.clearScanPanel();
}

void FinderWalk::walk(qint64 threshold)
{
    struct Visitor : TreeVisitor<> {
        FinderWalk &walk;
        qint64 threshold;

        bool enter(Level &level, Level *)
        {
            walk.showDirectory(level.place);
            return true;
        }
        void files(Level &level, Level *) { walk.collectFiles(level.place, threshold); }
        bool isAborted() { return walk.m_abort; }
        void aborted() { walk.clearScanPanel(); }
        void yield() { walk.m_pump.pump(); }
    } visitor {{}, *this, threshold};
    walkTree(m_files, {.listingMask = scanListingMask(m_settings.includeHidden), .yieldWhileListing = true}, visitor);
}

void FinderWalk::collectFiles(const DirPlace &dir, qint64 threshold)
{
    showDirectory(dir);

    // The directory's part of every line and its id in the collection, made when the
    // first file qualifies.
    Location location;
    bool prepared = false;
    const qint64 limit = threshold * 1024;
    const auto take = [&](const DirEntry &entry) {
        // Directories report no size; volume labels do not exist here.
        if (!entry.isDirectory() && scanSize(entry, m_settings.diskUsage) > limit) {
            if (!prepared) {
                const QString dirText = dir.text();
                appendLineText(location.text, QByteArrayView(dirText.toUtf8()), LetterCase::Lower);
                if (location.text.empty() || location.text.back() != '\\')
                    location.text += '\\';
                location.onSearchPath = m_searchPath.containsDirectory(lowerAscii(dirText));
                location.dirId = m_list.addDirectory(m_files.currentHostDir(), location.text);
                prepared = true;
            }
            buildLine(entry, location);
            const QByteArrayView line(m_line.data(), qsizetype(m_lineLength));
            if (!m_list.addInDirectory(line.first(qsizetype(m_headLength)), line.sliced(qsizetype(m_headLength)),
                    location.dirId, entry.name(), entry.identity())) {
                // The line that did not fit is lost; what was collected stays.
                m_messages.ask(MsgKind::Warning, MsgButtons::Ok, capacityMessage());
                m_abort = true;
            }
        }
        // Told again after every entry: the status line names this directory for as long
        // as its files are read, whatever ran between two of them.
        showDirectory(dir);
    };
    filePass(
        m_files, m_settings.wildCard, [this] { return m_abort; }, take, [this] { m_pump.pump(); });
}

void FinderWalk::buildLine(const DirEntry &entry, const Location &location)
{
    const std::uint32_t stamp = entry.time();
    const qint64 kilobytes = scanSize(entry, m_settings.diskUsage) / 1024;
    const QByteArray &name = entry.name();
    constexpr std::size_t fixedRoom = 12 + 1 + 24 + 3 + 1 + sizeof searchPathMarker + nameWidth;
    const std::size_t most = lineTextRoom(std::size_t(name.size())) + m_stampRoom + fixedRoom;
    LineWriter w = LineWriter::into(m_line, most);
    if (m_settings.layout == LineLayout::Duplicates) {
        w.paddedLineText(name, LetterCase::Lower, nameWidth);
        w.put('\t');
        writeKilobytes(w, kilobytes);
        w.put(" K\t", 3);
        writeStamp(w, stamp);
        w.put('\t');
        m_headLength = w.size();
    } else {
        if (m_settings.layout == LineLayout::HogsByAge) {
            writeAgeKey(w, stamp);
            w.put('\t');
        }
        writeKilobytes(w, kilobytes);
        w.put(" K\t", 3);
        writeStamp(w, stamp);
        w.put('\t');
        m_headLength = w.size();
        w.lineText(name, LetterCase::Lower);
    }
    if (location.onSearchPath)
        w.put(searchPathMarker, sizeof searchPathMarker - 1);
    m_lineLength = w.size();
}

void FinderWalk::writeStamp(LineWriter &w, std::uint32_t stamp) const
{
    if (!isValidDosStamp(stamp)) {
        // The fallback texts; rare enough to be made the slow way.
        const RegionalSettings &rs = m_settings.regional;
        w.put(fileDateText(stamp, rs).toStdString());
        w.put(' ');
        w.put(fileTimeText(stamp, rs).toStdString());
        return;
    }
    w.moveTo(m_stamps.date(w.end(), stamp));
    w.put(' ');
    w.moveTo(m_stamps.time(w.end(), stamp));
}

void FinderWalk::writeAgeKey(LineWriter &w, std::uint32_t stamp) const
{
    if (!isValidDosStamp(stamp)) {
        w.put(fileDateYYYYMMDD(stamp).toStdString());
        w.put(fileTimeHHMM(stamp).toStdString());
        return;
    }
    // Year, month, day, hour and minute of the packed stamp, as digits.
    w.number(stampYear(stamp), 4);
    w.number(stampMonth(stamp), 2);
    w.number(stampDay(stamp), 2);
    w.number(stampHours(stamp), 2);
    w.number(stampMinutes(stamp), 2);
}

} // namespace zv
