#include "HtmlTokenizer.h"

#include "AsciiText.h"
#include "CharacterReferences.h"
#include "ParseArena.h"

#include <cstring>
#include <functional>

namespace {

constexpr int kEndOfInput = -1;
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
// Long enough for the longest named reference.
constexpr std::size_t kLongestReferenceName = 32;
// Past this many attributes, duplicates are found through an index rather than a scan.
constexpr std::size_t kAttributesScanned = 8;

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

HtmlTokenizer::HtmlTokenizer(std::string_view utf8, ParseArena &arena)
    : m_input(utf8.data()), m_size(utf8.size()), m_arena(arena), m_text(m_input),
      m_tagName(m_input), m_attributeName(m_input), m_attributeValue(m_input),
      m_comment(m_input), m_doctypeName(m_input), m_publicId(m_input), m_systemId(m_input)
{
}

HtmlToken HtmlTokenizer::next()
{
    if (m_queueSize == 0) {
        m_queueHead = 0;
        run();
    }
    --m_queueSize;
    return m_queue[m_queueHead++];
}

void HtmlTokenizer::setState(State state)
{
    switch (state) {
    case State::Data:
        m_mode = Mode::Data;
        break;
    case State::RcData:
        m_mode = Mode::RcData;
        break;
    case State::RawText:
        m_mode = Mode::RawText;
        break;
    case State::ScriptData:
        m_mode = Mode::ScriptData;
        break;
    case State::PlainText:
        m_mode = Mode::PlainText;
        break;
    case State::CdataSection:
        m_mode = Mode::CdataSection;
        break;
    }
}

void HtmlTokenizer::setCdataAllowed(bool allowed)
{
    m_cdataAllowed = allowed;
}

void HtmlTokenizer::setLastStartTag(std::string_view name)
{
    m_lastStartTag = name;
}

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

// Reads the reference whose '&' was just consumed and appends what it stands for, or the
// characters themselves where they are no reference.
void HtmlTokenizer::consumeCharacterReference(TokenText &out, bool inAttribute)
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
            const int digit = hex ? hexValue(m_input[at]) : (isDigit(m_input[at]) ? m_input[at] - '0' : -1);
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
    const bool legacyBeforeMore = inAttribute && m_input[end - 1] != ';' && end < m_size &&
                                  (m_input[end] == '=' || isAlphanumeric(m_input[end]));
    if (legacyBeforeMore)
        out.appendInput(ampersand, end - ampersand);
    else
        out.appendOther(match.utf8);
    m_pos = end;
}

// After "</" in RCDATA, RAWTEXT or script data (escaped or not): the letters that follow
// close the element when they name the last start tag and the tag goes on; otherwise "</"
// and the letters are text and reading goes on in `textMode`.
void HtmlTokenizer::endTagOrText(Mode textMode)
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

// After "<" (or "</") in escaped script data: letters spelling "script" followed by white
// space, '/' or '>' switch between escaped and double-escaped; everything is text either way.
void HtmlTokenizer::scriptEscapeChange(Mode onScript, Mode otherwise)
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

void HtmlTokenizer::startTag(bool isEndTag)
{
    m_isEndTag = isEndTag;
    m_selfClosing = false;
    m_tagName.clear();
    m_attributes.clear();
    m_attributeIndex.clear();
    m_attributeOpen = false;
}

void HtmlTokenizer::startAttribute()
{
    commitAttribute();
    m_attributeOpen = true;
    m_attributeDropped = m_isEndTag;
    m_attributeName.clear();
    m_attributeValue.clear();
}

