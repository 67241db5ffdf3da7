#pragma once
// What the DOS texts of a walk mean: a path typed as text ("C:\DIR", "..\SUB", "D:"),
// and a name pattern of '*' and '?'. Pure text work: nothing here looks at the disk.

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

namespace zv
{

// Where a DOS text points: a drive, and names from its root or from its current
// directory ("." and ".." still in them).
struct DosTarget {
    char drive = 'C';
    bool absolute = false;
    QByteArrayList parts;
};

// The target of a DOS path text; a text without a drive letter is on `currentDrive`.
DosTarget parseDosText(const QString &text, char currentDrive);

// An ASCII letter in upper case; any other byte as it is.
inline char upperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// Matches a name against a pattern of '*' and '?' without letter case (ASCII letters);
// '?' takes one character (one UTF-8 sequence), and a pattern ending in ".*" also
// takes the name without a dot, so "*.*" matches every name.
bool matchesPattern(const QByteArray &pattern, const QByteArray &name);

} // namespace zv
