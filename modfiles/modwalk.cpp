#include "modfiles/modwalk.h"

#include "common/entrytexts.h"
#include "common/linetext.h"
#include "common/treewalk.h"
#include "platform/eventpump.h"
#include "platform/fileservices.h"
#include "platform/messageservice.h"

namespace zv
{

namespace
{

constexpr int nameWidth = 14;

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
    const std::uint32_t date = stamp >> 16;
    return QDate(int(date >> 9) + 1980, int((date >> 5) & 0x0F), int(date & 0x1F));
}

ModWalk::ModWalk(FileServices &files, MessageService &messages, EventPump &pump, LineList &lbFiles, bool &abortScan)
    : m_files(files)
    , m_messages(messages)
    , m_pump(pump)
    , m_list(lbFiles)
    , m_abort(abortScan)
{
}

ModWalk::~ModWalk() = default;

void ModWalk::setRegional(const RegionalSettings &rs)
{
    m_regional = rs;
    m_dates.reset();
    m_times.reset();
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

const ModWalk::DateTexts &ModWalk::dateTexts(std::uint32_t stamp)
{
    if (!m_dates)
        m_dates = std::make_unique<std::array<DateTexts, 65536>>();
    DateTexts &t = (*m_dates)[stamp >> 16];
    if (!t.known) {
        t.text.clear();
        appendLineText(t.text, fileDateText(stamp, m_regional).toUtf8());
        t.day = dayNames[dayIndex(stampDate(stamp))];
        t.inRange = inDateRange(stamp);
        t.known = true;
    }
    return t;
}

const QByteArray &ModWalk::timeText(std::uint32_t stamp)
{
    if (!m_times)
        m_times = std::make_unique<std::array<QByteArray, 65536>>();
    QByteArray &t = (*m_times)[stamp & 0xFFFF];
    if (t.isEmpty())
        appendLineText(t, fileTimeText(stamp, m_regional).toUtf8());
    return t;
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

    DateTexts fallback;
    const DateTexts *date = &fallback;
    if (valid) {
        date = &dateTexts(stamp);
    } else {
        // Rare enough to be made each time.
        appendLineText(fallback.text, fileDateText(stamp, m_regional).toUtf8());
        fallback.day = dayNames[dayIndex(stampDate(stamp))];
        fallback.inRange = inDateRange(stamp);
    }
    if (!date->inRange)
        return;

    if (dirShown.isEmpty()) {
        appendLineText(dirShown, dir.text().toUtf8());
        dirId = m_list.addDirectory(m_files.currentHostDir());
    }
    m_line.clear();
    const std::size_t shown = appendLineText(m_line, entry.name());
    for (std::size_t i = shown; i < std::size_t(nameWidth); ++i)
        m_line += ' ';
    m_line += '\t';
    m_line += date->text;
    m_line += ' ';
    if (valid)
        m_line += timeText(stamp);
    else
        appendLineText(m_line, fileTimeText(stamp, m_regional).toUtf8());
    m_line += '\t';
    m_line += date->day;
    m_line += '\t';
    m_line += dirShown;
    if (!m_list.add(m_line, dirId, entry.name(), identity)) {
        // The line that did not fit is lost; what was listed stays, and no abort line
        // is added.
        m_messages.ask(MsgKind::Warning, MsgButtons::Ok, resourceLimitMessage());
        m_abort = true;
    }
}

} // namespace zv
