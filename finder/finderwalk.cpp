#include "finder/finderwalk.h"

#include "common/entrytexts.h"
#include "common/searchpath.h"
#include "platform/eventpump.h"
#include "platform/fileservices.h"
#include "platform/messageservice.h"

#include <cstring>

namespace zv
{

namespace
{

constexpr int nameWidth = 14;

bool isAscii(QByteArrayView text)
{
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

std::size_t appendPlainUtf8(std::string &out, QByteArrayView text)
{
    std::size_t characters = 0;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 'A' && c <= 'Z') {
            out += char(c - 'A' + 'a');
        } else if (c < 0x20 || c == 0x7F) {
            // U+2400 + c, or U+2421 for DEL: the Control Pictures block.
            const unsigned picture = c == 0x7F ? 0x21 : c;
            out += char(0xE2);
            out += char(0x90);
            out += char(0x80 + picture);
        } else {
            out += ch;
        }
        if ((c & 0xC0) != 0x80)
            ++characters;
    }
    return characters;
}

} // namespace

void appendKbText(std::string &out, qint64 value)
{
    char digits[24];
    int n = 0;
    const bool negative = value < 0;
    qint64 v = negative ? value : -value;
    do {
        digits[n++] = char('0' - v % 10);
        v /= 10;
    } while (v != 0);
    if (negative)
        digits[n++] = '-';
    if (n < 5)
        out.append(std::size_t(5 - n), ' ');
    while (n > 0)
        out += digits[--n];
}

