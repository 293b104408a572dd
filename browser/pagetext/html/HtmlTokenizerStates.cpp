// The tokenizer's state machine: one function per state of the standard (or per family of
// states that differ in a quote, a dash or the text they return to), and run(), which
// switches between them until a token is queued.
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

// The character reference state and the named and numeric states after it, read ahead from
// after the '&': appends what the reference stands for, or the characters themselves where
// they are no reference.
void HtmlTokenizer::consumeCharacterReference(TokenText &out, ReturnState returnState)
{
    const std::size_t ampersand = m_pos - 1;
    if (m_pos < m_size && m_input[m_pos] == '#') {
        std::size_t at = m_pos + 1;
        const bool hex = at < m_size && (m_input[at] == 'x' || m_input[at] == 'X');
        if (hex)
            ++at;
        const std::size_t digits = at;
        std::uint32_t number = 0;
        for (; at < m_size; ++at) {
            const int digit =
                hex ? hexValue(m_input[at]) : (isDigit(m_input[at]) ? m_input[at] - '0' : -1);
            if (digit < 0)
                break;
            number = number * (hex ? 16 : 10) + std::uint32_t(digit);
            if (number > 0x10FFFF)
                number = 0x110000; // stays out of range however many digits follow
        }
        if (at == digits) {
            out.appendInput(ampersand, at - ampersand);
        } else {
            if (at < m_size && m_input[at] == ';')
                ++at;
            std::string utf8;
            appendUtf8(utf8, characterForNumericReference(number));
            out.appendOther(utf8);
        }
        m_pos = at;
        return;
    }

    if (m_pos >= m_size || !isAlphanumeric(m_input[m_pos])) {
        out.appendInput(ampersand, 1);
        return;
    }
    const std::size_t available = std::min(m_size - m_pos, kLongestReferenceName);
    const NamedReferenceMatch match =
        matchNamedReference(std::string_view(m_input + m_pos, available));
    if (match.length == 0) {
        // The alphanumerics that follow are plain characters in every state that reads
        // references, so reading them there gives what the ambiguous ampersand would.
        out.appendInput(ampersand, 1);
        return;
    }
    const std::size_t end = m_pos + match.length;
    const bool legacyBeforeMore = returnState == ReturnState::AttributeValue &&
                                  m_input[end - 1] != ';' && end < m_size &&
                                  (m_input[end] == '=' || isAlphanumeric(m_input[end]));
    if (legacyBeforeMore)
        out.appendInput(ampersand, end - ampersand);
    else
        out.appendOther(match.utf8);
    m_pos = end;
}

// The RCDATA, RAWTEXT, script data and script data escaped end tag open and end tag name
// states, read ahead from after "</": the letters that follow close the element when they name
// the last start tag and the tag goes on; otherwise "</" and the letters are text and reading
// goes on in `textMode`.
void HtmlTokenizer::textEndTagOpenState(Mode textMode)
{
    std::size_t end = m_pos;
    while (end < m_size && isAlpha(m_input[end]))
        ++end;
    const std::size_t length = end - m_pos;
    bool closes = length > 0 && length == m_lastStartTag.size() && end < m_size;
    for (std::size_t i = 0; closes && i < length; ++i)
        closes = toLowerAscii(m_input[m_pos + i]) == m_lastStartTag[i];
    if (closes) {
        const char after = m_input[end];
        closes = isSpace(after) || after == '\r' || after == '/' || after == '>';
    }
    if (!closes) {
        m_text.appendInput(m_markupStart, end - m_markupStart);
        m_pos = end;
        m_mode = textMode;
        return;
    }
    startTag(true);
    while (m_pos < end)
        takeLowercased(m_tagName);
    m_mode = Mode::TagName;
}

