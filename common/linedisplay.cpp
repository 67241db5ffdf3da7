#include "common/linedisplay.h"

#include "common/linetext.h"
#include "common/searchpath.h"
#include "common/settings.h"
#include "platform/regionalsettings.h"

#include <algorithm>
#include <array>
#include <limits>

namespace zv
{

namespace
{

constexpr std::int64_t saysNothing = std::numeric_limits<std::int64_t>::min();

// The width of the widest size text, "1023.9 KB": the sizes of copied and printed lines
// are padded to it on the left, as the kilobytes they stand for are.
constexpr qsizetype unitSizeWidth = 9;

// Characters of UTF-8 text: its bytes that begin one.
qsizetype characterCount(QByteArrayView text)
{
    return qsizetype(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// A host path as a line shows it: without the '/' that may end it, "/" for the root,
// in line text (so a tab in a name splits no field).
void appendHostPath(QByteArray &out, QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    appendLineText(out, path, LetterCase::Keep);
}

// The bytes of a field, as one view; `owned` keeps them when the field lies in parts.
QByteArrayView bytesOf(const LineText &field, QByteArray &owned)
{
    if (field.isWhole())
        return field.head();
    owned = field.toByteArray();
    return owned;
}

QByteArrayView trimmed(QByteArrayView text)
{
    while (!text.isEmpty() && text.front() == ' ')
        text = text.sliced(1);
    while (!text.isEmpty() && text.back() == ' ')
        text.chop(1);
    return text;
}

// The number a field begins with, after its blanks, in millionths: digits, then a
// decimal point or comma and more digits. A field that begins with none says nothing.
std::int64_t numberOf(QByteArrayView text)
{
    text = trimmed(text);
    const bool negative = text.startsWith('-');
    if (negative)
        text = text.sliced(1);
    std::int64_t whole = 0, fraction = 0, scale = 1000000;
    bool any = false;
    qsizetype i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        whole
            = std::min<std::int64_t>(whole * 10 + (text[i] - '0'), std::numeric_limits<std::int64_t>::max() / 10000000);
        any = true;
    }
    if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            scale /= 10;
            fraction += (text[i] - '0') * scale;
            any = true;
        }
    }
    if (!any)
        return saysNothing;
    const std::int64_t value = whole * 1000000 + fraction;
    return negative ? -value : value;
}

// The kilobytes of a size field ("  302 K") in bytes.
std::int64_t kilobytesOf(QByteArrayView text)
{
    const std::int64_t millionths = numberOf(text);
    if (millionths == saysNothing)
        return saysNothing;
    const std::int64_t kilobytes = millionths / 1000000;
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max() / 1024;
    return std::clamp<std::int64_t>(kilobytes, -most, most) * 1024;
}

// 0 for "Sun" to 6 for "Sat"; 7 for a field that names no day.
std::int64_t dayOf(QByteArrayView text)
{
    static constexpr std::array<const char *, 7> days {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
    text = trimmed(text);
    if (text.size() >= 3) {
        for (std::size_t d = 0; d < days.size(); ++d) {
            if (text.first(3).compare(QByteArrayView(days[d]), Qt::CaseInsensitive) == 0)
                return std::int64_t(d);
        }
    }
    return 7;
}

} // namespace

bool isSizeKind(FieldKind kind)
{
    return kind == FieldKind::Bytes || kind == FieldKind::Kilobytes;
}

bool sortsLargestFirst(FieldKind kind)
{
    return isSizeKind(kind) || kind == FieldKind::Date || kind == FieldKind::Number;
}

QString unitSizeText(std::int64_t bytes, QChar decimalSeparator)
{
    static constexpr std::array<const char *, 3> units {" KB", " MB", " GB"};
    const auto value = static_cast<unsigned __int128>(std::max<std::int64_t>(bytes, 0));
    std::size_t u = 0;
    unsigned __int128 unit = 1024;
    while (u + 1 < units.size() && value >= unit * 1024) {
        unit *= 1024;
        ++u;
    }
    const auto tenths = static_cast<std::uint64_t>(value * 10 / unit);
    return QString::number(tenths / 10) + (decimalSeparator.isNull() ? QLatin1Char('.') : decimalSeparator)
        + QChar(u'0' + char16_t(tenths % 10)) + QLatin1String(units[u]);
}

LineText fieldOf(const LineText &line, std::size_t column, std::size_t columns)
{
    LineText rest = line;
    for (std::size_t c = 0; c < column; ++c) {
        const qsizetype tab = rest.indexOf('\t');
        if (tab < 0)
            return {};
        rest = rest.sliced(tab + 1);
    }
    if (column + 1 >= columns)
        return rest;
    const qsizetype tab = rest.indexOf('\t');
    return tab < 0 ? rest : rest.first(tab);
}

bool LineDisplay::showsHostPaths() const
{
    return m_settings && m_settings->showHostPaths;
}

bool LineDisplay::showsSizeUnits() const
{
    return m_settings && m_settings->showSizeUnits;
}

bool LineDisplay::changes(FieldKind kind) const
{
    switch (kind) {
    case FieldKind::Name:
    case FieldKind::Directory:
    case FieldKind::Path:
        return showsHostPaths();
    case FieldKind::Bytes:
    case FieldKind::Kilobytes:
        return showsSizeUnits();
    default:
        return false;
    }
}

bool LineDisplay::changesLine(const LineList &lines, std::size_t row) const
{
    return !m_kinds.empty() && (showsHostPaths() || showsSizeUnits()) && lines.hasEntry(row);
}

QString LineDisplay::text(const LineList &lines, std::size_t row) const
{
    if (!changesLine(lines, row))
        return lines.text(row);
    QByteArray out;
    appendUtf8(out, lines, row);
    return QString::fromUtf8(out);
}

void LineDisplay::appendUtf8(QByteArray &out, const LineList &lines, std::size_t row) const
{
    const LineText line = lines.utf8(row);
    if (!changesLine(lines, row)) {
        line.appendTo(out);
        return;
    }
    const QByteArray text = line.toByteArray();
    qsizetype from = 0;
    for (std::size_t column = 0;; ++column) {
        const qsizetype tab = column + 1 >= m_kinds.size() ? -1 : text.indexOf('\t', from);
        appendShownField(out, lines, row, column, text.mid(from, tab < 0 ? -1 : tab - from));
        if (tab < 0)
            return;
        out += '\t';
        from = tab + 1;
    }
}

QByteArray LineDisplay::shownField(const LineList &lines, std::size_t row, std::size_t column) const
{
    const QByteArray field = fieldOf(lines.utf8(row), column, m_kinds.size()).toByteArray();
    if (!changesLine(lines, row) || !changes(kind(column)))
        return field;
    QByteArray out;
    appendShownField(out, lines, row, column, field);
    return out;
}

void LineDisplay::appendShownField(
    QByteArray &out, const LineList &lines, std::size_t row, std::size_t column, const QByteArray &field) const
{
    const FieldKind fieldKind = kind(column);
    if (!changes(fieldKind)) {
        out += field;
        return;
    }
    switch (fieldKind) {
    case FieldKind::Name: {
        // The real name, padded with blanks as far as the line's name was.
        const qsizetype characters = qsizetype(appendLineText(out, lines.entryName(row), LetterCase::Keep));
        out.append(std::max<qsizetype>(characterCount(field) - characters, 0), ' ');
        return;
    }
    case FieldKind::Directory: {
        // The real directory in place of its DOS text and of the search-path marker
        // after it; what follows them (the number of links of a file) stays.
        appendHostPath(out, lines.hostDirectory(row));
        const QByteArray dirText = lines.directoryText(row);
        if (dirText.isEmpty() || !field.startsWith(dirText))
            return;
        QByteArrayView rest = QByteArrayView(field).sliced(dirText.size());
        if (rest.startsWith(QByteArrayView(searchPathMarker)))
            rest = rest.sliced(qsizetype(sizeof searchPathMarker - 1));
        out += rest;
        return;
    }
    case FieldKind::Path:
        appendHostPath(out, lines.hostPath(row));
        return;
    default: {
        const QByteArray size = unitSizeText(value(lines, row, column), RegionalSettings::active().decimalSeparator)
                                    .rightJustified(unitSizeWidth)
                                    .toUtf8();
        out += size;
        return;
    }
    }
}

std::int64_t LineDisplay::value(const LineList &lines, std::size_t row, std::size_t column) const
{
    const FieldKind fieldKind = kind(column);
    if (lines.hasEntry(row)) {
        if (fieldKind == FieldKind::Bytes)
            return lines.identity(row).size;
        if (fieldKind == FieldKind::Date)
            return lines.identity(row).mtimeNs;
    }
    QByteArray owned;
    const QByteArrayView field = bytesOf(fieldOf(lines.utf8(row), column, m_kinds.size()), owned);
    switch (fieldKind) {
    case FieldKind::Bytes:
    case FieldKind::Kilobytes:
        return kilobytesOf(field);
    case FieldKind::Day:
        return dayOf(field);
    case FieldKind::Number:
        return numberOf(field);
    default:
        return saysNothing;
    }
}

} // namespace zv
