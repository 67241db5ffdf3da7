#include "common/linetext.h"

#include "platform/dostypes.h"

namespace zv
{

namespace
{

// What each byte becomes: itself, lowered when asked, or 0 for a control character,
// which is written as its picture. One look-up a byte keeps names fast to copy.
struct ByteMap {
    unsigned char keep[256];
    unsigned char lower[256];
    constexpr ByteMap()
        : keep()
        , lower()
    {
        for (int c = 0; c < 256; ++c) {
            const bool control = c < 0x20 || c == 0x7F;
            keep[c] = control ? 0 : static_cast<unsigned char>(c);
            lower[c] = control ? 0 : static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
    }
};
constexpr ByteMap byteMap;

char *writeValid(char *out, QByteArrayView text, LetterCase letterCase, std::size_t &characters)
{
    const unsigned char *map = letterCase == LetterCase::Lower ? byteMap.lower : byteMap.keep;
    std::size_t continuations = 0;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const unsigned char shown = map[c];
        if (shown != 0) {
            *out++ = char(shown);
        } else {
            // U+2400 + c, or U+2421 for DEL: the Control Pictures block.
            *out++ = char(0xE2);
            *out++ = char(0x90);
            *out++ = char(0x80 + (c == 0x7F ? 0x21 : c));
        }
        continuations += (c & 0xC0) == 0x80;
    }
    characters = std::size_t(text.size()) - continuations;
    return out;
}

template <typename Out>
std::size_t append(Out &out, QByteArrayView text, LetterCase letterCase)
{
    const std::size_t start = std::size_t(out.size());
    out.resize(decltype(out.size())(start + lineTextRoom(std::size_t(text.size()))));
    std::size_t characters = 0;
    char *end = writeLineText(out.data() + start, text, letterCase, characters);
    out.resize(decltype(out.size())(end - out.data()));
    return characters;
}

} // namespace

char *writeLineText(char *out, QByteArrayView text, LetterCase letterCase, std::size_t &characters)
{
    if (text.isValidUtf8())
        return writeValid(out, text, letterCase, characters);
    // Each byte of a sequence that is not UTF-8 becomes one replacement character of
    // three bytes, so the replaced text never needs more room than a control picture.
    const QByteArray replaced = displayName(text.toByteArray()).toUtf8();
    return writeValid(out, QByteArrayView(replaced), letterCase, characters);
}

std::size_t appendLineText(QByteArray &out, QByteArrayView text, LetterCase letterCase)
{
    return append(out, text, letterCase);
}

std::size_t appendLineText(std::string &out, QByteArrayView text, LetterCase letterCase)
{
    return append(out, text, letterCase);
}

} // namespace zv
