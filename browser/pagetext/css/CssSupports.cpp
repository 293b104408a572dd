// The condition of @supports: https://drafts.csswg.org/css-conditional-3/#at-supports, each
// production below with its grammar and its link; what holds follows
// https://drafts.csswg.org/css-conditional-3/#support-definition.
#include "CssSupports.h"

#include "CssDeclarations.h"
#include "CssSelector.h"
#include "HtmlNodes.h"

#include <QByteArray>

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

using Kind = CssToken::Kind;

class ConditionParser
{
public:
    explicit ConditionParser(CssTokenRange tokens) : m_at(tokens.first), m_end(tokens.last) {}

    // @supports <supports-condition> { ... }: the whole prelude is one condition.
    bool parse()
    {
        const std::optional<bool> result = condition(0);
        skipSpace();
        return result.value_or(false) && m_at == m_end;
    }

private:
    void skipSpace() { m_at = skipCssWhitespace(m_at, m_end); }

    // A keyword such as "not": an identifier ("not(" is a function, not the keyword).
    bool keyword(const char *word)
    {
        if (m_at == m_end || !m_at->is(Kind::Ident) || !equalsIgnoringAsciiCase(m_at->value, word))
            return false;
        ++m_at;
        return true;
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
        if (m_at == m_end || !(m_at->is(Kind::Function) || m_at->is(Kind::OpenParen)))
            return std::nullopt;
        const CssToken &open = *m_at;
        m_at = open.afterComponent();
        const CssTokenRange inside = CssTokenRange::inside(&open).trimmed();
        if (open.is(Kind::Function))
            return equalsIgnoringAsciiCase(open.value, "selector") &&
                   !parseCssSelectorList(inside).empty();
        if (isDeclaration(inside))
            return declarationSupported(inside);
        // Brackets around anything else are <general-enclosed>: false.
        ConditionParser nested(inside);
        const std::optional<bool> result = nested.condition(depth + 1);
        nested.skipSpace();
        return result.value_or(false) && nested.m_at == nested.m_end;
    }

    // A name and a colon: <supports-decl> rather than a condition in brackets.
    static bool isDeclaration(CssTokenRange tokens)
    {
        if (tokens.empty() || !tokens.first->is(Kind::Ident))
            return false;
        const CssToken *colon = skipCssWhitespace(tokens.first + 1, tokens.last);
        return colon != tokens.last && colon->is(Kind::Colon);
    }

    // <supports-decl>: https://drafts.csswg.org/css-conditional-3/#typedef-supports-decl,
    // true when the property is known and the value parses for it (#support-definition).
    static bool declarationSupported(CssTokenRange declaration)
    {
        const CssToken *colon = skipCssWhitespace(declaration.first + 1, declaration.last);
        if (CssTokenRange{colon + 1, declaration.last}.trimmed().empty())
            return false;
        const QByteArray property = declaration.first->value.toByteArray().toLower();
        if (property.startsWith("--"))
            return true;
        if (!parseCssDeclarations(declaration).empty())
            return true;
        const std::string_view name(property.constData(), size_t(property.size()));
        return std::binary_search(std::begin(kOtherProperties), std::end(kOtherProperties), name);
    }

    const CssToken *m_at;
    const CssToken *m_end;
};

} // namespace

bool supportsConditionApplies(CssTokenRange condition)
{
    return ConditionParser(condition).parse();
}
