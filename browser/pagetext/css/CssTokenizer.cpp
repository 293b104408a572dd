// CSS Syntax's tokenizer: https://drafts.csswg.org/css-syntax-3/#tokenization, each algorithm
// below opening with its link.
// NOTE: it reads UTF-8 bytes. Every byte from 0x80 up belongs to a non-ASCII code point, which
// CSS counts as an ident code point, so names take such bytes as they come. The preprocessing
// of https://drafts.csswg.org/css-syntax-3/#input-preprocessing is folded into the reads: CR
// and FF are newlines, CR LF is one where it matters (after an escape), and NUL becomes U+FFFD
// where a value keeps it.
#include "CssTokenizer.h"

#include "CharacterReferences.h"
#include "WorkCounter.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace {

using Kind = CssToken::Kind;

constexpr int kEof = -1;

// Four million tokens: sheets a hundred times the size of the largest real ones (a few
// hundred kilobytes), and 128 MiB of tokens. Past it the sheet ends, so that a page of
// nothing but punctuation in a style element (32 MiB bodies are allowed) cannot spend
// 32 bytes of tokens on each of its bytes.
constexpr std::size_t kMaxTokens = std::size_t(1) << 22;
constexpr char32_t kReplacement = 0xFFFD;

// https://drafts.csswg.org/css-syntax-3/#newline
constexpr bool isNewline(int c)
{
    return c == '\n' || c == '\r' || c == '\f';
}

// https://drafts.csswg.org/css-syntax-3/#whitespace
constexpr bool isWhitespace(int c)
{
    return isNewline(c) || c == '\t' || c == ' ';
}

constexpr bool isDigit(int c)
{
    return c >= '0' && c <= '9';
}

