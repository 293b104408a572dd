// The condition of @supports: https://drafts.csswg.org/css-conditional-3/#at-supports, each
// production below with its grammar and its link; what holds follows
// https://drafts.csswg.org/css-conditional-3/#support-definition.
#include "CssSupports.h"

#include "CssDeclarations.h"
#include "CssSelector.h"
#include "CssText.h"
#include "HtmlNodes.h"

#include <algorithm>
#include <optional>

namespace {

// Deeper brackets than any real condition has are not supported: bounded recursion.
constexpr int kMaxDepth = 32;

// Properties Chromium knows that this engine does not read, kept sorted.
// NOTE: a declaration of one of these holds whatever its value, where Chromium checks the
// value too: that would need a parser per property that nothing else here reads.
constexpr std::string_view kOtherProperties[] = {
    "-webkit-box-orient",
    "-webkit-line-clamp",
    "align-items",
    "animation",
    "aspect-ratio",
    "backdrop-filter",
    "background",
    "background-color",
    "border",
    "border-radius",
    "box-shadow",
    "box-sizing",
    "clip-path",
    "color",
    "column-count",
    "contain",
    "container-type",
    "cursor",
    "filter",
    "flex",
    "flex-direction",
    "flex-wrap",
    "font",
    "font-family",
    "font-size",
    "font-weight",
    "gap",
    "grid-template-columns",
    "height",
    "inset",
    "justify-content",
    "letter-spacing",
    "line-clamp",
    "line-height",
    "margin",
    "mask",
    "opacity",
    "order",
    "outline",
    "overflow",
    "padding",
    "position-anchor",
    "text-align",
    "text-decoration",
    "text-overflow",
    "transform",
    "transition",
    "user-select",
    "width",
    "word-break",
    "writing-mode",
    "z-index",
};

class ConditionParser
{
public:
    explicit ConditionParser(QByteArrayView text) : m_text(text) {}

    // @supports <supports-condition> { ... }: the whole prelude is one condition.
    bool parse()
    {
        const std::optional<bool> result = condition(0);
        skipSpace();
        return result.value_or(false) && m_pos == m_text.size();
    }

private:
    void skipSpace()
    {
        while (m_pos < m_text.size() && isAsciiWhitespace(m_text[m_pos]))
            ++m_pos;
    }

    // A keyword such as "not" followed by white space or a bracket.
    bool keyword(const char *word)
    {
        const auto length = qsizetype(qstrlen(word));
        if (m_pos + length >= m_text.size() ||
            !equalsIgnoringAsciiCase(m_text.sliced(m_pos, length), word))
            return false;
        const char next = m_text[m_pos + length];
        if (!isAsciiWhitespace(next) && next != '(')
            return false;
        m_pos += length;
        return true;
    }

    // The position of the ')' closing the '(' at `open`, or -1.
    qsizetype closing(qsizetype open) const
    {
        int depth = 0;
        for (qsizetype pos = open; pos < m_text.size(); ++pos) {
            if (m_text[pos] == '(')
                ++depth;
            else if (m_text[pos] == ')' && --depth == 0)
                return pos;
        }
        return -1;
    }

    // <supports-condition>: not X, or X joined by only "and" or only "or". nullopt: invalid.
    // https://drafts.csswg.org/css-conditional-3/#typedef-supports-condition
    std::optional<bool> condition(int depth)
    {
        if (depth > kMaxDepth)
            return std::nullopt;
        skipSpace();
        if (keyword("not")) {
            const std::optional<bool> inner = inParens(depth);
            return inner ? std::optional(!*inner) : std::nullopt;
        }
        std::optional<bool> result = inParens(depth);
        const char *joiner = nullptr;
        while (result) {
            skipSpace();
            const char *word = keyword("and") ? "and" : keyword("or") ? "or" : nullptr;
            if (!word)
                break;
            if (joiner && qstrcmp(joiner, word) != 0)
                return std::nullopt; // "a and b or c" needs brackets
            joiner = word;
            const std::optional<bool> next = inParens(depth);
            if (!next)
                return std::nullopt;
            result = qstrcmp(word, "and") == 0 ? *result && *next : *result || *next;
        }
        return result;
    }

    // ( condition ), ( declaration ), selector( ... ), or another function: false.
    // https://drafts.csswg.org/css-conditional-3/#typedef-supports-in-parens; selector() is
    // https://drafts.csswg.org/css-conditional-4/#typedef-supports-selector-fn, and any other
    // function is <general-enclosed>, which is false.
    std::optional<bool> inParens(int depth)
    {
        skipSpace();
        qsizetype open = m_pos;
        while (open < m_text.size() && m_text[open] != '(' && !isAsciiWhitespace(m_text[open]))
            ++open;
        if (open >= m_text.size() || m_text[open] != '(')
            return std::nullopt;
        const QByteArrayView function = m_text.sliced(m_pos, open - m_pos);
        const qsizetype close = closing(open);
        if (close < 0)
            return std::nullopt;
        const QByteArrayView inside = m_text.sliced(open + 1, close - open - 1);
        m_pos = close + 1;
        if (equalsIgnoringAsciiCase(function, "selector"))
            return !parseCssSelectorList(inside).empty();
        if (!function.isEmpty())
            return false;
        const QByteArrayView trimmed = trimmedAscii(inside);
        if (trimmed.startsWith('(') || startsWithNot(trimmed)) {
            ConditionParser nested(trimmed);
            const std::optional<bool> result = nested.condition(depth + 1);
            nested.skipSpace();
            return nested.m_pos == trimmed.size() ? result : std::nullopt;
        }
        return declarationSupported(trimmed);
    }

    static bool startsWithNot(QByteArrayView text)
    {
        return text.size() > 3 && equalsIgnoringAsciiCase(text.first(3), "not") &&
               (isAsciiWhitespace(text[3]) || text[3] == '(');
    }

    // <supports-decl>: https://drafts.csswg.org/css-conditional-3/#typedef-supports-decl,
    // true when the property is known and the value parses for it (#support-definition).
    static bool declarationSupported(QByteArrayView declaration)
    {
        const qsizetype colon = declaration.indexOf(':');
        if (colon <= 0)
            return false;
        const QByteArray property = trimmedAscii(declaration.first(colon)).toByteArray().toLower();
        const QByteArrayView value = trimmedAscii(declaration.sliced(colon + 1));
        if (value.isEmpty())
            return false;
        if (property.startsWith("--"))
            return true;
        if (!parseCssDeclarations(declaration).empty())
            return true;
        const std::string_view name(property.constData(), size_t(property.size()));
        return std::binary_search(std::begin(kOtherProperties), std::end(kOtherProperties), name);
    }

    QByteArrayView m_text;
    qsizetype m_pos = 0;
};

} // namespace

bool supportsConditionApplies(QByteArrayView condition)
{
    return ConditionParser(condition).parse();
}
