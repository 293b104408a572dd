#pragma once

#include <QByteArrayView>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// The tokens of CSS Syntax (https://drafts.csswg.org/css-syntax-3/#tokenization), which every
// CSS reader here takes its input from: style sheets, style attributes, selectors, media
// queries and @supports conditions.
struct CssToken
{
    // https://drafts.csswg.org/css-syntax-3/#tokenization: one kind per token type.
    enum class Kind : std::uint8_t
    {
        Ident,
        Function,
        AtKeyword,
        Hash,
        String,
        BadString,
        Url,
        BadUrl,
        Delim,
        Number,
        Percentage,
        Dimension,
        Whitespace,
        Cdo,
        Cdc,
        Colon,
        Semicolon,
        Comma,
        OpenSquare,
        CloseSquare,
        OpenParen,
        CloseParen,
        OpenCurly,
        CloseCurly,
    };

    Kind kind = Kind::Delim;
    char delim = 0;       // Delim: the character (always ASCII; others start names)
    bool integer = false; // Number, Percentage, Dimension: the type flag is "integer"
    bool idHash = false;  // Hash: the type flag is "id" (it would start an identifier)
    bool hasSign = false; // Number: written with a + or -, which An+B tells apart
    // Function, OpenParen, OpenSquare, OpenCurly: how many tokens on its closer is.
    std::uint32_t toClose = 0;
    double number = 0; // Number, Percentage, Dimension
    // Ident, Function, AtKeyword and Hash names, String and Url values, a Dimension's unit,
    // with escapes resolved. Viewed in the source when it has none, else in the list's store.
    QByteArrayView value;

    bool is(Kind k) const { return kind == k; }
    bool isDelim(char c) const { return kind == Kind::Delim && delim == c; }
    bool opensBlock() const
    {
        return kind == Kind::Function || kind == Kind::OpenParen || kind == Kind::OpenSquare ||
               kind == Kind::OpenCurly;
    }
    // https://drafts.csswg.org/css-syntax-3/#consume-component-value: a block or function
    // with everything up to its closer, else the token alone.
    const CssToken *afterComponent() const { return this + (opensBlock() ? toClose + 1 : 1); }
    // The token that closes this block or function.
    const CssToken *closer() const { return this + toClose; }
};

// A run of tokens, such as a rule's prelude or a block's contents.
struct CssTokenRange
{
    const CssToken *first = nullptr;
    const CssToken *last = nullptr; // one past the end

    const CssToken *begin() const { return first; }
    const CssToken *end() const { return last; }
    bool empty() const { return first == last; }

    // The range without the white space at either end.
    CssTokenRange trimmed() const;
    // The contents of the block or function that `open` opens.
    static CssTokenRange inside(const CssToken *open) { return {open + 1, open->closer()}; }
    // The parts between the `separator` tokens outside blocks and functions, as
    // https://drafts.csswg.org/css-syntax-3/#parse-comma-separated-list-of-component-values
    // cuts them; an empty range gives one empty part.
    std::vector<CssTokenRange> split(CssToken::Kind separator) const;
};

// The first token at or after `token` that is not white space, or `end`.
const CssToken *skipCssWhitespace(const CssToken *token, const CssToken *end);

// The tokens of a text. Views into `text` must stay valid as long as the list lives. A text
// of more than four million tokens ends there (the cost this prevents is in the tokenizer).
// Every block and function is closed: the end of the input closes those left open, as
// https://drafts.csswg.org/css-syntax-3/#consume-simple-block does, with closers added at
// the end of the list.
class CssTokenList
{
public:
    explicit CssTokenList(QByteArrayView text);
    CssTokenList(const CssTokenList &) = delete;
    CssTokenList &operator=(const CssTokenList &) = delete;

    CssTokenRange all() const { return {m_tokens.data(), m_tokens.data() + m_tokens.size()}; }

private:
    std::vector<CssToken> m_tokens;
    // Values whose escapes were resolved; a deque, so that adding one moves none.
    std::deque<std::string> m_decoded;
};