// On leaving the attribute name: a name the tag already has drops the attribute.
void HtmlTokenizer::finishAttributeName()
{
    if (m_attributeDropped)
        return;
    const std::string_view name = m_attributeName.view();
    if (m_attributes.size() < kAttributesScanned) {
        for (const HtmlAttribute &attribute : m_attributes) {
            if (attribute.name == name) {
                m_attributeDropped = true;
                return;
            }
        }
    } else {
        if (m_attributeIndex.empty()) {
            for (std::size_t i = 0; i < m_attributes.size(); ++i)
                addToIndex(m_attributes[i].name, i);
        }
        if (indexHolds(name)) {
            m_attributeDropped = true;
            return;
        }
    }
    m_attributeKeptName = m_attributeName.keep(m_arena);
    // The kept attribute is committed before the next name is looked up.
    if (!m_attributeIndex.empty())
        addToIndex(m_attributeKeptName, m_attributes.size());
}

bool HtmlTokenizer::indexHolds(std::string_view name) const
{
    const std::size_t mask = m_attributeIndex.size() - 1;
    for (std::size_t slot = std::hash<std::string_view>()(name) & mask; m_attributeIndex[slot] != 0;
         slot = (slot + 1) & mask) {
        if (m_attributes[m_attributeIndex[slot] - 1].name == name)
            return true;
    }
    return false;
}

// Adds attribute number `attribute`, named `name`, keeping the index at most half full.
void HtmlTokenizer::addToIndex(std::string_view name, std::size_t attribute)
{
    if (2 * (attribute + 1) > m_attributeIndex.size()) {
        std::size_t size = 64;
        while (size < 4 * (attribute + 1))
            size *= 2;
        m_attributeIndex.assign(size, 0);
        for (std::size_t i = 0; i < attribute; ++i)
            addToIndex(m_attributes[i].name, i);
    }
    const std::size_t mask = m_attributeIndex.size() - 1;
    std::size_t slot = std::hash<std::string_view>()(name) & mask;
    while (m_attributeIndex[slot] != 0)
        slot = (slot + 1) & mask;
    m_attributeIndex[slot] = attribute + 1;
}

void HtmlTokenizer::commitAttribute()
{
    if (m_attributeOpen && !m_attributeDropped)
        m_attributes.push_back({m_attributeKeptName, m_attributeValue.keep(m_arena)});
    m_attributeOpen = false;
}

void HtmlTokenizer::startDoctype()
{
    m_doctypeHasName = false;
    m_forceQuirks = false;
    m_hasPublicId = false;
    m_hasSystemId = false;
    m_doctypeName.clear();
    m_publicId.clear();
    m_systemId.clear();
}

// Queues `token`, after the text read before it.
void HtmlTokenizer::queueToken(const HtmlToken &token)
{
    if (!m_text.empty()) {
        HtmlToken characters;
        characters.type = HtmlToken::Type::Characters;
        characters.data = m_text.keep(m_arena);
        m_queue[m_queueSize++] = characters;
        m_text.clear();
    }
    m_queue[m_queueSize++] = token;
}

void HtmlTokenizer::emitTag()
{
    HtmlToken token;
    token.name = m_tagName.keep(m_arena);
    if (m_isEndTag) {
        token.type = HtmlToken::Type::EndTag;
    } else {
        commitAttribute();
        token.type = HtmlToken::Type::StartTag;
        token.selfClosing = m_selfClosing;
        if (!m_attributes.empty()) {
            const std::size_t bytes = m_attributes.size() * sizeof(HtmlAttribute);
            auto *attributes = static_cast<HtmlAttribute *>(m_arena.allocate(bytes));
            std::memcpy(static_cast<void *>(attributes), m_attributes.data(), bytes);
            token.attributes = attributes;
            token.attributeCount = m_attributes.size();
        }
        m_lastStartTag.assign(token.name);
    }
    m_mode = Mode::Data;
    queueToken(token);
}

void HtmlTokenizer::emitComment()
{
    HtmlToken token;
    token.type = HtmlToken::Type::Comment;
    token.data = m_comment.keep(m_arena);
    queueToken(token);
}

