#pragma once
// How a result list shows its lines: what each column's field holds, and the display
// settings that show an entry's real host path and name, or its sizes in KB, MB and GB.
// The walks' texts stay as they are; a line is made over from its entry (its host path
// and identity) each time it is shown, copied or printed. With every such setting off a
// line shows its text unchanged.

#include "common/linelist.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zv
{

struct Settings;

// What a column of a result list holds: it tells how the column sorts and what the
// display settings change in it.
enum class FieldKind {
    Text, // sorts A-Z
    Name, // the entry's name: A-Z; with host paths, the real name
    Directory, // the directory that holds the entry: A-Z; with host paths, the real one
    Path, // the entry's whole path: A-Z; with host paths, the real path
    Bytes, // the entry's bytes, in kilobytes ("  302 K"): largest first
    Kilobytes, // the kilobytes the field says (a total, or disk space): largest first
    Date, // the entry's modification time: newest first
    Day, // the day of the week ("Sun" to "Sat"): Sunday first
    Number, // a count or a percentage: largest first
};

// Whether the field is a size, drawn right-aligned in its column.
bool isSizeKind(FieldKind kind);
// Whether a column of the kind sorts largest (or newest) first before it is reversed.
bool sortsLargestFirst(FieldKind kind);

// A size in bytes as KB, MB or GB of 1024, cut (not rounded) to one decimal with the
// given separator: "302.5 KB", "1.2 MB", "3.0 GB".
QString unitSizeText(std::int64_t bytes, QChar decimalSeparator);

// The field of `line` in column `column` of `columns`: the text between its tabs, the
// last column taking the rest of the line.
LineText fieldOf(const LineText &line, std::size_t column, std::size_t columns);

class LineDisplay
{
public:
    // The kinds of the columns' fields, first to last.
    void setKinds(std::vector<FieldKind> kinds) { m_kinds = std::move(kinds); }
    const std::vector<FieldKind> &kinds() const { return m_kinds; }
    FieldKind kind(std::size_t column) const { return column < m_kinds.size() ? m_kinds[column] : FieldKind::Text; }
    // The settings the lines follow, read as they stand each time a line is made; none:
    // every switch off.
    void setSettings(const Settings *settings) { m_settings = settings; }
    bool showsHostPaths() const;
    bool showsSizeUnits() const;
    // Whether the settings change how a field of this kind shows.
    bool changes(FieldKind kind) const;

    // Line `row` of `lines` as the list shows, copies and prints it: its text, with the
    // fields the settings change made from its entry. A line without entry (the abort
    // line) shows its text.
    QString text(const LineList &lines, std::size_t row) const;
    void appendUtf8(QByteArray &out, const LineList &lines, std::size_t row) const;
    // The field of line `row` in `column` as it shows; the line's own field where the
    // settings change nothing in it.
    QByteArray shownField(const LineList &lines, std::size_t row, std::size_t column) const;

    // What a sort of `column` compares of a line whose field is a size, a date, a day or
    // a number: the entry's own bytes or time where it has them, else what the field
    // says (a size in bytes, a number in millionths, 0 to 6 for Sunday to Saturday). A
    // field that says no number gives the lowest value, a field that names no day 7.
    std::int64_t value(const LineList &lines, std::size_t row, std::size_t column) const;

private:
    bool changesLine(const LineList &lines, std::size_t row) const;
    void appendShownField(
        QByteArray &out, const LineList &lines, std::size_t row, std::size_t column, const QByteArray &field) const;

    std::vector<FieldKind> m_kinds;
    const Settings *m_settings = nullptr;
};

} // namespace zv