// The script data double escape start and double escape end states, read ahead from after "<"
// (or "</") in escaped script data: letters spelling "script" followed by white space, '/' or
// '>' switch between escaped and double-escaped; everything is text either way.
void HtmlTokenizer::doubleEscapeStartOrEndState(Mode onScript, Mode otherwise)
{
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
        take(m_text);
        m_mode = script ? onScript : otherwise;
    } else {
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
// it can of its own state, then sets the next one. On the way into a tag (data, tag open, tag
// name) and into a double-quoted value, the next state is entered at once rather than through
// run()'s switch, which spares an indirect jump (often mispredicted) for every tag.

// Data state. U+0000 is left to the tree builder.
inline void HtmlTokenizer::dataState()
{
    for (;;) {
        takeRun(m_text, kDataStops.contains);
        if (m_pos >= m_size) {
            emitEndOfFile();
            return;
        }
        if (m_input[m_pos] == '<') {
            m_markupStart = m_pos++;
            m_mode = Mode::TagOpen;
            tagOpenState();
            return;
        }
        if (m_input[m_pos] == '&') {
            ++m_pos;
            consumeCharacterReference(m_text, ReturnState::Text);
        } else {
            take(m_text);
        }
    }
}

// RCDATA, RAWTEXT, script data and PLAINTEXT states: U+0000 becomes U+FFFD.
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
        takeRun(m_text, stops);
        const int c = peek();
        if (c == kEndOfInput) {
            emitEndOfFile();
            return;
        }
        if (c == '<') {
            m_markupStart = m_pos++;
            m_mode = lessThanSign;
            return;
        }
        if (c == '&' && textMode == Mode::RcData) {
            ++m_pos;
            consumeCharacterReference(m_text, ReturnState::Text);
        } else {
            takeReplacingNull(m_text);
        }
    }
}

inline void HtmlTokenizer::tagOpenState()
{
    const int c = peek();
    if (c == '!') {
        ++m_pos;
        m_mode = Mode::MarkupDeclarationOpen;
    } else if (c == '/') {
        ++m_pos;
        m_mode = Mode::EndTagOpen;
    } else if (isAlpha(c)) {
        startTag(false);
        m_mode = Mode::TagName;
        tagNameState();
    } else if (c == '?') {
        m_comment.clear();
        m_mode = Mode::BogusComment;
    } else {
        m_text.appendInput(m_markupStart, 1);
        m_mode = Mode::Data;
    }
}

inline void HtmlTokenizer::endTagOpenState()
{
    const int c = peek();
    if (isAlpha(c)) {
        startTag(true);
        m_mode = Mode::TagName;
    } else if (c == '>') {
        ++m_pos;
        m_mode = Mode::Data;
    } else if (c == kEndOfInput) {
        m_text.appendInput(m_markupStart, 2);
        m_mode = Mode::Data;
    } else {
        m_comment.clear();
        m_mode = Mode::BogusComment;
    }
}

inline void HtmlTokenizer::tagNameState()
{
    for (;;) {
        takeRun(m_tagName, kTagNameStops.contains);
        const int c = peek();
        if (isSpace(c)) {
            advance();
            m_mode = Mode::BeforeAttributeName;
        } else if (c == '/') {
            ++m_pos;
            m_mode = Mode::SelfClosingStartTag;
        } else if (c == '>') {
            ++m_pos;
            emitTag();
        } else if (c == kEndOfInput) {
            emitEndOfFile();
        } else {
            takeLowercased(m_tagName);
            continue;
        }
        return;
    }
}

// RCDATA less-than sign, RAWTEXT less-than sign and script data less-than sign states; the end
// tag open and end tag name states after them are read ahead by textEndTagOpenState().
inline void HtmlTokenizer::textLessThanSignState(Mode textMode)
{
    const int c = peek();
    if (c == '/') {
        ++m_pos;
        textEndTagOpenState(textMode);
    } else if (c == '!' && textMode == Mode::ScriptData) {
        ++m_pos;
        m_text.appendInput(m_markupStart, 2);
        m_mode = Mode::ScriptDataEscapeStart;
    } else {
        m_text.appendInput(m_markupStart, 1);
        m_mode = textMode;
    }
}

// Script data escape start state and script data escape start dash state.
inline void HtmlTokenizer::scriptDataEscapeStartState(Mode onDash)
{
    if (peek() == '-') {
        take(m_text);
        m_mode = onDash;
    } else {
        m_mode = Mode::ScriptData;
    }
}

