/*
 * Splits a DOS path text into a drive, an absolute flag and name parts, and matches names against
 * wildcard patterns. The two jobs share no state, and neither resolves "." or "..". Matching works
 * on UTF-8 bytes in a single scan that remembers only the last '*' to go back to; a second scan
 * without the ".*" ending covers names that hold no dot.
 */
#include "platform/dospattern.h"

#include <cstddef>

namespace zv
{

DosTarget parseDosText(const QString &text, char currentDrive)
{
    DosTarget target;
    target.drive = currentDrive;
    QString rest = text;
    // The ASCII limit keeps the cast to char exact, since isLetter() alone also accepts letters
    // such as 'É'. "d:sub" gives drive D, not absolute, with the one part "sub".
    if (rest.size() >= 2 && rest.at(1) == QLatin1Char(':') && rest.at(0).isLetter() && rest.at(0).unicode() < 128) {
        target.drive = upperAscii(char(rest.at(0).unicode()));
        rest = rest.mid(2);
    }
    target.absolute = rest.startsWith(QLatin1Char('\\'));
    for (const QString &part : rest.split(QLatin1Char('\\'), Qt::SkipEmptyParts))
        target.parts.append(part.toUtf8());
    return target;
}

namespace
{

std::size_t charLength(const char *s, std::size_t left)
{
    const auto c = static_cast<unsigned char>(s[0]);
    const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    if (n > left)
        return 1;
    for (std::size_t i = 1; i < n; ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            return 1; // a stray byte stands for one character
    }
    return n;
}

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool wildMatch(const char *p, std::size_t pn, const char *s, std::size_t sn)
{
    constexpr std::size_t none = std::size_t(-1);
    std::size_t pi = 0, si = 0, starP = none, starS = 0;
    while (si < sn) {
        if (pi < pn && p[pi] == '*') {
            starP = pi++;
            starS = si;
        } else if (pi < pn && p[pi] == '?') {
            ++pi;
            si += charLength(s + si, sn - si);
        } else if (pi < pn && lowerAscii(p[pi]) == lowerAscii(s[si])) {
            ++pi;
            ++si;
        } else if (starP != none) {
            // Let the last '*' take one more character and try again from there.
            pi = starP + 1;
            // "*ab" against "aab" fails at the second 'a', moves starS from 0 to 1 and then
            // matches. Stepping by whole characters keeps a later '?' from starting in the middle
            // of a sequence.
            starS += charLength(s + starS, sn - starS);
            si = starS;
        } else {
            return false;
        }
    }
    while (pi < pn && p[pi] == '*')
        ++pi;
    return pi == pn;
}

} // namespace

bool matchesPattern(const QByteArray &pattern, const QByteArray &name)
{
    if (wildMatch(pattern.constData(), std::size_t(pattern.size()), name.constData(), std::size_t(name.size())))
        return true;
    // "NAME.*" also takes NAME without any extension, so "*.*" takes every name.
    return pattern.endsWith(".*") && !name.contains('.')
        && wildMatch(pattern.constData(), std::size_t(pattern.size() - 2), name.constData(), std::size_t(name.size()));
}

} // namespace zv
