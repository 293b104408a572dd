/*
 * Title-cases word starts in a text that may continue an earlier one. Each code point is reduced
 * to a kind, and up to four kinds decide whether it is capitalized: the two before it, its own and
 * the one after. capitalize() resets the kinds before and push() advances them, so startsWord()
 * has to be asked before the current kind is pushed. Between calls only the last character carries
 * over.
 */
#include "WordStarts.h"

#include <QChar>
#include <QList>

namespace {

using Kind = WordStarts::Kind;

Kind kindOf(char32_t c)
{
    // These come before the general tests, which would class many of them differently: an
    // apostrophe would end as Other, and U+200B, a format character, as Extend, which joins
    // instead of separating.
    switch (c) {
    case 0x00B7:
    case 0x0387:
    case 0x2027:
    case 0xFE13:
    case 0xFE55:
    case 0xFF1A:
        return Kind::MidLetter;
    case '\'':
    case 0x2018:
    case 0x2019:
    case 0x2024:
    case 0xFE52:
    case 0xFF07:
    case 0xFF0E:
        return Kind::MidNumberLetter;
    case ',':
    case '.': // "a.b.c" is three words, "2.5" one number
    case ';':
    case 0x037E:
    case 0x2044:
    case 0xFE10:
    case 0xFE14:
    case 0xFE50:
    case 0xFE54:
    case 0xFF0C:
    case 0xFF1B:
        return Kind::MidNumber;
    case '_':
    case 0x202F:
    case 0x203F:
    case 0x2040:
    case 0x2054:
    case 0xFE33:
    case 0xFE34:
    case 0xFE4D:
    case 0xFE4E:
    case 0xFE4F:
    case 0xFF3F:
        return Kind::Connector;
    case 0x200B: // a zero-width space separates words
        return Kind::Other;
    case 0x200C:
    case 0x200D:
        return Kind::Extend;
    default:
        break;
    }
    if (c < 0x80) {
        // Setting bit 0x20 folds upper case onto lower: 'A' (0x41) gives 0x61, while '@' gives
        // 0x60 and '[' 0x7B, just outside the range.
        if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')
            return Kind::Letter;
        return c >= '0' && c <= '9' ? Kind::Numeric : Kind::Other;
    }
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
        return Kind::Extend;
    case QChar::Number_DecimalDigit:
        return Kind::Numeric;
    default:
        break;
    }
    if (!QChar::isLetter(c))
        return Kind::Other;
    switch (QChar::script(c)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Thai:
    case QChar::Script_Lao:
    case QChar::Script_Khmer:
    case QChar::Script_Myanmar:
        return Kind::Other; // each character a word of its own, for this purpose
    case QChar::Script_Katakana:
        return Kind::Katakana;
    default:
        return Kind::Letter;
    }
}

bool isAlphanumeric(Kind kind)
{
    return kind == Kind::Letter || kind == Kind::Numeric;
}

bool isWordy(Kind kind)
{
    return kind == Kind::Letter || kind == Kind::Numeric || kind == Kind::Katakana ||
           kind == Kind::Connector;
}

bool isMidLetter(Kind kind)
{
    return kind == Kind::MidLetter || kind == Kind::MidNumberLetter;
}

bool isMidNumber(Kind kind)
{
    return kind == Kind::MidNumber || kind == Kind::MidNumberLetter;
}

} // namespace

// The rules of the word boundaries, as far as they decide whether `current` starts a word
// after m_beforeLast and m_last; `next` is the character after it, when known.
bool WordStarts::startsWord(Kind current, Kind next) const
{
    const Kind last = m_last;
    if (last == Kind::LineStart)
        return true;
    if (current == Kind::Extend)
        return false;
    if (isAlphanumeric(last) && isAlphanumeric(current))
        return false;
    // In "don't" the apostrophe is held by this rule, looking ahead to the "t", and the "t" by the
    // next one, looking back past the apostrophe to the "n".
    if (last == Kind::Letter && isMidLetter(current) && next == Kind::Letter)
        return false;
    if (m_beforeLast == Kind::Letter && isMidLetter(last) && current == Kind::Letter)
        return false;
    if (last == Kind::Numeric && isMidNumber(current) && next == Kind::Numeric)
        return false;
    if (m_beforeLast == Kind::Numeric && isMidNumber(last) && current == Kind::Numeric)
        return false;
    if (last == Kind::Katakana && current == Kind::Katakana)
        return false;
    // With the rule below, "snake_case" becomes "Snake_case".
    if (isWordy(last) && current == Kind::Connector)
        return false;
    if (last == Kind::Connector && isWordy(current))
        return false;
    return true;
}

void WordStarts::push(Kind kind)
{
    // A mark leaves its base as the last kind, so in "e", U+0301, "t" the "t" still follows a
    // letter. With nothing before it, the mark itself is recorded.
    if (kind == Kind::Extend && m_last != Kind::LineStart)
        return;
    m_beforeLast = m_last;
    m_last = kind;
}

void WordStarts::capitalize(QString &text)
{
    m_last = Kind::LineStart;
    m_beforeLast = Kind::LineStart;
    if (m_lastChar)
        push(kindOf(m_lastChar));
    const QList<uint> codePoints = text.toUcs4();
    QString out;
    out.reserve(text.size());
    Kind current = codePoints.isEmpty() ? Kind::Other : kindOf(codePoints.front());
    for (qsizetype i = 0; i < codePoints.size(); ++i) {
        // LineStart stands for no next character and satisfies no joining rule.
        const Kind next = i + 1 < codePoints.size() ? kindOf(codePoints[i + 1]) : Kind::LineStart;
        char32_t c = codePoints[i];
        if (startsWord(current, next))
            c = QChar::toTitleCase(c);
        // Not QString::fromUcs4(), which takes a U+FEFF for a byte order mark and drops it.
        out.append(QChar::fromUcs4(c));
        push(current);
        // The next call goes on from here: after "ab", a text "cd" stays lower case. An empty text
        // leaves the character as it was.
        m_lastChar = c;
        current = next;
    }
    text = out;
}
