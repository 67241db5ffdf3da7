#pragma once
// Writes a result line of a walk into room made for it beforehand: a walk makes a line
// for every file it lists, so the pieces go straight into place, with no check of room
// and no allocation on the way.

#include "common/linetext.h"
#include "common/stamptext.h"

#include <QByteArrayView>
#include <cstddef>
#include <cstring>
#include <string>

namespace zv
{

class LineWriter
{
public:
    explicit LineWriter(char *at)
        : m_begin(at)
        , m_p(at)
    {
    }

    // A writer at the start of `room`, which gets at least `most` bytes; it grows to
    // twice that, so a buffer reused for every line seldom grows.
    static LineWriter into(std::string &room, std::size_t most)
    {
        if (room.size() < most)
            room.resize(2 * most);
        return LineWriter(room.data());
    }

    char *end() const { return m_p; }
    std::size_t size() const { return std::size_t(m_p - m_begin); } // bytes written
    void moveTo(char *end) { m_p = end; } // past what was written at end()

    void put(char c) { *m_p++ = c; }
    void put(const char *text, std::size_t n)
    {
        std::memcpy(m_p, text, n);
        m_p += n;
    }
    void put(const std::string &text) { put(text.data(), text.size()); }
    void blanks(std::size_t n)
    {
        std::memset(m_p, ' ', n);
        m_p += n;
    }

    // A number below 10000 with at least `digits` digits.
    void number(unsigned value, unsigned digits) { m_p = putNumber(m_p, value, digits); }

    // At most lineTextRoom(text.size()) bytes. Returns the characters written.
    std::size_t lineText(QByteArrayView text, LetterCase letterCase)
    {
        std::size_t characters = 0;
        m_p = writeLineText(m_p, text, letterCase, characters);
        return characters;
    }
    // The line text, then blanks up to `width` characters: at most
    // lineTextRoom(text.size()) + width bytes.
    void paddedLineText(QByteArrayView text, LetterCase letterCase, std::size_t width)
    {
        const std::size_t shown = lineText(text, letterCase);
        if (shown < width)
            blanks(width - shown);
    }

private:
    char *m_begin;
    char *m_p;
};

// Runs `write` on a LineWriter with room for `most` more bytes at the end of `out`, and
// returns what it returns.
template <typename Write>
auto appendWith(std::string &out, std::size_t most, Write write)
{
    const std::size_t start = out.size();
    out.resize(start + most);
    LineWriter w(out.data() + start);
    const auto result = write(w);
    out.resize(start + w.size());
    return result;
}

} // namespace zv
