#pragma once
// How a host name or path stands in a result line: valid UTF-8 (invalid sequences
// replaced), each control character shown by its printable picture (U+2400 block),
// so a tab or a line break inside a name can split neither the line's fields nor the
// clipboard's lines, and, when asked, the ASCII letters lowered.

#include <QByteArray>
#include <QByteArrayView>
#include <cstddef>
#include <string>

namespace zv
{

enum class LetterCase { Keep, Lower };

// The most bytes the line text of `bytes` bytes of input takes.
constexpr std::size_t lineTextRoom(std::size_t bytes)
{
    return 3 * bytes;
}

// Writes the line text at `out`, which has lineTextRoom(text.size()) bytes of room, and
// returns the end of what it wrote; `characters` gets the number of characters.
char *writeLineText(char *out, QByteArrayView text, LetterCase letterCase, std::size_t &characters);

// Appends the text and returns the number of characters appended.
std::size_t appendLineText(QByteArray &out, QByteArrayView text, LetterCase letterCase = LetterCase::Keep);
std::size_t appendLineText(std::string &out, QByteArrayView text, LetterCase letterCase = LetterCase::Keep);

} // namespace zv
