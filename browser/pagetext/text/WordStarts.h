#pragma once

#include <QString>

#include <cstdint>

// Where words start for text-transform: capitalize, by the word boundaries of Unicode text
// segmentation (what Chromium's word iterator gives, less its dictionary for Thai and the
// like): no new word after an apostrophe or underscore inside a word, a new one after a
// Chinese character, a zero-width space or a "<".
class WordStarts
{
public:
    // Title-cases the first character of every word in `text`, carrying on from the character
    // before it.
    void capitalize(QString &text);
    // The character before the next text: only one, as Chromium looks back only one character
    // into the text before (so "o'" then "neil" in another element is two words). Text that
    // is not capitalized still decides where the next word starts. Cheap: the character is
    // only classified when capitalize() needs it.
    void follow(char32_t c) { m_lastChar = c; }

    enum class Kind : std::uint8_t
    {
        LineStart,
        Other,
        Letter,
        Numeric,
        Katakana,
        MidLetter,
        MidNumber,
        MidNumberLetter,
        Connector, // joins letters and numbers, like "_"
        Extend,    // marks and format characters: part of the character before
    };

private:
    bool startsWord(Kind current, Kind next) const;
    void push(Kind kind);

    // The last character followed, 0 for none.
    char32_t m_lastChar = 0;
    // Their kinds, while capitalize() runs.
    Kind m_last = Kind::LineStart;
    Kind m_beforeLast = Kind::LineStart;
};