// Script data escaped state and script data double escaped state: in the latter, the '<' is
// text.
inline void HtmlTokenizer::scriptDataEscapedState(ScriptEscapeKind kind)
{
    const bool doubly = kind == ScriptEscapeKind::DoubleEscaped;
    for (;;) {
        takeRun(m_text, kScriptEscapedStops.contains);
        const int c = peek();
        if (c == '-') {
            take(m_text);
            m_mode = doubly ? Mode::ScriptDataDoubleEscapedDash : Mode::ScriptDataEscapedDash;
        } else if (c == '<') {
            m_markupStart = m_pos;
            if (doubly)
                take(m_text);
            else
                ++m_pos;
            m_mode =
                doubly ? Mode::ScriptDataDoubleEscapedLessThan : Mode::ScriptDataEscapedLessThan;
        } else if (c == kEndOfInput) {
            emitEndOfFile();
        } else {
            takeReplacingNull(m_text);
            continue;
        }
        return;
    }
}

// Script data (double) escaped dash state and script data (double) escaped dash dash state.
inline void HtmlTokenizer::scriptDataEscapedDashState(ScriptEscapeKind kind, EscapedDash dash)
{
    const bool doubly = kind == ScriptEscapeKind::DoubleEscaped;
    const int c = peek();
    if (c == '-') {
        take(m_text);
        m_mode = doubly ? Mode::ScriptDataDoubleEscapedDashDash : Mode::ScriptDataEscapedDashDash;
    } else if (c == '<') {
        m_markupStart = m_pos;
        if (doubly)
            take(m_text);
        else
            ++m_pos;
        m_mode = doubly ? Mode::ScriptDataDoubleEscapedLessThan : Mode::ScriptDataEscapedLessThan;
    } else if (c == '>' && dash == EscapedDash::DashDash) {
        take(m_text);
        m_mode = Mode::ScriptData;
    } else if (c == kEndOfInput) {
        emitEndOfFile();
    } else {
        takeReplacingNull(m_text);
        m_mode = doubly ? Mode::ScriptDataDoubleEscaped : Mode::ScriptDataEscaped;
    }
}

// Script data escaped less-than sign state; the escaped end tag states are read ahead by
// textEndTagOpenState(), the double escape start state by doubleEscapeStartOrEndState().
inline void HtmlTokenizer::scriptDataEscapedLessThanSignState()
{
    const int c = peek();
    if (c == '/') {
        ++m_pos;
        textEndTagOpenState(Mode::ScriptDataEscaped);
    } else if (isAlpha(c)) {
        m_text.appendInput(m_markupStart, 1);
        doubleEscapeStartOrEndState(Mode::ScriptDataDoubleEscaped, Mode::ScriptDataEscaped);
    } else {
        m_text.appendInput(m_markupStart, 1);
        m_mode = Mode::ScriptDataEscaped;
    }
}

// Script data double escaped less-than sign state; the double escape end state after it is
// read ahead by doubleEscapeStartOrEndState().
inline void HtmlTokenizer::scriptDataDoubleEscapedLessThanSignState()
{
    if (peek() == '/') {
        take(m_text);
        doubleEscapeStartOrEndState(Mode::ScriptDataEscaped, Mode::ScriptDataDoubleEscaped);
    } else {
        m_mode = Mode::ScriptDataDoubleEscaped;
    }
}

inline void HtmlTokenizer::beforeAttributeNameState()
{
    for (;;) {
        const int c = peek();
        if (isSpace(c)) {
            advance();
            continue;
        }
        if (c == '/' || c == '>' || c == kEndOfInput) {
            m_mode = Mode::AfterAttributeName;
        } else if (c == '=') {
            startAttribute();
            take(m_attributeName);
            m_mode = Mode::AttributeName;
        } else {
            startAttribute();
            m_mode = Mode::AttributeName;
        }
        return;
    }
}

inline void HtmlTokenizer::attributeNameState()
{
    for (;;) {
        takeRun(m_attributeName, kAttributeNameStops.contains);
        const int c = peek();
        if (isSpace(c) || c == '/' || c == '>' || c == kEndOfInput) {
            finishAttributeName();
            m_mode = Mode::AfterAttributeName;
        } else if (c == '=') {
            ++m_pos;
            finishAttributeName();
            m_mode = Mode::BeforeAttributeValue;
        } else {
            takeLowercased(m_attributeName);
            continue;
        }
        return;
    }
}