QString kbText(qint64 value)
{
    std::string text;
    appendKbText(text, value);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

std::size_t appendLineText(std::string &out, QByteArrayView text)
{
    if (isAscii(text) || text.isValidUtf8())
        return appendPlainUtf8(out, text);
    return appendPlainUtf8(out, QByteArrayView(displayName(text.toByteArray()).toUtf8()));
}

FinderWalk::FinderWalk(FileServices &files,
    MessageService &messages,
    EventPump &pump,
    const SearchPathList &searchPath,
    LineList &lbList,
    bool &abortScan)
    : m_files(files)
    , m_messages(messages)
    , m_pump(pump)
    , m_searchPath(searchPath)
    , m_list(lbList)
    , m_abort(abortScan)
{
}

void FinderWalk::setSettings(const WalkSettings &settings)
{
    m_settings = settings;
    // The texts depend on the regional settings, which may differ from the last walk's.
    m_dates.clear();
    m_times.clear();
}

QString FinderWalk::capacityMessage()
{
    return QStringLiteral("Due to Windows resource limitations ... cannot process any more files.\r\r"
                          "Try increasing the file size limits or file match and re-scan.");
}

void FinderWalk::showDirectory(const QString &dirText)
{
    if (m_progress.showDirectory)
        m_progress.showDirectory(dirText);
}

void FinderWalk::clearScanPanel()
{
    if (m_progress.clearScanPanel)
        m_progress.clearScanPanel();
}

void FinderWalk::scanDir(qint64 threshold)
{
    if (m_abort) {
        clearScanPanel();
        return;
    }
    const QString dirText = m_files.currentDir();
    showDirectory(dirText);

    DirEntry entry;
    const auto treat = [&] {
        // The listing tells directories apart without a stat call per file.
        if (EntryKind(entry.name(), entry.isDirectory() ? faDirectory : 0) != ekDirectory)
            return;
        // A sub-directory that cannot be entered is passed over; one that was entered is
        // always left again, so the walk keeps its place.
        if (m_files.changeDirName(entry.name())) {
            scanDir(threshold);
            m_files.changeDirName(QByteArrayLiteral(".."));
        }
    };
    if (m_files.findFirst(QByteArrayLiteral("*.*"), maskDirectories, entry)) {
        treat();
        while (m_files.findNext(entry)) {
            treat();
            m_pump.pump();
        }
    }
    scanFiles(dirText, threshold);
}

void FinderWalk::scanFiles(const QString &dirText, qint64 threshold)
{
    if (m_abort) {
        clearScanPanel();
        return;
    }
    showDirectory(dirText);

    DirEntry entry;
    if (!m_files.findFirst(m_settings.wildCard, maskAnyEntry, entry))
        return;

    // The directory's part of every line and its id in the collection, made when the
    // first file qualifies.
    Location location;
    bool prepared = false;
    const qint64 limit = threshold * 1024;
    const auto treat = [&] {
        // Directories report no size; volume labels do not exist here.
        if (entry.isDirectory() || entry.size() <= limit)
            return;
        if (!prepared) {
            appendLineText(location.text, dirText.toUtf8());
            if (location.text.empty() || location.text.back() != '\\')
                location.text += '\\';
            location.onSearchPath = m_searchPath.InSearchPath(lowerAscii(dirText));
            location.dirId = m_list.addDirectory(m_files.currentHostDir());
            prepared = true;
        }
        buildLine(entry, location);
        if (!m_list.add(QByteArrayView(m_line.data(), qsizetype(m_line.size())), location.dirId, entry.name(), entry.identity())) {
            // The line that did not fit is lost; what was collected stays.
            m_messages.ask(MsgKind::Warning, MsgButtons::Ok, capacityMessage());
            m_abort = true;
        }
    };

    treat();
    for (;;) {
        showDirectory(dirText);
        if (m_abort)
            return;
        if (!m_files.findNext(entry))
            return;
        treat();
        m_pump.pump();
    }
}

void FinderWalk::buildLine(const DirEntry &entry, const Location &location)
{
    m_line.clear(); // keeps its memory for the next line
    const std::uint32_t stamp = entry.time();
    const qint64 kilobytes = entry.size() / 1024;
    if (m_settings.layout == LineLayout::Duplicates) {
        const std::size_t shown = appendLineText(m_line, entry.name());
        if (shown < std::size_t(nameWidth))
            m_line.append(std::size_t(nameWidth) - shown, ' ');
        m_line += '\t';
        appendKbText(m_line, kilobytes);
        m_line += " K\t";
        appendStamp(stamp);
        m_line += '\t';
        m_line += location.text;
    } else {
        if (m_settings.layout == LineLayout::HogsByAge) {
            appendAgeKey(stamp);
            m_line += '\t';
        }
        appendKbText(m_line, kilobytes);
        m_line += " K\t";
        appendStamp(stamp);
        m_line += '\t';
        m_line += location.text;
        appendLineText(m_line, entry.name());
    }
    if (location.onSearchPath)
        m_line += searchPathMarker;
}

namespace
{

// Appends the text of one half of a valid stamp from its slot, made by `make` the
// first time.
template<typename Make>
void appendCached(std::string &out, std::vector<FinderWalk::TextSlot> &slots, std::uint32_t half, Make make)
{
    if (slots.empty())
        slots.resize(65536);
    FinderWalk::TextSlot &slot = slots[half];
    if (slot.length == 0) {
        const QByteArray text = make().toUtf8();
        if (text.isEmpty() || text.size() > qsizetype(sizeof slot.text)) {
            slot.length = FinderWalk::tooLong;
        } else {
            std::memcpy(slot.text, text.constData(), std::size_t(text.size()));
            slot.length = std::uint8_t(text.size());
        }
    }
    if (slot.length == FinderWalk::tooLong)
        out += make().toStdString();
    else
        out.append(slot.text, slot.length);
}

void appendTwoDigits(std::string &out, unsigned value)
{
    out += char('0' + value / 10 % 10);
    out += char('0' + value % 10);
}

} // namespace

void FinderWalk::appendStamp(std::uint32_t stamp)
{
    const RegionalSettings &rs = m_settings.regional;
    if (!IsValidDosStamp(stamp)) {
        // The fallback texts; rare enough to be made each time.
        m_line += FileDateText(stamp, rs).toStdString();
        m_line += ' ';
        m_line += FileTimeText(stamp, rs).toStdString();
        return;
    }
    appendCached(m_line, m_dates, stamp >> 16, [&] { return FileDateText(stamp, rs); });
    m_line += ' ';
    appendCached(m_line, m_times, stamp & 0xFFFF, [&] { return FileTimeText(stamp, rs); });
}

void FinderWalk::appendAgeKey(std::uint32_t stamp)
{
    if (!IsValidDosStamp(stamp)) {
        m_line += FileDateYYYYMMDD(stamp).toStdString();
        m_line += FileTimeHHMM(stamp).toStdString();
        return;
    }
    // Year, month, day, hour and minute of the packed stamp, as digits.
    const unsigned year = 1980 + (stamp >> 25);
    appendTwoDigits(m_line, year / 100);
    appendTwoDigits(m_line, year % 100);
    appendTwoDigits(m_line, (stamp >> 21) & 0x0F);
    appendTwoDigits(m_line, (stamp >> 16) & 0x1F);
    appendTwoDigits(m_line, (stamp >> 11) & 0x1F);
    appendTwoDigits(m_line, (stamp >> 5) & 0x3F);
}

} // namespace zv
