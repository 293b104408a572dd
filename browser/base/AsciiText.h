#pragma once

#include <QByteArrayView>

#include <cstdint>
#include <string_view>

// ASCII character tests shared by the byte-level readers of HTML and CSS, which both take
// white space to be tab, line feed, form feed, carriage return and space.

constexpr bool isAsciiWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

constexpr bool isAsciiAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr char toLowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// A set of ASCII characters, for scanners that pass over all but a few: one test a byte
// instead of a search of the few.
class AsciiSet
{
public:
    constexpr explicit AsciiSet(std::string_view members)
    {
        for (const char c : members)
            add(c);
    }
    constexpr void add(char c)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 128)
            m_bits[byte >> 6] |= std::uint64_t(1) << (byte & 63);
    }
    constexpr bool contains(char c) const
    {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 128 && (m_bits[byte >> 6] >> (byte & 63) & 1) != 0;
    }

private:
    std::uint64_t m_bits[2] = {0, 0};
};

// Whether `text` has `word` (lower case) at `at`, ignoring ASCII case.
inline bool startsWithNoCase(QByteArrayView text, qsizetype at, const char *word)
{
    for (qsizetype i = 0; word[i]; ++i) {
        if (at + i >= text.size() || toLowerAscii(text[at + i]) != word[i])
            return false;
    }
    return true;
}

// The text without the ASCII white space around it.
inline QByteArrayView trimmedAscii(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isAsciiWhitespace(text[begin]))
        ++begin;
    while (end > begin && isAsciiWhitespace(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}