inline void HtmlTokenizer::afterAttributeNameState()
{
    for (;;) {
        const int c = peek();
        if (isSpace(c)) {
            advance();
            continue;
        }
        if (c == '/') {
            ++m_pos;
            m_mode = Mode::SelfClosingStartTag;
        } else if (c == '=') {
            ++m_pos;
            m_mode = Mode::BeforeAttributeValue;
        } else if (c == '>') {
            ++m_pos;
            emitTag();
        } else if (c == kEndOfInput) {
            emitEndOfFile();
        } else {
            startAttribute();
            m_mode = Mode::AttributeName;
        }
        return;
    }
}

inline void HtmlTokenizer::beforeAttributeValueState()
{
    for (;;) {
        const int c = peek();
        if (isSpace(c)) {
            advance();
            continue;
        }
        if (c == '"') {
            ++m_pos;
            m_mode = Mode::AttributeValueDoubleQuoted;
            attributeValueQuotedState(Quote::Double);
        } else if (c == '\'') {
            ++m_pos;
            m_mode = Mode::AttributeValueSingleQuoted;
        } else if (c == '>') {
            ++m_pos;
            emitTag();
        } else {
            m_mode = Mode::AttributeValueUnquoted;
        }
        return;
    }
}

// Attribute value (double-quoted) state and attribute value (single-quoted) state.
inline void HtmlTokenizer::attributeValueQuotedState(Quote quote)
{
    const bool *stops =
        quote == Quote::Double ? kDoubleQuotedStops.contains : kSingleQuotedStops.contains;
    for (;;) {
        takeRun(m_attributeValue, stops);
        const int c = peek();
        if (c == static_cast<char>(quote)) {
            ++m_pos;
            m_mode = Mode::AfterAttributeValueQuoted;
        } else if (c == kEndOfInput) {
            emitEndOfFile();
        } else {
            if (c == '&') {
                ++m_pos;
                consumeCharacterReference(m_attributeValue, ReturnState::AttributeValue);
            } else {
                takeReplacingNull(m_attributeValue);
            }
            continue;
        }
        return;
    }
}

inline void HtmlTokenizer::attributeValueUnquotedState()
{
    for (;;) {
        takeRun(m_attributeValue, kUnquotedStops.contains);
        const int c = peek();
        if (isSpace(c)) {
            advance();
            m_mode = Mode::BeforeAttributeName;
        } else if (c == '>') {
            ++m_pos;
            emitTag();
        } else if (c == kEndOfInput) {
            emitEndOfFile();
        } else {
            if (c == '&') {
                ++m_pos;
                consumeCharacterReference(m_attributeValue, ReturnState::AttributeValue);
            } else {
                takeReplacingNull(m_attributeValue);
            }
            continue;
        }
        return;
    }
}

inline void HtmlTokenizer::afterAttributeValueQuotedState()
{
    const int c = peek();
    if (isSpace(c)) {
        advance();
        m_mode = Mode::BeforeAttributeName;
    } else if (c == '/') {
        ++m_pos;
        m_mode = Mode::SelfClosingStartTag;
    } else if (c == '>') {
        ++m_pos;
        emitTag();
    } else if (c == kEndOfInput) {
        emitEndOfFile();
    } else {
        m_mode = Mode::BeforeAttributeName;
    }
}

inline void HtmlTokenizer::selfClosingStartTagState()
{
    const int c = peek();
    if (c == '>') {
        ++m_pos;
        m_selfClosing = true;
        emitTag();
    } else if (c == kEndOfInput) {
        emitEndOfFile();
    } else {
        m_mode = Mode::BeforeAttributeName;
    }
}

inline void HtmlTokenizer::bogusCommentState()
{
    for (;;) {
        takeRun(m_comment, kBogusCommentStops.contains);
        const int c = peek();
        if (c == '>') {
            ++m_pos;
            m_mode = Mode::Data;
            emitComment();
        } else if (c == kEndOfInput) {
            emitComment();
            emitEndOfFile();
        } else {
            takeReplacingNull(m_comment);
            continue;
        }
        return;
    }
}

