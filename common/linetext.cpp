#include "common/linetext.h"

#include "platform/dostypes.h"

namespace zv
{

namespace
{

char *writeValid(char *out, QByteArrayView text, LetterCase letterCase, std::size_t &characters)
{
    std::size_t n = 0;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 'A' && c <= 'Z' && letterCase == LetterCase::Lower) {
            *out++ = char(c - 'A' + 'a');
        } else if (c < 0x20 || c == 0x7F) {
            // U+2400 + c, or U+2421 for DEL: the Control Pictures block.
            *out++ = char(0xE2);
            *out++ = char(0x90);
            *out++ = char(0x80 + (c == 0x7F ? 0x21 : c));
        } else {
            *out++ = ch;
        }
        n += (c & 0xC0) != 0x80;
    }
    characters = n;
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
