#include "modfiles/modwalk.h"

#include "common/entrytexts.h"
#include "common/linetext.h"
#include "common/linewriter.h"
#include "common/treewalk.h"
#include "platform/eventpump.h"
#include "platform/fileservices.h"
#include "platform/messageservice.h"

namespace zv
{

namespace
{

constexpr std::size_t nameWidth = 14;

constexpr const char *dayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// 0 for Sunday to 6 for Saturday.
int dayIndex(QDate date)
{
    return date.dayOfWeek() % 7;
}

} // namespace

QString dayOfWeekName(QDate date)
{
    if (!date.isValid())
        return {};
    return QString::fromLatin1(dayNames[dayIndex(date)]);
}

QDate stampDate(std::uint32_t stamp)
{
    if (!isValidDosStamp(stamp))
        return QDate(1980, 1, 1);
    return QDate(int(stampYear(stamp)), int(stampMonth(stamp)), int(stampDay(stamp)));
}

ModWalk::ModWalk(FileServices &files, MessageService &messages, EventPump &pump, LineList &results, bool &abortScan)
    : m_files(files)
    , m_messages(messages)
    , m_pump(pump)
    , m_list(results)
    , m_abort(abortScan)
    , m_stamps(m_regional, StampWriter::Texts::AsLineText)
{
}

ModWalk::~ModWalk() = default;

void ModWalk::setRegional(const RegionalSettings &rs)
{
    m_regional = rs;
    // The stamp texts are line text, as the whole of each would be made.
    m_stamps = StampWriter(rs, StampWriter::Texts::AsLineText);
}

void ModWalk::setRange(std::function<std::optional<DateRange>()> readRange)
{
    m_readRange = std::move(readRange);
    m_range.reset();
    m_rangeFailed = false;
    m_dates.reset();
}

QString ModWalk::resourceLimitMessage()
{
    return QStringLiteral(
        "Resource limit reached ... cannot process any more files.\rTry increasing the file threshold.");
}

const DateRange *ModWalk::range()
{
    if (!m_range && !m_rangeFailed) {
        m_range = m_readRange ? m_readRange() : DateRange {};
        m_rangeFailed = !m_range;
    }
    return m_range ? &*m_range : nullptr;
}

bool ModWalk::inDateRange(std::uint32_t stamp)
{
    const DateRange *r = range();
    const QDate date = stampDate(stamp);
    return r && r->start.isValid() && r->end.isValid() && date >= r->start && date <= r->end;
}

ModWalk::DateFacts ModWalk::dateFacts(std::uint32_t stamp)
{
    // One byte a date keeps the table small enough to stay in the cache.
    constexpr std::uint8_t known = 0x80, inRange = 0x40, dayBits = 0x07;
    if (!m_dates)
        m_dates = std::make_unique<std::array<std::uint8_t, 65536>>();
    std::uint8_t &facts = (*m_dates)[stamp >> 16];
    if (!(facts & known))
        facts = known | (inDateRange(stamp) ? inRange : 0) | std::uint8_t(dayIndex(stampDate(stamp)));
    return {bool(facts & inRange), std::uint8_t(facts & dayBits)};
}

void ModWalk::showDirectory(const DirPlace &dir)
{
    if (m_progress.showDirectory)
        m_progress.showDirectory(dir);
}

void ModWalk::clearScanPanel()
{
    if (m_progress.clearScanPanel)
        m_progress.clearScanPanel();
}

void ModWalk::yield()
{
    if (m_yield)
        m_yield();
    else
        m_pump.pump();
}

void ModWalk::walk()
{
    struct Visitor : TreeVisitor<> {
        ModWalk &walk;

        bool enter(Level &level, Level *)
        {
            walk.showDirectory(level.place);
            return true;
        }
        void files(Level &level, Level *) { walk.listFiles(level.place); }
        // Dates that do not read end the walk as the abort flag does.
        bool isAborted() { return walk.stopped(); }
        void aborted() { walk.clearScanPanel(); }
        void yield() { walk.yield(); }
    } visitor {{}, *this};
    walkTree(m_files, {.listingMask = scanListingMask(m_includeHidden), .yieldWhileListing = true}, visitor);
}

void ModWalk::listFiles(const DirPlace &dir)
{
    showDirectory(dir);
    // The directory's part of the lines and its id in the list, made when the first
    // file is listed.
    std::uint32_t dirId = 0;
    QByteArray dirShown;
    filePass(
        m_files, QByteArrayLiteral("*.*"), [this] { return stopped(); },
        [&](const DirEntry &entry) { testEntry(entry, dir, dirId, dirShown); }, [this] { yield(); });
}

void ModWalk::testEntry(const DirEntry &entry, const DirPlace &dir, std::uint32_t &dirId, QByteArray &dirShown)
{
    // The range is read at the first entry of the walk, whatever its kind, so dates that
    // do not read end the walk there.
    if (!range())
        return;
    // Dot entries and sub-directories never get a line; the listing tells them apart
    // without a stat call.
    if (entry.isDirectory())
        return;
    const FileIdentity identity = entry.identity();
    if (identity == FileIdentity {})
        return; // gone since the directory was listed
    const std::uint32_t stamp = entry.time();
    const bool valid = isValidDosStamp(stamp);

    // An invalid stamp is rare enough to be looked at each time.
    const DateFacts facts
        = valid ? dateFacts(stamp) : DateFacts {inDateRange(stamp), std::uint8_t(dayIndex(stampDate(stamp)))};
    if (!facts.inRange)
        return;

    if (dirShown.isEmpty()) {
        appendLineText(dirShown, dir.text().toUtf8());
        dirId = m_list.addDirectory(m_files.currentHostDir(), dirShown);
    }
    // The stamp texts of a valid stamp are written straight into the line; those of
    // another are made first, rare as they are.
    const QByteArray &name = entry.name();
    QByteArray dateText, timeText;
    if (!valid) {
        dateText = fileDateText(stamp, m_regional).toUtf8();
        timeText = fileTimeText(stamp, m_regional).toUtf8();
    }
    const std::size_t stampRoom = valid
        ? m_stamps.dateRoom() + m_stamps.timeRoom()
        : lineTextRoom(std::size_t(dateText.size())) + lineTextRoom(std::size_t(timeText.size()));
    constexpr std::size_t fixedRoom = nameWidth + 1 + 1 + 1 + 3 + 1; // blanks, tabs, the day's name
    LineWriter w = LineWriter::into(m_line, lineTextRoom(std::size_t(name.size())) + stampRoom + fixedRoom);
    w.paddedLineText(name, LetterCase::Keep, nameWidth);
    w.put('\t');
    if (valid)
        w.moveTo(m_stamps.date(w.end(), stamp));
    else
        w.lineText(dateText, LetterCase::Keep);
    w.put(' ');
    if (valid)
        w.moveTo(m_stamps.time(w.end(), stamp));
    else
        w.lineText(timeText, LetterCase::Keep);
    w.put('\t');
    w.put(dayNames[facts.day], 3);
    w.put('\t');
    // The directory's text ends the line; the list keeps it once for the directory.
    if (!m_list.addInDirectory(QByteArrayView(m_line.data(), qsizetype(w.size())), {}, dirId, name, identity)) {
        // The line that did not fit is lost; what was listed stays, and no abort line
        // is added.
        m_messages.ask(MsgKind::Warning, MsgButtons::Ok, resourceLimitMessage());
        m_abort = true;
    }
}

} // namespace zv