constexpr bool isHexDigit(int c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

constexpr int hexValue(int c)
{
    return isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
}

// https://drafts.csswg.org/css-syntax-3/#ident-start-code-point; NUL stands for U+FFFD.
constexpr bool isIdentStart(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80 || c == 0;
}

// https://drafts.csswg.org/css-syntax-3/#ident-code-point
constexpr bool isIdentChar(int c)
{
    return isIdentStart(c) || isDigit(c) || c == '-';
}

// https://drafts.csswg.org/css-syntax-3/#non-printable-code-point (NUL is U+FFFD by now)
constexpr bool isNonPrintable(int c)
{
    return (c >= 0x01 && c <= 0x08) || c == 0x0B || (c >= 0x0E && c <= 0x1F) || c == 0x7F;
}

// A token's value: a view of the source while it is the source's bytes in a row, and a
// decoded copy from the first escape (or NUL) that changes them.
struct Value
{
    qsizetype start = 0;
    qsizetype end = 0;
    bool isDecoded = false;
    std::string decoded;

    explicit Value(qsizetype at) : start(at), end(at) {}

    void takeSourceByte(QByteArrayView text, qsizetype at)
    {
        if (isDecoded)
            decoded += text[at];
        else
            end = at + 1;
    }
    std::string &decode(QByteArrayView text)
    {
        if (!isDecoded) {
            decoded.assign(text.data() + start, size_t(end - start));
            isDecoded = true;
        }
        return decoded;
    }
};

class Tokenizer
{
public:
    Tokenizer(QByteArrayView text, std::vector<CssToken> &tokens, std::deque<std::string> &store)
        : m_text(text), m_tokens(tokens), m_store(store)
    {}

    // https://drafts.csswg.org/css-syntax-3/#tokenizer-algorithms: tokens until the end, each
    // block's opener told how far its closer is
    // (https://drafts.csswg.org/css-syntax-3/#consume-simple-block: only the mirror of the
    // innermost open block closes it; any other closer is a token inside it).
    void run()
    {
        WorkCounter::add(m_text.size());
        std::vector<std::uint32_t> open;
        while (m_tokens.size() < kMaxTokens) {
            consumeComments();
            if (peek() == kEof)
                break;
            const CssToken token = consumeToken();
            const auto index = std::uint32_t(m_tokens.size());
            if (token.opensBlock())
                open.push_back(index);
            else if (!open.empty() && token.kind == closerOf(m_tokens[open.back()].kind))
                close(open);
            m_tokens.push_back(token);
        }
        // The end of the input closes what is still open, innermost first.
        while (!open.empty()) {
            CssToken closer;
            closer.kind = closerOf(m_tokens[open.back()].kind);
            close(open);
            m_tokens.push_back(closer);
        }
    }

private:
    static Kind closerOf(Kind opener)
    {
        switch (opener) {
        case Kind::OpenSquare:
            return Kind::CloseSquare;
        case Kind::OpenCurly:
            return Kind::CloseCurly;
        default:
            return Kind::CloseParen;
        }
    }

    // The innermost open block closes at the token about to be added.
    void close(std::vector<std::uint32_t> &open)
    {
        m_tokens[open.back()].toClose = std::uint32_t(m_tokens.size()) - open.back();
        open.pop_back();
    }

    int peek(qsizetype ahead = 0) const
    {
        const qsizetype at = m_pos + ahead;
        return at < m_text.size() ? static_cast<unsigned char>(m_text[at]) : kEof;
    }

    QByteArrayView finish(Value &value)
    {
        if (!value.isDecoded)
            return m_text.sliced(value.start, value.end - value.start);
        m_store.push_back(std::move(value.decoded));
        return m_store.back();
    }

    static CssToken token(Kind kind, QByteArrayView value = {})
    {
        CssToken t;
        t.kind = kind;
        t.value = value;
        return t;
    }

    // https://drafts.csswg.org/css-syntax-3/#consume-comments
    void consumeComments()
    {
        while (peek() == '/' && peek(1) == '*') {
            const qsizetype close = m_text.sliced(m_pos + 2).indexOf("*/");
            m_pos = close < 0 ? m_text.size() : m_pos + 2 + close + 2;
        }
    }

    // https://drafts.csswg.org/css-syntax-3/#consume-token
    CssToken consumeToken()
    {
        const int c = peek();
        // ↪ whitespace: as much as there is.
        if (isWhitespace(c)) {
            while (isWhitespace(peek()))
                ++m_pos;
            return token(Kind::Whitespace);
        }
        switch (c) {
        // ↪ U+0022 QUOTATION MARK ("), U+0027 APOSTROPHE (')
        case '"':
        case '\'':
            return consumeString();
        // ↪ U+0023 NUMBER SIGN (#): a hash when a name follows.
        case '#':
            if (isIdentChar(peek(1)) || isValidEscape(1)) {
                ++m_pos;
                CssToken hash = token(Kind::Hash);
                hash.idHash = wouldStartIdent(0);
                hash.value = consumeName();
                return hash;
            }
            return consumeDelim();
        case '(':
            return single(Kind::OpenParen);
        case ')':
            return single(Kind::CloseParen);
        // ↪ U+002B PLUS SIGN (+): a number when one starts here.
        case '+':
            return startsNumber(0) ? consumeNumeric() : consumeDelim();
        case ',':
            return single(Kind::Comma);
        // ↪ U+002D HYPHEN-MINUS (-): a number, "-->", or a name.
        case '-':
            if (startsNumber(0))
                return consumeNumeric();
            if (peek(1) == '-' && peek(2) == '>') {
                m_pos += 3;
                return token(Kind::Cdc);
            }
            if (wouldStartIdent(0))
                return consumeIdentLike();
            return consumeDelim();
        // ↪ U+002E FULL STOP (.): a number when a digit follows.
        case '.':
            return startsNumber(0) ? consumeNumeric() : consumeDelim();
        case ':':
            return single(Kind::Colon);
        case ';':
            return single(Kind::Semicolon);
        // ↪ U+003C LESS-THAN SIGN (<): "<!--", else a delim.
        case '<':
            if (peek(1) == '!' && peek(2) == '-' && peek(3) == '-') {
                m_pos += 4;
                return token(Kind::Cdo);
            }
            return consumeDelim();
        // ↪ U+0040 COMMERCIAL AT (@): an at-keyword when a name follows.
        case '@':
            if (wouldStartIdent(1)) {
                ++m_pos;
                return token(Kind::AtKeyword, consumeName());
            }
            return consumeDelim();
        case '[':
            return single(Kind::OpenSquare);
        // ↪ U+005C REVERSE SOLIDUS (\): a name when it escapes something.
        case '\\':
            return isValidEscape(0) ? consumeIdentLike() : consumeDelim();
        case ']':
            return single(Kind::CloseSquare);
        case '{':
            return single(Kind::OpenCurly);
        case '}':
            return single(Kind::CloseCurly);
        default:
            break;
        }
        // ↪ digit: a number. ↪ ident-start code point: a name. ↪ anything else: a delim.
        if (isDigit(c))
            return consumeNumeric();
        if (isIdentStart(c))
            return consumeIdentLike();
        return consumeDelim();
    }

    CssToken single(Kind kind)
    {
        ++m_pos;
        return token(kind);
    }

    CssToken consumeDelim()
    {
        CssToken delim = token(Kind::Delim);
        delim.delim = char(peek());
        ++m_pos;
        return delim;
    }

    // https://drafts.csswg.org/css-syntax-3/#consume-numeric-token
    CssToken consumeNumeric()
    {
        CssToken numeric = token(Kind::Number);
        consumeNumber(numeric);
        if (wouldStartIdent(0)) {
            numeric.kind = Kind::Dimension;
            numeric.value = consumeName();
        } else if (peek() == '%') {
            ++m_pos;
            numeric.kind = Kind::Percentage;
        }
        return numeric;
    }

    // https://drafts.csswg.org/css-syntax-3/#consume-number, converted as
    // https://drafts.csswg.org/css-syntax-3/#convert-string-to-number says.
    void consumeNumber(CssToken &numeric)
    {
        const qsizetype start = m_pos;
        numeric.integer = true;
        // 2. A sign. 3. Digits.
        if (peek() == '+' || peek() == '-') {
            numeric.hasSign = true;
            ++m_pos;
        }
        skipDigits();
        // 4. A full stop and digits make it a number.
        if (peek() == '.' && isDigit(peek(1))) {
            m_pos += 2;
            skipDigits();
            numeric.integer = false;
        }
        // 5. An exponent, with or without a sign, makes it a number.
        bool negativeExponent = false;
        const int sign = peek(1);
        if ((peek() == 'e' || peek() == 'E') &&
            (isDigit(sign) || ((sign == '+' || sign == '-') && isDigit(peek(2))))) {
            negativeExponent = sign == '-';
            m_pos += isDigit(sign) ? 2 : 3;
            skipDigits();
            numeric.integer = false;
        }
        // from_chars reads no '+' and no locale's decimal point.
        const char *first = m_text.data() + start + (m_text[start] == '+' ? 1 : 0);
        const std::from_chars_result read =
            std::from_chars(first, m_text.data() + m_pos, numeric.number);
        if (read.ec == std::errc::result_out_of_range) {
            // Past what a double holds: as far as it goes.
            numeric.number = negativeExponent ? 0.0 : HUGE_VAL;
            if (m_text[start] == '-')
                numeric.number = -numeric.number;
        }
    }

    void skipDigits()
    {
        while (isDigit(peek()))
            ++m_pos;
    }

    // https://drafts.csswg.org/css-syntax-3/#consume-ident-like-token
    CssToken consumeIdentLike()
    {
        const QByteArrayView name = consumeName();
        if (peek() != '(')
            return token(Kind::Ident, name);
        ++m_pos;
        const bool url = name.size() == 3 && (name[0] | 0x20) == 'u' && (name[1] | 0x20) == 'r' &&
                         (name[2] | 0x20) == 'l';
        if (!url)
            return token(Kind::Function, name);
        // url( followed by a quoted string is a function; otherwise the url token.
        while (isWhitespace(peek()) && isWhitespace(peek(1)))
            ++m_pos;
        const auto isQuote = [](int c) { return c == '"' || c == '\''; };
        if (isQuote(peek()) || (isWhitespace(peek()) && isQuote(peek(1))))
            return token(Kind::Function, name);
        return consumeUrl();
    }

    // https://drafts.csswg.org/css-syntax-3/#consume-string-token
    CssToken consumeString()
    {
        const int quote = peek();
        ++m_pos;
        Value value(m_pos);
        for (;;) {
            const int c = peek();
            // ↪ ending code point, ↪ EOF (a parse error): the string.
            if (c == quote || c == kEof) {
                const QByteArrayView text = finish(value);
                if (c == quote)
                    ++m_pos;
                return token(Kind::String, text);
            }
            // ↪ newline: a bad string; the newline is left for the next token.
            if (isNewline(c))
                return token(Kind::BadString);
            if (c == '\\') {
                ++m_pos;
                std::string &decoded = value.decode(m_text);
                // ↪ REVERSE SOLIDUS then EOF: nothing. Then a newline: both go.
                if (peek() == kEof)
                    continue;
                if (isNewline(peek())) {
                    m_pos += peek() == '\r' && peek(1) == '\n' ? 2 : 1;
                    continue;
                }
                consumeEscaped(decoded);
                continue;
            }
            takeByte(value);
        }
    }

    // https://drafts.csswg.org/css-syntax-3/#consume-url-token
    CssToken consumeUrl()
    {
        while (isWhitespace(peek()))
            ++m_pos;
        Value value(m_pos);
        for (;;) {
            const int c = peek();
            // ↪ U+0029 RIGHT PARENTHESIS ()), ↪ EOF (a parse error): the url.
            if (c == ')' || c == kEof) {
                if (c == ')')
                    ++m_pos;
                return token(Kind::Url, finish(value));
            }
            // ↪ whitespace: the url ends here, or it is bad.
            if (isWhitespace(c)) {
                while (isWhitespace(peek()))
                    ++m_pos;
                if (peek() == ')' || peek() == kEof)
                    continue;
                return consumeBadUrlRemnants();
            }
            // ↪ quotes, U+0028 LEFT PARENTHESIS ((), non-printable: bad.
            if (c == '"' || c == '\'' || c == '(' || isNonPrintable(c))
                return consumeBadUrlRemnants();
            // ↪ U+005C REVERSE SOLIDUS (\): an escape, or bad.
            if (c == '\\') {
                if (!isValidEscape(0))
                    return consumeBadUrlRemnants();
                ++m_pos;
                consumeEscaped(value.decode(m_text));
                continue;
            }
            takeByte(value);
        }
    }

    // https://drafts.csswg.org/css-syntax-3/#consume-remnants-of-bad-url
    CssToken consumeBadUrlRemnants()
    {
        std::string ignored;
        for (;;) {
            const int c = peek();
            if (c == kEof)
                break;
            if (c == ')') {
                ++m_pos;
                break;
            }
            ++m_pos;
            if (c == '\\' && !isNewline(peek()))
                consumeEscaped(ignored);
        }
        return token(Kind::BadUrl);
    }

    // One byte of a value as the source has it; NUL is U+FFFD.
    void takeByte(Value &value)
    {
        if (peek() == 0)
            appendUtf8(value.decode(m_text), kReplacement);
        else
            value.takeSourceByte(m_text, m_pos);
        ++m_pos;
    }

    // https://drafts.csswg.org/css-syntax-3/#consume-escaped-code-point, the backslash read.
    void consumeEscaped(std::string &out)
    {
        const int c = peek();
        // ↪ EOF: U+FFFD.
        if (c == kEof) {
            appendUtf8(out, kReplacement);
            return;
        }
        // ↪ hex digit: up to six, and one white space after them.
        if (isHexDigit(c)) {
            char32_t value = 0;
            for (int digits = 0; digits < 6 && isHexDigit(peek()); ++digits, ++m_pos)
                value = value * 16 + char32_t(hexValue(peek()));
            if (peek() == '\r' && peek(1) == '\n')
                m_pos += 2;
            else if (isWhitespace(peek()))
                ++m_pos;
            if (value == 0 || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
                value = kReplacement;
            appendUtf8(out, value);
            return;
        }
        // ↪ anything else: itself (a UTF-8 sequence's later bytes follow as they come).
        ++m_pos;
        if (c == 0)
            appendUtf8(out, kReplacement);
        else
            out += char(c);
    }

    // https://drafts.csswg.org/css-syntax-3/#starts-with-a-valid-escape
    bool isValidEscape(qsizetype ahead) const
    {
        return peek(ahead) == '\\' && !isNewline(peek(ahead + 1));
    }

    // https://drafts.csswg.org/css-syntax-3/#would-start-an-identifier
    bool wouldStartIdent(qsizetype ahead) const
    {
        const int c = peek(ahead);
        if (c == '-') {
            const int next = peek(ahead + 1);
            return isIdentStart(next) || next == '-' || isValidEscape(ahead + 1);
        }
        if (c == '\\')
            return isValidEscape(ahead);
        return isIdentStart(c);
    }

    // https://drafts.csswg.org/css-syntax-3/#starts-with-a-number
    bool startsNumber(qsizetype ahead) const
    {
        const int c = peek(ahead);
        if (c == '+' || c == '-')
            return isDigit(peek(ahead + 1)) || (peek(ahead + 1) == '.' && isDigit(peek(ahead + 2)));
        if (c == '.')
            return isDigit(peek(ahead + 1));
        return isDigit(c);
    }

    // https://drafts.csswg.org/css-syntax-3/#consume-name
    QByteArrayView consumeName()
    {
        Value value(m_pos);
        for (;;) {
            const int c = peek();
            if (isIdentChar(c)) {
                takeByte(value);
            } else if (isValidEscape(0)) {
                ++m_pos;
                consumeEscaped(value.decode(m_text));
            } else {
                return finish(value);
            }
        }
    }

    QByteArrayView m_text;
    qsizetype m_pos = 0;
    std::vector<CssToken> &m_tokens;
    std::deque<std::string> &m_store;
};

} // namespace

CssTokenList::CssTokenList(QByteArrayView text)
{
    Tokenizer(text, m_tokens, m_decoded).run();
}

const CssToken *skipCssWhitespace(const CssToken *token, const CssToken *end)
{
    while (token != end && token->is(CssToken::Kind::Whitespace))
        ++token;
    return token;
}

CssTokenRange CssTokenRange::trimmed() const
{
    const CssToken *from = skipCssWhitespace(first, last);
    const CssToken *to = last;
    while (to != from && to[-1].is(CssToken::Kind::Whitespace))
        --to;
    return {from, to};
}

std::vector<CssTokenRange> CssTokenRange::split(CssToken::Kind separator) const
{
    std::vector<CssTokenRange> parts;
    const CssToken *start = first;
    for (const CssToken *token = first; token != last; token = token->afterComponent()) {
        WorkCounter::add();
        if (token->is(separator)) {
            parts.push_back({start, token});
            start = token + 1;
        }
    }
    parts.push_back({start, last});
    return parts;
}