void HtmlTokenizer::emitDoctype()
{
    HtmlToken token;
    token.type = HtmlToken::Type::Doctype;
    token.hasName = m_doctypeHasName;
    token.name = m_doctypeName.keep(m_arena);
    token.forceQuirks = m_forceQuirks;
    token.hasPublicId = m_hasPublicId;
    token.publicId = m_publicId.keep(m_arena);
    token.hasSystemId = m_hasSystemId;
    token.systemId = m_systemId.keep(m_arena);
    queueToken(token);
}

void HtmlTokenizer::emitEndOfFile()
{
    m_mode = Mode::Finished;
    queueToken(HtmlToken());
}

void HtmlTokenizer::run()
{
    // Appends the plain characters from here up to the next byte in `stops`.
    const auto takeRun = [this](TokenText &out, const ByteSet &stops) {
        std::size_t end = m_pos;
        while (end < m_size && !stops.contains[static_cast<unsigned char>(m_input[end])])
            ++end;
        if (end > m_pos) {
            out.appendInput(m_pos, end - m_pos);
            m_pos = end;
        }
    };
    const auto startsWith = [this](std::string_view word, bool ignoreCase) {
        if (m_size - m_pos < word.size())
            return false;
        for (std::size_t i = 0; i < word.size(); ++i) {
            const char c = m_input[m_pos + i];
            if ((ignoreCase ? toLowerAscii(c) : c) != word[i])
                return false;
        }
        return true;
    };
    // The text states emit U+FFFD for U+0000, except the data state, where the tree builder
    // decides.
    const auto textState = [&](const ByteSet &stops, Mode lessThan, bool references) {
        takeRun(m_text, stops);
        const int c = peek();
        if (c == kEndOfInput) {
            emitEndOfFile();
        } else if (c == '<') {
            m_markupStart = m_pos++;
            m_mode = lessThan;
        } else if (c == '&' && references) {
            ++m_pos;
            consumeCharacterReference(m_text, false);
        } else {
            takeReplacingNull(m_text);
        }
    };

    while (m_queueSize == 0) {
        const int c = peek();
        switch (m_mode) {
        case Mode::Data:
            takeRun(m_text, kDataStops);
            if (m_pos >= m_size) {
                emitEndOfFile();
            } else if (m_input[m_pos] == '<') {
                m_markupStart = m_pos++;
                m_mode = Mode::TagOpen;
            } else if (m_input[m_pos] == '&') {
                ++m_pos;
                consumeCharacterReference(m_text, false);
            } else {
                take(m_text);
            }
            break;
        case Mode::RcData:
            textState(kRcDataStops, Mode::RcDataLessThan, true);
            break;
        case Mode::RawText:
            textState(kRawTextStops, Mode::RawTextLessThan, false);
            break;
        case Mode::ScriptData:
            textState(kRawTextStops, Mode::ScriptDataLessThan, false);
            break;
        case Mode::PlainText:
            textState(kPlainTextStops, Mode::PlainText, false);
            break;

        case Mode::TagOpen:
            if (c == '!') {
                ++m_pos;
                m_mode = Mode::MarkupDeclarationOpen;
            } else if (c == '/') {
                ++m_pos;
                m_mode = Mode::EndTagOpen;
            } else if (isAlpha(c)) {
                startTag(false);
                m_mode = Mode::TagName;
            } else if (c == '?') {
                m_comment.clear();
                m_mode = Mode::BogusComment;
            } else {
                m_text.appendInput(m_markupStart, 1);
                m_mode = Mode::Data;
            }
            break;
        case Mode::EndTagOpen:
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
            break;
        case Mode::TagName:
            takeRun(m_tagName, kTagNameStops);
            if (isSpace(peek())) {
                advance();
                m_mode = Mode::BeforeAttributeName;
            } else if (peek() == '/') {
                ++m_pos;
                m_mode = Mode::SelfClosingStartTag;
            } else if (peek() == '>') {
                ++m_pos;
                emitTag();
            } else if (peek() == kEndOfInput) {
                emitEndOfFile();
            } else {
                takeLowercased(m_tagName);
            }
            break;

        case Mode::RcDataLessThan:
        case Mode::RawTextLessThan:
        case Mode::ScriptDataLessThan: {
            const Mode textMode = m_mode == Mode::RcDataLessThan    ? Mode::RcData
                                  : m_mode == Mode::RawTextLessThan ? Mode::RawText
                                                                    : Mode::ScriptData;
            if (c == '/') {
                ++m_pos;
                endTagOrText(textMode);
            } else if (c == '!' && textMode == Mode::ScriptData) {
                ++m_pos;
                m_text.appendInput(m_markupStart, 2);
                m_mode = Mode::ScriptDataEscapeStart;
            } else {
                m_text.appendInput(m_markupStart, 1);
                m_mode = textMode;
            }
            break;
        }
        case Mode::ScriptDataEscapeStart:
        case Mode::ScriptDataEscapeStartDash:
            if (c == '-') {
                take(m_text);
                m_mode = m_mode == Mode::ScriptDataEscapeStart ? Mode::ScriptDataEscapeStartDash
                                                               : Mode::ScriptDataEscapedDashDash;
            } else {
                m_mode = Mode::ScriptData;
            }
            break;
        case Mode::ScriptDataEscaped:
        case Mode::ScriptDataDoubleEscaped: {
            const bool doubly = m_mode == Mode::ScriptDataDoubleEscaped;
            takeRun(m_text, kScriptEscapedStops);
            const int d = peek();
            if (d == '-') {
                take(m_text);
                m_mode = doubly ? Mode::ScriptDataDoubleEscapedDash : Mode::ScriptDataEscapedDash;
            } else if (d == '<') {
                m_markupStart = m_pos;
                if (doubly)
                    take(m_text);
                else
                    ++m_pos;
                m_mode = doubly ? Mode::ScriptDataDoubleEscapedLessThan
                                : Mode::ScriptDataEscapedLessThan;
            } else if (d == kEndOfInput) {
                emitEndOfFile();
            } else {
                takeReplacingNull(m_text);
            }
            break;
        }
        case Mode::ScriptDataEscapedDash:
        case Mode::ScriptDataEscapedDashDash:
        case Mode::ScriptDataDoubleEscapedDash:
        case Mode::ScriptDataDoubleEscapedDashDash: {
            const bool doubly = m_mode == Mode::ScriptDataDoubleEscapedDash ||
                                m_mode == Mode::ScriptDataDoubleEscapedDashDash;
            const bool dashDash = m_mode == Mode::ScriptDataEscapedDashDash ||
                                  m_mode == Mode::ScriptDataDoubleEscapedDashDash;
            if (c == '-') {
                take(m_text);
                m_mode = doubly ? Mode::ScriptDataDoubleEscapedDashDash
                                : Mode::ScriptDataEscapedDashDash;
            } else if (c == '<') {
                m_markupStart = m_pos;
                if (doubly)
                    take(m_text);
                else
                    ++m_pos;
                m_mode = doubly ? Mode::ScriptDataDoubleEscapedLessThan
                                : Mode::ScriptDataEscapedLessThan;
            } else if (c == '>' && dashDash) {
                take(m_text);
                m_mode = Mode::ScriptData;
            } else if (c == kEndOfInput) {
                emitEndOfFile();
            } else {
                takeReplacingNull(m_text);
                m_mode = doubly ? Mode::ScriptDataDoubleEscaped : Mode::ScriptDataEscaped;
            }
            break;
        }
        case Mode::ScriptDataEscapedLessThan:
            if (c == '/') {
                ++m_pos;
                endTagOrText(Mode::ScriptDataEscaped);
            } else if (isAlpha(c)) {
                m_text.appendInput(m_markupStart, 1);
                scriptEscapeChange(Mode::ScriptDataDoubleEscaped, Mode::ScriptDataEscaped);
            } else {
                m_text.appendInput(m_markupStart, 1);
                m_mode = Mode::ScriptDataEscaped;
            }
            break;
        case Mode::ScriptDataDoubleEscapedLessThan:
            if (c == '/') {
                take(m_text);
                scriptEscapeChange(Mode::ScriptDataEscaped, Mode::ScriptDataDoubleEscaped);
            } else {
                m_mode = Mode::ScriptDataDoubleEscaped;
            }
            break;

        case Mode::BeforeAttributeName:
            if (isSpace(c)) {
                advance();
            } else if (c == '/' || c == '>' || c == kEndOfInput) {
                m_mode = Mode::AfterAttributeName;
            } else if (c == '=') {
                startAttribute();
                take(m_attributeName);
                m_mode = Mode::AttributeName;
            } else {
                startAttribute();
                m_mode = Mode::AttributeName;
            }
            break;
        case Mode::AttributeName:
            takeRun(m_attributeName, kAttributeNameStops);
            if (isSpace(peek()) || peek() == '/' || peek() == '>' || peek() == kEndOfInput) {
                finishAttributeName();
                m_mode = Mode::AfterAttributeName;
            } else if (peek() == '=') {
                ++m_pos;
                finishAttributeName();
                m_mode = Mode::BeforeAttributeValue;
            } else {
                takeLowercased(m_attributeName);
            }
            break;
        case Mode::AfterAttributeName:
            if (isSpace(c)) {
                advance();
            } else if (c == '/') {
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
            break;
        case Mode::BeforeAttributeValue:
            if (isSpace(c)) {
                advance();
            } else if (c == '"') {
                ++m_pos;
                m_mode = Mode::AttributeValueDoubleQuoted;
            } else if (c == '\'') {
                ++m_pos;
                m_mode = Mode::AttributeValueSingleQuoted;
            } else if (c == '>') {
                ++m_pos;
                emitTag();
            } else {
                m_mode = Mode::AttributeValueUnquoted;
            }
            break;
        case Mode::AttributeValueDoubleQuoted:
        case Mode::AttributeValueSingleQuoted: {
            const bool doubleQuoted = m_mode == Mode::AttributeValueDoubleQuoted;
            takeRun(m_attributeValue, doubleQuoted ? kDoubleQuotedStops : kSingleQuotedStops);
            const int d = peek();
            if (d == (doubleQuoted ? '"' : '\'')) {
                ++m_pos;
                m_mode = Mode::AfterAttributeValueQuoted;
            } else if (d == '&') {
                ++m_pos;
                consumeCharacterReference(m_attributeValue, true);
            } else if (d == kEndOfInput) {
                emitEndOfFile();
            } else {
                takeReplacingNull(m_attributeValue);
            }
            break;
        }
        case Mode::AttributeValueUnquoted:
            takeRun(m_attributeValue, kUnquotedStops);
            if (isSpace(peek())) {
                advance();
                m_mode = Mode::BeforeAttributeName;
            } else if (peek() == '&') {
                ++m_pos;
                consumeCharacterReference(m_attributeValue, true);
            } else if (peek() == '>') {
                ++m_pos;
                emitTag();
            } else if (peek() == kEndOfInput) {
                emitEndOfFile();
            } else {
                takeReplacingNull(m_attributeValue);
            }
            break;
        case Mode::AfterAttributeValueQuoted:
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
            break;
        case Mode::SelfClosingStartTag:
            if (c == '>') {
                ++m_pos;
                m_selfClosing = true;
                emitTag();
            } else if (c == kEndOfInput) {
                emitEndOfFile();
            } else {
                m_mode = Mode::BeforeAttributeName;
            }
            break;

        case Mode::BogusComment:
            takeRun(m_comment, kBogusCommentStops);
            if (peek() == '>') {
                ++m_pos;
                m_mode = Mode::Data;
                emitComment();
            } else if (peek() == kEndOfInput) {
                emitComment();
                emitEndOfFile();
            } else {
                takeReplacingNull(m_comment);
            }
            break;
        case Mode::MarkupDeclarationOpen:
            if (startsWith("--", false)) {
                m_pos += 2;
                m_comment.clear();
                m_mode = Mode::CommentStart;
            } else if (startsWith("doctype", true)) {
                m_pos += 7;
                m_mode = Mode::Doctype;
            } else if (startsWith("[CDATA[", false)) {
                // Whether it opens a section depends on the tree, which must first have seen
                // the text before it.
                if (!m_text.empty()) {
                    HtmlToken characters;
                    characters.type = HtmlToken::Type::Characters;
                    characters.data = m_text.keep(m_arena);
                    m_text.clear();
                    m_queue[m_queueSize++] = characters;
                    break;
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
            break;

        case Mode::CommentStart:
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
            break;
        case Mode::CommentStartDash:
        case Mode::CommentEndDash:
            if (c == '-') {
                ++m_pos;
                m_mode = Mode::CommentEnd;
            } else if (c == '>' && m_mode == Mode::CommentStartDash) {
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
            break;
        case Mode::Comment:
            takeRun(m_comment, kCommentStops);
            if (peek() == '<') {
                take(m_comment);
                m_mode = Mode::CommentLessThan;
            } else if (peek() == '-') {
                ++m_pos;
                m_mode = Mode::CommentEndDash;
            } else if (peek() == kEndOfInput) {
                emitComment();
                emitEndOfFile();
            } else {
                takeReplacingNull(m_comment);
            }
            break;
        case Mode::CommentLessThan:
            if (c == '!') {
                take(m_comment);
                m_mode = Mode::CommentLessThanBang;
            } else if (c == '<') {
                take(m_comment);
            } else {
                m_mode = Mode::Comment;
            }
            break;
        case Mode::CommentLessThanBang:
            if (c == '-') {
                ++m_pos;
                m_mode = Mode::CommentLessThanBangDash;
            } else {
                m_mode = Mode::Comment;
            }
            break;
        case Mode::CommentLessThanBangDash:
            if (c == '-') {
                ++m_pos;
                m_mode = Mode::CommentLessThanBangDashDash;
            } else {
                m_mode = Mode::CommentEndDash;
            }
            break;
        case Mode::CommentLessThanBangDashDash:
            m_mode = Mode::CommentEnd;
            break;
        case Mode::CommentEnd:
            // Entered only right after two dashes, so the input just before holds the "--"
            // (and "--!" in the bang state) the comment's text gets.
            if (c == '>') {
                ++m_pos;
                m_mode = Mode::Data;
                emitComment();
            } else if (c == '!') {
                ++m_pos;
                m_mode = Mode::CommentEndBang;
            } else if (c == '-') {
                m_comment.appendInput(m_pos - 2, 1);
                ++m_pos;
            } else if (c == kEndOfInput) {
                emitComment();
                emitEndOfFile();
            } else {
                m_comment.appendInput(m_pos - 2, 2);
                m_mode = Mode::Comment;
            }
            break;
        case Mode::CommentEndBang:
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
            break;

        case Mode::Doctype:
            startDoctype();
            if (isSpace(c))
                advance();
            m_mode = Mode::BeforeDoctypeName;
            break;
        case Mode::BeforeDoctypeName:
            if (isSpace(c)) {
                advance();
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
                m_doctypeHasName = true;
                m_mode = Mode::DoctypeName;
            }
            break;
        case Mode::DoctypeName:
            takeRun(m_doctypeName, kDoctypeNameStops);
            if (isSpace(peek())) {
                advance();
                m_mode = Mode::AfterDoctypeName;
            } else if (peek() == '>') {
                ++m_pos;
                m_mode = Mode::Data;
                emitDoctype();
            } else if (peek() == kEndOfInput) {
                m_forceQuirks = true;
                emitDoctype();
                emitEndOfFile();
            } else {
                takeLowercased(m_doctypeName);
            }
            break;
        case Mode::AfterDoctypeName:
            if (isSpace(c)) {
                advance();
            } else if (c == '>') {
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
            break;
        case Mode::AfterDoctypePublicKeyword:
        case Mode::BeforeDoctypePublicId:
        case Mode::AfterDoctypeSystemKeyword:
        case Mode::BeforeDoctypeSystemId: {
            const bool afterKeyword = m_mode == Mode::AfterDoctypePublicKeyword ||
                                      m_mode == Mode::AfterDoctypeSystemKeyword;
            const bool system = m_mode == Mode::AfterDoctypeSystemKeyword ||
                                m_mode == Mode::BeforeDoctypeSystemId;
            if (isSpace(c)) {
                advance();
                if (afterKeyword)
                    m_mode = system ? Mode::BeforeDoctypeSystemId : Mode::BeforeDoctypePublicId;
            } else if (c == '"' || c == '\'') {
                ++m_pos;
                (system ? m_hasSystemId : m_hasPublicId) = true;
                if (system)
                    m_mode = c == '"' ? Mode::DoctypeSystemIdDoubleQuoted
                                      : Mode::DoctypeSystemIdSingleQuoted;
                else
                    m_mode = c == '"' ? Mode::DoctypePublicIdDoubleQuoted
                                      : Mode::DoctypePublicIdSingleQuoted;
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
            break;
        }
        case Mode::DoctypePublicIdDoubleQuoted:
        case Mode::DoctypePublicIdSingleQuoted:
        case Mode::DoctypeSystemIdDoubleQuoted:
        case Mode::DoctypeSystemIdSingleQuoted: {
            const bool system = m_mode == Mode::DoctypeSystemIdDoubleQuoted ||
                                m_mode == Mode::DoctypeSystemIdSingleQuoted;
            const char quote = m_mode == Mode::DoctypePublicIdDoubleQuoted ||
                                       m_mode == Mode::DoctypeSystemIdDoubleQuoted
                                   ? '"'
                                   : '\'';
            TokenText &id = system ? m_systemId : m_publicId;
            if (c == quote) {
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
            }
            break;
        }
        case Mode::AfterDoctypePublicId:
        case Mode::BetweenDoctypePublicAndSystemIds:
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
                m_mode = c == '"' ? Mode::DoctypeSystemIdDoubleQuoted
                                  : Mode::DoctypeSystemIdSingleQuoted;
            } else if (c == kEndOfInput) {
                m_forceQuirks = true;
                emitDoctype();
                emitEndOfFile();
            } else {
                m_forceQuirks = true;
                m_mode = Mode::BogusDoctype;
            }
            break;
        case Mode::AfterDoctypeSystemId:
            if (isSpace(c)) {
                advance();
            } else if (c == '>') {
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
            break;
        case Mode::BogusDoctype: {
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
            break;
        }

        case Mode::CdataSection:
            takeRun(m_text, kCdataStops);
            if (peek() == ']') {
                ++m_pos;
                m_mode = Mode::CdataSectionBracket;
            } else if (peek() == kEndOfInput) {
                emitEndOfFile();
            } else {
                take(m_text);
            }
            break;
        case Mode::CdataSectionBracket:
            if (c == ']') {
                ++m_pos;
                m_mode = Mode::CdataSectionEnd;
            } else {
                m_text.appendInput(m_pos - 1, 1);
                m_mode = Mode::CdataSection;
            }
            break;
        case Mode::CdataSectionEnd:
            if (c == ']') {
                m_text.appendInput(m_pos - 2, 1);
                ++m_pos;
            } else if (c == '>') {
                ++m_pos;
                m_mode = Mode::Data;
            } else {
                m_text.appendInput(m_pos - 2, 2);
                m_mode = Mode::CdataSection;
            }
            break;

        case Mode::Finished:
            queueToken(HtmlToken());
            break;
        }
    }
}
