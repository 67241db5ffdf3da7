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
    // Each byte gives at most three (a control picture); write into room made first.
    const std::size_t start = out.size();
    out.resize(start + 3 * std::size_t(text.size()));
    char *to = out.data() + start;
    std::size_t characters = 0;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 'A' && c <= 'Z') {
            *to++ = char(c - 'A' + 'a');
        } else if (c < 0x20 || c == 0x7F) {
            // U+2400 + c, or U+2421 for DEL: the Control Pictures block.
            *to++ = char(0xE2);
            *to++ = char(0x90);
            *to++ = char(0x80 + (c == 0x7F ? 0x21 : c));
        } else {
            *to++ = ch;
        }
        characters += (c & 0xC0) != 0x80;
    }
    out.resize(std::size_t(to - out.data()));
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
    const RegionalSettings &rs = m_settings.regional;
    // Runs of d, m and y are the day, month and year (yyy or more: four digits); any
    // other character stands for itself, '/' for the date separator.
    m_datePattern.clear();
    const QString &pattern = rs.shortDatePattern;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern.at(i + run) == c)
            ++run;
        i += run;
        const std::uint8_t two = run >= 2 ? 2 : 1;
        if (c == QLatin1Char('d')) {
            m_datePattern.push_back({DatePiece::Day, two, {}});
        } else if (c == QLatin1Char('m')) {
            m_datePattern.push_back({DatePiece::Month, two, {}});
        } else if (c == QLatin1Char('y')) {
            m_datePattern.push_back({DatePiece::Year, std::uint8_t(run >= 3 ? 4 : 2), {}});
        } else {
            const QString shown(run, c == QLatin1Char('/') ? rs.dateSeparator : c);
            m_datePattern.push_back({DatePiece::Text, 0, shown.toStdString()});
        }
    }
    m_timeSeparator = QString(rs.timeSeparator).toStdString();
    m_amText = rs.amText.toStdString();
    m_pmText = rs.pmText.toStdString();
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
        if (!m_list.add(QByteArrayView(m_line.data(), qsizetype(m_line.size())), location.dirId, entry.name(),
                entry.identity())) {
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

void appendTwoDigits(std::string &out, unsigned value)
{
    out += char('0' + value / 10 % 10);
    out += char('0' + value % 10);
}

// A number below 10000 with at least `digits` digits.
void appendNumber(std::string &out, unsigned value, unsigned digits)
{
    char text[4];
    unsigned n = 0;
    do {
        text[n++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0 && n < 4);
    for (unsigned i = n; i < digits; ++i)
        out += '0';
    while (n > 0)
        out += text[--n];
}

} // namespace

void FinderWalk::appendStamp(std::uint32_t stamp)
{
    if (!IsValidDosStamp(stamp)) {
        // The fallback texts; rare enough to be made the slow way.
        const RegionalSettings &rs = m_settings.regional;
        m_line += FileDateText(stamp, rs).toStdString();
        m_line += ' ';
        m_line += FileTimeText(stamp, rs).toStdString();
        return;
    }
    appendDate(stamp);
    m_line += ' ';
    appendTime(stamp);
}

// The short date of a valid stamp, as FileDateText writes it.
void FinderWalk::appendDate(std::uint32_t stamp)
{
    const unsigned year = 1980 + (stamp >> 25), month = (stamp >> 21) & 0x0F, day = (stamp >> 16) & 0x1F;
    for (const DatePiece &piece : m_datePattern) {
        switch (piece.kind) {
        case DatePiece::Day:
            appendNumber(m_line, day, piece.digits);
            break;
        case DatePiece::Month:
            appendNumber(m_line, month, piece.digits);
            break;
        case DatePiece::Year:
            appendNumber(m_line, piece.digits == 4 ? year : year % 100, piece.digits);
            break;
        case DatePiece::Text:
            m_line += piece.text;
            break;
        }
    }
}

// The long time of a valid stamp, as FileTimeText writes it.
void FinderWalk::appendTime(std::uint32_t stamp)
{
    const RegionalSettings &rs = m_settings.regional;
    const unsigned hours = (stamp >> 11) & 0x1F;
    unsigned shown = hours;
    if (!rs.clock24)
        shown = hours % 12 == 0 ? 12 : hours % 12;
    appendNumber(m_line, shown, rs.hourLeadingZero ? 2 : 1);
    m_line += m_timeSeparator;
    appendTwoDigits(m_line, (stamp >> 5) & 0x3F);
    m_line += m_timeSeparator;
    appendTwoDigits(m_line, (stamp & 0x1F) * 2);
    if (!rs.clock24) {
        m_line += ' ';
        m_line += hours < 12 ? m_amText : m_pmText;
    }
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