inline void HtmlTokenizer::markupDeclarationOpenState()
{
    if (startsWith("--", false)) {
        m_pos += 2;
        m_comment.clear();
        m_mode = Mode::CommentStart;
    } else if (startsWith("doctype", true)) {
        m_pos += 7;
        m_mode = Mode::Doctype;
    } else if (startsWith("[CDATA[", false)) {
        // Whether it opens a section depends on the tree, which must first have seen the text
        // before it; the state is entered again once that text is out.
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
        m_comment.clear();
        m_mode = Mode::BogusComment;
    }
}

inline void HtmlTokenizer::commentStartState()
{
    const int c = peek();
    if (c == '-') {
        ++m_pos;
        m_mode = Mode::CommentStartDash;
    } else if (c == '>') {
        ++m_pos;
        m_mode = Mode::Data;
        emitComment();
    } else {
        m_mode = Mode::Comment;
    }
}

inline void HtmlTokenizer::commentStartDashState()
{
    const int c = peek();
    if (c == '-') {
        ++m_pos;
        m_mode = Mode::CommentEnd;
    } else if (c == '>') {
        ++m_pos;
        m_mode = Mode::Data;
        emitComment();
    } else if (c == kEndOfInput) {
        emitComment();
        emitEndOfFile();
    } else {
        m_comment.appendInput(m_pos - 1, 1);
        m_mode = Mode::Comment;
    }
}

inline void HtmlTokenizer::commentState()
{
    for (;;) {
        takeRun(m_comment, kCommentStops.contains);
        const int c = peek();
        if (c == '<') {
            take(m_comment);
            m_mode = Mode::CommentLessThan;
        } else if (c == '-') {
            ++m_pos;
            m_mode = Mode::CommentEndDash;
        } else if (c == kEndOfInput) {
            emitComment();
            emitEndOfFile();
        } else {
            takeReplacingNull(m_comment);
            continue;
        }
        return;
    }
}

inline void HtmlTokenizer::commentLessThanSignState()
{
    for (;;) {
        const int c = peek();
        if (c == '<') {
            take(m_comment);
            continue;
        }
        if (c == '!') {
            take(m_comment);
            m_mode = Mode::CommentLessThanBang;
        } else {
            m_mode = Mode::Comment;
        }
        return;
    }
}

inline void HtmlTokenizer::commentLessThanSignBangState()
{
    if (peek() == '-') {
        ++m_pos;
        m_mode = Mode::CommentLessThanBangDash;
    } else {
        m_mode = Mode::Comment;
    }
}

inline void HtmlTokenizer::commentLessThanSignBangDashState()
{
    if (peek() == '-') {
        ++m_pos;
        m_mode = Mode::CommentLessThanBangDashDash;
    } else {
        m_mode = Mode::CommentEndDash;
    }
}

// Comment less-than sign bang dash dash state: what follows is the comment end state's to
// read, including the parse errors we do not report.
inline void HtmlTokenizer::commentLessThanSignBangDashDashState()
{
    m_mode = Mode::CommentEnd;
}

inline void HtmlTokenizer::commentEndDashState()
{
    const int c = peek();
    if (c == '-') {
        ++m_pos;
        m_mode = Mode::CommentEnd;
    } else if (c == kEndOfInput) {
        emitComment();
        emitEndOfFile();
    } else {
        m_comment.appendInput(m_pos - 1, 1);
        m_mode = Mode::Comment;
    }
}

// Entered only right after two dashes, so the input just before holds the "--" the comment's
// text gets.
inline void HtmlTokenizer::commentEndState()
{
    for (;;) {
        const int c = peek();
        if (c == '-') {
            m_comment.appendInput(m_pos - 2, 1);
            ++m_pos;
            continue;
        }
        if (c == '>') {
            ++m_pos;
            m_mode = Mode::Data;
            emitComment();
        } else if (c == '!') {
            ++m_pos;
            m_mode = Mode::CommentEndBang;
        } else if (c == kEndOfInput) {
            emitComment();
            emitEndOfFile();
        } else {
            m_comment.appendInput(m_pos - 2, 2);
            m_mode = Mode::Comment;
        }
        return;
    }
}

