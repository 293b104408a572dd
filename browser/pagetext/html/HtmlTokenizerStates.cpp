// The tokenizer's state machine: one function per state of the standard (or per family of
// states that differ in a quote, a dash, an identifier or the text they return to), each headed
// by a link to its state and with a line per branch naming the characters it takes, and run(),
// which switches between them until a token is queued.
// HTML standard, parsing.html#tokenization
// NOTE: for every state: newlines are normalised as characters are read (peek(), take()) rather
// than in the input stream; parse errors are not reported, as nothing reads them; and a run of
// characters that a state only appends is taken at once (takeRun()).
#include "HtmlTokenizer.h"

#include "AsciiText.h"
#include "CharacterReferences.h"
#include "ParseArena.h"
#include "WorkCounter.h"

#include <cstring>

namespace {

constexpr int kEndOfInput = -1;
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
// Long enough for the longest named reference.
constexpr std::size_t kLongestReferenceName = 32;

// After newline normalisation, so a carriage return never reaches these.
constexpr bool isSpace(int c)
{
    return c == '\t' || c == '\n' || c == '\f' || c == ' ';
}

constexpr bool isUpper(int c)
{
    return c >= 'A' && c <= 'Z';
}

constexpr bool isAlpha(int c)
{
    return c >= 0 && isAsciiAlpha(char(c));
}

constexpr bool isDigit(int c)
{
    return c >= '0' && c <= '9';
}

constexpr bool isAlphanumeric(int c)
{
    return isAlpha(c) || isDigit(c);
}

constexpr int hexValue(int c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The bytes that end a run of plain characters in some state.
struct ByteSet
{
    bool contains[256] = {};

    constexpr explicit ByteSet(std::string_view bytes)
    {
        for (char c : bytes)
            contains[static_cast<unsigned char>(c)] = true;
    }
};

using namespace std::string_view_literals;
constexpr ByteSet kDataStops("<&\r"sv);
constexpr ByteSet kRcDataStops("<&\r\0"sv);
constexpr ByteSet kRawTextStops("<\r\0"sv);
constexpr ByteSet kPlainTextStops("\r\0"sv);
constexpr ByteSet kScriptEscapedStops("-<\r\0"sv);
constexpr ByteSet kTagNameStops("\t\n\f\r />\0ABCDEFGHIJKLMNOPQRSTUVWXYZ"sv);
constexpr ByteSet kAttributeNameStops("\t\n\f\r />=\0ABCDEFGHIJKLMNOPQRSTUVWXYZ"sv);
constexpr ByteSet kDoctypeNameStops("\t\n\f\r >\0ABCDEFGHIJKLMNOPQRSTUVWXYZ"sv);
constexpr ByteSet kBogusCommentStops(">\r\0"sv);
constexpr ByteSet kDoubleQuotedStops("\"&\r\0"sv);
constexpr ByteSet kSingleQuotedStops("'&\r\0"sv);
constexpr ByteSet kUnquotedStops("\t\n\f\r &>\0"sv);
constexpr ByteSet kCommentStops("<-\r\0"sv);
constexpr ByteSet kCdataStops("]\r"sv);

} // namespace

inline int HtmlTokenizer::peek() const
{
    if (m_pos >= m_size)
        return kEndOfInput;
    const char c = m_input[m_pos];
    return c == '\r' ? '\n' : static_cast<unsigned char>(c);
}

inline void HtmlTokenizer::advance()
{
    if (m_input[m_pos] == '\r' && m_pos + 1 < m_size && m_input[m_pos + 1] == '\n')
        m_pos += 2;
    else
        ++m_pos;
}

// Appends the current character (a carriage return, alone or before a line feed, as a line
// feed) and moves past it.
inline void HtmlTokenizer::take(TokenText &out)
{
    if (m_input[m_pos] == '\r')
        out.appendOther('\n');
    else
        out.appendInput(m_pos, 1);
    advance();
}

void HtmlTokenizer::takeReplacingNull(TokenText &out)
{
    if (m_input[m_pos] == '\0') {
        out.appendOther(kReplacementCharacter);
        ++m_pos;
    } else {
        take(out);
    }
}

void HtmlTokenizer::takeLowercased(TokenText &out)
{
    const char c = m_input[m_pos];
    if (isUpper(c)) {
        out.appendOther(toLowerAscii(c));
        ++m_pos;
    } else {
        takeReplacingNull(out);
    }
}

// HTML standard, parsing.html#character-reference-state
// It and the states after it are read ahead from after the '&' (they have no Mode): appends
// what the reference stands for, or the characters themselves where they are no reference.
// NOTE: the standard's temporary buffer is the input from the '&' on, appended in one piece.
void HtmlTokenizer::consumeCharacterReference(TokenText &out, ReturnState returnState)
{
    const std::size_t ampersand = m_pos - 1;
    // ↪ U+0023 NUMBER SIGN (#)
    // HTML standard, parsing.html#numeric-character-reference-state
    if (m_pos < m_size && m_input[m_pos] == '#') {
        std::size_t at = m_pos + 1;
        // ↪ U+0078 LATIN SMALL LETTER X, U+0058 LATIN CAPITAL LETTER X; ↪ Anything else: decimal
        const bool hex = at < m_size && (m_input[at] == 'x' || m_input[at] == 'X');
        if (hex)
            ++at;
        // HTML standard, parsing.html#hexadecimal-character-reference-start-state
        // HTML standard, parsing.html#decimal-character-reference-start-state
        // HTML standard, parsing.html#hexadecimal-character-reference-state
        // HTML standard, parsing.html#decimal-character-reference-state
        const std::size_t digits = at;
        std::uint32_t number = 0;
        // ↪ ASCII hex digit (hexadecimal), ASCII digit (decimal)
        for (; at < m_size; ++at) {
            const int digit =
                hex ? hexValue(m_input[at]) : (isDigit(m_input[at]) ? m_input[at] - '0' : -1);
            if (digit < 0)
                break;
            number = number * (hex ? 16 : 10) + std::uint32_t(digit);
            // NOTE: past U+10FFFF the number stays at 0x110000 however many digits follow, so
            // that it cannot overflow; it gives U+FFFD either way.
            if (number > 0x10FFFF)
                number = 0x110000;
        }
        if (at == digits) {
            // ↪ Anything else, in the start states: no digits, so "&#" (and the x) is text
            out.appendInput(ampersand, at - ampersand);
        } else {
            // ↪ U+003B SEMICOLON (;): consumed; ↪ Anything else: reconsumed
            if (at < m_size && m_input[at] == ';')
                ++at;
            // HTML standard, parsing.html#numeric-character-reference-end-state
            std::string utf8;
            appendUtf8(utf8, characterForNumericReference(number));
            out.appendOther(utf8);
        }
        m_pos = at;
        return;
    }

    // ↪ Anything else (EOF too): the '&' is text
    if (m_pos >= m_size || !isAlphanumeric(m_input[m_pos])) {
        out.appendInput(ampersand, 1);
        return;
    }
    // ↪ ASCII alphanumeric
    // HTML standard, parsing.html#named-character-reference-state
    const std::size_t available = std::min(m_size - m_pos, kLongestReferenceName);
    const NamedReferenceMatch match =
        matchNamedReference(std::string_view(m_input + m_pos, available));
    if (match.length == 0) {
        // HTML standard, parsing.html#ambiguous-ampersand-state
        // NOTE: the alphanumerics that follow are plain characters in every state that reads
        // references, so reading them there gives what the ambiguous ampersand state would.
        out.appendInput(ampersand, 1);
        return;
    }
    const std::size_t end = m_pos + match.length;
    // As part of an attribute value, a name without ';' before '=' or an alphanumeric is text,
    // for historical reasons.
    const bool legacyBeforeMore = returnState == ReturnState::AttributeValue &&
                                  m_input[end - 1] != ';' && end < m_size &&
                                  (m_input[end] == '=' || isAlphanumeric(m_input[end]));
    if (legacyBeforeMore)
        out.appendInput(ampersand, end - ampersand);
    else
        out.appendOther(match.utf8);
    m_pos = end;
}

// HTML standard, parsing.html#rcdata-end-tag-open-state
// HTML standard, parsing.html#rcdata-end-tag-name-state
// HTML standard, parsing.html#rawtext-end-tag-open-state
// HTML standard, parsing.html#rawtext-end-tag-name-state
// HTML standard, parsing.html#script-data-end-tag-open-state
// HTML standard, parsing.html#script-data-end-tag-name-state
// HTML standard, parsing.html#script-data-escaped-end-tag-open-state
// HTML standard, parsing.html#script-data-escaped-end-tag-name-state
// The eight are read ahead from after "</" (they have no Mode): the letters that follow close
// the element when they name the last start tag and the tag goes on; otherwise "</" and the
// letters are text and reading goes on in `textMode`.
void HtmlTokenizer::textEndTagOpenState(Mode textMode)
{
    // ↪ ASCII alpha: into the temporary buffer
    std::size_t end = m_pos;
    while (end < m_size && isAlpha(m_input[end]))
        ++end;
    const std::size_t length = end - m_pos;
    bool closes = length > 0 && length == m_lastStartTag.size() && end < m_size;
    for (std::size_t i = 0; closes && i < length; ++i)
        closes = toLowerAscii(m_input[m_pos + i]) == m_lastStartTag[i];
    // ↪ U+0009 TAB, U+000A LF, U+000C FF, U+0020 SPACE, U+002F SOLIDUS (/),
    //   U+003E GREATER-THAN SIGN (>), if the current end tag token is an appropriate end tag
    //   token
    if (closes) {
        const char after = m_input[end];
        closes = isSpace(after) || after == '\r' || after == '/' || after == '>';
    }
    if (!closes) {
        // ↪ Anything else (EOF too): "</" and the temporary buffer are text
        m_text.appendInput(m_markupStart, end - m_markupStart);
        m_pos = end;
        m_mode = textMode;
        return;
    }
    // The tag name state goes on from the character after the name.
    startTag(true);
    while (m_pos < end)
        takeLowercased(m_tagName);
    m_mode = Mode::TagName;
}

// HTML standard, parsing.html#script-data-double-escape-start-state
// HTML standard, parsing.html#script-data-double-escape-end-state
// The two are read ahead from after "<" (or "</") in escaped script data (they have no Mode):
// letters spelling "script" followed by white space, '/' or '>' switch between escaped and
// double-escaped; everything is text either way.
void HtmlTokenizer::doubleEscapeStartOrEndState(Mode onScript, Mode otherwise)
{
    // ↪ ASCII alpha: text, and into the temporary buffer
    std::size_t end = m_pos;
    while (end < m_size && isAlpha(m_input[end]))
        ++end;
    static constexpr std::string_view kScript = "script";
    bool script = end - m_pos == kScript.size();
    for (std::size_t i = 0; script && i < kScript.size(); ++i)
        script = toLowerAscii(m_input[m_pos + i]) == kScript[i];
    m_text.appendInput(m_pos, end - m_pos);
    m_pos = end;
    const int after = peek();
    if (isSpace(after) || after == '/' || after == '>') {
        // ↪ U+0009 TAB, U+000A LF, U+000C FF, U+0020 SPACE, U+002F SOLIDUS (/),
        //   U+003E GREATER-THAN SIGN (>): text; the temporary buffer decides the state
        take(m_text);
        m_mode = script ? onScript : otherwise;
    } else {
        // ↪ Anything else: reconsume in the state it came from
        m_mode = otherwise;
    }
}

// Appends the plain characters from here up to the next byte in `stops`.
inline void HtmlTokenizer::takeRun(TokenText &out, const bool *stops)
{
    std::size_t end = m_pos;
    while (end < m_size && !stops[static_cast<unsigned char>(m_input[end])])
        ++end;
    if (end > m_pos) {
        out.appendInput(m_pos, end - m_pos);
        m_pos = end;
    }
}

inline bool HtmlTokenizer::startsWith(std::string_view word, bool ignoreCase) const
{
    if (m_size - m_pos < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = m_input[m_pos + i];
        if ((ignoreCase ? toLowerAscii(c) : c) != word[i])
            return false;
    }
    return true;
}

// The states are named and ordered as in the standard's tokenization section. Each reads what
// it can of its own state, then sets the next one.
// NOTE: on the way into a tag (data, tag open, tag name) and into a double-quoted value, the
// next state is entered at once rather than through run()'s switch, which spares an indirect
// jump (often mispredicted) for every tag.

// HTML standard, parsing.html#data-state
inline void HtmlTokenizer::dataState()
{
    for (;;) {
        // ↪ U+0000 NULL, Anything else: text as they are (the tree builder sees to U+0000)
        // NOTE: the run of anything else up to the next stop is taken at once.
        takeRun(m_text, kDataStops.contains);
        // ↪ EOF
        if (m_pos >= m_size) {
            emitEndOfFile();
            return;
        }
        // ↪ U+003C LESS-THAN SIGN (<)
        if (m_input[m_pos] == '<') {
            m_markupStart = m_pos++;
            m_mode = Mode::TagOpen;
            tagOpenState();
            return;
        }
        // ↪ U+0026 AMPERSAND (&)
        if (m_input[m_pos] == '&') {
            ++m_pos;
            consumeCharacterReference(m_text, ReturnState::Text);
        } else {
            // ↪ Anything else: a carriage return, normalised
            take(m_text);
        }
    }
}

// HTML standard, parsing.html#rcdata-state
// HTML standard, parsing.html#rawtext-state
// HTML standard, parsing.html#script-data-state
// HTML standard, parsing.html#plaintext-state
// One function for the four, `textMode` says which; only RCDATA reads character references.
inline void HtmlTokenizer::textState(Mode textMode)
{
    const bool *stops = textMode == Mode::RcData      ? kRcDataStops.contains
                        : textMode == Mode::PlainText ? kPlainTextStops.contains
                                                      : kRawTextStops.contains;
    // PLAINTEXT has no less-than sign state: '<' is no stop there.
    const Mode lessThanSign = textMode == Mode::RcData       ? Mode::RcDataLessThan
                              : textMode == Mode::RawText    ? Mode::RawTextLessThan
                              : textMode == Mode::ScriptData ? Mode::ScriptDataLessThan
                                                             : Mode::PlainText;
    for (;;) {
        // NOTE: the run of anything else up to the next stop is taken at once.
        takeRun(m_text, stops);
        const int c = peek();
        // ↪ EOF
        if (c == kEndOfInput) {
            emitEndOfFile();
            return;
        }
        // ↪ U+003C LESS-THAN SIGN (<) (not in PLAINTEXT)
        if (c == '<') {
            m_markupStart = m_pos++;
            m_mode = lessThanSign;
            return;
        }
        // ↪ U+0026 AMPERSAND (&) (RCDATA only)
        if (c == '&' && textMode == Mode::RcData) {
            ++m_pos;
            consumeCharacterReference(m_text, ReturnState::Text);
        } else {
            // ↪ U+0000 NULL: U+FFFD; a carriage return, normalised
            takeReplacingNull(m_text);
        }
    }
}

// HTML standard, parsing.html#tag-open-state
inline void HtmlTokenizer::tagOpenState()
{
    const int c = peek();
    if (c == '!') {
        // ↪ U+0021 EXCLAMATION MARK (!)
        ++m_pos;
        m_mode = Mode::MarkupDeclarationOpen;
    } else if (c == '/') {
        // ↪ U+002F SOLIDUS (/)
        ++m_pos;
        m_mode = Mode::EndTagOpen;
    } else if (isAlpha(c)) {
        // ↪ ASCII alpha: reconsume in the tag name state
        startTag(false);
        m_mode = Mode::TagName;
        tagNameState();
    } else if (c == '?') {
        // ↪ U+003F QUESTION MARK (?): reconsume in the bogus comment state
        m_comment.clear();
        m_mode = Mode::BogusComment;
    } else {
        // ↪ EOF, Anything else: the '<' is text; the data state reads on (and emits EOF)
        m_text.appendInput(m_markupStart, 1);
        m_mode = Mode::Data;
    }
}

// HTML standard, parsing.html#end-tag-open-state
inline void HtmlTokenizer::endTagOpenState()
{
    const int c = peek();
    if (isAlpha(c)) {
        // ↪ ASCII alpha: reconsume in the tag name state
        startTag(true);
        m_mode = Mode::TagName;
    } else if (c == '>') {
        // ↪ U+003E GREATER-THAN SIGN (>): nothing is emitted
        ++m_pos;
        m_mode = Mode::Data;
    } else if (c == kEndOfInput) {
        // ↪ EOF: "</" is text
        m_text.appendInput(m_markupStart, 2);
        m_mode = Mode::Data;
    } else {
        // ↪ Anything else: reconsume in the bogus comment state
        m_comment.clear();
        m_mode = Mode::BogusComment;
    }
}

// HTML standard, parsing.html#tag-name-state
inline void HtmlTokenizer::tagNameState()
{
    for (;;) {
        // NOTE: the run of anything else up to the next stop is taken at once.
        takeRun(m_tagName, kTagNameStops.contains);
        const int c = peek();
        if (isSpace(c)) {
            // ↪ U+0009 TAB, U+000A LF, U+000C FF, U+0020 SPACE
            advance();
            m_mode = Mode::BeforeAttributeName;
        } else if (c == '/') {
            // ↪ U+002F SOLIDUS (/)
            ++m_pos;
            m_mode = Mode::SelfClosingStartTag;
        } else if (c == '>') {
            // ↪ U+003E GREATER-THAN SIGN (>)
            ++m_pos;
            emitTag();
        } else if (c == kEndOfInput) {
            // ↪ EOF
            emitEndOfFile();
        } else {
            // ↪ ASCII upper alpha: lowercased; U+0000 NULL: U+FFFD
            takeLowercased(m_tagName);
            continue;
        }
        return;
    }
}

// HTML standard, parsing.html#rcdata-less-than-sign-state
// HTML standard, parsing.html#rawtext-less-than-sign-state
// HTML standard, parsing.html#script-data-less-than-sign-state
// One function for the three, `textMode` says which text they return to; the end tag open and
// end tag name states after them are read ahead by textEndTagOpenState().
inline void HtmlTokenizer::textLessThanSignState(Mode textMode)
{
    const int c = peek();
    if (c == '/') {
        // ↪ U+002F SOLIDUS (/)
        ++m_pos;
        textEndTagOpenState(textMode);
    } else if (c == '!' && textMode == Mode::ScriptData) {
        // ↪ U+0021 EXCLAMATION MARK (!) (script data only): "<!" is text
        ++m_pos;
        m_text.appendInput(m_markupStart, 2);
        m_mode = Mode::ScriptDataEscapeStart;
    } else {
        // ↪ Anything else: the '<' is text; reconsume in the text state
        m_text.appendInput(m_markupStart, 1);
        m_mode = textMode;
    }
}

// HTML standard, parsing.html#script-data-escape-start-state
// HTML standard, parsing.html#script-data-escape-start-dash-state
// One function for the two: `onDash` is the state a '-' leads to.
inline void HtmlTokenizer::scriptDataEscapeStartState(Mode onDash)
{
    if (peek() == '-') {
        // ↪ U+002D HYPHEN-MINUS (-)
        take(m_text);
        m_mode = onDash;
    } else {
        // ↪ Anything else: reconsume in the script data state
        m_mode = Mode::ScriptData;
    }
}

// HTML standard, parsing.html#script-data-escaped-state
// HTML standard, parsing.html#script-data-double-escaped-state
// One function for the two, `kind` says which: in the double escaped state the '<' is text.
inline void HtmlTokenizer::scriptDataEscapedState(ScriptEscapeKind kind)
{
    const bool doubly = kind == ScriptEscapeKind::DoubleEscaped;
    for (;;) {
        // NOTE: the run of anything else up to the next stop is taken at once.
        takeRun(m_text, kScriptEscapedStops.contains);
        const int c = peek();
        if (c == '-') {
            // ↪ U+002D HYPHEN-MINUS (-)
            take(m_text);
            m_mode = doubly ? Mode::ScriptDataDoubleEscapedDash : Mode::ScriptDataEscapedDash;
        } else if (c == '<') {
            // ↪ U+003C LESS-THAN SIGN (<)
            m_markupStart = m_pos;
            if (doubly)
                take(m_text);
            else
                ++m_pos;
            m_mode =
                doubly ? Mode::ScriptDataDoubleEscapedLessThan : Mode::ScriptDataEscapedLessThan;
        } else if (c == kEndOfInput) {
            // ↪ EOF
            emitEndOfFile();
        } else {
            // ↪ U+0000 NULL: U+FFFD; a carriage return, normalised
            takeReplacingNull(m_text);
            continue;
        }
        return;
    }
}

// HTML standard, parsing.html#script-data-escaped-dash-state
// HTML standard, parsing.html#script-data-escaped-dash-dash-state
// HTML standard, parsing.html#script-data-double-escaped-dash-state
// HTML standard, parsing.html#script-data-double-escaped-dash-dash-state
// One function for the four, `kind` and `dash` say which.
inline void HtmlTokenizer::scriptDataEscapedDashState(ScriptEscapeKind kind, EscapedDash dash)
{
    const bool doubly = kind == ScriptEscapeKind::DoubleEscaped;
    const int c = peek();
    if (c == '-') {
        // ↪ U+002D HYPHEN-MINUS (-): to the dash dash state, or stay there
        take(m_text);
        m_mode = doubly ? Mode::ScriptDataDoubleEscapedDashDash : Mode::ScriptDataEscapedDashDash;
    } else if (c == '<') {
        // ↪ U+003C LESS-THAN SIGN (<)
        m_markupStart = m_pos;
        if (doubly)
            take(m_text);
        else
            ++m_pos;
        m_mode = doubly ? Mode::ScriptDataDoubleEscapedLessThan : Mode::ScriptDataEscapedLessThan;
    } else if (c == '>' && dash == EscapedDash::DashDash) {
        // ↪ U+003E GREATER-THAN SIGN (>) (dash dash states only)
        take(m_text);
        m_mode = Mode::ScriptData;
    } else if (c == kEndOfInput) {
        // ↪ EOF
        emitEndOfFile();
    } else {
        // ↪ U+0000 NULL: U+FFFD; Anything else
        takeReplacingNull(m_text);
        m_mode = doubly ? Mode::ScriptDataDoubleEscaped : Mode::ScriptDataEscaped;
    }
}

// HTML standard, parsing.html#script-data-escaped-less-than-sign-state
// The escaped end tag states after it are read ahead by textEndTagOpenState(), the double
// escape start state by doubleEscapeStartOrEndState().
inline void HtmlTokenizer::scriptDataEscapedLessThanSignState()
{
    const int c = peek();
    if (c == '/') {
        // ↪ U+002F SOLIDUS (/)
        ++m_pos;
        textEndTagOpenState(Mode::ScriptDataEscaped);
    } else if (isAlpha(c)) {
        // ↪ ASCII alpha
        m_text.appendInput(m_markupStart, 1);
        doubleEscapeStartOrEndState(Mode::ScriptDataDoubleEscaped, Mode::ScriptDataEscaped);
    } else {
        // ↪ Anything else
        m_text.appendInput(m_markupStart, 1);
        m_mode = Mode::ScriptDataEscaped;
    }
}

// HTML standard, parsing.html#script-data-double-escaped-less-than-sign-state
// The double escape end state after it is read ahead by doubleEscapeStartOrEndState().
inline void HtmlTokenizer::scriptDataDoubleEscapedLessThanSignState()
{
    if (peek() == '/') {
        // ↪ U+002F SOLIDUS (/)
        take(m_text);
        doubleEscapeStartOrEndState(Mode::ScriptDataEscaped, Mode::ScriptDataDoubleEscaped);
    } else {
        // ↪ Anything else
        m_mode = Mode::ScriptDataDoubleEscaped;
    }
}

// HTML standard, parsing.html#before-attribute-name-state
inline void HtmlTokenizer::beforeAttributeNameState()
{
    for (;;) {
        const int c = peek();
        // ↪ U+0009 TAB, U+000A LF, U+000C FF, U+0020 SPACE: ignored
        if (isSpace(c)) {
            advance();
            continue;
        }
        if (c == '/' || c == '>' || c == kEndOfInput) {
            // ↪ U+002F SOLIDUS (/), U+003E GREATER-THAN SIGN (>), EOF
            m_mode = Mode::AfterAttributeName;
        } else if (c == '=') {
            // ↪ U+003D EQUALS SIGN (=): starts the attribute's name
            startAttribute();
            take(m_attributeName);
            m_mode = Mode::AttributeName;
        } else {
            // ↪ Anything else
            startAttribute();
            m_mode = Mode::AttributeName;
        }
        return;
    }
}

// HTML standard, parsing.html#attribute-name-state
// NOTE: finishAttributeName() drops a duplicate as the standard does on leaving this state,
// but only while the tag has few attributes; past kAttributesScanned, emitTag() drops them
// all by one sort, so that a tag of n attributes costs n log n rather than n².
inline void HtmlTokenizer::attributeNameState()
{
    for (;;) {
        // NOTE: the run of anything else up to the next stop is taken at once.
        takeRun(m_attributeName, kAttributeNameStops.contains);
        const int c = peek();
        if (isSpace(c) || c == '/' || c == '>' || c == kEndOfInput) {
            // ↪ U+0009 TAB, U+000A LF, U+000C FF, U+0020 SPACE, U+002F SOLIDUS (/),
            //   U+003E GREATER-THAN SIGN (>), EOF
            finishAttributeName();
            m_mode = Mode::AfterAttributeName;
        } else if (c == '=') {
            // ↪ U+003D EQUALS SIGN (=)
            ++m_pos;
            finishAttributeName();
            m_mode = Mode::BeforeAttributeValue;
        } else {
            // ↪ ASCII upper alpha: lowercased; U+0000 NULL: U+FFFD
            takeLowercased(m_attributeName);
            continue;
        }
        return;
    }
}

// HTML standard, parsing.html#after-attribute-name-state
inline void HtmlTokenizer::afterAttributeNameState()
{
    for (;;) {
        const int c = peek();
        // ↪ U+0009 TAB, U+000A LF, U+000C FF, U+0020 SPACE: ignored
        if (isSpace(c)) {
            advance();
            continue;
        }
        if (c == '/') {
            // ↪ U+002F SOLIDUS (/)
            ++m_pos;
            m_mode = Mode::SelfClosingStartTag;
        } else if (c == '=') {
            // ↪ U+003D EQUALS SIGN (=)
            ++m_pos;
            m_mode = Mode::BeforeAttributeValue;
        } else if (c == '>') {
            // ↪ U+003E GREATER-THAN SIGN (>)
            ++m_pos;
            emitTag();
        } else if (c == kEndOfInput) {
            // ↪ EOF
            emitEndOfFile();
        } else {
            // ↪ Anything else: a new attribute
            startAttribute();
            m_mode = Mode::AttributeName;
        }
        return;
    }
}

// HTML standard, parsing.html#before-attribute-value-state
inline void HtmlTokenizer::beforeAttributeValueState()
{
    for (;;) {
        const int c = peek();
        // ↪ U+0009 TAB, U+000A LF, U+000C FF, U+0020 SPACE: ignored
        if (isSpace(c)) {
            advance();
            continue;
        }
        if (c == '"') {
            // ↪ U+0022 QUOTATION MARK (")
            ++m_pos;
            m_mode = Mode::AttributeValueDoubleQuoted;
            attributeValueQuotedState(Quote::Double);
        } else if (c == '\'') {
            // ↪ U+0027 APOSTROPHE (')
            ++m_pos;
            m_mode = Mode::AttributeValueSingleQuoted;
        } else if (c == '>') {
            // ↪ U+003E GREATER-THAN SIGN (>)
            ++m_pos;
            emitTag();
        } else {
            // ↪ Anything else (EOF too): reconsume in the unquoted value state
            m_mode = Mode::AttributeValueUnquoted;
        }
        return;
    }
}

// HTML standard, parsing.html#attribute-value-(double-quoted)-state
// HTML standard, parsing.html#attribute-value-(single-quoted)-state
// One function for the two, `quote` says which.
inline void HtmlTokenizer::attributeValueQuotedState(Quote quote)
{
    const bool *stops =
        quote == Quote::Double ? kDoubleQuotedStops.contains : kSingleQuotedStops.contains;
    for (;;) {
        // NOTE: the run of anything else up to the next stop is taken at once.
        takeRun(m_attributeValue, stops);
        const int c = peek();
        if (c == static_cast<char>(quote)) {
            // ↪ U+0022 QUOTATION MARK (") or U+0027 APOSTROPHE ('), whichever opened it
            ++m_pos;
            m_mode = Mode::AfterAttributeValueQuoted;
        } else if (c == kEndOfInput) {
            // ↪ EOF
            emitEndOfFile();
        } else {
            if (c == '&') {
                // ↪ U+0026 AMPERSAND (&)
                ++m_pos;
                consumeCharacterReference(m_attributeValue, ReturnState::AttributeValue);
            } else {
                // ↪ U+0000 NULL: U+FFFD; a carriage return, normalised
                takeReplacingNull(m_attributeValue);
            }
            continue;
        }
        return;
    }
}

// HTML standard, parsing.html#attribute-value-(unquoted)-state
inline void HtmlTokenizer::attributeValueUnquotedState()
{
    for (;;) {
        // NOTE: the run of anything else up to the next stop is taken at once.
        takeRun(m_attributeValue, kUnquotedStops.contains);
        const int c = peek();
        if (isSpace(c)) {
            // ↪ U+0009 TAB, U+000A LF, U+000C FF, U+0020 SPACE
            advance();
            m_mode = Mode::BeforeAttributeName;
        } else if (c == '>') {
            // ↪ U+003E GREATER-THAN SIGN (>)
            ++m_pos;
            emitTag();
        } else if (c == kEndOfInput) {
            // ↪ EOF
            emitEndOfFile();
        } else {
            if (c == '&') {
                // ↪ U+0026 AMPERSAND (&)
                ++m_pos;
                consumeCharacterReference(m_attributeValue, ReturnState::AttributeValue);
            } else {
                // ↪ U+0000 NULL: U+FFFD
                takeReplacingNull(m_attributeValue);
            }
            continue;
        }
        return;
    }
}

// HTML standard, parsing.html#after-attribute-value-(quoted)-state
inline void HtmlTokenizer::afterAttributeValueQuotedState()
{
    const int c = peek();
    if (isSpace(c)) {
        // ↪ U+0009 TAB, U+000A LF, U+000C FF, U+0020 SPACE
        advance();
        m_mode = Mode::BeforeAttributeName;
    } else if (c == '/') {
        // ↪ U+002F SOLIDUS (/)
        ++m_pos;
        m_mode = Mode::SelfClosingStartTag;
    } else if (c == '>') {
        // ↪ U+003E GREATER-THAN SIGN (>)
        ++m_pos;
        emitTag();
    } else if (c == kEndOfInput) {
        // ↪ EOF
        emitEndOfFile();
    } else {
        // ↪ Anything else: reconsume in the before attribute name state
        m_mode = Mode::BeforeAttributeName;
    }
}

// HTML standard, parsing.html#self-closing-start-tag-state
inline void HtmlTokenizer::selfClosingStartTagState()
{
    const int c = peek();
    if (c == '>') {
        // ↪ U+003E GREATER-THAN SIGN (>)
        ++m_pos;
        m_selfClosing = true;
        emitTag();
    } else if (c == kEndOfInput) {
        // ↪ EOF
        emitEndOfFile();
    } else {
        // ↪ Anything else: reconsume in the before attribute name state
        m_mode = Mode::BeforeAttributeName;
    }
}

// HTML standard, parsing.html#bogus-comment-state
inline void HtmlTokenizer::bogusCommentState()
{
    for (;;) {
        // NOTE: the run of anything else up to the next stop is taken at once.
        takeRun(m_comment, kBogusCommentStops.contains);
        const int c = peek();
        if (c == '>') {
            // ↪ U+003E GREATER-THAN SIGN (>)
            ++m_pos;
            m_mode = Mode::Data;
            emitComment();
        } else if (c == kEndOfInput) {
            // ↪ EOF
            emitComment();
            emitEndOfFile();
        } else {
            // ↪ U+0000 NULL: U+FFFD; a carriage return, normalised
            takeReplacingNull(m_comment);
            continue;
        }
        return;
    }
}

// HTML standard, parsing.html#markup-declaration-open-state
inline void HtmlTokenizer::markupDeclarationOpenState()
{
    if (startsWith("--", false)) {
        // ↪ Two U+002D HYPHEN-MINUS characters (-)
        m_pos += 2;
        m_comment.clear();
        m_mode = Mode::CommentStart;
    } else if (startsWith("doctype", true)) {
        // ↪ ASCII case-insensitive match for the word "DOCTYPE"
        m_pos += 7;
        m_mode = Mode::Doctype;
    } else if (startsWith("[CDATA[", false)) {
        // ↪ The string "[CDATA[" (case-sensitive)
        // NOTE: whether it opens a section depends on the tree (the adjusted current node),
        // which must first have seen the text before it; the state is entered again once that
        // text is out.
        if (!m_text.empty()) {
            HtmlToken characters;
            characters.type = HtmlToken::Type::Characters;
            characters.data = m_text.keep(m_arena);
            m_text.clear();
            m_queue[m_queueSize++] = characters;
            return;
        }
        m_comment.clear();
        if (m_cdataAllowed) {
            m_pos += 7;
            m_mode = Mode::CdataSection;
        } else {
            m_comment.appendInput(m_pos, 7);
            m_pos += 7;
            m_mode = Mode::BogusComment;
        }
    } else {
        // ↪ Anything else
        m_comment.clear();
        m_mode = Mode::BogusComment;
    }
}

// HTML standard, parsing.html#comment-start-state
inline void HtmlTokenizer::commentStartState()
{
    const int c = peek();
    if (c == '-') {
        // ↪ U+002D HYPHEN-MINUS (-)
        ++m_pos;
        m_mode = Mode::CommentStartDash;
    } else if (c == '>') {
        // ↪ U+003E GREATER-THAN SIGN (>)
        ++m_pos;
        m_mode = Mode::Data;
        emitComment();
    } else {
        // ↪ Anything else: reconsume in the comment state
        m_mode = Mode::Comment;
    }
}

// HTML standard, parsing.html#comment-start-dash-state
inline void HtmlTokenizer::commentStartDashState()
{
    const int c = peek();
    if (c == '-') {
        // ↪ U+002D HYPHEN-MINUS (-)
        ++m_pos;
        m_mode = Mode::CommentEnd;
    } else if (c == '>') {
        // ↪ U+003E GREATER-THAN SIGN (>)
        ++m_pos;
        m_mode = Mode::Data;
        emitComment();
    } else if (c == kEndOfInput) {
        // ↪ EOF
        emitComment();
        emitEndOfFile();
    } else {
        // ↪ Anything else: the '-' (just before) joins the comment
        m_comment.appendInput(m_pos - 1, 1);
        m_mode = Mode::Comment;
    }
}

// HTML standard, parsing.html#comment-state
inline void HtmlTokenizer::commentState()
{
    for (;;) {
        // NOTE: the run of anything else up to the next stop is taken at once.
        takeRun(m_comment, kCommentStops.contains);
        const int c = peek();
        if (c == '<') {
            // ↪ U+003C LESS-THAN SIGN (<)
            take(m_comment);
            m_mode = Mode::CommentLessThan;
        } else if (c == '-') {
            // ↪ U+002D HYPHEN-MINUS (-)
            ++m_pos;
            m_mode = Mode::CommentEndDash;
        } else if (c == kEndOfInput) {
            // ↪ EOF
            emitComment();
            emitEndOfFile();
        } else {
            // ↪ U+0000 NULL: U+FFFD; a carriage return, normalised
            takeReplacingNull(m_comment);
            continue;
        }
        return;
    }
}

// HTML standard, parsing.html#comment-less-than-sign-state
inline void HtmlTokenizer::commentLessThanSignState()
{
    for (;;) {
        const int c = peek();
        // ↪ U+003C LESS-THAN SIGN (<)
        if (c == '<') {
            take(m_comment);
            continue;
        }
        if (c == '!') {
            // ↪ U+0021 EXCLAMATION MARK (!)
            take(m_comment);
            m_mode = Mode::CommentLessThanBang;
        } else {
            // ↪ Anything else: reconsume in the comment state
            m_mode = Mode::Comment;
        }
        return;
    }
}

// HTML standard, parsing.html#comment-less-than-sign-bang-state
inline void HtmlTokenizer::commentLessThanSignBangState()
{
    if (peek() == '-') {
        // ↪ U+002D HYPHEN-MINUS (-)
        ++m_pos;
        m_mode = Mode::CommentLessThanBangDash;
    } else {
        // ↪ Anything else: reconsume in the comment state
        m_mode = Mode::Comment;
    }
}

// HTML standard, parsing.html#comment-less-than-sign-bang-dash-state
inline void HtmlTokenizer::commentLessThanSignBangDashState()
{
    if (peek() == '-') {
        // ↪ U+002D HYPHEN-MINUS (-)
        ++m_pos;
        m_mode = Mode::CommentLessThanBangDashDash;
    } else {
        // ↪ Anything else: reconsume in the comment end dash state
        m_mode = Mode::CommentEndDash;
    }
}

// HTML standard, parsing.html#comment-less-than-sign-bang-dash-dash-state
// ↪ U+003E GREATER-THAN SIGN (>), EOF, Anything else: reconsume in the comment end state; they
// differ only in the parse error, which we do not report.
inline void HtmlTokenizer::commentLessThanSignBangDashDashState()
{
    m_mode = Mode::CommentEnd;
}

// HTML standard, parsing.html#comment-end-dash-state
inline void HtmlTokenizer::commentEndDashState()
{
    const int c = peek();
    if (c == '-') {
        // ↪ U+002D HYPHEN-MINUS (-)
        ++m_pos;
        m_mode = Mode::CommentEnd;
    } else if (c == kEndOfInput) {
        // ↪ EOF
        emitComment();
        emitEndOfFile();
    } else {
        // ↪ Anything else: the '-' (just before) joins the comment
        m_comment.appendInput(m_pos - 1, 1);
        m_mode = Mode::Comment;
    }
}

// HTML standard, parsing.html#comment-end-state
// Entered only right after two dashes, so the input just before holds the "--" the comment's
// text gets.
inline void HtmlTokenizer::commentEndState()
{
    for (;;) {
        const int c = peek();
        // ↪ U+002D HYPHEN-MINUS (-): one '-' joins the comment
        if (c == '-') {
            m_comment.appendInput(m_pos - 2, 1);
            ++m_pos;
            continue;
        }
        if (c == '>') {
            // ↪ U+003E GREATER-THAN SIGN (>)
            ++m_pos;
            m_mode = Mode::Data;
            emitComment();
        } else if (c == '!') {
            // ↪ U+0021 EXCLAMATION MARK (!)
            ++m_pos;
            m_mode = Mode::CommentEndBang;
        } else if (c == kEndOfInput) {
            // ↪ EOF
            emitComment();
            emitEndOfFile();
        } else {
            // ↪ Anything else: "--" joins the comment
            m_comment.appendInput(m_pos - 2, 2);
            m_mode = Mode::Comment;
        }
        return;
    }
}

// HTML standard, parsing.html#comment-end-bang-state
// Entered right after "--!", which the input just before holds.
inline void HtmlTokenizer::commentEndBangState()
{
    const int c = peek();
    if (c == '-') {
        // ↪ U+002D HYPHEN-MINUS (-): "--!" joins the comment
        m_comment.appendInput(m_pos - 3, 3);
        ++m_pos;
        m_mode = Mode::CommentEndDash;
    } else if (c == '>') {
        // ↪ U+003E GREATER-THAN SIGN (>)
        ++m_pos;
        m_mode = Mode::Data;
        emitComment();
    } else if (c == kEndOfInput) {
        // ↪ EOF
        emitComment();
        emitEndOfFile();
    } else {
        // ↪ Anything else: "--!" joins the comment
        m_comment.appendInput(m_pos - 3, 3);
        m_mode = Mode::Comment;
    }
}

// HTML standard, parsing.html#doctype-state
// ↪ U+0009 TAB, U+000A LF, U+000C FF, U+0020 SPACE: consumed; ↪ U+003E GREATER-THAN SIGN (>),
// EOF, Anything else: reconsumed. Either way the before DOCTYPE name state goes on; on EOF it
// emits the force-quirks DOCTYPE this state would.
inline void HtmlTokenizer::doctypeState()
{
    startDoctype();
    if (isSpace(peek()))
        advance();
    m_mode = Mode::BeforeDoctypeName;
}

// HTML standard, parsing.html#before-doctype-name-state
inline void HtmlTokenizer::beforeDoctypeNameState()
{
    for (;;) {
        const int c = peek();
        // ↪ U+0009 TAB, U+000A LF, U+000C FF, U+0020 SPACE: ignored
        if (isSpace(c)) {
            advance();
            continue;
        }
        if (c == '>') {
            // ↪ U+003E GREATER-THAN SIGN (>)
            ++m_pos;
            m_forceQuirks = true;
            m_mode = Mode::Data;
            emitDoctype();
        } else if (c == kEndOfInput) {
            // ↪ EOF
            m_forceQuirks = true;
            emitDoctype();
            emitEndOfFile();
        } else {
            // ↪ ASCII upper alpha, U+0000 NULL, Anything else: the DOCTYPE name state
            // appends the character (lowercased, or U+FFFD for U+0000) as it reconsumes it
            m_doctypeHasName = true;
            m_mode = Mode::DoctypeName;
        }
        return;
    }
}

// HTML standard, parsing.html#doctype-name-state
inline void HtmlTokenizer::doctypeNameState()
{
    for (;;) {
        // NOTE: the run of anything else up to the next stop is taken at once.
        takeRun(m_doctypeName, kDoctypeNameStops.contains);
        const int c = peek();
        if (isSpace(c)) {
            // ↪ U+0009 TAB, U+000A LF, U+000C FF, U+0020 SPACE
            advance();
            m_mode = Mode::AfterDoctypeName;
        } else if (c == '>') {
            // ↪ U+003E GREATER-THAN SIGN (>)
            ++m_pos;
            m_mode = Mode::Data;
            emitDoctype();
        } else if (c == kEndOfInput) {
            // ↪ EOF
            m_forceQuirks = true;
            emitDoctype();
            emitEndOfFile();
        } else {
            // ↪ ASCII upper alpha: lowercased; U+0000 NULL: U+FFFD
            takeLowercased(m_doctypeName);
            continue;
        }
        return;
    }
}

// HTML standard, parsing.html#after-doctype-name-state
inline void HtmlTokenizer::afterDoctypeNameState()
{
    for (;;) {
        const int c = peek();
        // ↪ U+0009 TAB, U+000A LF, U+000C FF, U+0020 SPACE: ignored
        if (isSpace(c)) {
            advance();
            continue;
        }
        if (c == '>') {
            // ↪ U+003E GREATER-THAN SIGN (>)
            ++m_pos;
            m_mode = Mode::Data;
            emitDoctype();
        } else if (c == kEndOfInput) {
            // ↪ EOF
            m_forceQuirks = true;
            emitDoctype();
            emitEndOfFile();
        } else if (startsWith("public", true)) {
            // ↪ Anything else: an ASCII case-insensitive match for the word "PUBLIC"
            m_pos += 6;
            m_mode = Mode::AfterDoctypePublicKeyword;
        } else if (startsWith("system", true)) {
            // ↪ Anything else: an ASCII case-insensitive match for the word "SYSTEM"
            m_pos += 6;
            m_mode = Mode::AfterDoctypeSystemKeyword;
        } else {
            // ↪ Anything else: neither word
            m_forceQuirks = true;
            m_mode = Mode::BogusDoctype;
        }
        return;
    }
}

// HTML standard, parsing.html#after-doctype-public-keyword-state
// HTML standard, parsing.html#before-doctype-public-identifier-state
// HTML standard, parsing.html#after-doctype-system-keyword-state
// HTML standard, parsing.html#before-doctype-system-identifier-state
// One function for the four, `kind` and `step` say which: they differ in the identifier they
// open and in white space, which moves on from the keyword states only.
inline void HtmlTokenizer::beforeDoctypeIdentifierState(DoctypeIdKind kind, DoctypeIdStep step)
{
    const bool system = kind == DoctypeIdKind::System;
    const int c = peek();
    if (isSpace(c)) {
        // ↪ U+0009 TAB, U+000A LF, U+000C FF, U+0020 SPACE
        advance();
        if (step == DoctypeIdStep::AfterKeyword)
            m_mode = system ? Mode::BeforeDoctypeSystemId : Mode::BeforeDoctypePublicId;
    } else if (c == '"' || c == '\'') {
        // ↪ U+0022 QUOTATION MARK ("), U+0027 APOSTROPHE (')
        ++m_pos;
        (system ? m_hasSystemId : m_hasPublicId) = true;
        if (system)
            m_mode =
                c == '"' ? Mode::DoctypeSystemIdDoubleQuoted : Mode::DoctypeSystemIdSingleQuoted;
        else
            m_mode =
                c == '"' ? Mode::DoctypePublicIdDoubleQuoted : Mode::DoctypePublicIdSingleQuoted;
    } else if (c == '>') {
        // ↪ U+003E GREATER-THAN SIGN (>)
        ++m_pos;
        m_forceQuirks = true;
        m_mode = Mode::Data;
        emitDoctype();
    } else if (c == kEndOfInput) {
        // ↪ EOF
        m_forceQuirks = true;
        emitDoctype();
        emitEndOfFile();
    } else {
        // ↪ Anything else
        m_forceQuirks = true;
        m_mode = Mode::BogusDoctype;
    }
}

// HTML standard, parsing.html#doctype-public-identifier-(double-quoted)-state
// HTML standard, parsing.html#doctype-public-identifier-(single-quoted)-state
// HTML standard, parsing.html#doctype-system-identifier-(double-quoted)-state
// HTML standard, parsing.html#doctype-system-identifier-(single-quoted)-state
// One function for the four, `kind` and `quote` say which.
inline void HtmlTokenizer::doctypeIdentifierQuotedState(DoctypeIdKind kind, Quote quote)
{
    const bool system = kind == DoctypeIdKind::System;
    TokenText &id = system ? m_systemId : m_publicId;
    for (;;) {
        const int c = peek();
        if (c == static_cast<char>(quote)) {
            // ↪ U+0022 QUOTATION MARK (") or U+0027 APOSTROPHE ('), whichever opened it
            ++m_pos;
            m_mode = system ? Mode::AfterDoctypeSystemId : Mode::AfterDoctypePublicId;
        } else if (c == '>') {
            // ↪ U+003E GREATER-THAN SIGN (>)
            ++m_pos;
            m_forceQuirks = true;
            m_mode = Mode::Data;
            emitDoctype();
        } else if (c == kEndOfInput) {
            // ↪ EOF
            m_forceQuirks = true;
            emitDoctype();
            emitEndOfFile();
        } else {
            // ↪ U+0000 NULL: U+FFFD; Anything else
            takeReplacingNull(id);
            continue;
        }
        return;
    }
}

// HTML standard, parsing.html#after-doctype-public-identifier-state
// HTML standard, parsing.html#between-doctype-public-and-system-identifiers-state
// One function for the two, which differ only in what they call a missing white space (a parse
// error we do not report).
inline void HtmlTokenizer::afterDoctypePublicIdentifierState()
{
    const int c = peek();
    if (isSpace(c)) {
        // ↪ U+0009 TAB, U+000A LF, U+000C FF, U+0020 SPACE
        advance();
        m_mode = Mode::BetweenDoctypePublicAndSystemIds;
    } else if (c == '>') {
        // ↪ U+003E GREATER-THAN SIGN (>)
        ++m_pos;
        m_mode = Mode::Data;
        emitDoctype();
    } else if (c == '"' || c == '\'') {
        // ↪ U+0022 QUOTATION MARK ("), U+0027 APOSTROPHE (')
        ++m_pos;
        m_hasSystemId = true;
        m_mode = c == '"' ? Mode::DoctypeSystemIdDoubleQuoted : Mode::DoctypeSystemIdSingleQuoted;
    } else if (c == kEndOfInput) {
        // ↪ EOF
        m_forceQuirks = true;
        emitDoctype();
        emitEndOfFile();
    } else {
        // ↪ Anything else
        m_forceQuirks = true;
        m_mode = Mode::BogusDoctype;
    }
}

// HTML standard, parsing.html#after-doctype-system-identifier-state
inline void HtmlTokenizer::afterDoctypeSystemIdentifierState()
{
    for (;;) {
        const int c = peek();
        // ↪ U+0009 TAB, U+000A LF, U+000C FF, U+0020 SPACE: ignored
        if (isSpace(c)) {
            advance();
            continue;
        }
        if (c == '>') {
            // ↪ U+003E GREATER-THAN SIGN (>)
            ++m_pos;
            m_mode = Mode::Data;
            emitDoctype();
        } else if (c == kEndOfInput) {
            // ↪ EOF
            m_forceQuirks = true;
            emitDoctype();
            emitEndOfFile();
        } else {
            // ↪ Anything else: not force-quirks
            m_mode = Mode::BogusDoctype;
        }
        return;
    }
}

// HTML standard, parsing.html#bogus-doctype-state
// ↪ U+0000 NULL, Anything else: ignored
// NOTE: as every character but '>' is ignored, one search finds the end.
inline void HtmlTokenizer::bogusDoctypeState()
{
    const void *close = std::memchr(m_input + m_pos, '>', m_size - m_pos);
    if (close == nullptr) {
        // ↪ EOF
        m_pos = m_size;
        emitDoctype();
        emitEndOfFile();
    } else {
        // ↪ U+003E GREATER-THAN SIGN (>)
        m_pos = std::size_t(static_cast<const char *>(close) - m_input) + 1;
        m_mode = Mode::Data;
        emitDoctype();
    }
}

// HTML standard, parsing.html#cdata-section-state
inline void HtmlTokenizer::cdataSectionState()
{
    for (;;) {
        // ↪ Anything else (U+0000 NULL too): emitted as it is
        // NOTE: the run of anything else up to the next stop is taken at once.
        takeRun(m_text, kCdataStops.contains);
        const int c = peek();
        if (c == ']') {
            // ↪ U+005D RIGHT SQUARE BRACKET (])
            ++m_pos;
            m_mode = Mode::CdataSectionBracket;
        } else if (c == kEndOfInput) {
            // ↪ EOF
            emitEndOfFile();
        } else {
            // ↪ Anything else: a carriage return, normalised
            take(m_text);
            continue;
        }
        return;
    }
}

// HTML standard, parsing.html#cdata-section-bracket-state
inline void HtmlTokenizer::cdataSectionBracketState()
{
    if (peek() == ']') {
        // ↪ U+005D RIGHT SQUARE BRACKET (])
        ++m_pos;
        m_mode = Mode::CdataSectionEnd;
    } else {
        // ↪ Anything else: the ']' (just before) is text
        m_text.appendInput(m_pos - 1, 1);
        m_mode = Mode::CdataSection;
    }
}

// HTML standard, parsing.html#cdata-section-end-state
// Entered right after "]]", which the input just before holds.
inline void HtmlTokenizer::cdataSectionEndState()
{
    for (;;) {
        const int c = peek();
        // ↪ U+005D RIGHT SQUARE BRACKET (]): one ']' is text
        if (c == ']') {
            m_text.appendInput(m_pos - 2, 1);
            ++m_pos;
            continue;
        }
        if (c == '>') {
            // ↪ U+003E GREATER-THAN SIGN (>)
            ++m_pos;
            m_mode = Mode::Data;
        } else {
            // ↪ Anything else: "]]" is text
            m_text.appendInput(m_pos - 2, 2);
            m_mode = Mode::CdataSection;
        }
        return;
    }
}

// Runs the state machine until a token is queued.
void HtmlTokenizer::run()
{
    // The work counted here: every byte consumed (each once, as the position only moves on)
    // and every change of state. Look-ups that read ahead or search count their own steps.
    const std::size_t start = m_pos;
    std::size_t steps = 0;
    while (m_queueSize == 0) {
        ++steps;
        switch (m_mode) {
        case Mode::Data:
            dataState();
            break;
        case Mode::RcData:
            textState(Mode::RcData);
            break;
        case Mode::RawText:
            textState(Mode::RawText);
            break;
        case Mode::ScriptData:
            textState(Mode::ScriptData);
            break;
        case Mode::PlainText:
            textState(Mode::PlainText);
            break;
        case Mode::TagOpen:
            tagOpenState();
            break;
        case Mode::EndTagOpen:
            endTagOpenState();
            break;
        case Mode::TagName:
            tagNameState();
            break;
        // One call for each family, so that it is inlined.
        case Mode::RcDataLessThan:
        case Mode::RawTextLessThan:
        case Mode::ScriptDataLessThan:
            textLessThanSignState(m_mode == Mode::RcDataLessThan    ? Mode::RcData
                                  : m_mode == Mode::RawTextLessThan ? Mode::RawText
                                                                    : Mode::ScriptData);
            break;
        case Mode::ScriptDataEscapeStart:
            scriptDataEscapeStartState(Mode::ScriptDataEscapeStartDash);
            break;
        case Mode::ScriptDataEscapeStartDash:
            scriptDataEscapeStartState(Mode::ScriptDataEscapedDashDash);
            break;
        case Mode::ScriptDataEscaped:
            scriptDataEscapedState(ScriptEscapeKind::Escaped);
            break;
        case Mode::ScriptDataEscapedDash:
            scriptDataEscapedDashState(ScriptEscapeKind::Escaped, EscapedDash::Dash);
            break;
        case Mode::ScriptDataEscapedDashDash:
            scriptDataEscapedDashState(ScriptEscapeKind::Escaped, EscapedDash::DashDash);
            break;
        case Mode::ScriptDataEscapedLessThan:
            scriptDataEscapedLessThanSignState();
            break;
        case Mode::ScriptDataDoubleEscaped:
            scriptDataEscapedState(ScriptEscapeKind::DoubleEscaped);
            break;
        case Mode::ScriptDataDoubleEscapedDash:
            scriptDataEscapedDashState(ScriptEscapeKind::DoubleEscaped, EscapedDash::Dash);
            break;
        case Mode::ScriptDataDoubleEscapedDashDash:
            scriptDataEscapedDashState(ScriptEscapeKind::DoubleEscaped, EscapedDash::DashDash);
            break;
        case Mode::ScriptDataDoubleEscapedLessThan:
            scriptDataDoubleEscapedLessThanSignState();
            break;
        case Mode::BeforeAttributeName:
            beforeAttributeNameState();
            break;
        case Mode::AttributeName:
            attributeNameState();
            break;
        case Mode::AfterAttributeName:
            afterAttributeNameState();
            break;
        case Mode::BeforeAttributeValue:
            beforeAttributeValueState();
            break;
        case Mode::AttributeValueDoubleQuoted:
        case Mode::AttributeValueSingleQuoted:
            attributeValueQuotedState(m_mode == Mode::AttributeValueDoubleQuoted ? Quote::Double
                                                                                 : Quote::Single);
            break;
        case Mode::AttributeValueUnquoted:
            attributeValueUnquotedState();
            break;
        case Mode::AfterAttributeValueQuoted:
            afterAttributeValueQuotedState();
            break;
        case Mode::SelfClosingStartTag:
            selfClosingStartTagState();
            break;
        case Mode::BogusComment:
            bogusCommentState();
            break;
        case Mode::MarkupDeclarationOpen:
            markupDeclarationOpenState();
            break;
        case Mode::CommentStart:
            commentStartState();
            break;
        case Mode::CommentStartDash:
            commentStartDashState();
            break;
        case Mode::Comment:
            commentState();
            break;
        case Mode::CommentLessThan:
            commentLessThanSignState();
            break;
        case Mode::CommentLessThanBang:
            commentLessThanSignBangState();
            break;
        case Mode::CommentLessThanBangDash:
            commentLessThanSignBangDashState();
            break;
        case Mode::CommentLessThanBangDashDash:
            commentLessThanSignBangDashDashState();
            break;
        case Mode::CommentEndDash:
            commentEndDashState();
            break;
        case Mode::CommentEnd:
            commentEndState();
            break;
        case Mode::CommentEndBang:
            commentEndBangState();
            break;
        case Mode::Doctype:
            doctypeState();
            break;
        case Mode::BeforeDoctypeName:
            beforeDoctypeNameState();
            break;
        case Mode::DoctypeName:
            doctypeNameState();
            break;
        case Mode::AfterDoctypeName:
            afterDoctypeNameState();
            break;
        case Mode::AfterDoctypePublicKeyword:
            beforeDoctypeIdentifierState(DoctypeIdKind::Public, DoctypeIdStep::AfterKeyword);
            break;
        case Mode::BeforeDoctypePublicId:
            beforeDoctypeIdentifierState(DoctypeIdKind::Public, DoctypeIdStep::BeforeIdentifier);
            break;
        case Mode::DoctypePublicIdDoubleQuoted:
            doctypeIdentifierQuotedState(DoctypeIdKind::Public, Quote::Double);
            break;
        case Mode::DoctypePublicIdSingleQuoted:
            doctypeIdentifierQuotedState(DoctypeIdKind::Public, Quote::Single);
            break;
        case Mode::AfterDoctypePublicId:
        case Mode::BetweenDoctypePublicAndSystemIds:
            afterDoctypePublicIdentifierState();
            break;
        case Mode::AfterDoctypeSystemKeyword:
            beforeDoctypeIdentifierState(DoctypeIdKind::System, DoctypeIdStep::AfterKeyword);
            break;
        case Mode::BeforeDoctypeSystemId:
            beforeDoctypeIdentifierState(DoctypeIdKind::System, DoctypeIdStep::BeforeIdentifier);
            break;
        case Mode::DoctypeSystemIdDoubleQuoted:
            doctypeIdentifierQuotedState(DoctypeIdKind::System, Quote::Double);
            break;
        case Mode::DoctypeSystemIdSingleQuoted:
            doctypeIdentifierQuotedState(DoctypeIdKind::System, Quote::Single);
            break;
        case Mode::AfterDoctypeSystemId:
            afterDoctypeSystemIdentifierState();
            break;
        case Mode::BogusDoctype:
            bogusDoctypeState();
            break;
        case Mode::CdataSection:
            cdataSectionState();
            break;
        case Mode::CdataSectionBracket:
            cdataSectionBracketState();
            break;
        case Mode::CdataSectionEnd:
            cdataSectionEndState();
            break;
        case Mode::Finished:
            queueToken(HtmlToken());
            break;
        }
    }
    WorkCounter::add(m_pos - start + steps);
}