// Entered right after "--!", which the input just before holds.
inline void HtmlTokenizer::commentEndBangState()
{
    const int c = peek();
    if (c == '-') {
        m_comment.appendInput(m_pos - 3, 3);
        ++m_pos;
        m_mode = Mode::CommentEndDash;
    } else if (c == '>') {
        ++m_pos;
        m_mode = Mode::Data;
        emitComment();
    } else if (c == kEndOfInput) {
        emitComment();
        emitEndOfFile();
    } else {
        m_comment.appendInput(m_pos - 3, 3);
        m_mode = Mode::Comment;
    }
}

inline void HtmlTokenizer::doctypeState()
{
    startDoctype();
    if (isSpace(peek()))
        advance();
    m_mode = Mode::BeforeDoctypeName;
}

inline void HtmlTokenizer::beforeDoctypeNameState()
{
    for (;;) {
        const int c = peek();
        if (isSpace(c)) {
            advance();
            continue;
        }
        if (c == '>') {
            ++m_pos;
            m_forceQuirks = true;
            m_mode = Mode::Data;
            emitDoctype();
        } else if (c == kEndOfInput) {
            m_forceQuirks = true;
            emitDoctype();
            emitEndOfFile();
        } else {
            m_doctypeHasName = true;
            m_mode = Mode::DoctypeName;
        }
        return;
    }
}

inline void HtmlTokenizer::doctypeNameState()
{
    for (;;) {
        takeRun(m_doctypeName, kDoctypeNameStops.contains);
        const int c = peek();
        if (isSpace(c)) {
            advance();
            m_mode = Mode::AfterDoctypeName;
        } else if (c == '>') {
            ++m_pos;
            m_mode = Mode::Data;
            emitDoctype();
        } else if (c == kEndOfInput) {
            m_forceQuirks = true;
            emitDoctype();
            emitEndOfFile();
        } else {
            takeLowercased(m_doctypeName);
            continue;
        }
        return;
    }
}

inline void HtmlTokenizer::afterDoctypeNameState()
{
    for (;;) {
        const int c = peek();
        if (isSpace(c)) {
            advance();
            continue;
        }
        if (c == '>') {
            ++m_pos;
            m_mode = Mode::Data;
            emitDoctype();
        } else if (c == kEndOfInput) {
            m_forceQuirks = true;
            emitDoctype();
            emitEndOfFile();
        } else if (startsWith("public", true)) {
            m_pos += 6;
            m_mode = Mode::AfterDoctypePublicKeyword;
        } else if (startsWith("system", true)) {
            m_pos += 6;
            m_mode = Mode::AfterDoctypeSystemKeyword;
        } else {
            m_forceQuirks = true;
            m_mode = Mode::BogusDoctype;
        }
        return;
    }
}

// After DOCTYPE public keyword, before DOCTYPE public identifier, after DOCTYPE system keyword
// and before DOCTYPE system identifier states: they differ in the identifier they open and in
// white space, which moves on from the keyword states only.
inline void HtmlTokenizer::beforeDoctypeIdentifierState(DoctypeIdKind kind, DoctypeIdStep step)
{
    const bool system = kind == DoctypeIdKind::System;
    const int c = peek();
    if (isSpace(c)) {
        advance();
        if (step == DoctypeIdStep::AfterKeyword)
            m_mode = system ? Mode::BeforeDoctypeSystemId : Mode::BeforeDoctypePublicId;
    } else if (c == '"' || c == '\'') {
        ++m_pos;
        (system ? m_hasSystemId : m_hasPublicId) = true;
        if (system)
            m_mode =
                c == '"' ? Mode::DoctypeSystemIdDoubleQuoted : Mode::DoctypeSystemIdSingleQuoted;
        else
            m_mode =
                c == '"' ? Mode::DoctypePublicIdDoubleQuoted : Mode::DoctypePublicIdSingleQuoted;
    } else if (c == '>') {
        ++m_pos;
        m_forceQuirks = true;
        m_mode = Mode::Data;
        emitDoctype();
    } else if (c == kEndOfInput) {
        m_forceQuirks = true;
        emitDoctype();
        emitEndOfFile();
    } else {
        m_forceQuirks = true;
        m_mode = Mode::BogusDoctype;
    }
}

// DOCTYPE public identifier and DOCTYPE system identifier states, double- or single-quoted.
inline void HtmlTokenizer::doctypeIdentifierQuotedState(DoctypeIdKind kind, Quote quote)
{
    const bool system = kind == DoctypeIdKind::System;
    TokenText &id = system ? m_systemId : m_publicId;
    for (;;) {
        const int c = peek();
        if (c == static_cast<char>(quote)) {
            ++m_pos;
            m_mode = system ? Mode::AfterDoctypeSystemId : Mode::AfterDoctypePublicId;
        } else if (c == '>') {
            ++m_pos;
            m_forceQuirks = true;
            m_mode = Mode::Data;
            emitDoctype();
        } else if (c == kEndOfInput) {
            m_forceQuirks = true;
            emitDoctype();
            emitEndOfFile();
        } else {
            takeReplacingNull(id);
            continue;
        }
        return;
    }
}

// After DOCTYPE public identifier state and between DOCTYPE public and system identifiers
// state, which differ only in what they call a missing white space.
inline void HtmlTokenizer::afterDoctypePublicIdentifierState()
{
    const int c = peek();
    if (isSpace(c)) {
        advance();
        m_mode = Mode::BetweenDoctypePublicAndSystemIds;
    } else if (c == '>') {
        ++m_pos;
        m_mode = Mode::Data;
        emitDoctype();
    } else if (c == '"' || c == '\'') {
        ++m_pos;
        m_hasSystemId = true;
        m_mode = c == '"' ? Mode::DoctypeSystemIdDoubleQuoted : Mode::DoctypeSystemIdSingleQuoted;
    } else if (c == kEndOfInput) {
        m_forceQuirks = true;
        emitDoctype();
        emitEndOfFile();
    } else {
        m_forceQuirks = true;
        m_mode = Mode::BogusDoctype;
    }
}

inline void HtmlTokenizer::afterDoctypeSystemIdentifierState()
{
    for (;;) {
        const int c = peek();
        if (isSpace(c)) {
            advance();
            continue;
        }
        if (c == '>') {
            ++m_pos;
            m_mode = Mode::Data;
            emitDoctype();
        } else if (c == kEndOfInput) {
            m_forceQuirks = true;
            emitDoctype();
            emitEndOfFile();
        } else {
            m_mode = Mode::BogusDoctype;
        }
        return;
    }
}

inline void HtmlTokenizer::bogusDoctypeState()
{
    const void *close = std::memchr(m_input + m_pos, '>', m_size - m_pos);
    if (close == nullptr) {
        m_pos = m_size;
        emitDoctype();
        emitEndOfFile();
    } else {
        m_pos = std::size_t(static_cast<const char *>(close) - m_input) + 1;
        m_mode = Mode::Data;
        emitDoctype();
    }
}

inline void HtmlTokenizer::cdataSectionState()
{
    for (;;) {
        takeRun(m_text, kCdataStops.contains);
        const int c = peek();
        if (c == ']') {
            ++m_pos;
            m_mode = Mode::CdataSectionBracket;
        } else if (c == kEndOfInput) {
            emitEndOfFile();
        } else {
            take(m_text);
            continue;
        }
        return;
    }
}

inline void HtmlTokenizer::cdataSectionBracketState()
{
    if (peek() == ']') {
        ++m_pos;
        m_mode = Mode::CdataSectionEnd;
    } else {
        m_text.appendInput(m_pos - 1, 1);
        m_mode = Mode::CdataSection;
    }
}

// Entered right after "]]", which the input just before holds.
inline void HtmlTokenizer::cdataSectionEndState()
{
    for (;;) {
        const int c = peek();
        if (c == ']') {
            m_text.appendInput(m_pos - 2, 1);
            ++m_pos;
            continue;
        }
        if (c == '>') {
            ++m_pos;
            m_mode = Mode::Data;
        } else {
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
